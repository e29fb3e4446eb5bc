// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/system/FileError.h"

#include <span>

// The usual reasons a write fails, told apart by the system's error
// code. The codes differ per platform, so one source file per platform knows
// them: posix/SystemErrors.cpp, windows/SystemErrors.cpp.
namespace SystemErrors {

// The kind of failure the system's error `code` is; Other for any code not known here.
FileError::Kind kindOf(int code);

// An error code and the kind of failure it is.
struct Known
{
    int error;
    FileError::Kind kind;
};

// The platform's codes, in the order they are tried.
std::span<const Known> knownErrors();

} // namespace SystemErrors
