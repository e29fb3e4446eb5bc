// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QKeyEvent;

namespace NativeKey {

// The Windows virtual-key code of the key pressed, as far as the platform's
// own report of the key tells it, or 0 where it does not. Unlike Qt's key
// code this names the key, not the character it typed: Shift, Ctrl and the
// keyboard layout leave it alone. One implementation per platform; where the
// platform says nothing about the key, the caller goes by Qt's key instead.
int windowsVirtualKey(const QKeyEvent &event);

} // namespace NativeKey
