// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/FontWarmUp.h"

// Qt's font database here asks the system for its fonts when first used, which
// is quick, and the faces the window asks for are the system's own; there is
// nothing worth beginning early.
FontWarmUp::FontWarmUp(const QStringList &) { }

FontWarmUp::~FontWarmUp() = default;

void FontWarmUp::wait() { }
