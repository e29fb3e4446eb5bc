// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QSaveFile;

// Opens `file` for writing. What we write holds people's names and ratings, so a
// file that does not exist yet is made readable by its owner only, before any
// content is in it; one that exists keeps the mode its owner gave it.
bool openOwnerOnly(QSaveFile &file);
