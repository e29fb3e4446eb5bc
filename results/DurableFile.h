// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDevice>
#include <QSaveFile>
#include <QString>

// Writes a whole file so that it is on the disk, complete, once it says so.
// The content goes to a temporary file beside the target; that file is
// flushed, checked and synced, and only then renamed over the target, and the
// folder is synced after it. Any failure on the way leaves the target as it
// was. A target that is not a regular file (a folder, a FIFO, a device) is
// never replaced.
class DurableFile
{
public:
    static constexpr QFileDevice::Permissions OwnerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    // A file made new gets `permissions`; one that exists keeps its own.
    DurableFile(const QString &path, QFileDevice::Permissions permissions);

    // Checks the target and opens the temporary file. Optional: commit()
    // opens it when needed; opening first lets a caller fail before it goes
    // to the trouble of making the content.
    bool open(QString &error);
    // Writes `content` as the whole file.
    bool commit(const QByteArray &content, QString &error);

    // open() and commit() in one.
    static bool write(const QString &path, const QByteArray &content,
        QFileDevice::Permissions permissions, QString &error);

private:
    bool fail(QString &error);

    QString m_path;
    QFileDevice::Permissions m_permissions;
    QSaveFile m_file;
};
