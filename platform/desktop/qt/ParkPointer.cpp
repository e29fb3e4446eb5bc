// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ParkPointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

// The only place that moves the pointer. Qt places it on every platform it runs
// on (X11 warps it; on the offscreen platform the position is merely recorded);
// where the window system forbids it, as Wayland does, the pointer stays put.
void ParkPointer(int x, int y)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen, screen->geometry().topLeft() + QPoint(x, y));
}
