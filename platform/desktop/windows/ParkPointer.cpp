// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/ParkPointer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// An absolute move gives the position in the system's normalised range, 0 to
// 65535 across the primary screen, rounded to the nearest step with halves
// going to the even one.
LONG normalised(int pixel, int screenPixels)
{
    if (screenPixels <= 0)
        return 0;
    return LONG(std::nearbyint(65535.0 / screenPixels * pixel));
}

} // namespace

// On Qt's windows platform the pointer is the system's: one absolute move
// through the input queue, as a mouse would make it. Qt's other platforms
// (offscreen, in the tests) keep a pointer of their own, which Qt moves.
void ParkPointer(int x, int y)
{
    if (QGuiApplication::platformName() != u"windows"_s) {
        if (QScreen *screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen, screen->geometry().topLeft() + QPoint(x, y));
        return;
    }
    mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE,
        DWORD(normalised(x, GetSystemMetrics(SM_CXSCREEN))),
        DWORD(normalised(y, GetSystemMetrics(SM_CYSCREEN))), 0, 0);
}
