// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/DisplayCheck.h"

#include <QtGlobal>

// Goes by three environment variables alone, connecting to nothing; one set but empty counts as
// absent.
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
