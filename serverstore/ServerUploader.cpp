// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/ServerUploader.h"

#include "platform/system/FileSystem.h"
#include "results/FolderStore.h"
#include "serverstore/ServerCalls.h"
#include "serverstore/ServerConnection.h"
#include "serverstore/ServerSchema.h"

#include <QCryptographicHash>
#include <QHash>

#include <algorithm>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

// What one transaction carries at most: a journal sent whole after a long
// time away goes in a few of them.
constexpr int BatchLines = 256;
constexpr qsizetype BatchBytes = 256 * 1024;
// How many ids one question about the folder's assessments names.
constexpr int IdsPerQuestion = 1000;

// The names the program gives its files, "<yyyyMMdd-HHmmss>-<id>.json" or
// ".journal": only those are sent at the start. A file renamed on its way
// into the folder is kvir-results import's. Told apart by hand: under Wine a
// QRegularExpression matched on this thread (which keeps its matching stack
// in Qt's per-thread storage) crashed the program as the thread ended.
bool programName(const QString &name, QString &stem, bool &journal)
{
    constexpr qsizetype StemLength = 8 + 1 + 6 + 1 + 32;
    journal = name.endsWith(u".journal"_s);
    if (!journal && !name.endsWith(u".json"_s))
        return false;
    stem = name.left(name.lastIndexOf(u'.'));
    if (stem.size() != StemLength)
        return false;
    for (qsizetype at = 0; at < StemLength; ++at) {
        const char16_t character = stem.at(at).unicode();
        const bool dash = at == 8 || at == 15;
        const bool digit = character >= u'0' && character <= u'9';
        const bool hex = digit || (character >= u'a' && character <= u'f');
        if (dash ? character != u'-' : at < 15 ? !digit : !hex)
            return false;
    }
    return true;
}

QString idOf(const QString &stem)
{
    return stem.right(32);
}

// The offset in `text` after its first `lines` whole lines; -1 when it has
// fewer.
qsizetype afterLines(const QByteArray &text, int lines)
{
    qsizetype at = 0;
    for (int line = 0; line < lines; ++line) {
        const qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            return -1;
        at = end + 1;
    }
    return at;
}

// What sending again will never change: the server holds something else
// under the id, or will not take the bytes. Anything else (no server, no
// rights yet, a schema behind) may be mended, and is tried again.
bool refusal(const ServerError &error)
{
    return error.kind == ServerError::Kind::Conflict || error.kind == ServerError::Kind::Refused;
}

QByteArray digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Whether the first `lines` lines of `text` are those the server has, as its
// count and digest tell; false too when `text` has fewer lines.
bool sameStart(const QByteArray &text, int lines, const QByteArray &serverDigest)
{
    if (lines == 0)
        return true;
    const qsizetype end = afterLines(text, lines);
    return end >= 0 && digest(QByteArrayView(text).first(end)) == serverDigest;
}

} // namespace

// The files the folder held at the start of which the server lacked
// something, one sent at a time.
struct ServerUploader::Earlier
{
    struct File
    {
        QString path;
        QString stem;
        bool journal = false;
        int serverLines = 0; // of a journal: how many the server has
        QByteArray serverDigest; // of those lines, or of the server's record
        bool counted = false; // a record the server lacks, among `records`
    };
    std::deque<File> files;
    int records = 0; // records among them
};

ServerUploader::ServerUploader(Settings settings, std::function<void()> changed)
    : m_settings(std::move(settings))
    , m_changed(std::move(changed))
{
    m_earlierListed = m_settings.folder.isEmpty();
    m_thread = std::thread([this] { run(); });
}

ServerUploader::~ServerUploader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_progress.notify_all();
    m_thread.join();
}

void ServerUploader::notify()
{
    m_progress.notify_all();
    if (m_changed)
        m_changed();
}

ServerWait ServerUploader::statementWait() const
{
    return { m_settings.statementTimeoutMs, &m_stopping };
}

void ServerUploader::startJournal(const QString &stem, const QByteArray &text)
{
    {
        const std::lock_guard lock(m_mutex);
        for (Journal &earlier : m_journals)
            earlier.running = false;
        Journal journal;
        journal.stem = stem;
        journal.id = idOf(stem);
        // Only whole lines: a line torn by a crash is not the journal's.
        qsizetype at = 0;
        for (qsizetype end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', at)) {
            journal.lines.push_back(text.mid(at, end + 1 - at));
            journal.answers.push_back(0);
            at = end + 1;
        }
        m_journals.push_back(std::move(journal));
    }
    m_wake.notify_all();
    if (m_changed)
        m_changed();
}

void ServerUploader::appendLine(const QByteArray &line, bool answer)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_journals.empty() || !line.endsWith('\n'))
            return;
        m_journals.back().lines.push_back(line);
        m_journals.back().answers.push_back(answer ? 1 : 0);
    }
    m_wake.notify_all();
    if (m_changed)
        m_changed();
}

void ServerUploader::appendLines(const QByteArray &lines, int answers)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_journals.empty() || !lines.endsWith('\n'))
            return;
        Journal &journal = m_journals.back();
        qsizetype at = 0;
        for (qsizetype end = lines.indexOf('\n'); end >= 0; end = lines.indexOf('\n', at)) {
            journal.lines.push_back(lines.mid(at, end + 1 - at));
            journal.answers.push_back(0);
            at = end + 1;
        }
        journal.answers.back() = answers;
    }
    m_wake.notify_all();
    if (m_changed)
        m_changed();
}

void ServerUploader::putRecord(const QByteArray &content)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_journals.empty())
            return;
        m_journals.back().record = content;
        m_journals.back().running = false;
    }
    m_wake.notify_all();
    if (m_changed)
        m_changed();
}

bool ServerUploader::waitForRecord(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_stopping
            || (!m_journals.empty() && !m_journals.back().record.isEmpty()
                && m_journals.back().recordCommitted);
    }) && !m_stopping;
}

bool ServerUploader::waitUntilSent(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        const Status now = statusLocked();
        return m_stopping || (now.allSent() && now.earlierSent);
    }) && !m_stopping;
}

ServerUploader::Status ServerUploader::status() const
{
    const std::lock_guard lock(m_mutex);
    return statusLocked();
}

ServerUploader::Status ServerUploader::statusLocked() const
{
    Status status;
    status.connected = m_connected;
    status.error = m_error;
    status.refused = m_refused;
    for (const Journal &journal : m_journals) {
        if (!journal.conflict) {
            const int lines = int(journal.lines.size());
            status.linesWaiting += lines - std::min(journal.committed, lines);
            for (int index = journal.committed; index < lines; ++index)
                status.answersWaiting += journal.answers[std::size_t(index)];
        }
        if (!journal.record.isEmpty() && !journal.recordCommitted && !journal.recordConflict)
            ++status.recordsWaiting;
    }
    if (!m_journals.empty()) {
        const Journal &current = m_journals.back();
        status.linesSent = current.committed;
        status.recordPending
            = !current.record.isEmpty() && !current.recordCommitted && !current.recordConflict;
    }
    if (m_earlier)
        status.recordsWaiting += m_earlier->records;
    status.earlierSent = m_earlierListed && (!m_earlier || m_earlier->files.empty());
    return status;
}

void ServerUploader::run()
{
    ServerConnection connection;
    ServerCalls store(connection);
    int delay = m_settings.firstRetryMs;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        lock.unlock();
        ServerError error;
        const Step done = step(connection, store, error);
        lock.lock();
        if (m_stopping)
            break;
        switch (done) {
        case Step::Worked:
            // A refusal is told, and gone past: the rest goes on.
            m_error = error;
            delay = m_settings.firstRetryMs;
            lock.unlock();
            notify();
            lock.lock();
            break;
        case Step::Idle:
            m_wake.wait(lock, [this] { return m_stopping || hasWork(); });
            break;
        case Step::Failed: {
            m_error = error;
            m_connected = connection.isOpen();
            lock.unlock();
            notify();
            lock.lock();
            // A connection lost is made again at once, the first time.
            const bool again = error.kind == ServerError::Kind::ConnectionLost
                && delay == m_settings.firstRetryMs;
            m_wake.wait_for(lock, std::chrono::milliseconds(again ? 0 : delay),
                [this] { return bool(m_stopping); });
            delay = std::min(delay * 2, m_settings.longestRetryMs);
            break;
        }
        }
    }
    lock.unlock();
    connection.close();
}

ServerUploader::Step ServerUploader::step(
    ServerConnection &connection, ServerCalls &store, ServerError &error)
{
    if (!connection.isOpen()) {
        if (!connection.open(m_settings.conninfo, error))
            return Step::Failed;
        if (!ServerSchema::check(connection, error)) {
            connection.close();
            return Step::Failed;
        }
        const std::lock_guard lock(m_mutex);
        for (Journal &journal : m_journals)
            journal.ask = true;
        m_heldRunning.clear();
        m_connected = true;
    }

    // The running test's lock, on this connection.
    QString running;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_journals.empty() && m_journals.back().running)
            running = m_journals.back().id;
    }
    if (running != m_heldRunning) {
        if (!m_heldRunning.isEmpty()
            && !store.releaseRunning(m_heldRunning, error, statementWait()))
            return Step::Failed;
        m_heldRunning.clear();
        if (!running.isEmpty() && !store.holdRunning(running, error, statementWait()))
            return Step::Failed;
        m_heldRunning = running;
    }

    const Step sent = sendJournal(store, error);
    if (sent != Step::Idle)
        return sent;
    if (!m_earlierListed) {
        if (!findEarlier(store, error))
            return Step::Failed;
        return Step::Worked;
    }
    return sendEarlier(store, error);
}

// The oldest journal of this run with something to send; those done are
// dropped on the way, all but the current one.
ServerUploader::Journal *ServerUploader::nextWithWork()
{
    while (m_journals.size() > 1) {
        const Journal &oldest = m_journals.front();
        const bool linesDone
            = oldest.conflict || (!oldest.ask && oldest.committed >= int(oldest.lines.size()));
        const bool recordDone
            = oldest.record.isEmpty() || oldest.recordCommitted || oldest.recordConflict;
        if (!linesDone || !recordDone)
            break;
        m_journals.pop_front();
    }
    for (Journal &journal : m_journals) {
        if (journal.conflict) {
            if (!journal.record.isEmpty() && !journal.recordCommitted && !journal.recordConflict)
                return &journal;
            continue;
        }
        if (journal.ask || journal.committed < int(journal.lines.size()))
            return &journal;
        if (!journal.record.isEmpty() && !journal.recordCommitted && !journal.recordConflict)
            return &journal;
    }
    return nullptr;
}

bool ServerUploader::hasWork()
{
    return nextWithWork() || !m_earlierListed || (m_earlier && !m_earlier->files.empty());
}

ServerUploader::Step ServerUploader::sendJournal(ServerCalls &store, ServerError &error)
{
    // What to send is copied out; the journal itself stays where it is (a
    // deque's elements do not move as others are added, and only this
    // thread removes them).
    Journal *journal = nullptr;
    QString stem;
    QString id;
    int first = 0;
    bool ask = false;
    QByteArray batch;
    QByteArray record;
    {
        const std::lock_guard lock(m_mutex);
        journal = nextWithWork();
        if (!journal)
            return Step::Idle;
        stem = journal->stem;
        id = journal->id;
        ask = journal->ask;
        first = journal->committed;
        if (!ask && !journal->conflict) {
            for (std::size_t index = std::size_t(first); index < journal->lines.size()
                 && index < std::size_t(first + BatchLines) && batch.size() < BatchBytes;
                 ++index)
                batch += journal->lines[index];
        }
        if (!ask && batch.isEmpty())
            record = journal->record;
    }

    if (ask) {
        int lines = 0;
        QByteArray serverDigest;
        if (!store.journalState(id, lines, serverDigest, error, statementWait()))
            return Step::Failed;
        const std::lock_guard lock(m_mutex);
        journal->ask = false;
        QByteArray given;
        for (std::size_t index = 0; index < journal->lines.size() && int(index) < lines; ++index)
            given += journal->lines[index];
        // What the server has must be this journal's start: a copy of it
        // taken up on another PC goes on otherwise, and the two may not be
        // spliced.
        if (lines > int(journal->lines.size()) || !sameStart(given, lines, serverDigest)) {
            journal->conflict = true;
            ++m_refused;
            error = { ServerError::Kind::Conflict, {},
                u"the server holds another journal under this id"_s };
        } else {
            journal->committed = lines;
        }
        return Step::Worked;
    }

    if (!batch.isEmpty()) {
        int added = 0;
        if (store.appendLines(stem, first, batch, added, error, statementWait())) {
            const std::lock_guard lock(m_mutex);
            journal->committed = first + int(batch.count('\n'));
            return Step::Worked;
        }
        const std::lock_guard lock(m_mutex);
        if (error.kind == ServerError::Kind::OutOfOrder) {
            journal->ask = true;
            error = {};
            return Step::Worked;
        }
        if (refusal(error)) {
            journal->conflict = true;
            ++m_refused;
            return Step::Worked;
        }
        return Step::Failed;
    }

    ServerCalls::Put put;
    if (store.putRecord(stem, record, put, error, statementWait())) {
        const std::lock_guard lock(m_mutex);
        journal->recordCommitted = true;
        return Step::Worked;
    }
    if (refusal(error)) {
        const std::lock_guard lock(m_mutex);
        journal->recordConflict = true;
        ++m_refused;
        return Step::Worked;
    }
    return Step::Failed;
}

// The folder's assessments, by their file names, and what the server has of
// them; those of this run are this run's to send.
bool ServerUploader::findEarlier(ServerCalls &store, ServerError &error)
{
    struct Local
    {
        QString recordPath;
        QString journalPath;
        QString stem;
    };
    QHash<QString, Local> local;
    FileError failure;
    const QString folder = m_settings.folder;
    FileSystem::entryNames(
        folder,
        [&](const QString &name) {
            QString stem;
            bool journal = false;
            if (!programName(name, stem, journal))
                return false;
            Local &found = local[idOf(stem)];
            found.stem = stem;
            (journal ? found.journalPath : found.recordPath) = folder + u'/' + name;
            return false;
        },
        {}, {}, &failure);
    {
        const std::lock_guard lock(m_mutex);
        for (const Journal &journal : m_journals)
            local.remove(journal.id);
    }

    auto earlier = std::make_unique<Earlier>();
    const QStringList ids = local.keys();
    for (qsizetype from = 0; from < ids.size(); from += IdsPerQuestion) {
        QHash<QString, ServerCalls::Held> held;
        if (!store.stored(ids.mid(from, IdsPerQuestion), held, error, statementWait()))
            return false;
        for (qsizetype index = from; index < std::min(ids.size(), from + IdsPerQuestion); ++index) {
            const Local &file = local.value(ids.at(index));
            const ServerCalls::Held has = held.value(ids.at(index));
            if (!file.recordPath.isEmpty()) {
                // A record the server has is compared, not sent.
                const bool missing = has.recordDigest.isEmpty();
                earlier->files.push_back(
                    { file.recordPath, file.stem, false, 0, has.recordDigest, missing });
                earlier->records += missing ? 1 : 0;
            } else if (has.recordDigest.isEmpty()) {
                earlier->files.push_back(
                    { file.journalPath, file.stem, true, has.lines, has.journalDigest, false });
            }
        }
    }
    const std::lock_guard lock(m_mutex);
    m_earlier = std::move(earlier);
    m_earlierListed = true;
    return true;
}

ServerUploader::Step ServerUploader::sendEarlier(ServerCalls &store, ServerError &error)
{
    Earlier::File file;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_earlier || m_earlier->files.empty())
            return Step::Idle;
        file = m_earlier->files.front();
    }
    const auto done = [&](bool refused) {
        const std::lock_guard lock(m_mutex);
        m_earlier->files.pop_front();
        m_earlier->records -= file.counted ? 1 : 0;
        if (refused)
            ++m_refused;
        return Step::Worked;
    };

    QByteArray content;
    FileError reason;
    bool locked = false;
    // Gone, or no longer a file to read: nothing to send.
    if (FileSystem::readRegularFile(file.path, FolderStore::LargestFile, content, reason, &locked)
        != FileSystem::ReadOutcome::Read)
        return done(false);
    if (!file.journal) {
        if (!file.serverDigest.isEmpty())
            return done(digest(content) != file.serverDigest);
        ServerCalls::Put put;
        if (store.putRecord(file.stem, content, put, error, statementWait()))
            return done(false);
        return refusal(error) ? done(true) : Step::Failed;
    }
    // A journal another window holds is that window's to send.
    if (locked)
        return done(false);
    const qsizetype whole = content.lastIndexOf('\n') + 1;
    if (!sameStart(content, file.serverLines, file.serverDigest))
        return done(true);
    const qsizetype from = afterLines(content, file.serverLines);
    if (from >= whole)
        return done(false);
    int added = 0;
    if (store.appendLines(file.stem, file.serverLines, content.mid(from, whole - from), added,
            error, statementWait()))
        return done(false);
    if (error.kind == ServerError::Kind::OutOfOrder) {
        // The server's lines changed since it was asked: asked again.
        int lines = 0;
        QByteArray serverDigest;
        if (!store.journalState(idOf(file.stem), lines, serverDigest, error, statementWait()))
            return Step::Failed;
        const std::lock_guard lock(m_mutex);
        m_earlier->files.front().serverLines = lines;
        m_earlier->files.front().serverDigest = serverDigest;
        return Step::Worked;
    }
    return refusal(error) ? done(true) : Step::Failed;
}
