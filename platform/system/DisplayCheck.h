// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether there is a display for the window. Without one Qt aborts with a long
// message about platform plugins; a person starting the program deserves one
// plain line instead. One source file per platform: posix/DisplayCheck.cpp,
// windows/DisplayCheck.cpp.
bool haveDisplay();
