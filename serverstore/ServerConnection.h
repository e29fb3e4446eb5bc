// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverstore/ServerError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

// The values of a statement's parameters, sent apart from its text: nothing
// that comes from outside ever becomes part of SQL.
class ServerParams
{
public:
    // Text, sent as UTF-8.
    ServerParams &text(const QString &value);
    ServerParams &integer(qint64 value);
    // Bytes as they are, for a bytea parameter.
    ServerParams &bytes(const QByteArray &value);
    // A text[] parameter.
    ServerParams &textArray(const QStringList &values);

    int count() const { return int(m_values.size()); }
    const char *const *values() const { return m_pointers.data(); }
    const int *lengths() const { return m_lengths.data(); }
    const int *formats() const { return m_formats.data(); }

private:
    void add(QByteArray value, int format);

    std::vector<QByteArray> m_values;
    std::vector<const char *> m_pointers;
    std::vector<int> m_lengths;
    std::vector<int> m_formats;
};

// What a statement gave back, its values in PostgreSQL's binary form (bytea
// as its bytes, text as UTF-8, integers as numbers).
class ServerResult
{
public:
    ServerResult();
    explicit ServerResult(pg_result *result);
    ~ServerResult();
    ServerResult(ServerResult &&other) noexcept;
    ServerResult &operator=(ServerResult &&other) noexcept;
    ServerResult(const ServerResult &) = delete;
    ServerResult &operator=(const ServerResult &) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    // Without a copy; valid while this result lives.
    QByteArrayView view(int row, int column) const;
    QString text(int row, int column) const;
    // An int2, int4 or int8 column.
    qint64 integer(int row, int column) const;
    bool boolean(int row, int column) const;

private:
    pg_result *m_result = nullptr;
};

// How long a statement may take: `timeoutMs` (negative: no limit), and a flag
// another thread may raise to stop waiting at once. Either ends the
// connection: what the server was doing may still commit, so whoever sends
// again must be able to tell (the store's appends are idempotent).
struct ServerWait
{
    int timeoutMs = -1;
    const std::atomic<bool> *stop = nullptr;
};

// One connection to the PostgreSQL server that holds a results store,
// through libpq. Any connection string or URI libpq takes will do
// ("host=db.example dbname=kvir", "postgresql://pc@db1,db2/kvir?
// target_session_attrs=read-write", "service=kvir"), except one that holds a
// password: passwords come from libpq's password file or service file, or
// from the prompt a caller gives (the person at the keyboard), and are never
// kept past the login nor written anywhere. Text goes both ways as UTF-8.
// Statements are sent with their parameters apart (PQexecParams); a caller
// that must not be held (the participant's uploader) gives a time limit and a
// stop flag, and the wait for the server polls for them.
//
// One connection is used by one thread at a time.
class ServerConnection
{
public:
    // Asks the person for the password of the login that `server` (as
    // describe() gives it) wants; an empty answer gives up.
    using PasswordPrompt = std::function<QByteArray(const QString &server)>;

    // Seconds a connection may take to be made, per host, unless the
    // connection string says otherwise.
    static constexpr int DefaultConnectTimeout = 10;

    ServerConnection();
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // Whether `text` names a server rather than a folder: a postgresql:// or
    // postgres:// URI, or a string of keyword=value pairs libpq reads.
    static bool isConnectionString(const QString &text);
    // Whether libpq can read `conninfo`; false, with BadSettings, when it
    // cannot or when it holds a password.
    static bool check(const QByteArray &conninfo, ServerError &error);
    // Where `conninfo` leads, for messages: "user@host:port/dbname" as far as
    // it says (a service's name otherwise). Never the password.
    static QString describe(const QByteArray &conninfo);

    bool open(const QByteArray &conninfo, ServerError &error, const PasswordPrompt &prompt = {});
    // Another connection to where `other` is connected, as `other` was
    // made (a password typed for it included, which libpq holds as long as
    // that connection): a reading spread over several connections asks for
    // no password again.
    bool openAlongside(const ServerConnection &other, ServerError &error);
    bool isOpen() const;
    void close();
    // The server's process serving this connection (pg_backend_pid()).
    int backendPid() const;
    // Where it is connected, for messages.
    QString server() const;

    // Runs `sql` with `params` ($1, $2, ... in the text) and gives back its
    // result. False, with the error, when the server refused it or the
    // connection failed on the way.
    bool exec(const char *sql, const ServerParams &params, ServerResult &result, ServerError &error,
        const ServerWait &wait = {});
    // The same for a statement without parameters, or several of them in one
    // text (the schema's own, never anything made from input).
    bool exec(const char *sql, ServerError &error, const ServerWait &wait = {});
    // Runs `sql` and hands `row` each row as it arrives, without holding the
    // whole result: a reading of 100,000 records. `row` returns false to
    // stop; the statement is then given up, and this returns false with no
    // error kind set.
    bool stream(const char *sql, const ServerParams &params,
        const std::function<bool(const ServerResult &row)> &row, ServerError &error,
        const ServerWait &wait = {});

private:
    bool run(const char *sql, const ServerParams *params,
        const std::function<bool(const ServerResult &row)> *row, ServerResult *result,
        ServerError &error, const ServerWait &wait);
    bool waitForServer(bool forWrite, qint64 deadline, const ServerWait &wait, ServerError &error);
    void lost(ServerError &error, ServerError::Kind kind);

    pg_conn *m_connection = nullptr;
};
