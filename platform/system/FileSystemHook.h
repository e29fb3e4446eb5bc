// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The seam the tests make the disk fail through. Before each step of writing
// or reading results the file-system calls (FileSystem.h) ask the hook
// installed, if any, whether the step is to fail with a system error, as a
// full disk, a read-only disk, a pulled USB stick or a folder the user may
// not read would make it fail; the hook may also keep the step waiting, as a
// slow or stalled disk would. The programs install none: what the tests
// inject, and how, is theirs (tests/FileSystemFaults.h).
namespace FileSystem {

enum class Step { Write, Flush, SyncFile, SyncFolder, Rename, MakeFolder, List, Read };

class StepHook
{
public:
    virtual ~StepHook() = default;

    // The error `step` is to fail with for `path` (an errno value), or 0 for it
    // to go ahead. Called on whichever thread takes the step; may wait first.
    virtual int errorFor(Step step, const QString &path) = 0;
};

// Installs `hook` for every later step, or none when null. The hook must
// outlive every step that may still ask it.
void setStepHook(StepHook *hook);

// What the installed hook says of `step` for `path`; 0 when none is installed.
int hookedError(Step step, const QString &path);

} // namespace FileSystem
