// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <span>

// The usual reasons a write of results fails, told apart by the system's own
// words at the end of a message ("…: No space left on device"). The error
// codes behind those words differ per platform, so one source file per
// platform knows them: posix/SystemErrors.cpp, windows/SystemErrors.cpp.
namespace SystemErrors {

enum class Kind {
    Other,
    DiskFull,
    WriteProtected,
    NoPermission,
    FolderMissing, // a stick or a network drive gone
    FileInTheWay, // a plain file where the folder should be
    DiskError,
};

Kind kindOf(const QString &reason);

// An error code and the kind of reason it is.
struct Known
{
    int error;
    Kind kind;
};

// The platform's codes, in the order they are tried.
std::span<const Known> knownErrors();

} // namespace SystemErrors
