// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/ServerCalls.h"

#include "results/FolderStore.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sends journal lines and records to the server through the kvir functions, and reads assessments
// back as checked Read values. A call hands its SQL and parameters to the connection and takes its
// answer from the rows. Reading a whole store goes further: readEach() splits it by the first
// digit of the id over several connections, readPart() gathers each connection's rows into
// batches, and check() judges them on other threads while more rows arrive. The caller's `each`
// still sees one read at a time, under a lock.
constexpr qint64 RunningLockClass = ServerCalls::RunningLockClass;

// The id's first eight hex digits as a signed 32-bit number: "00000010" gives 16, "ffffffff" gives
// -1. forEachFile() compares the same 32 bits unsigned, as pg_locks shows them, so both must go on
// using the same eight digits. Where they are not a hex number the key is 0.
qint64 runningKey(const QString &id)
{
    bool ok = false;
    const qint64 key = id.left(8).toLongLong(&ok, 16);
    // As an int4, as the function takes it.
    return ok ? qint64(qint32(quint32(key))) : 0;
}

// Calls work(0) to work(count - 1), shared among at most `threadsAtMost`
// cores, on Qt's threads
// (whose per-thread storage Qt itself ends with them); returns when all are
// done. Each call must touch only what belongs to its index.
void inParallel(qsizetype count, int threadsAtMost, const std::function<void(qsizetype)> &work)
{
    // The shared counter gives each index to exactly one thread, and a thread that finishes early
    // simply takes the next.
    std::atomic<qsizetype> next { 0 };
    auto worker = [&] {
        for (qsizetype index = next++; index < count; index = next++)
            work(index);
    };
    constexpr qsizetype PerThread = 64;
    // One thread for every 64 items begun, within the limit: 100 items take 2 threads, 1024 take
    // 16 if `threadsAtMost` allows that many.
    const int threads = int(
        std::clamp<qsizetype>((count + PerThread - 1) / PerThread, 1, std::max(1, threadsAtMost)));
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (int thread = 1; thread < threads; ++thread)
        pool.start(worker);
    // The calling thread does a share itself, which is why the pool is given one worker fewer. The
    // workers refer to locals of this function, so it must not return before waitForDone().
    worker();
    pool.waitForDone();
}

void check(ServerCalls::Read &read, const QByteArray &content, const Sealing::SecretKey *opener)
{
    using Outcome = ServerCalls::Read::Outcome;
    // Set aside because readContent() is handed the whole record to fill. The flag comes from the
    // server's locks, not from the content, and is put back at the end for a journal that is kept.
    const bool running = read.record.running;
    // Read as a folder reads its files, so that what a folder holds reads the
    // same from the server, sealed or not.
    const FolderStore::Content outcome
        = FolderStore::readContent(content, read.journal, read.record, read.reason, opener);
    if (outcome == FolderStore::Content::PassedOver) {
        read.outcome = Outcome::PassedOver;
        return;
    }
    if (outcome == FolderStore::Content::SealedWithoutKey
        || outcome == FolderStore::Content::SealedForAnotherKey) {
        read.outcome = Outcome::Sealed;
        read.sealedForAnother = outcome == FolderStore::Content::SealedForAnotherKey;
        return;
    }
    const bool ok = outcome == FolderStore::Content::Kept;
    // A record must be the assessment its name says.
    if (ok && RecordFormat::fileStem(read.record.started, read.record.id) != read.stem) {
        read.reason = u"the file's name is not its assessment's"_s;
        read.outcome = Outcome::Damaged;
        return;
    }
    read.outcome = ok ? Outcome::Kept : Outcome::Damaged;
    read.record.fileName = read.stem + (read.journal ? u".journal"_s : u".json"_s);
    read.record.running = running && read.journal;
}

// Turns the server's boolean into Added or Present; `put` stays untouched when the call failed. A
// conflict does not come as false here: it is an SQL error, which ServerConnection sorts into its
// kind.
bool answered(bool ok, const ServerResult &result, ServerCalls::Put &put)
{
    if (ok)
        put = result.boolean(0, 0) ? ServerCalls::Put::Added : ServerCalls::Put::Present;
    return ok;
}

} // namespace

ServerCalls::ServerCalls(ServerConnection &connection)
    : m_connection(connection)
{ }

bool ServerCalls::appendLine(const QString &stem, int line, const QByteArray &content, Put &put,
    ServerError &error, const ServerWait &wait)
{
    ServerResult result;
    const bool ok = m_connection.exec("SELECT kvir.append_line($1, $2, $3)",
        ServerParams().text(stem).integer(line).bytes(content), result, error, wait);
    return answered(ok, result, put);
}

bool ServerCalls::appendLines(const QString &stem, int first, const QByteArray &lines, int &added,
    ServerError &error, const ServerWait &wait)
{
    ServerResult result;
    if (!m_connection.exec("SELECT kvir.append_lines($1, $2, $3)",
            ServerParams().text(stem).integer(first).bytes(lines), result, error, wait))
        return false;
    added = int(result.integer(0, 0));
    return true;
}

bool ServerCalls::putRecord(const QString &stem, const QByteArray &content, Put &put,
    ServerError &error, const ServerWait &wait)
{
    ServerResult result;
    const bool ok = m_connection.exec("SELECT kvir.put_record($1, $2)",
        ServerParams().text(stem).bytes(content), result, error, wait);
    return answered(ok, result, put);
}

int ServerCalls::journalLength(const QString &id, ServerError &error, const ServerWait &wait)
{
    ServerResult result;
    if (!m_connection.exec(
            "SELECT kvir.journal_length($1)", ServerParams().text(id), result, error, wait))
        return -1;
    return int(result.integer(0, 0));
}

bool ServerCalls::journalState(
    const QString &id, int &lines, QByteArray &digest, ServerError &error, const ServerWait &wait)
{
    ServerResult result;
    if (!m_connection.exec("SELECT lines, digest FROM kvir.journal_state($1)",
            ServerParams().text(id), result, error, wait))
        return false;
    // No row means that the server has nothing of this id, which is a success with zero lines and
    // an empty digest.
    lines = result.rows() > 0 ? int(result.integer(0, 0)) : 0;
    digest = result.rows() > 0 ? result.bytes(0, 1) : QByteArray();
    return true;
}

bool ServerCalls::stored(
    const QStringList &ids, QHash<QString, Held> &held, ServerError &error, const ServerWait &wait)
{
    held.clear();
    ServerResult result;
    if (!m_connection.exec(
            "SELECT id, lines, journal_digest, record_digest FROM kvir.stored($1::text[])",
            ServerParams().textArray(ids), result, error, wait))
        return false;
    for (int row = 0; row < result.rows(); ++row) {
        // A digest that is NULL in SQL comes out of bytes() empty, which is how Held marks one
        // that is not there.
        held.insert(result.text(row, 0),
            { int(result.integer(row, 1)), result.bytes(row, 2), result.bytes(row, 3) });
    }
    return true;
}

bool ServerCalls::holdRunning(const QString &id, ServerError &error, const ServerWait &wait)
{
    ServerResult result;
    // True says that the question was answered, not that the lock was obtained: the function's own
    // boolean stays unread in `result`. The lock belongs to the server session, so
    // releaseRunning() has to go over this same connection.
    return m_connection.exec("SELECT pg_catalog.pg_try_advisory_lock($1::int4, $2::int4)",
        ServerParams().integer(RunningLockClass).integer(runningKey(id)), result, error, wait);
}

bool ServerCalls::releaseRunning(const QString &id, ServerError &error, const ServerWait &wait)
{
    ServerResult result;
    return m_connection.exec("SELECT pg_catalog.pg_advisory_unlock($1::int4, $2::int4)",
        ServerParams().integer(RunningLockClass).integer(runningKey(id)), result, error, wait);
}

bool ServerCalls::forEachFile(const std::function<bool(const File &file)> &file, ServerError &error,
    const QString &idPrefix, const ServerWait &wait, const QStringList &firstDigits)
{
    // The journal's lines are put together by the server, in order; nothing
    // in them is read there. A running test is one whose lock some
    // connection to this database holds.
    static const char *const Sql = R"sql(
        WITH running AS (
            SELECT l.objid::int8 AS key FROM pg_catalog.pg_locks l
            WHERE l.locktype = 'advisory' AND l.granted AND l.classid = $1::oid
                AND l.objsubid = 2 AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d
                    WHERE d.datname = pg_catalog.current_database()))
        SELECT a.stem, r.id IS NULL,
            r.id IS NULL AND ('x' || left(a.id, 8))::bit(32)::int8 IN (SELECT key FROM running),
            coalesce(r.content, (SELECT pg_catalog.string_agg(j.content, ''::bytea ORDER BY j.line)
                FROM kvir.journal_lines j WHERE j.id = a.id))
        FROM kvir.assessments a LEFT JOIN kvir.records r ON r.id = a.id
        WHERE (r.id IS NOT NULL OR a.lines > 0)
            AND ($2 = '' OR left(a.id, length($2)) = $2)
            AND (cardinality($3::text[]) = 0 OR left(a.id, 1) = ANY ($3::text[]))
    )sql";
    // The SQL compares ids exactly as stored, so the prefix is lowered first. An empty prefix and
    // an empty list each switch their own condition off.
    const ServerParams params
        = ServerParams().integer(RunningLockClass).text(idPrefix.toLower()).textArray(firstDigits);
    return m_connection.stream(
        Sql, params,
        [&file](const ServerResult &row) {
            // text() and bytes() copy out of the row, which is freed after this callback, so the
            // File does not depend on it.
            File each;
            each.stem = row.text(0, 0);
            each.journal = row.boolean(0, 1);
            each.running = row.boolean(0, 2);
            each.content = row.bytes(0, 3);
            return file(each);
        },
        error, wait);
}

namespace {

// One connection's share of a reading: its rows come a batch at a time, and
// a batch is checked on `threads` cores by a thread of its own while the next
// one arrives (`prepare` done on each there too); each is handed to `deliver`
// as it is checked.
bool readPart(ServerCalls &store, const QString &idPrefix, const QStringList &firstDigits,
    int threads, const std::function<bool(ServerCalls::Read &&read)> &deliver,
    const std::function<void(ServerCalls::Read &read)> &prepare, ServerError &error,
    const ServerWait &wait, const Sealing::SecretKey *opener)
{
    using Read = ServerCalls::Read;
    constexpr std::size_t Batch = 1024;
    struct Pending
    {
        // reads[i] and contents[i] belong to the same file. They are apart so that the raw bytes
        // can be dropped as soon as a batch is checked.
        std::vector<Read> reads;
        std::vector<QByteArray> contents;
    };
    auto arriving = std::make_unique<Pending>();
    std::unique_ptr<Pending> checking;
    std::unique_ptr<QThread> checker;
    bool going = true;
    // Waits for the batch being checked and delivers its reads on this thread, not on the
    // checker's. Once `deliver` has said stop, the remaining reads are dropped, but the batch is
    // still cleared away.
    const auto handOverChecked = [&] {
        if (!checker)
            return;
        checker->wait();
        checker.reset();
        for (Read &read : checking->reads) {
            if (going && !deliver(std::move(read)))
                going = false;
        }
        checking.reset();
    };
    const auto check = [&] {
        // Only one batch is checked at a time, so the previous one must be out of `checking`
        // before the next moves in. At most two batches are held: one arriving, one being checked.
        handOverChecked();
        if (arriving->reads.empty())
            return;
        checking = std::move(arriving);
        arriving = std::make_unique<Pending>();
        // A plain pointer for the thread: `checking` owns the batch and lets go of it only after
        // the thread has been waited for.
        Pending *batch = checking.get();
        checker.reset(QThread::create([batch, threads, &prepare, opener] {
            inParallel(qsizetype(batch->reads.size()), threads,
                [batch, &prepare, opener](qsizetype index) {
                    Read &read = batch->reads[std::size_t(index)];
                    ::check(read, batch->contents[std::size_t(index)], opener);
                    if (prepare && read.outcome == Read::Outcome::Kept)
                        prepare(read);
                });
            batch->contents.clear();
        }));
        checker->start();
    };
    const bool streamed = store.forEachFile(
        [&](const ServerCalls::File &file) {
            Read read;
            read.stem = file.stem;
            read.journal = file.journal;
            read.record.running = file.running;
            arriving->reads.push_back(std::move(read));
            arriving->contents.push_back(file.content);
            if (arriving->reads.size() == Batch)
                check();
            // A stop is noticed when a later batch is full and the earlier one is handed over, so
            // some rows still arrive after it.
            return going;
        },
        error, idPrefix, wait, firstDigits);
    // The last batch is rarely full: 2500 rows make two of 1024 here and leave 452 for this call.
    // After a failed stream the rows not yet checked are left out.
    if (streamed)
        check();
    // Needed on failure too, since a running checker still refers to the batch and to this
    // function's arguments.
    handOverChecked();
    return streamed && going;
}

} // namespace

bool ServerCalls::readEach(const std::function<bool(Read &&read)> &each, ServerError &error,
    const QString &idPrefix, const ServerWait &wait, const std::function<void(Read &read)> &prepare,
    const Sealing::SecretKey *opener)
{
    std::mutex handing;
    std::atomic<bool> stopped = false;
    const auto deliver = [&](Read &&read) {
        const std::lock_guard lock(handing);
        // The order matters: once `stopped` is set, by a refusal or by a part that failed, `each`
        // is not called again.
        if (stopped || !each(std::move(read)))
            stopped = true;
        return !stopped;
    };
    const int cores = std::max(1, QThread::idealThreadCount());
    // One id's records are few: one connection reads them.
    if (!idPrefix.isEmpty())
        return readPart(*this, idPrefix, {}, cores, deliver, prepare, error, wait, opener);

    static const QStringList Digits
        = QString::fromLatin1("0123456789abcdef").split(QString(), Qt::SkipEmptyParts);
    constexpr int Parts = ReadingConnections;
    // Four parts take four digits each: 0-3, 4-7, 8-b and c-f. The number of parts must divide 16
    // evenly; five would take three digits each and leave out every id that begins with f.
    const qsizetype perPart = Digits.size() / Parts;
    std::vector<ServerConnection> others(Parts - 1);
    std::vector<ServerError> errors(Parts);
    // All connections are made before any thread starts, because openAlongside() reads the
    // settings of m_connection, and because returning early must leave no thread behind.
    for (int part = 1; part < Parts; ++part) {
        if (!others[std::size_t(part - 1)].openAlongside(m_connection, error))
            return false;
    }
    std::vector<std::unique_ptr<QThread>> threads;
    // One flag each, apart: a vector<bool> packs them into shared bytes.
    std::vector<char> done(Parts, 0);
    for (int part = 0; part < Parts; ++part) {
        // `part` is captured by value, as the loop goes on changing it. All else is by reference
        // and outlives the threads, which are waited for below. Each thread writes only its own
        // entries of `done` and `errors`.
        threads.emplace_back(QThread::create([&, part] {
            ServerCalls store(part == 0 ? m_connection : others[std::size_t(part - 1)]);
            done[std::size_t(part)] = readPart(store, QString(),
                Digits.mid(part * perPart, perPart), std::max(1, cores / Parts), deliver, prepare,
                errors[std::size_t(part)], wait, opener);
            // A part that failed stops the others.
            if (!done[std::size_t(part)])
                stopped = true;
        }));
        threads.back()->start();
    }
    for (std::unique_ptr<QThread> &thread : threads)
        thread->wait();
    // A part that was merely stopped has no error set, so the one found here is from a part that
    // really failed.
    for (int part = 0; part < Parts; ++part) {
        if (errors[std::size_t(part)].failed()) {
            error = errors[std::size_t(part)];
            return false;
        }
    }
    // With no error left, false means that `each` asked to stop.
    return std::all_of(done.begin(), done.end(), [](char partDone) { return partDone != 0; });
}
