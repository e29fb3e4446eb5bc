// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsStore.h"
#include "serverstore/ServerConnection.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A results store on a PostgreSQL server (ServerSchema.h has its tables and
// roles), as the programs use a results folder: read, imported into,
// exported to a folder, written to. What it holds is what a folder holds,
// byte for byte, so that a folder imported into it and exported again is the
// same folder, and it reads as one: each assessment once, damaged ones named,
// a journal whose test goes on told as running.
//
// The connection is made when the store is first used and kept; one that
// goes is made again at the next use. A password the server wants and no
// password file has is asked of `prompt`, once per connection.
//
// The participant's program does not write here: it keeps its results
// folder as ever and sends what it writes there through a ServerUploader.
// Writing here (startJournal(), writeRecord()) sends each line and the
// record straight away and waits for the server.
class ServerStore : public ResultsStore
{
public:
    // How long one call may wait for the server while a test is written to
    // it.
    static constexpr int WriteTimeoutMs = 20000;

    explicit ServerStore(const QByteArray &conninfo, ServerConnection::PasswordPrompt prompt = {});
    ~ServerStore() override;

    // The server as messages name it (ServerConnection::describe()).
    QString shown() const;

    // The connection string as it was given.
    QStringList locations() const override;
    // The server that cannot be reached, logged in to, or read, with why:
    // connecting is tried here.
    QList<ResultsError> unreachable() const override;
    // Whether the store holds a sealed file is not known without reading it
    // all: taken as so, so that a practitioner with a key is asked for it.
    bool holdsSealed() const override { return true; }
    using ResultsStore::read;
    Reading read(const ReadRequest &request) const override;
    // How many assessments, journal lines and records the store holds, and
    // which tests go on.
    QByteArray changeMark() const override;

    std::unique_ptr<Journal> startJournal(const Record &record, ResultsError &error) override;
    bool takeOver(Journal &journal, ResultsError &error) override;
    using ResultsStore::writeRecord;
    bool writeRecord(const Record &record, ResultsError &error, QByteArray *written) override;
    QString journalLocation(const Record &record) const override;
    QString recordLocation(const Record &record) const override;
    void removeLeftovers() const override { }
    // An assessment is taken up again from the results folder of the PC it
    // was taken on, never from the server: refused, NoJournal.
    bool findResumable(const QString &id, Resumable &found, ResumeRefusal &refusal) const override;
    std::unique_ptr<Journal> resumeJournal(const Resumable &found, const QDateTime &at,
        Record &record, ResumeRefusal &refusal) override;

    bool importFrom(const QStringList &sources, ImportSummary &summary,
        QList<ResultsError> &failure, qsizetype budget = ExternalSort::DefaultBudget) override;
    bool exportTo(
        const QString &folder, ImportSummary &summary, QList<ResultsError> &failure) const override;

private:
    class ServerJournal;

    // The connection, made if need be, to a store this program can use.
    bool connected(ResultsError &error) const;
    ResultsError failed(
        const ServerError &error, ResultsError::Step step, const QString &id = {}) const;

    QByteArray m_conninfo;
    ServerConnection::PasswordPrompt m_prompt;
    std::unique_ptr<ServerConnection> m_connection;
};
