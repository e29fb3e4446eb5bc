// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateFile.h"

#include <QFileInfo>
#include <QSaveFile>

// Existence is noted before opening; for a new file, failing to restrict its permissions also
// returns false.
bool openOwnerOnly(QSaveFile &file)
{
    const bool existed = QFileInfo::exists(file.fileName());
    return file.open(QIODevice::WriteOnly)
        && (existed || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}
