// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResultsFolders.h"

#include "RecordStore.h"

#include <QDir>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

ResultsFolders::ResultsFolders(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ResultsFolders::reload);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle,
        qOverload<>(&QTimer::start));
}

void ResultsFolders::setFolders(const QStringList &folders)
{
    m_folders.clear();
    for (const QString &folder : folders) {
        const QString clean = QDir::cleanPath(folder);
        if (!m_folders.contains(clean))
            m_folders << clean;
    }
    reload();
}

void ResultsFolders::reload()
{
    m_settle.stop();
    m_records.clear();
    m_damaged.clear();
    m_missing.clear();
    QSet<QString> ids;
    for (const QString &folder : std::as_const(m_folders)) {
        const RecordStore store(folder);
        if (!store.exists()) {
            m_missing << folder;
            continue;
        }
        const RecordStore::Loaded loaded = store.load();
        for (const Record &record : loaded.records) {
            // The same record copied into two folders is one assessment.
            if (!ids.contains(record.id)) {
                ids.insert(record.id);
                m_records << record;
            }
        }
        for (const QString &error : loaded.errors) {
            const qsizetype colon = error.indexOf(u": "_s);
            m_damaged.append({ QDir(folder).filePath(error.left(colon)), error.mid(colon + 2) });
        }
    }
    std::stable_sort(m_records.begin(), m_records.end(),
        [](const Record &a, const Record &b) { return a.started < b.started; });
    watch();
    Q_EMIT reloaded();
}

void ResultsFolders::watch()
{
    const QStringList watched = m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    QStringList present;
    for (const QString &folder : std::as_const(m_folders)) {
        if (!m_missing.contains(folder))
            present << folder;
    }
    if (!present.isEmpty())
        m_watcher.addPaths(present);
}
