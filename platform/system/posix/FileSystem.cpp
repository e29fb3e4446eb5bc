// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/FileSystem.h"

#include "platform/system/FileSystemHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using FileSystem::notRegular;
using FileSystem::tooLarge;

namespace {

// A folder made here holds people's names and ratings: only its owner may read it.
constexpr mode_t FolderMode = 0700;

using FileSystem::systemError;

// The mode of a folder made in `parent`. A team's shared folder (setgid, so
// that what goes in it belongs to the team's group, and writable by that
// group) passes on the group's access: a folder shut to the group there
// would shut the other members out. Anywhere else only the owner may look.
mode_t newFolderMode(const QByteArray &parent, const struct stat &made)
{
    struct stat above = {};
    if (::stat(parent.constData(), &above) == 0 && (above.st_mode & S_ISGID)
        && (above.st_mode & S_IWGRP))
        return FolderMode | (above.st_mode & S_IRWXG) | S_ISGID;
    return FolderMode | (made.st_mode & S_ISGID);
}

// Makes one folder whose parent exists. The umask is no guide to what is
// private: the mode is set outright, so that even umask 000 gives 0700. A
// folder made inside a setgid folder keeps the setgid bit the system gave
// it, so that what goes in it stays in that group.
bool makeFolder(const QString &folder, FileError &error)
{
    const QByteArray path = QFile::encodeName(folder);
    if (const int injected = FileSystem::hookedError(FileSystem::Step::MakeFolder, folder)) {
        error = systemError(folder, injected);
        return false;
    }
    struct stat info = {};
    if (::mkdir(path.constData(), FolderMode) == 0) {
        if (::stat(path.constData(), &info) != 0
            || ::chmod(path.constData(),
                   newFolderMode(QFile::encodeName(QFileInfo(folder).path()), info))
                != 0) {
            error = systemError(folder, errno);
            return false;
        }
        return true;
    }
    if (errno != EEXIST) {
        error = systemError(folder, errno);
        return false;
    }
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

QString fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"папка"_s;
    if (S_ISFIFO(mode))
        return u"FIFO (именованный канал)"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"устройство"_s;
    if (S_ISSOCK(mode))
        return u"сокет"_s;
    return u"особый файл"_s;
}

// The file's kind and size as the checks need them; false with `error` set
// when it is anything but a regular file no larger than `sizeLimit`.
bool acceptable(const QString &path, const struct stat &info, qint64 sizeLimit, FileError &error)
{
    if (!S_ISREG(info.st_mode)) {
        error = notRegular(path, fileKind(info.st_mode) + u", а не обычный файл"_s);
        return false;
    }
    if (info.st_size > sizeLimit) {
        error = tooLarge(path, info.st_size, sizeLimit);
        return false;
    }
    return true;
}

// Whether another open of the file behind `fd` holds its lock (lockFile()).
bool lockedElsewhere(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

} // namespace

namespace FileSystem {

int lastError()
{
    return errno;
}

bool syncFile(QFileDevice &file, FileError &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::SyncFile, file.fileName())) {
        error = systemError(file.fileName(), injected);
        return false;
    }
    if (::fsync(file.handle()) == 0)
        return true;
    error = systemError(file.fileName(), errno);
    return false;
}

bool syncFolder(const QString &folder, FileError &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::SyncFolder, folder)) {
        error = systemError(folder, injected);
        return false;
    }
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
    FileError ignored;
    syncFolder(folder, ignored);
}

// Every folder that is missing on the way is made, each owner-only; a folder
// that exists is left exactly as it is.
bool prepareFolder(const QString &folder, FileError &error)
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

bool othersMayRemoveFiles(const QString &folder)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
}

FolderAccess folderAccess(const QString &folder, FileError &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::List, folder)) {
        error = systemError(folder, injected);
        return FolderAccess::Refused;
    }
    DIR *dir = ::opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (dir) {
        ::closedir(dir);
        return FolderAccess::Listable;
    }
    const int failure = errno;
    error = systemError(folder, failure);
    if (failure == ENOENT)
        return FolderAccess::Missing;
    if (failure == ENOTDIR)
        return FolderAccess::NotAFolder;
    return FolderAccess::Refused;
}

// An open file description's lock (Linux's OFD lock): unlike a classic POSIX
// lock it is not dropped when the process closes some other descriptor of the
// same file (a reader of its own journal), and two opens in one process
// exclude each other as two processes do. Network file systems pass it to the
// server as a byte-range lock.
Lock lockFile(QFileDevice &file, FileError &error)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file.handle(), F_OFD_SETLK, &lock) == 0)
        return Lock::Taken;
    const int failure = errno;
    if (failure == EAGAIN || failure == EACCES)
        return Lock::HeldElsewhere;
    error = systemError(file.fileName(), failure);
    return Lock::Unavailable;
}

bool removeIfAbandoned(const QString &path, qint64 quietMs)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat named = {};
    if (::lstat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 quietFor = (qint64(now.tv_sec) - qint64(named.st_mtim.tv_sec)) * 1000
        + (now.tv_nsec - named.st_mtim.tv_nsec) / 1000000;
    if (quietFor < quietMs)
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat open = {};
    const bool abandoned = ::fstat(fd, &open) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino && !lockedElsewhere(fd);
    const bool removed = abandoned && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

bool isReplaceable(const QString &path, FileError &error)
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
            return u"это папка"_s;
        if (S_ISFIFO(info.st_mode))
            return u"это FIFO (именованный канал)"_s;
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return u"это устройство"_s;
        if (S_ISSOCK(info.st_mode))
            return u"это сокет"_s;
        return u"это особый файл"_s;
    };
    error = notRegular(path, what() + u", а не обычный файл; ничего не изменено"_s);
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

// The kind is checked before the open as well as after it: opening a device
// can have effects of its own (a tape rewinds), and a FIFO opened for reading
// waits for a writer unless it is opened non-blocking, as here. The check after
// the open is the one that counts, since the file may change in between.
namespace {

    // Opens `path` for reading when it is a regular file (or a link to one) of at
    // most `sizeLimit` bytes; `fd` is then open and `info` is its own.
    ReadOutcome openRegular(
        const QString &path, qint64 sizeLimit, int &fd, struct stat &info, FileError &error)
    {
        fd = -1;
        if (const int injected = FileSystem::hookedError(FileSystem::Step::Read, path)) {
            error = systemError(path, injected);
            return ReadOutcome::Refused;
        }
        const QByteArray name = QFile::encodeName(path);
        if (::stat(name.constData(), &info) != 0) {
            const int failure = errno;
            // Nothing there, or only a link that leads nowhere. A file that is
            // there again by now was made anew after the listing: passed over too.
            struct stat link = {};
            const bool dangling = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
            if (failure == ENOENT && !dangling)
                return ReadOutcome::Vanished;
            error = failure == ENOENT ? notRegular(path, u"ссылка на несуществующий файл"_s)
                                      : systemError(path, failure);
            return ReadOutcome::Refused;
        }
        if (!acceptable(path, info, sizeLimit, error))
            return ReadOutcome::Refused;

        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            const int failure = errno;
            if (failure == ENOENT)
                return ReadOutcome::Vanished;
            error = systemError(path, failure);
            return ReadOutcome::Refused;
        }
        if (::fstat(fd, &info) != 0) {
            error = systemError(path, errno);
        } else if (acceptable(path, info, sizeLimit, error)) {
            return ReadOutcome::Read;
        }
        ::close(fd);
        fd = -1;
        return ReadOutcome::Refused;
    }

} // namespace

ReadOutcome readRegularFile(
    const QString &path, qint64 sizeLimit, QByteArray &content, FileError &error, bool *locked)
{
    content.clear();
    int fd = -1;
    struct stat info = {};
    ReadOutcome outcome = openRegular(path, sizeLimit, fd, info, error);
    if (outcome != ReadOutcome::Read)
        return outcome;
    if (locked)
        *locked = lockedElsewhere(fd);
    // A journal may still grow while it is read: read to its end, but never
    // past the limit.
    qint64 done = 0;
    content.resize(qsizetype(std::min<qint64>(info.st_size + 4096, sizeLimit + 1)));
    while (outcome == ReadOutcome::Read) {
        if (done == content.size()) {
            if (done > sizeLimit) {
                error = tooLarge(path, done, sizeLimit);
                outcome = ReadOutcome::Refused;
                break;
            }
            content.resize(qsizetype(std::min<qint64>(done * 2, sizeLimit + 1)));
        }
        const ssize_t got = ::read(fd, content.data() + done, size_t(content.size() - done));
        if (got > 0) {
            done += got;
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            error = systemError(path, errno);
            outcome = ReadOutcome::Refused;
        }
    }
    ::close(fd);
    if (outcome == ReadOutcome::Read)
        content.resize(qsizetype(done));
    else
        content.clear();
    return outcome;
}

ReadOutcome readRegularFileInBlocks(const QString &path, qint64 sizeLimit,
    const std::function<void(QByteArrayView block)> &block, FileError &error)
{
    int fd = -1;
    struct stat info = {};
    ReadOutcome outcome = openRegular(path, sizeLimit, fd, info, error);
    if (outcome != ReadOutcome::Read)
        return outcome;
    QByteArray buffer(qsizetype(BlockSize), Qt::Uninitialized);
    qint64 done = 0;
    while (outcome == ReadOutcome::Read) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got > 0) {
            done += got;
            if (done > sizeLimit) {
                error = tooLarge(path, done, sizeLimit);
                outcome = ReadOutcome::Refused;
                break;
            }
            block(QByteArrayView(buffer.constData(), qsizetype(got)));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            error = systemError(path, errno);
            outcome = ReadOutcome::Refused;
        }
    }
    ::close(fd);
    return outcome;
}

QStringList entryNames(const QString &folder, const KeepName &keep, const PassOverBytes &passOver,
    const SeeName &hidden, FileError *failure)
{
    QStringList names;
    if (const int injected = FileSystem::hookedError(FileSystem::Step::List, folder)) {
        if (failure)
            *failure = systemError(folder, injected);
        return names;
    }
    // QDir takes an empty path for the current folder.
    DIR *dir = opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (!dir) {
        if (failure)
            *failure = systemError(folder, errno);
        return names;
    }
    for (;;) {
        // What `keep` does between two entries may set errno.
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry) {
            if (errno != 0 && failure)
                *failure = systemError(folder, errno);
            break;
        }
        if (entry->d_name[0] == '.') {
            const bool dots
                = entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0');
            if (hidden && !dots)
                hidden(QFile::decodeName(entry->d_name));
            continue;
        }
        if (passOver && passOver(entry->d_name, std::strlen(entry->d_name)))
            continue;
        QString name = QFile::decodeName(entry->d_name);
        if (keep(name))
            names << std::move(name);
    }
    closedir(dir);
    return names;
}

bool renameWithoutReplacing(const QString &from, const QString &to, FileError &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::Rename, to)) {
        error = systemError(to, injected);
        return false;
    }
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    int failure = errno;
    // Some file systems (network shares among them) know no such rename: check
    // first and rename then, which leaves only a moment for another writer.
    if (failure == EINVAL || failure == ENOSYS || failure == ENOTSUP) {
        struct stat info = {};
        if (::lstat(target.constData(), &info) == 0)
            failure = EEXIST;
        else if (::rename(source.constData(), target.constData()) == 0)
            return true;
        else
            failure = errno;
    }
    error = systemError(to, failure);
    return false;
}

bool renameReplacing(const QString &from, const QString &to, FileError &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::Rename, to)) {
        error = systemError(to, injected);
        return false;
    }
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    error = systemError(to, errno);
    return false;
}

} // namespace FileSystem
