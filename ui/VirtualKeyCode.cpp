// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/VirtualKeyCode.h"

#include "platform/desktop/NativeKey.h"

#include <QKeyEvent>

int virtualKeyCode(const QKeyEvent &event)
{
    if (const int native = NativeKey::windowsVirtualKey(event))
        return native;
    return virtualKeyCode(event.key(), event.modifiers());
}

// Qt's own key codes must never reach the handler: it looks only at the low
// byte, and e.g. Qt::Key_F2 (0x01000031) would pass for the digit 1 there. So
// every key is translated, and whatever has no virtual-key equivalent becomes 0.
// Virtual keys name the key, not the character: the keypad digits have codes of
// their own (96 to 105), apart from the main keyboard's (48 to 57).
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);

    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Asterisk:
        return keypad ? 106 : 0;
    case Qt::Key_Plus:
        return keypad ? 107 : 0;
    case Qt::Key_Minus:
        return keypad ? 109 : 0;
    case Qt::Key_Period:
        return keypad ? 110 : 0;
    case Qt::Key_Slash:
        return keypad ? 111 : 0;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    default:
        return 0;
    }
}
