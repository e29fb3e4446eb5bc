// SPDX-License-Identifier: GPL-3.0-or-later
#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>

// Runs fontconfig's FcInit() on its own thread, which wait() joins at most once.
FontWarmUp::FontWarmUp()
    : m_thread([] { FcInit(); })
{ }

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::wait()
{
    // Joining twice would throw, and the destructor waits again after an explicit wait().
    if (m_thread.joinable())
        m_thread.join();
}
