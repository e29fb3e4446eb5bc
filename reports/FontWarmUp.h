// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <thread>

// The font system's own set-up, begun on a thread of its own so that it runs
// while something else does: the application object connecting to the display,
// or the results folder being read. Where Qt finds its fonts through
// fontconfig, that set-up (reading every configuration file and the font
// caches) is most of what the first font costs, and Qt's own start of it then
// finds it done. Elsewhere there is nothing to begin. One source file per
// kind of font system: FontWarmUp_fontconfig.cpp, FontWarmUp_generic.cpp.
class FontWarmUp
{
public:
    FontWarmUp();
    // Waits for the set-up to end: the font system is not left half made.
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Returns once the set-up has ended; before the first font is asked for,
    // so that two threads never both make it.
    void wait();

private:
    std::thread m_thread;
};
