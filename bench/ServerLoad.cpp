// SPDX-License-Identifier: GPL-3.0-or-later
// Many participants answering at once into one results store on a server,
// through the program's own uploader, against the same number of clients
// that each send the same lines as bare INSERTs (each committed by itself,
// in one round trip: the least a commit of each answer can take), from the
// same client library to the same server, in phases taken in turn. Every
// participant gives a journal header, then for each item an answer line and,
// half a pace later, a Continue line, one item per pace.
//
// usage: kvir_bench_server_load CONNINFO PARTICIPANTS ITEMS PACE_MS ROUNDS
// CONNINFO is a superuser's (tests/pg-cluster.sh gives one); a database
// "kvir_load" is made in it anew. Prints, in microseconds:
//   store MEDIAN P99 MAX LINES KEPT SLOWEST_GIVE
//   bare MEDIAN P99 MAX LINES
// where KEPT is how many of the LINES the server holds, each journal whole
// and in order, and SLOWEST_GIVE the longest a key waited to hand its line
// over.
#include "results/Record.h"
#include "serverstore/ServerCalls.h"
#include "serverstore/ServerConnection.h"
#include "serverstore/ServerSchema.h"
#include "serverstore/ServerUploader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

struct Latencies
{
    std::mutex mutex;
    std::vector<qint64> us;
    void add(qint64 value)
    {
        const std::lock_guard lock(mutex);
        us.push_back(value);
    }
};

qint64 micros(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "kvir_bench_server_load: %s\n", qPrintable(what));
    std::exit(1);
}

void run(ServerConnection &connection, const char *sql)
{
    ServerError error;
    if (!connection.exec(sql, error))
        fail(u"%1: %2"_s.arg(QString::fromUtf8(sql), error.detail));
}

// The lines one participant gives, as the program writes them.
struct Script
{
    QString stem;
    QString id;
    std::vector<QByteArray> lines; // the header first

    Script(int participant, int items)
    {
        Record record;
        record.programVersion = u"2.1.0"_s;
        record.form = participant % 4;
        record.formText = u"Оценка руководителя"_s;
        record.subjectName = u"Руководитель %1"_s.arg(participant % 17);
        record.subjectJob = u"начальник отдела"_s;
        record.assessorName = u"Участник %1"_s.arg(participant);
        record.assessorJob = u"специалист"_s;
        record.started = QDateTime::currentDateTime();
        record.id = RecordFormat::newId(record.started);
        stem = RecordFormat::fileStem(record.started, record.id);
        id = record.id;
        lines.push_back(RecordFormat::journalHeaderLine(record));
        for (int item = 1; item <= items; ++item) {
            const int score = int(QRandomGenerator::global()->bounded(1, 8));
            lines.push_back(RecordFormat::journalAnswerLine(item, score, 1000 + item * 7));
            lines.push_back(RecordFormat::journalContinueLine(item, 1300 + item * 7));
        }
    }
    QByteArray text() const
    {
        QByteArray all;
        for (const QByteArray &line : lines)
            all += line;
        return all;
    }
};

// Sleeps until `at`, then hands the line to `give` and notes when.
template <typename Give>
void paced(const Script &script, int paceMs, std::vector<Clock::time_point> &given, Give give)
{
    // Participants do not start in step.
    auto at = Clock::now()
        + std::chrono::milliseconds(QRandomGenerator::global()->bounded(std::max(1, paceMs)));
    for (std::size_t line = 1; line < script.lines.size(); ++line) {
        at += std::chrono::milliseconds(line % 2 ? paceMs / 2 : paceMs - paceMs / 2);
        std::this_thread::sleep_until(at);
        given[line] = Clock::now();
        give(line);
    }
}

struct StoreRound
{
    qint64 slowestGiveUs = 0;
    qint64 lines = 0;
};

StoreRound storeRound(const QByteArray &participant, int participants, int items, int paceMs,
    Latencies &latencies, std::vector<Script> &scripts)
{
    StoreRound round;
    std::mutex roundMutex;
    std::vector<std::thread> threads;
    const std::size_t first = scripts.size();
    for (int index = 0; index < participants; ++index)
        scripts.emplace_back(index, items);
    for (int index = 0; index < participants; ++index) {
        threads.emplace_back([&, index] {
            const Script &script = scripts[first + std::size_t(index)];
            // Each time is written before its line is given, and read only
            // once the uploader has it.
            std::vector<Clock::time_point> given(script.lines.size());
            std::mutex seenMutex;
            int seen = 0;
            std::atomic<ServerUploader *> uploader = nullptr;
            ServerUploader::Settings settings;
            settings.conninfo = participant;
            // Commits are seen as they are told: the time from each key to
            // the commit of its line.
            ServerUploader sender(settings, [&] {
                ServerUploader *const told = uploader.load();
                if (!told)
                    return;
                const int sent = told->status().linesSent;
                const auto now = Clock::now();
                const std::lock_guard lock(seenMutex);
                for (; seen < sent; ++seen) {
                    if (seen > 0)
                        latencies.add(micros(given[std::size_t(seen)], now));
                }
            });
            given[0] = Clock::now();
            sender.startJournal(script.stem, script.lines[0]);
            uploader = &sender;
            qint64 slowest = 0;
            paced(script, paceMs, given, [&](std::size_t line) {
                const auto before = Clock::now();
                sender.appendLine(script.lines[line], line % 2 == 1);
                slowest = std::max(slowest, micros(before, Clock::now()));
            });
            if (!sender.waitUntilSent(120000))
                fail(u"a participant's lines were not all sent within 2 minutes"_s);
            uploader = nullptr;
            const std::lock_guard lock(roundMutex);
            round.slowestGiveUs = std::max(round.slowestGiveUs, slowest);
            round.lines += qint64(script.lines.size()) - 1;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return round;
}

qint64 bareRound(
    const QByteArray &conninfo, int participants, int items, int paceMs, Latencies &latencies)
{
    std::vector<std::thread> threads;
    std::mutex mutex;
    qint64 lines = 0;
    for (int index = 0; index < participants; ++index) {
        threads.emplace_back([&, index] {
            const Script script(index, items);
            ServerConnection connection;
            ServerError error;
            if (!connection.open(conninfo, error))
                fail(error.detail);
            std::vector<Clock::time_point> given(script.lines.size());
            paced(script, paceMs, given, [&](std::size_t line) {
                ServerResult result;
                if (!connection.exec("INSERT INTO bare (id, line, content) VALUES ($1, $2, $3)",
                        ServerParams()
                            .text(script.id)
                            .integer(qint64(line))
                            .bytes(script.lines[line]),
                        result, error))
                    fail(error.detail);
                latencies.add(micros(given[line], Clock::now()));
            });
            const std::lock_guard lock(mutex);
            lines += qint64(script.lines.size()) - 1;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return lines;
}

std::vector<qint64> sorted(Latencies &latencies)
{
    std::vector<qint64> values = latencies.us;
    std::sort(values.begin(), values.end());
    return values;
}

qint64 percentile(const std::vector<qint64> &values, double share)
{
    if (values.empty())
        return 0;
    const std::size_t index
        = std::min(values.size() - 1, std::size_t(share * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 6)
        fail(u"usage: kvir_bench_server_load CONNINFO PARTICIPANTS ITEMS PACE_MS ROUNDS"_s);
    const QByteArray admin = arguments.at(1).toUtf8();
    const int participants = arguments.at(2).toInt();
    const int items = arguments.at(3).toInt();
    const int paceMs = arguments.at(4).toInt();
    const int rounds = arguments.at(5).toInt();

    ServerConnection connection;
    ServerError error;
    if (!connection.open(admin, error))
        fail(error.detail);
    run(connection, "DROP DATABASE IF EXISTS kvir_load");
    run(connection, "CREATE DATABASE kvir_load");
    connection.close();
    const QByteArray database = admin + " dbname=kvir_load";
    if (!connection.open(database, error))
        fail(error.detail);
    ServerSchema::Migrated migrated;
    if (!ServerSchema::init(connection, migrated, error))
        fail(error.detail);
    run(connection,
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kvir_load_pc') THEN "
        "CREATE ROLE kvir_load_pc LOGIN IN ROLE kvir_participant; END IF; END $$");
    run(connection,
        "CREATE TABLE bare (id text, line integer, content bytea, "
        "PRIMARY KEY (id, line))");
    run(connection, "ALTER TABLE bare ALTER COLUMN content SET STORAGE EXTERNAL");
    run(connection, "GRANT INSERT ON bare TO kvir_load_pc");
    const QByteArray participant = database + " user=kvir_load_pc";

    Latencies store;
    Latencies bare;
    qint64 slowestGive = 0;
    qint64 storeLines = 0;
    qint64 bareLines = 0;
    std::vector<Script> scripts;
    scripts.reserve(std::size_t(participants * rounds));
    for (int round = 0; round < rounds; ++round) {
        const StoreRound done
            = storeRound(participant, participants, items, paceMs, store, scripts);
        slowestGive = std::max(slowestGive, done.slowestGiveUs);
        storeLines += done.lines;
        bareLines += bareRound(participant, participants, items, paceMs, bare);
    }

    // Every line is on the server, each journal whole and in order.
    qint64 kept = 0;
    ServerCalls reader(connection);
    for (const Script &script : scripts) {
        int lines = 0;
        QByteArray digest;
        if (!reader.journalState(script.id, lines, digest, error))
            fail(error.detail);
        if (digest == QCryptographicHash::hash(script.text(), QCryptographicHash::Sha256))
            kept += lines - 1;
    }

    const std::vector<qint64> ours = sorted(store);
    const std::vector<qint64> theirs = sorted(bare);
    std::printf("store %lld %lld %lld %lld %lld %lld\n", qint64(percentile(ours, 0.5)),
        qint64(percentile(ours, 0.99)), ours.empty() ? 0LL : qint64(ours.back()), storeLines, kept,
        slowestGive);
    std::printf("bare %lld %lld %lld %lld\n", qint64(percentile(theirs, 0.5)),
        qint64(percentile(theirs, 0.99)), theirs.empty() ? 0LL : qint64(theirs.back()), bareLines);
    return 0;
}
