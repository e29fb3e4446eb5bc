// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QWidget;

// The name the desktop's taskbar or task switcher shows for the program's
// window. It is not the window's caption, which carries the program's
// messages ("Вы не указали форму оценки"). One source file per platform:
// generic/TaskbarTitle.cpp, windows/TaskbarTitle.cpp.
namespace TaskbarTitle {

// Gives the top-level `window` the taskbar name `title`; before it is first
// shown. The Windows taskbar labels a button with the caption of the window it
// stands for, so there the button is a window of the program's own: titled
// `title`, of no size, owning `window` (an owned window has no button of its
// own), as the taskbar button of classic Windows programs is their
// application's window and not their main form. Elsewhere the title is the
// window's icon text, which docks and task switchers read.
void set(QWidget &window, const QString &title);

// The window's nativeEvent hands its events here and goes on as if it had not.
// On Windows every showing of the window keeps it owned, and the taskbar
// button minimises and restores with it. Elsewhere it does nothing.
void routeNativeEvent(QWidget &window, const QByteArray &eventType, void *message);

} // namespace TaskbarTitle
