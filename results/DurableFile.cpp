// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DurableFile.h"

#include "platform/system/FileSystem.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace {

// A failure of the write, named by the target as the caller named it.
ResultsError failure(const QString &path, ResultsError::Kind kind, const QString &detail)
{
    ResultsError error;
    error.kind = kind;
    error.path = path;
    error.detail = detail;
    return error;
}

} // namespace

DurableFile::DurableFile(
    const QString &path, QFileDevice::Permissions permissions, Existing existing)
    : m_path(path)
    , m_target(path)
    , m_permissions(permissions)
    , m_existing(existing)
{ }

DurableFile::~DurableFile() = default;

bool DurableFile::open(ResultsError &error)
{
    const QFileInfo given(m_path);
    if (m_existing == Existing::Refuse) {
        if (given.exists() || given.isSymLink()) {
            error = FileSystem::systemError(m_path, EEXIST);
            return false;
        }
    } else {
        if (!FileSystem::isReplaceable(m_path, into(error)))
            return false;
        if (given.exists()) {
            // The file a link leads to is the one replaced, and it keeps its
            // mode: its owner gave it that.
            m_target = given.canonicalFilePath();
            m_permissions = QFileInfo(m_target).permissions()
                & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                    | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
        }
    }
    const QFileInfo target(m_target);
    m_file = std::make_unique<QTemporaryFile>(
        target.absolutePath() + u"/."_s + target.fileName() + u".XXXXXX"_s);
    // The mode is ours before any content is in the file.
    if (!m_file->open() || !m_file->setPermissions(m_permissions))
        return fail(error);
    // Held while it is written, so that a reading of the folder meanwhile
    // never takes it for a leftover of a write that was stopped. Where the
    // file system has no locks its age alone tells.
    FileError unlocked;
    FileSystem::lockFile(*m_file, unlocked);
    return true;
}

// Qt's own save file renames the temporary file over the target even when the
// flush inside its commit failed: on a full disk the buffered content never
// arrives and the target is replaced by an empty or cut file. So each step is
// done and checked here, and the file is read back at the end.
bool DurableFile::commit(const QByteArray &content, ResultsError &error)
{
    return append(content, error) && finish(error);
}

bool DurableFile::append(QByteArrayView piece, ResultsError &error)
{
    if (m_broken) {
        error = failure(m_path, ResultsError::Kind::Other, u"запись уже не удалась"_s);
        return false;
    }
    if (!m_file && !open(error)) {
        m_broken = true;
        return false;
    }
    const QByteArray bytes = QByteArray::fromRawData(piece.data(), piece.size());
    if (!FileSystem::writeAll(*m_file, bytes, into(error))
        || !FileSystem::flush(*m_file, into(error))) {
        error.path = m_path;
        m_file.reset();
        m_broken = true;
        return false;
    }
    m_written.addData(piece);
    m_size += piece.size();
    return true;
}

bool DurableFile::commit(ResultsError &error)
{
    if (!m_broken && !m_file && !append({}, error))
        return false;
    return finish(error);
}

bool DurableFile::finish(ResultsError &error)
{
    if (m_broken || !m_file) {
        error = failure(m_path, ResultsError::Kind::Other, u"запись уже не удалась"_s);
        return false;
    }
    m_broken = true; // one commit only, whatever comes of it
    if (!FileSystem::syncFile(*m_file, into(error))) {
        error.path = m_path;
        m_file.reset();
        return false;
    }
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        return fail(error);
    // QTemporaryFile keeps its file open past close(), to open it again, and
    // Windows renames no file that is open: the object lets go of the file
    // first, and a failed rename removes it here.
    const QString written = m_file->fileName();
    m_file->setAutoRemove(false);
    m_file.reset();
    const bool renamed = m_existing == Existing::Refuse
        ? FileSystem::renameWithoutReplacing(written, m_target, into(error))
        : FileSystem::renameReplacing(written, m_target, into(error));
    if (!renamed) {
        QFile::remove(written);
        return false;
    }
    if (!FileSystem::syncFolder(QFileInfo(m_target).absolutePath(), into(error)))
        return false;

    QCryptographicHash back(QCryptographicHash::Blake2b_256);
    qint64 backSize = 0;
    ResultsError refused;
    const FileSystem::ReadOutcome read = FileSystem::readRegularFileInBlocks(
        m_target, m_size + 1,
        [&](QByteArrayView block) {
            back.addData(block);
            backSize += block.size();
        },
        into(refused));
    if (read == FileSystem::ReadOutcome::Refused) {
        error = refused;
        error.path = m_path;
        return false;
    }
    if (read == FileSystem::ReadOutcome::Vanished) {
        error = failure(m_path, ResultsError::Kind::Vanished, u"файл исчез сразу после записи"_s);
        return false;
    }
    if (backSize != m_size || back.result() != m_written.result()) {
        error = failure(m_path, ResultsError::Kind::ReadBack,
            u"файл, прочитанный после записи, не совпадает с записанным (%1\u00A0Б из\u00A0%2)"_s
                .arg(backSize)
                .arg(m_size));
        return false;
    }
    return true;
}

bool DurableFile::write(const QString &path, const QByteArray &content,
    QFileDevice::Permissions permissions, ResultsError &error)
{
    DurableFile file(path, permissions, Existing::Replace);
    return file.commit(content, error);
}

bool DurableFile::writeNew(const QString &path, const QByteArray &content, ResultsError &error)
{
    DurableFile file(
        path, FileSystem::newFilePermissions(QFileInfo(path).absolutePath()), Existing::Refuse);
    return file.commit(content, error);
}

bool DurableFile::fail(ResultsError &error)
{
    if (m_file) {
        error = FileSystem::fileError(*m_file);
        error.path = m_path;
    } else {
        error = failure(m_path, ResultsError::Kind::Other, QString());
    }
    // The temporary file goes with it.
    m_file.reset();
    return false;
}
