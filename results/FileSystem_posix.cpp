// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder holds people's names and ratings: only its owner may read it.
constexpr mode_t FolderMode = 0700;

QString systemError(const QString &path, int error)
{
    return path + u": "_s + qt_error_string(error);
}

} // namespace

namespace FileSystem {

bool syncFile(QFileDevice &file, QString &error)
{
    if (::fsync(file.handle()) == 0)
        return true;
    error = systemError(file.fileName(), errno);
    return false;
}

void syncFolder(const QString &folder)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Creates the folder owner-only, and narrows one that already exists looser.
// The folders above it are made with the usual modes.
bool prepareFolder(const QString &folder, QString &error)
{
    const QByteArray path = QFile::encodeName(folder);
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // The umask can only narrow the mode further.
    if (::mkdir(path.constData(), FolderMode) == 0)
        return true;
    if (errno != EEXIST) {
        error = systemError(folder, errno);
        return false;
    }
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        error = systemError(folder, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = systemError(folder, ENOTDIR);
        return false;
    }
    if ((info.st_mode & 07777) != FolderMode && ::chmod(path.constData(), FolderMode) != 0) {
        error = systemError(folder, errno);
        return false;
    }
    return true;
}

} // namespace FileSystem
