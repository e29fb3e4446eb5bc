// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Registers the pictures (":/artwork/...") that live in the kvir_artwork
// static library. Call once before the first window is made; calling it again
// does no harm. The sounds are the sound service's (SoundPlayer.h).
void initArtworkResources();
