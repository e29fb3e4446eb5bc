// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Registers the pictures (":/artwork/...") and the sounds that live in the
// kvir_artwork static library. Call once before the first window is made;
// calling it again does no harm.
void initArtworkResources();

// The sounds' part of it, one source file per platform: Qt resources
// (":/sounds/...", SoundResources_qt.cpp) or resources of the .exe
// (SoundResources_windows.cpp).
void initSoundResources();
