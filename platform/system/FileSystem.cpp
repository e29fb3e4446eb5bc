// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system services that are the same on every platform.
#include "platform/system/FileSystem.h"

#include "platform/system/FileSystemHook.h"
#include "platform/system/SystemErrors.h"

#include <QDir>
#include <QDirIterator>

using namespace Qt::Literals::StringLiterals;

namespace FileSystem {

FileError tooLarge(const QString &path, qint64 size, qint64 sizeLimit)
{
    FileError error;
    error.kind = FileError::Kind::TooLarge;
    error.path = path;
    error.detail
        = u"%1\u00A0Б, больше, чем может занимать запись (не более\u00A0%2\u00A0Б)"_s.arg(size).arg(
            sizeLimit);
    return error;
}

FileError notRegular(const QString &path, const QString &detail)
{
    FileError error;
    error.kind = FileError::Kind::NotRegularFile;
    error.path = path;
    error.detail = detail;
    return error;
}

FileError systemError(const QString &path, int code)
{
    FileError error;
    error.kind = SystemErrors::kindOf(code);
    error.code = code;
    error.path = path;
    error.detail = qt_error_string(code);
    return error;
}

FileError fileError(const QFileDevice &file)
{
    const int code = lastError();
    FileError error;
    error.kind = SystemErrors::kindOf(code);
    error.code = code;
    error.path = file.fileName();
    error.detail = file.errorString();
    return error;
}

bool writeAll(QFileDevice &file, const QByteArray &bytes, FileError &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::Write, file.fileName())) {
        error = systemError(file.fileName(), injected);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            error = fileError(file);
            return false;
        }
        done += written;
    }
    return true;
}

bool flush(QFileDevice &file, FileError &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::Flush, file.fileName())) {
        error = systemError(file.fileName(), injected);
        return false;
    }
    // A short write is no failure yet, and Qt has no reason for it: what is
    // left is tried again, until a write takes nothing and the system says
    // why (a full disk, a file size limit).
    int code = 0;
    for (;;) {
        const qint64 waiting = file.bytesToWrite();
        if (file.flush() && file.error() == QFileDevice::NoError)
            return true;
        code = lastError();
        const qint64 left = file.bytesToWrite();
        if (left == 0 || left >= waiting)
            break;
        file.unsetError();
    }
    error = fileError(file);
    error.code = code;
    error.kind = SystemErrors::kindOf(code);
    return false;
}

// QDirIterator says nothing of a folder it cannot read: it is asked first.
QStringList entryNamesThroughQt(
    const QString &folder, const KeepName &keep, const SeeName &hidden, FileError *failure)
{
    QStringList names;
    FileError refused;
    if (folderAccess(folder, refused) != FolderAccess::Listable) {
        if (failure)
            *failure = refused;
        return names;
    }
    // Wine takes a name that begins with a dot for hidden, Windows only a
    // file marked so: those wanted as hidden are asked for, and told apart here.
    const QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot
        | (hidden ? QDir::Hidden : QDir::Filters());
    QDirIterator entries(folder, filters);
    while (entries.hasNext()) {
        entries.next();
        QString name = entries.fileName();
        if (name.startsWith(u'.') || (hidden && entries.fileInfo().isHidden())) {
            if (hidden)
                hidden(name);
        } else if (keep(name)) {
            names << std::move(name);
        }
    }
    return names;
}

} // namespace FileSystem
