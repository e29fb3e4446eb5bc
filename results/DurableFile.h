// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Putting a whole new file into a results folder so that it is either there
// complete or not there at all, whatever happens on the way.
namespace DurableFile {

// Writes `content` to a temporary file beside `path`, syncs it, and renames it
// to `path`, which must not exist yet (an existing file is never replaced);
// then syncs the folder. The new file is readable by its owner only. On
// failure nothing is left behind and `error` says why.
bool writeNew(const QString &path, const QByteArray &content, QString &error);

} // namespace DurableFile
