// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/KeyboardLayout.h"

#include <QGuiApplication>

#include <windows.h>

namespace KeyboardLayout {

namespace {

    constexpr WORD RussianLanguage = 0x0419;

    bool isRussian(HKL layout)
    {
        return LOWORD(reinterpret_cast<UINT_PTR>(layout)) == RussianLanguage;
    }

} // namespace

// Loads the Russian layout ("00000419") if the system has it and makes it the
// thread's active one. A system without it hands back the layout in use (and
// Wine, which does not implement the switch, does the same), so the answer is
// read from the layout that is active after the call.
bool activateRussian()
{
    // Qt's other platforms (offscreen, in the tests) have no keyboard of the
    // system's to switch.
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return false;
    LoadKeyboardLayoutW(L"00000419", KLF_ACTIVATE);
    return isRussian(GetKeyboardLayout(0));
}

} // namespace KeyboardLayout
