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
    QString written;
    {
        // A name the folder's readers pass over (no .json or .journal at its
        // end), should a crash leave it behind.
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
        // QTemporaryFile keeps its file open past close(), to open it again,
        // and Windows renames no file that is open: the rename waits until
        // the object has let go of it.
        file.setAutoRemove(false);
        written = file.fileName();
    }
    if (!FileSystem::renameWithoutReplacing(written, path, error)) {
        QFile::remove(written);
        return false;
    }
    FileSystem::syncFolder(target.absolutePath());
    return true;
}

} // namespace DurableFile
