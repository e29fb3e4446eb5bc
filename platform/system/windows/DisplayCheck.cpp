// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/DisplayCheck.h"

// A Windows session always has its desktop, and the program, a GUI program,
// has no console to print a line on anyway.
bool haveDisplay()
{
    return true;
}
