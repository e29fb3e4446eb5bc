// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The name the system knows the person at the keyboard by, for the record of
// who made a change to the practitioner's files: the login name on Linux,
// the account name on Windows. Where the system has no name for the account,
// its number on Linux, and empty on Windows. One source file per platform:
// posix/UserName.cpp, windows/UserName.cpp.
QString systemUserName();
