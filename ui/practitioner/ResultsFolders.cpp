// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/ResultsFolders.h"

#include "reports/ErrorText.h"
#include "results/PractitionerKey.h"
#include "results/ResultsStore.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

ResultsFolders::ResultsFolders(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ResultsFolders::reload);
    connect(
        &m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
}

void ResultsFolders::setFolders(const QStringList &folders)
{
    m_folders.clear();
    for (const QString &folder : folders) {
        const QString clean = QDir::cleanPath(folder);
        if (!m_folders.contains(clean))
            m_folders << clean;
    }
    m_asked = false;
    reload();
}

// The store names a file by its path when it reads several folders; the
// window always shows the path, so one folder's names are joined to it.
ResultsFolders::Damaged ResultsFolders::damagedFrom(
    const ResultsError &error, const QString &onlyFolder)
{
    const auto named = [&](const QString &file, const QString &reason) {
        return Damaged { onlyFolder.isEmpty() ? file : QDir(onlyFolder).filePath(file), reason };
    };
    using Kind = ResultsError::Kind;
    using Step = ResultsError::Step;
    if (error.kind == Kind::DifferingCopies) {
        // The store's words already say that neither copy is counted.
        return { QString(), u"разные копии одной оценки: "_s + ErrorText::differingCopies(error) };
    }
    if (error.kind == Kind::SealedWithoutKey || error.kind == Kind::SealedForAnotherKey)
        return named(error.path, u"не прочитана: "_s + ErrorText::sealed(error));
    if (error.step == Step::Read && !error.path.isEmpty()) {
        return named(error.path,
            (error.kind == Kind::Damaged ? u"повреждена: "_s : u"не прочитан: "_s) + error.detail);
    }
    if (error.step == Step::Copy && !error.source.isEmpty())
        return named(error.source, u"не скопирован: "_s + ErrorText::written(error));
    return { QString(), ErrorText::line(error) };
}

void ResultsFolders::reload()
{
    m_settle.stop();
    m_records.clear();
    m_damaged.clear();
    m_missing.clear();
    QStringList present;
    for (const QString &folder : std::as_const(m_folders)) {
        if (QFileInfo(folder).isDir())
            present << folder;
        else
            m_missing << folder;
    }
    if (!present.isEmpty()) {
        // The store reads the folders as one: each assessment once, however
        // many copies, and copies that differ are named, not used.
        const std::unique_ptr<ResultsStore> store = ResultsStore::open(present);
        if (!m_key && !m_asked && m_unlock && PractitionerKey::haveKeyFile()
            && store->holdsSealed()) {
            m_asked = true;
            m_key = m_unlock();
        }
        store->setKeys({ std::nullopt, m_key });
        const ResultsStore::Reading loaded = store->read();
        m_records = loaded.records;
        const QString onlyFolder = present.size() == 1 ? present.first() : QString();
        for (const ResultsError &error : loaded.errors)
            m_damaged << damagedFrom(error, onlyFolder);
    }
    watch();
    Q_EMIT reloaded();
}

// A folder not there yet (no assessment on this computer so far) is waited for
// in the nearest folder above it that is: the first assessment makes it.
void ResultsFolders::watch()
{
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    QStringList paths;
    for (const QString &folder : std::as_const(m_folders)) {
        QString path = folder;
        if (m_missing.contains(folder)) {
            QFileInfo above(QFileInfo(folder).absolutePath());
            while (!above.isDir() && !above.isRoot())
                above = QFileInfo(above.absolutePath());
            path = above.isDir() ? above.absoluteFilePath() : QString();
        }
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}
