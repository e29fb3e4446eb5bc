// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArtworkResources.h"

// The clips are WAVE resources of each .exe that links the artwork
// (windows/sounds.rc), where the system's PlaySound finds them by name; there
// is nothing to register.
void initSoundResources() { }
