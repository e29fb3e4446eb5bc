// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Moves the mouse pointer to (x, y) in pixels of the primary screen. One
// source file per platform (qt/ParkPointer.cpp, windows/ParkPointer.cpp).
void ParkPointer(int x, int y);
