// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Failures made on purpose, for tests: a step of writing results fails, under
// a given folder, with a given system error, as a full disk, a read-only disk
// or a pulled USB stick would make it fail. Nothing is injected unless a test
// asks; the program itself never does.
namespace FileSystemFaults {

enum class Step { Write, Flush, SyncFile, SyncFolder, Rename, MakeFolder };

// From now on `step` fails with `errorCode` (an errno value) for every path
// in or under `folder`, until clear().
void inject(Step step, const QString &folder, int errorCode);
// From now on a write to a file in or under `folder` waits until release() or
// clear(), as on a disk that has stopped answering for a while.
void hold(const QString &folder);
void release();
void clear();

// The error the step is to fail with for `path`; 0 when it is to go ahead.
int injected(Step step, const QString &path);

} // namespace FileSystemFaults
