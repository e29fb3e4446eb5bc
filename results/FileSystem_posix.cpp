// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A folder made here holds people's names and ratings: only its owner may read it.
constexpr mode_t FolderMode = 0700;

QString systemError(const QString &path, int error)
{
    return path + u": "_s + qt_error_string(error);
}

// Makes one folder whose parent exists. The umask is no guide to what is
// private: the mode is set outright, so that even umask 000 gives 0700.
bool makeFolder(const QString &folder, QString &error)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), FolderMode) == 0) {
        if (::chmod(path.constData(), FolderMode) != 0) {
            error = systemError(folder, errno);
            return false;
        }
        return true;
    }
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
    return true;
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

bool syncFolder(const QString &folder, QString &error)
{
    const int fd
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    if (!synced)
        error = systemError(folder, errno);
    ::close(fd);
    return synced;
}

void syncFolder(const QString &folder)
{
    QString ignored;
    syncFolder(folder, ignored);
}

// Every folder that is missing on the way is made, each owner-only; a folder
// that exists is left exactly as it is.
bool prepareFolder(const QString &folder, QString &error)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    for (QString path = absolute; !QFileInfo(path).isDir();) {
        // A plain file in the way, or a loop of links: mkdir says what it is.
        if (QFileInfo(path).exists())
            return makeFolder(path, error);
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    for (const QString &path : std::as_const(missing)) {
        if (!makeFolder(path, error))
            return false;
    }
    return true;
}

QFileDevice::Permissions newFilePermissions(const QString &folder)
{
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && (info.st_mode & S_IWGRP))
        permissions |= QFileDevice::ReadGroup;
    return permissions;
}

bool isReplaceable(const QString &path, QString &error)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        error = systemError(path, errno);
        return false;
    }
    if (S_ISREG(info.st_mode))
        return true;
    const auto what = [&info] {
        if (S_ISDIR(info.st_mode))
            return u"is a folder"_s;
        if (S_ISFIFO(info.st_mode))
            return u"is a FIFO (named pipe)"_s;
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return u"is a device"_s;
        if (S_ISSOCK(info.st_mode))
            return u"is a socket"_s;
        return u"is something else"_s;
    };
    error = path + u": "_s + what() + u", not a regular file, and is left as it is"_s;
    return false;
}

bool isStillAt(const QFileDevice &file, const QString &path)
{
    struct stat open = {};
    struct stat named = {};
    return file.handle() >= 0 && ::fstat(file.handle(), &open) == 0
        && ::stat(QFile::encodeName(path).constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

} // namespace FileSystem
