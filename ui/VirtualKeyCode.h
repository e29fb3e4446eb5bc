// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

class QKeyEvent;

// The Windows virtual-key code of a key press, the code the assessment's key
// handler is written for: the key's own code where the platform reports it
// (so that Shift+4, or 4 on any layout, is the key "4"), else the one that
// Qt's key stands for. Keys without an equivalent give 0.
int virtualKeyCode(const QKeyEvent &event);

// The virtual-key code that a Qt key stands for, the fallback of the above.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
