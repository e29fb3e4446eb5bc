// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace KeyboardLayout {

// Makes the Russian group of the user's keyboard map the active one, so that
// names are typed in Cyrillic. Where the map has no Russian group, or the
// platform has no switchable groups we know of (anything but X11), the layout
// stays as it was; the user's map itself is never changed. Returns whether a
// Russian group was made active; the program goes on either way.
bool activateRussian();

} // namespace KeyboardLayout
