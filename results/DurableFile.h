// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsError.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QFileDevice>
#include <QString>

#include <memory>

class QTemporaryFile;

// The one way a whole file of ours reaches the disk: a record, a journal
// written again from memory, a record imported from another folder, an export,
// a report page. It is either there complete, and known to be, or the target
// is as it was.
//
// The content goes to a temporary file beside the target (a hidden name that
// the folder's readers pass over, locked while it is written; should a crash
// leave it behind, the next reading of the folder removes it); it is
// written, flushed and checked, synced, and only then renamed to the target;
// the folder is synced after it, and the file read back and compared (in
// blocks, against a hash of what was written). A target
// that is not a regular file (a folder, a FIFO, a device, a link to one) is
// never replaced; a link to a regular file has the file it leads to replaced.
class DurableFile
{
public:
    static constexpr QFileDevice::Permissions OwnerOnly
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    enum class Existing {
        Replace, // an export or a page written again
        Refuse, // a record: never put over another file of the same name
    };

    // A file made new gets `permissions`; one that is replaced keeps its own.
    DurableFile(const QString &path, QFileDevice::Permissions permissions,
        Existing existing = Existing::Replace);
    ~DurableFile();

    DurableFile(const DurableFile &) = delete;
    DurableFile &operator=(const DurableFile &) = delete;

    // Checks the target and opens the temporary file. Optional: commit()
    // opens it when needed; opening first lets a caller fail before it goes
    // to the trouble of making the content.
    bool open(ResultsError &error);
    // Writes `content` as the whole file.
    bool commit(const QByteArray &content, ResultsError &error);

    // The same for a content too large to be held whole: each piece is
    // written, flushed and checked as it comes, and commit() then ends the
    // file with the pieces given. After a failed piece the target is as it
    // was, and commit() fails.
    bool append(QByteArrayView piece, ResultsError &error);
    bool commit(ResultsError &error);

    // open() and commit() in one, replacing a regular file at `path`.
    static bool write(const QString &path, const QByteArray &content,
        QFileDevice::Permissions permissions, ResultsError &error);
    // A new file of results in its folder, with the mode the folder gives its
    // files (FileSystem::newFilePermissions); fails if `path` exists.
    static bool writeNew(const QString &path, const QByteArray &content, ResultsError &error);

private:
    bool fail(ResultsError &error);
    bool finish(ResultsError &error);

    QString m_path; // as the caller named it, for messages
    QString m_target; // where the file really goes: a link followed
    QFileDevice::Permissions m_permissions;
    Existing m_existing;
    std::unique_ptr<QTemporaryFile> m_file;
    // What was written, to be checked against what is read back after the
    // rename without holding it again.
    QCryptographicHash m_written { QCryptographicHash::Blake2b_256 };
    qint64 m_size = 0;
    bool m_broken = false; // a piece failed: nothing may be committed
};
