// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What kvir-results-gui sets up before its window is made: its name (where
// its settings are), Russian for Qt's own dialogs and buttons like the rest of
// the window, the pictures and the window icon. Call once the application
// object exists. Also the benchmark's, so that it measures the same window.
void setUpResultsWindowApplication();
