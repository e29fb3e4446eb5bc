// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One source file per platform: x11/KeyboardLayout.cpp, windows/KeyboardLayout.cpp.
namespace KeyboardLayout {

// Makes the Russian keyboard layout the active one, so that names are typed in
// Cyrillic. On X11 that is the Russian group of the user's keyboard map (the
// map itself is never changed); on Windows the system's Russian layout. Where
// there is none, or the platform has no switchable layouts we know of (X11 and
// Windows aside), the layout stays as it was. Returns whether the Russian layout
// is active afterwards; the program goes on either way.
bool activateRussian();

} // namespace KeyboardLayout
