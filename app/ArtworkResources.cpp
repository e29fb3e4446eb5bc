// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArtworkResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE has to be used outside any namespace.
void initArtworkResources()
{
    Q_INIT_RESOURCE(artwork);
}
