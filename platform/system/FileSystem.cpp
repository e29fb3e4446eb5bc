// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system services that are the same on every platform.
#include "FileSystem.h"

#include "FileSystemHook.h"

#include <QDir>
#include <QDirIterator>

using namespace Qt::Literals::StringLiterals;

namespace {

QString systemError(const QString &path, int error)
{
    return path + u": "_s + qt_error_string(error);
}

} // namespace

namespace FileSystem {

bool writeAll(QFileDevice &file, const QByteArray &bytes, QString &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::Write, file.fileName())) {
        error = systemError(file.fileName(), injected);
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            error = file.fileName() + u": "_s + file.errorString();
            return false;
        }
        done += written;
    }
    return true;
}

bool flush(QFileDevice &file, QString &error)
{
    if (const int injected = FileSystem::hookedError(FileSystem::Step::Flush, file.fileName())) {
        error = systemError(file.fileName(), injected);
        return false;
    }
    // A short write is no failure yet, and Qt has no reason for it: what is
    // left is tried again, until a write takes nothing and the system says
    // why (a full disk, a file size limit).
    for (;;) {
        const qint64 waiting = file.bytesToWrite();
        if (file.flush() && file.error() == QFileDevice::NoError)
            return true;
        const qint64 left = file.bytesToWrite();
        if (left == 0 || left >= waiting)
            break;
        file.unsetError();
    }
    error = file.fileName() + u": "_s + file.errorString();
    return false;
}

// QDirIterator says nothing of a folder it cannot read: it is asked first.
QStringList entryNamesThroughQt(
    const QString &folder, const KeepName &keep, const SeeName &hidden, QString *failure)
{
    QStringList names;
    QString reason;
    if (folderAccess(folder, reason) != FolderAccess::Listable) {
        if (failure)
            *failure = reason;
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
