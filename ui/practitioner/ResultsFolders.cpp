// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/ResultsFolders.h"

#include "campaigns/CampaignView.h"
#include "reports/ErrorText.h"
#include "results/PractitionerKey.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"
#include "serverstore/ResultsStores.h"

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
    m_poll.setInterval(ServerPollMs);
    connect(&m_poll, &QTimer::timeout, this, &ResultsFolders::pollServers);
}

ResultsFolders::~ResultsFolders() = default;

bool ResultsFolders::isServer(const QString &location)
{
    return ServerConnection::isConnectionString(location);
}

QString ResultsFolders::shownLocation(const QString &location)
{
    return isServer(location) ? u"сервер "_s + ServerConnection::describe(location.toUtf8())
                              : QDir::toNativeSeparators(location);
}

void ResultsFolders::setFolders(const QStringList &folders)
{
    m_folders.clear();
    for (const QString &folder : folders) {
        const QString clean = isServer(folder) ? folder.trimmed() : QDir::cleanPath(folder);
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
    m_read.clear();
    m_damaged.clear();
    m_missing.clear();
    m_unreachable.clear();
    QStringList present;
    for (const QString &folder : std::as_const(m_folders)) {
        if (isServer(folder) || QFileInfo(folder).isDir())
            present << folder;
        else
            m_missing << folder;
    }
    // The store is kept while its places stay the same: a server's
    // connection, and the password typed for it, with it.
    if (present != m_storeOf) {
        m_store = present.isEmpty() ? nullptr : ResultsStores::open(present, m_prompt);
        m_storeOf = present;
    }
    m_mark.clear();
    if (m_store) {
        // The store reads the places as one: each assessment once, however
        // many copies, and copies that differ are named, not used.
        if (!m_key && !m_asked && m_unlock && PractitionerKey::haveKeyFile()
            && m_store->holdsSealed()) {
            m_asked = true;
            m_key = m_unlock();
        }
        m_store->setKeys({ std::nullopt, m_key });
        const ResultsStore::Reading loaded = m_store->read();
        m_read = loaded.records;
        const QString onlyFolder
            = present.size() == 1 && !isServer(present.first()) ? present.first() : QString();
        for (const ResultsError &error : loaded.errors) {
            if (error.kind >= ResultsError::Kind::ServerSettings
                && error.kind <= ResultsError::Kind::ServerRefused)
                m_unreachable << error;
            else
                m_damaged << damagedFrom(error, onlyFolder);
        }
        m_mark = m_store->changeMark();
    }
    watch();
    recount();
}

void ResultsFolders::recount()
{
    CampaignView view;
    m_campaignError.clear();
    if (!CampaignView::load(ResultsLocation::practitionerFolder(), view, m_campaignError)
        && m_campaignError.isEmpty())
        m_campaignError = u"не прочитаны"_s;
    m_counted = m_read;
    for (Record &record : m_counted)
        view.apply(record);
    m_records.clear();
    for (const Record &record : std::as_const(m_counted)) {
        if (record.leftOut.isEmpty())
            m_records << record;
    }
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
        if (isServer(folder))
            continue;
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
    if (std::any_of(m_folders.cbegin(), m_folders.cend(), isServer))
        m_poll.start();
    else
        m_poll.stop();
}

// A server that has changed since it was read is read again; one that could
// not be asked is tried again at the next reading.
void ResultsFolders::pollServers()
{
    if (!m_store)
        return;
    const QByteArray mark = m_store->changeMark();
    if (mark != m_mark)
        reload();
}
