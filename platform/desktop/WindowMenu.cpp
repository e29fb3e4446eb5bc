// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/WindowMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>

using namespace Qt::Literals::StringLiterals;

namespace WindowMenu {

// A Linux desktop gives a program no window menu of its own to add to; the
// window's own menu bar carries the entry instead. It stays in the window even
// where the desktop offers a global menu, which shows menus only.
void addMenuBarEntry(
    QMainWindow &window, const QString &text, int command, std::function<void(int)> handler)
{
    QMenuBar *menu = window.menuBar();
    menu->setObjectName(u"SystemMenu"_s);
    menu->setNativeMenuBar(false);
    QAction *entry = menu->addAction(text);
    entry->setObjectName(u"AboutItem"_s);
    entry->setData(command);
    QObject::connect(entry, &QAction::triggered, &window,
        [entry, handler = std::move(handler)] { handler(entry->data().toInt()); });
}

} // namespace WindowMenu
