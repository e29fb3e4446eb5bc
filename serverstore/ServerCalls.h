// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "results/Sealing.h"
#include "serverstore/ServerConnection.h"
#include "serverstore/ServerError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The calls of a results store on a server, on one connection (ServerStore
// is the store itself, as the programs use it): journal lines appended in
// order and records put, each as the
// bytes a results folder holds, under the file stem a folder names them by
// (ServerSchema.h has the tables and rights). Everything sent is idempotent:
// the same line or record again changes nothing and is told so, one that
// differs is a conflict and changes nothing either; so a sender that lost an
// answer (a connection killed after the commit) just sends again.
class ServerCalls
{
public:
    explicit ServerCalls(ServerConnection &connection);

    enum class Put {
        Added,
        Present, // the server had these very bytes already
    };

    // Line `line` (from 0) of the journal of `stem` ("<yyyyMMdd-HHmmss>-<id>"),
    // its line end included. OutOfOrder when the server has fewer lines than
    // `line`; Conflict when it has another line there.
    bool appendLine(const QString &stem, int line, const QByteArray &content, Put &put,
        ServerError &error, const ServerWait &wait = {});
    // Several lines at once, `lines` as the journal holds them (each with its
    // line end), from line `first` on, in one transaction; `added` is told
    // how many the server did not have yet.
    bool appendLines(const QString &stem, int first, const QByteArray &lines, int &added,
        ServerError &error, const ServerWait &wait = {});
    // The record file of `stem`.
    bool putRecord(const QString &stem, const QByteArray &content, Put &put, ServerError &error,
        const ServerWait &wait = {});
    // How many lines of the journal of `id` the server has; -1 with the error.
    int journalLength(const QString &id, ServerError &error, const ServerWait &wait = {});

    // How many lines of the journal of `id` the server has, and the SHA-256
    // of them together (empty when it has none): a sender checks that they
    // are its own before it goes on after them.
    bool journalState(const QString &id, int &lines, QByteArray &digest, ServerError &error,
        const ServerWait &wait = {});

    struct Held
    {
        int lines = 0;
        QByteArray journalDigest; // of the lines, where the server has no record
        QByteArray recordDigest; // of the record; empty where it has none
    };
    // What the server has of each of `ids`, in one question: an id it has
    // nothing of is not in `held`. Digests are SHA-256.
    bool stored(const QStringList &ids, QHash<QString, Held> &held, ServerError &error,
        const ServerWait &wait = {});

    // The first key of the lock that marks a running assessment (the second
    // is the id's first 32 bits).
    static constexpr qint64 RunningLockClass = 0x4B564952; // "KVIR"

    // While a test goes on on some PC, its sender holds a lock on the
    // server named after the assessment's id, which goes with its
    // connection: readers show the assessment as running, as a folder's
    // reader does for a journal a window holds. It is only taken if free (a
    // connection of the same sender that the server has not seen go yet
    // may still hold it): it tells, and keeps nobody waiting.
    bool holdRunning(const QString &id, ServerError &error, const ServerWait &wait = {});
    bool releaseRunning(const QString &id, ServerError &error, const ServerWait &wait = {});

    // One assessment as a folder would hold it: its record file when the
    // server has one, its journal (every line, in order) otherwise.
    struct File
    {
        QString stem;
        bool journal = false;
        bool running = false; // a journal whose test goes on (holdRunning())
        QByteArray content;
    };
    // Every assessment of the store, handed over as each arrives, in no
    // particular order, without the whole being held (the practitioner's
    // role). `idPrefix`, when given, keeps only the ids that begin with it;
    // `firstDigits`, when given, only those whose first hex digit is one of
    // them (a part of the store, for a reading spread over connections).
    // `file` returns false to stop: this then returns false with no error
    // kind set.
    bool forEachFile(const std::function<bool(const File &file)> &file, ServerError &error,
        const QString &idPrefix = {}, const ServerWait &wait = {},
        const QStringList &firstDigits = {});

    // One assessment of the store read and checked as a folder's file is.
    struct Read
    {
        enum class Outcome {
            Kept,
            PassedOver, // a journal with no whole line yet: a test just starting
            Damaged, // `reason` says why
            // Sealed, its form whole, and not opened (`sealedFor` another key,
            // or no key given): `reason` is the fingerprint of its key.
            Sealed,
        };
        QString stem;
        bool journal = false;
        Outcome outcome = Outcome::Kept;
        Record record; // running when its test goes on (holdRunning())
        QString reason;
        bool sealedForAnother = false; // Sealed, and a key was given that does not open it
        QByteArray kept; // what `prepare` made of it
    };
    // Every assessment of the store (those whose id begins with `idPrefix`),
    // read and checked on every core while the next ones are on their way,
    // and handed to `each`, one at a time, in no particular order. A whole
    // store comes over several connections at once (ReadingConnections,
    // made alongside this one): a server sends one connection's rows no
    // faster than one of its processes can, and 100,000 records are 800 MB.
    // `each` returns false to stop: this then returns false with no error
    // kind set. `prepare`, when given, is called on the checking threads for
    // each one kept, before it is handed over: what a caller needs of each
    // record is made there, on every core.
    static constexpr int ReadingConnections = 4;
    bool readEach(const std::function<bool(Read &&read)> &each, ServerError &error,
        const QString &idPrefix = {}, const ServerWait &wait = {},
        const std::function<void(Read &read)> &prepare = {},
        const Sealing::SecretKey *opener = nullptr);

private:
    ServerConnection &m_connection;
};
