// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverstore/ServerError.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ServerConnection;
class ServerCalls;
struct ServerWait;

// Sends the participant's answers to the results store on a server as they
// are given, from a thread of its own, so that a server that is down, slow or
// restarted never holds up a key. The results folder stays what it is: the
// journal and the record are written there as ever, and this sends the same
// bytes after them. Each journal line goes in order and counts as sent once
// the server has committed it; lines that come while others are on their way
// go together in one transaction. Whatever fails (no server, a refused
// login, a role without rights, a store whose schema is behind, a connection
// killed half-way) is retried, sooner at first and then every few seconds,
// until it goes through; a line or record whose answer was lost is sent again,
// and the server tells that it has it already.
//
// At its start it also sends what earlier runs on this PC left unsent: it
// asks the server in one question what it has of every assessment in the
// results folder, and sends the records and journal lines it lacks.
//
// What is given is the bytes the folder holds (sealed or not): nothing here
// reads inside them.
class ServerUploader
{
public:
    struct Settings
    {
        QByteArray conninfo; // as ServerConnection::open() takes it
        // The local results folder, looked through at the start for what
        // earlier runs did not send; empty to skip that.
        QString folder;
        int firstRetryMs = 250;
        int longestRetryMs = 10000;
        // One statement that takes longer ends its connection, which is then
        // made anew; what it did is found out by asking the server.
        int statementTimeoutMs = 30000;
    };

    struct Status
    {
        bool connected = false;
        // Why the last attempt failed; None once one has gone through.
        ServerError error;
        // Of the assessments of this run: the answers and all lines given
        // and not yet committed, and the lines of the current one that are.
        int answersWaiting = 0;
        int linesWaiting = 0;
        int linesSent = 0;
        // Records given and not yet committed, this run's and those earlier
        // runs left; and whether the current test's is one of them.
        int recordsWaiting = 0;
        bool recordPending = false;
        // Journals and records the server will not take: it holds another
        // under their id, or they are out of its form. They stay in the
        // folder, and are not sent again.
        int refused = 0;
        // The look through the folder at the start is done.
        bool earlierSent = false;

        bool allSent() const { return linesWaiting == 0 && recordsWaiting == 0; }
    };

    // `changed`, when given, is called whenever the status changes: on the
    // sending thread, or on the thread that gives a line; it must not call
    // back into the uploader's waits.
    explicit ServerUploader(Settings settings, std::function<void()> changed = {});
    // Stops at once; what is not sent yet stays in the folder, for the next
    // start or for kvir-results import. A connection being made is waited
    // for (at most its connect_timeout per host).
    ~ServerUploader();

    ServerUploader(const ServerUploader &) = delete;
    ServerUploader &operator=(const ServerUploader &) = delete;

    // A test's journal, from now on the current one: `stem` as its files are
    // named ("<yyyyMMdd-HHmmss>-<id>"), `text` its whole lines so far (the
    // header, or all of a resumed journal). The server is asked how much of
    // it it has before the rest goes.
    void startJournal(const QString &stem, const QByteArray &text);
    // The next whole line of the current journal, its line end included.
    void appendLine(const QByteArray &line, bool answer);
    // The next whole lines, `answers` of them answers (counted as sent once
    // all of them are).
    void appendLines(const QByteArray &lines, int answers);
    // The current assessment's record file, once it is written.
    void putRecord(const QByteArray &content);
    // Waits up to `timeoutMs` for the server to commit the record given; true
    // once it has.
    bool waitForRecord(int timeoutMs);
    // Waits up to `timeoutMs` until everything given and everything the
    // folder held at the start is sent (or given up as a conflict).
    bool waitUntilSent(int timeoutMs);

    Status status() const;

private:
    struct Journal
    {
        QString stem;
        QString id;
        std::vector<QByteArray> lines;
        std::vector<int> answers; // how many answers each line brings, for the count waiting
        int committed = 0; // lines the server is known to have
        bool ask = true; // the server is to be asked how many it has
        QByteArray record;
        bool recordCommitted = false;
        bool running = true;
        bool conflict = false; // the server holds other lines under this id
        bool recordConflict = false; // or another record
    };
    struct Earlier; // what the folder held at the start and the server lacked
    enum class Step { Worked, Idle, Failed };

    void run();
    Step step(ServerConnection &connection, ServerCalls &store, ServerError &error);
    Step sendJournal(ServerCalls &store, ServerError &error);
    Step sendEarlier(ServerCalls &store, ServerError &error);
    bool findEarlier(ServerCalls &store, ServerError &error);
    Journal *nextWithWork();
    bool hasWork();
    ServerWait statementWait() const;
    Status statusLocked() const;
    void notify();

    const Settings m_settings;
    const std::function<void()> m_changed;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // work given, or the end
    std::condition_variable m_progress; // something was committed, or the end
    std::deque<Journal> m_journals;
    std::unique_ptr<Earlier> m_earlier;
    bool m_earlierListed = false;
    bool m_connected = false;
    ServerError m_error;
    int m_refused = 0;
    QString m_heldRunning; // the id whose running lock the connection holds
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};
