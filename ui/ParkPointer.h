// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Moves the mouse pointer to (x, y) in pixels of the primary screen.
void ParkPointer(int x, int y);
