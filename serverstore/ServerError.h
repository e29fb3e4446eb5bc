// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsError.h"

#include <QByteArray>
#include <QString>

// What went wrong between the program and a results store on a PostgreSQL
// server, as a value that its callers decide on: what kind of failure it is,
// the server's SQLSTATE where it gave one, and libpq's or the server's own
// words. The sentence a person reads is made from these where it is shown;
// nothing here is meant to be read back apart.
struct ServerError
{
    enum class Kind {
        None,
        // The connection string or URI cannot be read, or it holds a password
        // (which belongs in libpq's password file or service file).
        BadSettings,
        // No connection could be made: no server answered (down, refused, an
        // unknown host, no answer within the connection's time limit), or
        // one refused the login (a wrong password, a role that may not log
        // in, a database that is not there); `detail` says which.
        ConnectFailed,
        // The server wants a password and none was found for the login.
        PasswordNeeded,
        // The connection went while a statement ran (a server restarted, a
        // session ended by an administrator): what it did may have committed.
        ConnectionLost,
        // The role may not do this (SQLSTATE 42501).
        NoRights,
        // The database holds no results store: `kvir-results store init`
        // was never run there.
        NoSchema,
        // The store's schema is older than this program's.
        SchemaBehind,
        // The server holds something else under the same id (a line or a
        // record that differs): nothing was changed.
        Conflict,
        // A journal line that does not follow the lines the server has.
        OutOfOrder,
        // The server refused what was sent as malformed (a name or a size
        // out of its form).
        Refused,
        // No answer within the time the caller allowed, or the caller asked
        // to stop waiting.
        TimedOut,
        Other,
    };

    Kind kind = Kind::None;
    QByteArray sqlState;
    QString detail; // libpq's or the server's own words, never a password

    bool failed() const { return kind != Kind::None; }
    // Whether the same request may succeed later without anyone changing
    // anything in it: the server away, or busy.
    bool transient() const;
};

// The same as the kept results tell their failures, `server` naming the
// store as messages do (ServerConnection::describe()).
ResultsError resultsError(const ServerError &error, const QString &server,
    ResultsError::Step step = ResultsError::Step::Read);
