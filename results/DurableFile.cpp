// SPDX-License-Identifier: GPL-3.0-or-later
#include "DurableFile.h"

#include "FileSystem.h"

#include <QFileInfo>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mode of every file this writes: what it holds are people's names and
// ratings.
constexpr QFile::Permissions NewFileMode = QFile::ReadOwner | QFile::WriteOwner;

QString fileError(const QFileDevice &file, const QString &path)
{
    return path + u": "_s + file.errorString();
}

} // namespace

namespace DurableFile {

bool writeNew(const QString &path, const QByteArray &content, QString &error)
{
    const QFileInfo target(path);
    // A name the folder's readers pass over (no .json or .journal at its end),
    // should a crash leave it behind.
    QTemporaryFile file(target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    if (!file.open() || !file.setPermissions(NewFileMode)) {
        error = fileError(file, path);
        return false;
    }
    if (file.write(content) != content.size() || !file.flush()) {
        error = fileError(file, path);
        return false;
    }
    if (!FileSystem::syncFile(file, error))
        return false;
    file.close();
    if (file.error() != QFileDevice::NoError) {
        error = fileError(file, path);
        return false;
    }
    if (!FileSystem::renameWithoutReplacing(file.fileName(), path, error))
        return false;
    file.setAutoRemove(false);
    FileSystem::syncFolder(target.absolutePath());
    return true;
}

} // namespace DurableFile
