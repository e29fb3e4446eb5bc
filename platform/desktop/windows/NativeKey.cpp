// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/NativeKey.h"

#include <QKeyEvent>

namespace NativeKey {

// Qt's Windows platform hands on the message's own virtual-key code, which
// names the key: the digit row is '1' to '9' and '0' with Shift, Ctrl or any
// layout, the keypad's digits are VK_NUMPAD0 to VK_NUMPAD9. Events Qt made
// itself (in tests, say) carry none, and the caller goes by Qt's key.
int windowsVirtualKey(const QKeyEvent &event)
{
    return int(event.nativeVirtualKey() & 0xFFFF);
}

} // namespace NativeKey
