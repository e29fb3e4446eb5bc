// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder holds people's names and ratings: only its owner may read it.
constexpr mode_t FolderMode = 0700;

QString systemError(const QString &path, int error)
{
    return path + u": "_s + qt_error_string(error);
}

QString fileKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"a folder"_s;
    if (S_ISFIFO(mode))
        return u"a FIFO"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"a device"_s;
    if (S_ISSOCK(mode))
        return u"a socket"_s;
    return u"not a regular file"_s;
}

QString tooLarge(qint64 size, qint64 sizeLimit)
{
    return u"%1 bytes, more than a record can hold (%2 bytes at most)"_s.arg(size).arg(sizeLimit);
}

// The file's kind and size as the checks need them; false with `reason` set
// when it is anything but a regular file no larger than `sizeLimit`.
bool acceptable(const struct stat &info, qint64 sizeLimit, QString &reason)
{
    if (!S_ISREG(info.st_mode)) {
        reason = fileKind(info.st_mode) + u", not a regular file"_s;
        return false;
    }
    if (info.st_size > sizeLimit) {
        reason = tooLarge(info.st_size, sizeLimit);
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

// The kind is checked before the open as well as after it: opening a device
// can have effects of its own (a tape rewinds), and a FIFO opened for reading
// waits for a writer unless it is opened non-blocking, as here. The check after
// the open is the one that counts, since the file may change in between.
ReadOutcome readRegularFile(
    const QString &path, qint64 sizeLimit, QByteArray &content, QString &reason)
{
    content.clear();
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        // Nothing there, or only a link that leads nowhere. A file that is
        // there again by now was made anew after the listing: passed over too.
        struct stat link = {};
        const bool dangling = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
        if (error == ENOENT && !dangling)
            return ReadOutcome::Vanished;
        reason
            = error == ENOENT ? u"a link to a file that does not exist"_s : qt_error_string(error);
        return ReadOutcome::Refused;
    }
    if (!acceptable(info, sizeLimit, reason))
        return ReadOutcome::Refused;

    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return ReadOutcome::Vanished;
        reason = qt_error_string(error);
        return ReadOutcome::Refused;
    }
    ReadOutcome outcome = ReadOutcome::Read;
    if (::fstat(fd, &info) != 0) {
        reason = qt_error_string(errno);
        outcome = ReadOutcome::Refused;
    } else if (!acceptable(info, sizeLimit, reason)) {
        outcome = ReadOutcome::Refused;
    }
    // A journal may still grow while it is read: read to its end, but never
    // past the limit.
    qint64 done = 0;
    if (outcome == ReadOutcome::Read)
        content.resize(qsizetype(std::min<qint64>(info.st_size + 4096, sizeLimit + 1)));
    while (outcome == ReadOutcome::Read) {
        if (done == content.size()) {
            if (done > sizeLimit) {
                reason = tooLarge(done, sizeLimit);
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
            reason = qt_error_string(errno);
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

bool renameWithoutReplacing(const QString &from, const QString &to, QString &error)
{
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

} // namespace FileSystem
