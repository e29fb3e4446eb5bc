// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/ResultsFolders.h"

#include "campaigns/CampaignView.h"
#include "platform/system/FileSystem.h"
#include "reports/ErrorText.h"
#include "results/FolderStore.h"
#include "results/PractitionerKey.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"
#include "serverstore/ResultsStores.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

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
    ResultsFolders *owner = nullptr;
    bool lookForSealed = false;
    bool sealedFound = false; // and the reading not made
    QStringList folders; // where no server is read: the folders listed
    bool changedOnly = false; // only what changed since listingBefore is read
    Listing listingBefore;
    QList<Record> readBefore;
    QList<ResultsError> errorsBefore;
    Listing listing; // as the folders were before this reading read them
    QList<ResultsError> errors;
    // Rows are handed over as they are read (nothing of these folders is
    // shown yet), else only told of at the end, as changes to `before`.
    bool streaming = false;
    QList<RecordRow> before; // the rows shown as the reading began
    // Asked on every reading thread at once, under `lock`: the rows made as
    // the records were read, by file, and those handed over, in order.
    std::mutex lock;
    QHash<QString, RecordRow> byFile;
    QList<RecordRow> arrived; // not yet taken
    QList<RecordRow> handedOver;
    // Once the thread has ended:
    QList<RecordRow> rows; // of counted.records
    RowChanges changes; // from `before` and every row handed over
};

namespace {

// The rows of `records`, made as they were read where they were.
QList<RecordRow> rowsOf(const QList<Record> &records, const QHash<QString, RecordRow> &byFile,
    const QStringList &folders)
{
    QList<RecordRow> rows;
    rows.reserve(records.size());
    QList<Record> unmade;
    QList<qsizetype> unmadeAt;
    for (const Record &record : records) {
        const auto made = byFile.constFind(record.fileName);
        if (made != byFile.cend() && made->id == record.id) {
            rows << *made;
        } else {
            unmadeAt << rows.size();
            unmade << record;
            rows << RecordRow();
        }
    }
    const QList<RecordRow> made = RecordRow::of(unmade, folders);
    for (qsizetype at = 0; at < made.size(); ++at)
        rows[unmadeAt.at(at)] = made.at(at);
    return rows;
}

// What turns `shown` into `rows` while keeping as much as can be kept: rows
// changed in place where their manager stays, rows gone (or there twice)
// taken out, rows added after the others; a row that moves to another
// manager has them all shown anew.
ResultsFolders::RowChanges changesFrom(const QList<RecordRow> &shown, const QList<RecordRow> &rows)
{
    ResultsFolders::RowChanges changes;
    QHash<QString, qsizetype> at;
    at.reserve(shown.size());
    for (qsizetype row = 0; row < shown.size(); ++row) {
        if (!at.contains(shown.at(row).id))
            at.insert(shown.at(row).id, row);
    }
    std::vector<bool> kept(std::size_t(shown.size()), false);
    for (const RecordRow &row : rows) {
        const auto found = at.constFind(row.id);
        if (found == at.cend()) {
            changes.added << row;
            continue;
        }
        kept[std::size_t(*found)] = true;
        const RecordRow &was = shown.at(*found);
        if (was.sameAs(row))
            continue;
        if (was.manager != row.manager)
            return { true, {}, {}, {} };
        changes.changed.append({ *found, row });
    }
    for (qsizetype row = 0; row < shown.size(); ++row) {
        if (!kept[std::size_t(row)])
            changes.removed << row;
    }
    return changes;
}

} // namespace

ResultsFolders::ResultsFolders(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ResultsFolders::reloadChanged);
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
    if (m_dropping.joinable())
        m_dropping.join();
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
    m_readAll = true;
    askReading();
}

void ResultsFolders::reloadChanged()
{
    askReading();
}

void ResultsFolders::askReading()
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
    // Whether anything is sealed is looked at by the reading's thread (it
    // opens files, which a slow disk would make the window wait for): one
    // that finds some ends there, and the key asked for here.
    bool lookForSealed = false;
    if (!m_key && !m_asked && m_unlock && PractitionerKey::haveKeyFile()) {
        if (std::exchange(m_sealedFound, false)) {
            m_asked = true;
            m_key = m_unlock();
        } else {
            lookForSealed = true;
        }
    }
    m_store->setKeys({ std::nullopt, m_key });
    // A server is connected to here, where its password may be asked for;
    // why it cannot be is told by the reading.
    if (std::any_of(m_present.cbegin(), m_present.cend(), isServer))
        m_store->unreachable();

    // Other folders than those shown: their rows are shown as they come.
    if (m_shownOf != m_present) {
        m_shown.clear();
        m_shownOf = m_present;
    }
    auto job = std::make_shared<Job>();
    job->store = m_store;
    job->owner = this;
    job->lookForSealed = lookForSealed;
    // Only where someone takes them: else the reading would wait for ever.
    job->streaming = m_shown.isEmpty()
        && isSignalConnected(QMetaMethod::fromSignal(&ResultsFolders::rowsArrived));
    job->before = m_shown;
    job->onlyFolder
        = m_present.size() == 1 && !isServer(m_present.first()) ? m_present.first() : QString();
    // Files that came, changed or went in folders read before are all that
    // is read again, where their names tell whose they are.
    const bool folders = std::none_of(m_present.cbegin(), m_present.cend(), isServer);
    job->folders = folders ? m_present : QStringList();
    if (folders && !std::exchange(m_readAll, false) && m_listingOf == m_present) {
        job->changedOnly = true;
        job->listingBefore = m_listing;
        job->readBefore = m_read;
        job->errorsBefore = m_errors;
    }
    m_readAll = false;
    Job *running = job.get();
    job->thread.reset(QThread::create([running] { read(*running); }));
    job->thread->setObjectName(u"ResultsFolders reading"_s);
    connect(job->thread.get(), &QThread::finished, this, &ResultsFolders::finishReading);
    m_job = std::move(job);
    m_job->thread->start();
    Q_EMIT readingStarted();
}

// What is in the folders, to tell later what has changed: each record's and
// journal's name, size and time of change, looked at on every core.
ResultsFolders::Listing ResultsFolders::listFolders(const QStringList &folders, qint64 since)
{
    Listing listing;
    for (const QString &folder : folders) {
        const QStringList names = FileSystem::entryNames(folder, FolderStore::isRecordFileName);
        std::vector<Listed> listed(std::size_t(names.size()));
        std::atomic<qsizetype> next { 0 };
        const auto work = [&] {
            constexpr qsizetype Chunk = 512;
            for (qsizetype first = next.fetch_add(Chunk); first < names.size();
                 first = next.fetch_add(Chunk)) {
                for (qsizetype at = first; at < std::min(names.size(), first + Chunk); ++at) {
                    const QFileInfo entry(QDir(folder).filePath(names.at(at)));
                    const qint64 changed = entry.lastModified().toMSecsSinceEpoch();
                    listed[std::size_t(at)] = { entry.size(), changed >= since ? -1 : changed };
                }
            }
        };
        std::vector<std::thread> helpers;
        const int threads = int(std::clamp<qsizetype>(
            names.size() / 2048, 1, std::max(1, QThread::idealThreadCount())));
        for (int thread = 1; thread < threads; ++thread)
            helpers.emplace_back(work);
        work();
        for (std::thread &helper : helpers)
            helper.join();
        QHash<QString, Listed> &kept = listing[folder];
        kept.reserve(names.size());
        for (qsizetype at = 0; at < names.size(); ++at)
            kept.insert(names.at(at), listed[std::size_t(at)]);
    }
    return listing;
}

// The reading's thread.
void ResultsFolders::read(Job &job)
{
    if (job.lookForSealed && job.store->holdsSealed()) {
        job.sealedFound = true;
        return;
    }
    CampaignView view;
    QString campaignError;
    loadCampaigns(view, campaignError);
    // Listed beside a reading of everything, so that the first rows come at
    // once (before one of what changed, which needs it): a file changed since
    // a little before the reading began is marked to be read again next
    // time, whichever version this reading read.
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - ListingSlackMs;
    std::thread lister;
    if (job.changedOnly)
        job.listing = listFolders(job.folders, since);
    else if (!job.folders.isEmpty())
        lister = std::thread([&job, since] { job.listing = listFolders(job.folders, since); });
    const auto listed = qScopeGuard([&lister] {
        if (lister.joinable())
            lister.join();
    });
    ResultsStore::ReadRequest request;
    // Every record is kept; as it goes by it is counted, for the window to
    // show how far the reading has come, and its row made, on the thread
    // that read it.
    request.wanted = [&job, &view](const Record &record) {
        job.seen.fetch_add(1, std::memory_order_relaxed);
        Record counted = record;
        view.apply(counted);
        if (!counted.leftOut.isEmpty())
            return true;
        RecordRow row = RecordRow::from(counted);
        row.placeIn(job.folders);
        bool tell = false;
        {
            const std::lock_guard<std::mutex> guard(job.lock);
            job.byFile.insert(row.file, row);
            if (job.streaming) {
                tell = job.arrived.isEmpty();
                job.arrived << row;
                job.handedOver << std::move(row);
            }
        }
        if (tell) {
            ResultsFolders *owner = job.owner;
            QMetaObject::invokeMethod(
                owner, [owner] { Q_EMIT owner->rowsArrived(); }, Qt::QueuedConnection);
        }
        return true;
    };
    if (!job.changedOnly || !readChanged(job, request)) {
        job.reading = job.store->read(request);
        job.errors = job.reading.errors;
    }
    job.mark = job.store->changeMark();
    // Counted here too: at a large count it takes a while.
    count(job.reading.records, job.counted, view, campaignError);
    job.rows = rowsOf(job.counted.records, job.byFile, job.folders);
    job.byFile.clear();
    job.changes = changesFrom(job.before + job.handedOver, job.rows);
}

// Only the assessments whose files came, changed or went are read again, each
// by its id, so that its copies are weighed as a whole reading would weigh
// them. False where that cannot be (a file named otherwise, or too many):
// everything is then read.
bool ResultsFolders::readChanged(Job &job, const ResultsStore::ReadRequest &request)
{
    constexpr qsizetype MostReadAlone = 64;
    QSet<QString> ids;
    for (const QString &folder : std::as_const(job.folders)) {
        const QHash<QString, Listed> before = job.listingBefore.value(folder);
        const QHash<QString, Listed> now = job.listing.value(folder);
        QStringList touched;
        for (auto name = now.cbegin(); name != now.cend(); ++name) {
            const auto was = before.constFind(name.key());
            if (was == before.cend() || was->changedMs < 0 || was->size != name->size
                || was->changedMs != name->changedMs)
                touched << name.key();
        }
        for (auto name = before.cbegin(); name != before.cend(); ++name) {
            if (!now.contains(name.key()))
                touched << name.key();
        }
        for (const QString &name : std::as_const(touched)) {
            const QString id = FolderStore::idInFileName(name);
            if (id.isEmpty())
                return false;
            ids.insert(id);
        }
        if (ids.size() > MostReadAlone)
            return false;
    }
    // The rows of what has not changed are those shown.
    for (const RecordRow &row : std::as_const(job.before))
        job.byFile.insert(row.file, row);
    QList<Record> records = job.readBefore;
    records.removeIf([&](const Record &record) { return ids.contains(record.id); });
    job.errors = job.errorsBefore;
    job.errors.removeIf([&](const ResultsError &error) { return ids.contains(error.id); });
    for (const QString &id : std::as_const(ids)) {
        ResultsStore::ReadRequest one = request;
        one.idPrefix = id;
        ResultsStore::Reading reading = job.store->read(one);
        for (Record &record : reading.records) {
            if (record.id != id)
                continue;
            // Oldest start first, as a whole reading gives them.
            const auto at = std::upper_bound(
                records.cbegin(), records.cend(), record, [](const Record &a, const Record &b) {
                    if (a.started.isValid() != b.started.isValid())
                        return !a.started.isValid();
                    return a.started < b.started;
                });
            records.insert(at - records.cbegin(), std::move(record));
        }
        job.errors << reading.errors;
    }
    job.reading.records = std::move(records);
    return true;
}

void ResultsFolders::finishReading()
{
    if (!m_job)
        return;
    m_job->thread->wait();
    if (m_again) {
        m_recountAfter = false;
        // The folders have changed since this reading began: what it found
        // is let go, and they are read as they are now. What it handed over
        // and was taken stays shown until the next one ends.
        m_again = false;
        m_finishing = false;
        m_waiting.clear();
        m_waitingAt = 0;
        drop(std::move(m_job));
        startReading();
        return;
    }
    if (m_job->sealedFound) {
        // Read again, once the key has been asked for.
        m_sealedFound = true;
        drop(std::move(m_job));
        startReading();
        return;
    }
    // The rows handed over are all taken before the reading ends, so that
    // its changes are from what is shown.
    m_finishing = true;
    if (!hasArrived())
        endReading();
}

void ResultsFolders::endReading()
{
    std::shared_ptr<Job> job = std::move(m_job);
    m_finishing = false;
    m_waiting.clear();
    m_waitingAt = 0;
    // What is let go (the records read before, the rows handed over) goes
    // with the job, freed away from the window's thread: at a large count
    // that takes longer than a frame.
    std::swap(m_read, job->reading.records);
    m_damaged.clear();
    m_unreachable.clear();
    m_errors = job->errors;
    m_listing = std::move(job->listing);
    m_listingOf = job->folders;
    for (const ResultsError &error : std::as_const(m_errors)) {
        if (error.kind >= ResultsError::Kind::ServerSettings
            && error.kind <= ResultsError::Kind::ServerRefused)
            m_unreachable << error;
        else
            m_damaged << damagedFrom(error, job->onlyFolder);
    }
    m_mark = job->mark;
    if (std::exchange(m_recountAfter, false)) {
        drop(std::move(job));
        recount();
        return;
    }
    Counted before { std::exchange(m_counted, {}), std::exchange(m_records, {}), QString(),
        std::exchange(m_recordAt, {}) };
    take(std::move(job->counted));
    job->counted = std::move(before);
    m_changes = std::move(job->changes);
    if (m_changes.remade) {
        std::swap(m_shown, job->rows);
    } else {
        for (const auto &[at, row] : std::as_const(m_changes.changed))
            m_shown[at] = row;
        for (auto at = m_changes.removed.crbegin(); at != m_changes.removed.crend(); ++at)
            m_shown.removeAt(*at);
        m_shown.append(m_changes.added);
    }
    drop(std::move(job));
    Q_EMIT reloaded();
}

void ResultsFolders::drop(std::shared_ptr<Job> job)
{
    if (m_dropping.joinable())
        m_dropping.join();
    // Only plain data goes: the thread and the store are let go here.
    job->thread.reset();
    job->store.reset();
    m_dropping = std::thread([job = std::move(job)]() mutable { job.reset(); });
}

QList<RecordRow> ResultsFolders::takeArrived(qsizetype most)
{
    if (!m_job)
        return {};
    if (m_waitingAt >= m_waiting.size()) {
        m_waiting.clear();
        m_waitingAt = 0;
        const std::lock_guard<std::mutex> guard(m_job->lock);
        m_waiting.swap(m_job->arrived);
    }
    const QList<RecordRow> taken = m_waiting.mid(m_waitingAt, most);
    m_waitingAt += taken.size();
    m_shown.append(taken);
    // The reading ends once the window has put these in place.
    if (m_finishing && !hasArrived())
        QTimer::singleShot(0, this, [this] {
            if (m_finishing && !hasArrived())
                endReading();
        });
    return taken;
}

bool ResultsFolders::hasArrived() const
{
    if (!m_job)
        return false;
    if (m_waitingAt < m_waiting.size())
        return true;
    const std::lock_guard<std::mutex> guard(m_job->lock);
    return !m_job->arrived.isEmpty();
}

bool ResultsFolders::handingOver() const
{
    return m_job && m_job->streaming;
}

std::optional<Record> ResultsFolders::wholeRecord(const RecordRow &row) const
{
    if (const Record *held = record(row.id))
        return *held;
    if (!m_job || !m_job->streaming || m_job->folders.isEmpty())
        return std::nullopt;
    // A store of its own: the reading's is the reading thread's meanwhile.
    const std::unique_ptr<ResultsStore> store = ResultsStore::open(m_job->folders);
    store->setKeys({ std::nullopt, m_key });
    ResultsStore::ReadRequest request;
    request.idPrefix = row.id;
    ResultsStore::Reading reading = store->read(request);
    for (Record &record : reading.records) {
        if (record.id != row.id)
            continue;
        CampaignView view;
        QString unused;
        loadCampaigns(view, unused);
        view.apply(record);
        return std::move(record);
    }
    return std::nullopt;
}

const Record *ResultsFolders::record(const QString &id) const
{
    const auto found = m_recordAt.constFind(id);
    return found == m_recordAt.cend() ? nullptr : &m_records.at(*found);
}

void ResultsFolders::loadCampaigns(CampaignView &view, QString &error)
{
    error.clear();
    if (!CampaignView::load(ResultsLocation::practitionerFolder(), view, error) && error.isEmpty())
        error = u"не прочитаны"_s;
}

// What the campaigns make of the records read: each counted, and those not
// left out. Also on a reading's thread.
void ResultsFolders::count(const QList<Record> &read, Counted &counted, const CampaignView &view,
    const QString &campaignError)
{
    counted.campaignError = campaignError;
    // A record is some 2 KB: the lists share the records read where no
    // campaign changes them, rather than hold copies of them all.
    counted.counted = read;
    if (!view.isEmpty()) {
        for (Record &record : counted.counted)
            view.apply(record);
    }
    counted.records.clear();
    counted.recordAt.clear();
    const bool noneLeftOut = std::all_of(counted.counted.cbegin(), counted.counted.cend(),
        [](const Record &record) { return record.leftOut.isEmpty(); });
    if (noneLeftOut)
        counted.records = counted.counted;
    for (const Record &record : std::as_const(counted.counted)) {
        if (!record.leftOut.isEmpty())
            continue;
        counted.recordAt.insert(
            record.id, noneLeftOut ? counted.recordAt.size() : counted.records.size());
        if (!noneLeftOut)
            counted.records << record;
    }
}

void ResultsFolders::recount()
{
    // A reading going on may have counted by the campaigns as they were
    // before: it is counted again once it ends.
    if (m_job) {
        m_recountAfter = true;
        // Its rows are being shown as they come: they are counted with the rest.
        if (m_job->streaming)
            return;
    }
    CampaignView view;
    QString campaignError;
    loadCampaigns(view, campaignError);
    Counted counted;
    count(m_read, counted, view, campaignError);
    take(std::move(counted));
    m_shown = RecordRow::of(m_records, m_listingOf);
    m_changes = { true, {}, {}, {} };
    Q_EMIT reloaded();
}

void ResultsFolders::take(Counted &&counted)
{
    m_counted = std::move(counted.counted);
    m_records = std::move(counted.records);
    m_recordAt = std::move(counted.recordAt);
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
