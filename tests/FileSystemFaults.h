// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/system/FileSystemHook.h"

#include <QString>

// Failures made on purpose, for tests: a step of writing or reading results
// fails, under a given folder, with a given system error, as a full disk, a
// read-only disk, a pulled USB stick or a folder the user may not read would
// make it fail; or it waits, as on a slow or stalled disk. Nothing is injected
// unless a test asks. The file-system calls hear of it through their hook
// (FileSystemHook.h), which the first inject(), delay() or hold() installs
// and clear() takes away again; the programs never link this.
namespace FileSystemFaults {

using Step = FileSystem::Step;

// From now on `step` fails with `errorCode` (an errno value) for every path
// in or under `folder`, until clear().
void inject(Step step, const QString &folder, int errorCode);
// From now on `step` takes `milliseconds` longer for every path in or under
// `folder`, as on a slow disk, until clear().
void delay(Step step, const QString &folder, int milliseconds);
// From now on `step` (a write unless told otherwise) for a file in or under
// `folder` waits until release() or clear(), as on a disk that has stopped
// answering for a while.
void hold(const QString &folder, Step step = Step::Write);
void release();
// How many steps wait in a hold() now: a test knows that a reader has come
// as far as the held step.
int waiting();
void clear();
// How many times `step` has gone ahead, or failed, under a folder given to
// inject(), delay() or hold() since the last clear().
int taken(Step step);

// The error the step is to fail with for `path`; 0 when it is to go ahead.
// Waits first where the step is held or delayed. What the hook answers.
int injected(Step step, const QString &path);

} // namespace FileSystemFaults
