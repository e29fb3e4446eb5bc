// SPDX-License-Identifier: GPL-3.0-or-later
#include "DurableFile.h"

#include "FileSystem.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

DurableFile::DurableFile(const QString &path, QFileDevice::Permissions permissions)
    : m_path(path)
    , m_permissions(permissions)
    , m_file(path)
{ }

bool DurableFile::open(QString &error)
{
    if (!FileSystem::isReplaceable(m_path, error))
        return false;
    // QSaveFile makes a new file with the umask's mode: set ours before any
    // content is in it. An existing file's mode is carried over by QSaveFile.
    const bool existed = QFileInfo::exists(m_path);
    if (!m_file.open(QIODevice::WriteOnly) || (!existed && !m_file.setPermissions(m_permissions)))
        return fail(error);
    return true;
}

// Qt 6.4's commit() renames the temporary file over the target even when the
// flush inside it failed: on a full disk the buffered content never arrives
// and the target is replaced by an empty or cut file. So the flush is done and
// checked here, and the file synced, before commit() is allowed to rename.
bool DurableFile::commit(const QByteArray &content, QString &error)
{
    if (!m_file.isOpen() && !open(error))
        return false;
    if (m_file.write(content) != content.size() || !m_file.flush()
        || m_file.error() != QFileDevice::NoError)
        return fail(error);
    if (!FileSystem::syncFile(m_file, error)) {
        m_file.cancelWriting();
        return false;
    }
    if (!m_file.commit())
        return fail(error);
    // The rename lands in the folder of the file a link points to.
    const QFileInfo written(m_path);
    if (!FileSystem::syncFolder(QFileInfo(written.canonicalFilePath()).absolutePath(), error))
        return false;
    if (written.size() != content.size()) {
        error = m_path
            + u": holds %1 bytes after writing %2"_s.arg(written.size()).arg(content.size());
        return false;
    }
    return true;
}

bool DurableFile::write(const QString &path, const QByteArray &content,
    QFileDevice::Permissions permissions, QString &error)
{
    DurableFile file(path, permissions);
    return file.commit(content, error);
}

bool DurableFile::fail(QString &error)
{
    error = m_path + u": "_s + m_file.errorString();
    // Leaving without commit() removes the temporary file.
    m_file.cancelWriting();
    return false;
}
