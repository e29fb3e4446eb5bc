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
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <utility>

using namespace Qt::Literals::StringLiterals;

// What a reading's thread is handed, and hands back. The thread alone writes
// `reading` and `mark`, and they are looked at only once it has ended.
struct ResultsFolders::Job
{
    std::shared_ptr<ResultsStore> store;
    std::atomic<qsizetype> seen { 0 };
    ResultsStore::Reading reading;
    QByteArray mark;
    Counted counted;
    QString onlyFolder;
    std::unique_ptr<QThread> thread;
};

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

// A reading going on is let end: the thread uses the store and the job.
ResultsFolders::~ResultsFolders()
{
    if (m_job)
        m_job->thread->wait();
}

// A server's store connects, and so may ask for a password, on whichever
// thread uses it first: the reading's thread is never let ask (a dialog
// there would break the window), and the connection is made here before a
// reading starts (startReading()).
void ResultsFolders::setPasswordPrompt(ServerConnection::PasswordPrompt prompt)
{
    m_prompt = [prompt = std::move(prompt), owner = thread()](const QString &server) {
        if (!prompt || QThread::currentThread() != owner)
            return QByteArray();
        return prompt(server);
    };
}

qsizetype ResultsFolders::readSoFar() const
{
    return m_job ? m_job->seen.load(std::memory_order_relaxed) : 0;
}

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
    // Which folders are there is told at once, whether or not a reading runs.
    findPresent();
    if (m_job || m_starting) {
        m_again = true;
        return;
    }
    startReading();
}

void ResultsFolders::findPresent()
{
    m_present.clear();
    m_missing.clear();
    for (const QString &folder : std::as_const(m_folders)) {
        if (isServer(folder) || QFileInfo(folder).isDir())
            m_present << folder;
        else
            m_missing << folder;
    }
}

void ResultsFolders::startReading()
{
    // The key's and a server's password dialogs run the event loop: a file
    // arriving meanwhile asks for a reload, which waits for this reading.
    m_starting = true;
    const auto started = qScopeGuard([this] { m_starting = false; });
    // The store is kept while its places stay the same: a server's
    // connection, and the password typed for it, with it.
    if (m_present != m_storeOf) {
        m_store = m_present.isEmpty() ? nullptr : ResultsStores::open(m_present, m_prompt);
        m_storeOf = m_present;
    }
    // Files that come while the reading runs set off the next one.
    watch();
    if (!m_store) {
        m_read.clear();
        m_damaged.clear();
        m_unreachable.clear();
        m_mark.clear();
        m_recountAfter = false;
        recount();
        return;
    }
    // The store reads the places as one: each assessment once, however
    // many copies, and copies that differ are named, not used.
    if (!m_key && !m_asked && m_unlock && PractitionerKey::haveKeyFile()
        && m_store->holdsSealed()) {
        m_asked = true;
        m_key = m_unlock();
    }
    m_store->setKeys({ std::nullopt, m_key });
    // A server is connected to here, where its password may be asked for;
    // why it cannot be is told by the reading.
    if (std::any_of(m_present.cbegin(), m_present.cend(), isServer))
        m_store->unreachable();

    auto job = std::make_shared<Job>();
    job->store = m_store;
    job->onlyFolder
        = m_present.size() == 1 && !isServer(m_present.first()) ? m_present.first() : QString();
    Job *running = job.get();
    job->thread.reset(QThread::create([running] {
        ResultsStore::ReadRequest request;
        // Every record is kept; it is only counted as it goes by, for the
        // window to show how far the reading has come.
        request.wanted = [running](const Record &) {
            running->seen.fetch_add(1, std::memory_order_relaxed);
            return true;
        };
        running->reading = running->store->read(request);
        running->mark = running->store->changeMark();
        // Counted here too: at a large count it takes a while.
        count(running->reading.records, running->counted);
    }));
    job->thread->setObjectName(u"ResultsFolders reading"_s);
    connect(job->thread.get(), &QThread::finished, this, &ResultsFolders::finishReading);
    m_job = std::move(job);
    m_job->thread->start();
    Q_EMIT readingStarted();
}

void ResultsFolders::finishReading()
{
    const std::shared_ptr<Job> job = std::move(m_job);
    if (!job)
        return;
    job->thread->wait();
    if (m_again) {
        m_recountAfter = false;
        // The folders have changed since this reading began: what it found
        // is let go, and they are read as they are now.
        m_again = false;
        startReading();
        return;
    }
    m_read = std::move(job->reading.records);
    m_damaged.clear();
    m_unreachable.clear();
    for (const ResultsError &error : std::as_const(job->reading.errors)) {
        if (error.kind >= ResultsError::Kind::ServerSettings
            && error.kind <= ResultsError::Kind::ServerRefused)
            m_unreachable << error;
        else
            m_damaged << damagedFrom(error, job->onlyFolder);
    }
    m_mark = job->mark;
    if (std::exchange(m_recountAfter, false)) {
        recount();
        return;
    }
    take(std::move(job->counted));
    Q_EMIT reloaded();
}

// What the campaigns make of the records read: each counted, and those not
// left out. Also on a reading's thread.
void ResultsFolders::count(const QList<Record> &read, Counted &counted)
{
    CampaignView view;
    counted.campaignError.clear();
    if (!CampaignView::load(ResultsLocation::practitionerFolder(), view, counted.campaignError)
        && counted.campaignError.isEmpty())
        counted.campaignError = u"не прочитаны"_s;
    counted.counted = read;
    for (Record &record : counted.counted)
        view.apply(record);
    counted.records.clear();
    for (const Record &record : std::as_const(counted.counted)) {
        if (record.leftOut.isEmpty())
            counted.records << record;
    }
}

void ResultsFolders::recount()
{
    // A reading going on may have counted by the campaigns as they were
    // before: it is counted again once it ends.
    if (m_job)
        m_recountAfter = true;
    Counted counted;
    count(m_read, counted);
    take(std::move(counted));
    Q_EMIT reloaded();
}

void ResultsFolders::take(Counted &&counted)
{
    m_counted = std::move(counted.counted);
    m_records = std::move(counted.records);
    m_campaignError = std::move(counted.campaignError);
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
    // The store is the reading's while it runs; it asks for the mark itself.
    if (!m_store || m_job)
        return;
    const QByteArray mark = m_store->changeMark();
    if (mark != m_mark)
        reload();
}
