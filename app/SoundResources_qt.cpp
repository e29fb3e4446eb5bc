// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArtworkResources.h"

#include <QtGlobal>

// Keeps the static library's sound resources linked in and registers them.
void initSoundResources()
{
    Q_INIT_RESOURCE(sounds);
}
