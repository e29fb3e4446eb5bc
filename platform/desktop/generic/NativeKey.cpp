// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/NativeKey.h"

namespace NativeKey {

// A platform whose key events carry nothing we know how to read: Qt's key
// code is all there is.
int windowsVirtualKey(const QKeyEvent &)
{
    return 0;
}

} // namespace NativeKey
