// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/NativeKey.h"

#include <QKeyEvent>

namespace NativeKey {

// Qt's X11 and Wayland platforms report an XKB keycode as the native scan
// code. The main keyboard's digit row is keycodes 10 to 19 ("1" to "9", then
// "0") in both keycode sets X servers use (evdev and the older xfree86), so
// a layout that types "!" or ";" or "&" there still presses the key "1" or
// "4". Every other key has a character or a name that Qt already reports
// whatever the layout (Enter, Esc), or no meaning here; the keypad's digits
// keep their own codes through Qt. Offscreen gives no scan code at all.
int windowsVirtualKey(const QKeyEvent &event)
{
    constexpr quint32 firstDigitRowKey = 10;
    constexpr quint32 keyZero = 19;
    const quint32 keycode = event.nativeScanCode();
    if (keycode < firstDigitRowKey || keycode > keyZero)
        return 0;
    if (keycode == keyZero)
        return '0';
    return int('1' + (keycode - firstDigitRowKey));
}

} // namespace NativeKey
