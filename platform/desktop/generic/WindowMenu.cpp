// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/WindowMenu.h"

namespace WindowMenu {

void addAboutEntry(
    QMainWindow &window, const QString &text, int command, std::function<void(int)> handler)
{
    addMenuBarEntry(window, text, command, std::move(handler));
}

// The menu bar's entry arrives as a Qt action, never as a native event.
void routeNativeEvent(QMainWindow &, const QByteArray &, void *) { }

} // namespace WindowMenu
