// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

// The Windows virtual-key code of a Qt key press, the code the assessment's key
// handler is written for. Keys without an equivalent give 0.
int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);
