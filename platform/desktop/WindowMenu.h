// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QMainWindow;

// The window menu's entry that opens the About dialog. One source file per
// platform: generic/WindowMenu.cpp, windows/WindowMenu.cpp.
namespace WindowMenu {

// Adds the entry `text`, standing for `command`, to the window's menu and hands
// the commands of that menu to `handler`. On Windows the entry goes at the end
// of the window's system menu, after a separator, and `handler` sees every
// system command of the window, each of which then goes on to the system's
// default handling. Where there is no system menu to add to, the entry is an
// item of the window's own menu bar, and `handler` sees `command` only.
void addAboutEntry(
    QMainWindow &window, const QString &text, int command, std::function<void(int)> handler);

// Hands the window's native events on to the handler given above where they
// carry a system command (Windows); elsewhere it does nothing. The window
// calls it from its nativeEvent and goes on as if it had not been called.
void routeNativeEvent(QMainWindow &window, const QByteArray &eventType, void *message);

// The menu bar form of the entry, for every platform that needs it.
void addMenuBarEntry(
    QMainWindow &window, const QString &text, int command, std::function<void(int)> handler);

} // namespace WindowMenu
