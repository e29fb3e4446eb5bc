// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowMenu.h"

namespace WindowMenu {

// Passes the About entry on to addMenuBarEntry, moving the handler along since it is not needed
// here afterwards.
void addAboutEntry(
    QMainWindow &window, const QString &text, int command, std::function<void(int)> handler)
{
    addMenuBarEntry(window, text, command, std::move(handler));
}

} // namespace WindowMenu
