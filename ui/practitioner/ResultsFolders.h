// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "results/ResultsError.h"
#include "results/ResultsStore.h"
#include "results/Sealing.h"
#include "serverstore/ServerConnection.h"
#include "ui/practitioner/RecordRow.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

class CampaignView;

// The results folders and servers the window reads, read as one, and read
// again when files come or go in the folders, or when a server's store has
// changed (asked every ServerPollMs): results arriving on a shared folder or
// on the organisation's server show up without the practitioner asking.
//
// A reading runs on a thread of its own, so that the window answers while a
// large folder or a slow disk is read. Folders not shown yet have their rows
// handed over as they are read; of folders shown, what was read before stays
// until the reading ends, and a change the watcher saw has only the files
// that came, changed or went read again. One reading runs at a time: a
// reload asked for meanwhile starts once it ends, and the reading it would
// have given is let go, so that what is shown is never older than what was
// asked for last.
class ResultsFolders : public QObject
{
    Q_OBJECT

public:
    struct Damaged
    {
        QString file; // empty where the trouble is not one file's (copies that differ)
        QString reason;
    };

    // One of the store's errors as file and reason; `onlyFolder` is the
    // folder when one was read (the store then names files without it).
    static Damaged damagedFrom(const ResultsError &error, const QString &onlyFolder);

    explicit ResultsFolders(QObject *parent = nullptr);
    ~ResultsFolders() override;

    // Asked for the practitioner's key the first time a reading finds sealed
    // files and the key file is here; null (cancelled, or the key could not
    // be opened): they are named among the damaged, and it is not asked again
    // until the folders change.
    using Unlock = std::function<std::shared_ptr<const Sealing::SecretKey>()>;
    void setUnlock(Unlock unlock) { m_unlock = std::move(unlock); }
    const std::shared_ptr<const Sealing::SecretKey> &key() const { return m_key; }

    // Who is asked for a server's password where it wants one and no password
    // file has it. Set before the first server. Asked on this object's thread
    // only.
    void setPasswordPrompt(ServerConnection::PasswordPrompt prompt);

    // Folders and servers (connection strings), read as one.
    void setFolders(const QStringList &folders);
    const QStringList &folders() const { return m_folders; }
    // Reads the folders again; returns at once, reloaded() tells when it has
    // ended (at once where there is nothing to read).
    void reload();
    // Whether a reading is going on.
    bool reading() const { return bool(m_job); }
    // Whether it is handing over the rows of folders not shown before: till it
    // ends, records() are still of the folders read before, if any.
    bool handingOver() const;
    // How many records the reading going on has read so far.
    qsizetype readSoFar() const;
    // How often a server's store is asked whether it has changed.
    static constexpr int ServerPollMs = 10000;
    static bool isServer(const QString &location);
    // A folder or a server as the window names it.
    static QString shownLocation(const QString &location);

    // The records as the practitioner's campaigns count them (CampaignView),
    // those left out gone: what the list, the comparisons and the overviews show.
    const QList<Record> &records() const { return m_records; }
    // Every record as counted, those left out marked (Record::leftOut): what
    // an export of everything writes.
    const QList<Record> &countedRecords() const { return m_counted; }
    // The records as read, before any campaign: what a campaign is matched to.
    const QList<Record> &readRecords() const { return m_read; }
    // The record of this id among records(); nullptr where it is none of them.
    const Record *record(const QString &id) const;
    // The whole record of a row shown: among records(), or, while the reading
    // that showed the row goes on, read from its folders by its id. Empty
    // where it cannot be (a server's, before its reading ends).
    std::optional<Record> wholeRecord(const RecordRow &row) const;
    // What the list shows: a row for each of records(), once the reading
    // has ended; meanwhile those taken so far.
    const QList<RecordRow> &shownRows() const { return m_shown; }
    // A reading of folders whose rows are not shown yet hands them over as
    // it reads them, rowsArrived() telling when: at most `most` of them, in
    // order, put after shownRows().
    QList<RecordRow> takeArrived(qsizetype most);
    bool hasArrived() const;
    // What the reading or the count that has just ended changed in
    // shownRows(), from what it was once every row handed over was taken;
    // `remade`: they are all to be shown anew.
    struct RowChanges
    {
        bool remade = false;
        QList<std::pair<qsizetype, RecordRow>> changed; // the same manager's
        QList<qsizetype> removed; // in order; made once those changed are
        QList<RecordRow> added; // put after the others, once those are removed
    };
    // Given once, after reloaded().
    RowChanges takeRowChanges() { return std::exchange(m_changes, {}); }
    // Why the campaigns could not be read; empty when they were (the records
    // then count as typed).
    const QString &campaignError() const { return m_campaignError; }
    // The campaigns changed: the records are counted again, without reading
    // the folders again.
    void recount();
    const QList<Damaged> &damaged() const { return m_damaged; }
    // Folders that are missing or are not folders at the last reading.
    const QStringList &missing() const { return m_missing; }
    // Servers that could not be reached or read at the last reading, with why.
    const QList<ResultsError> &unreachable() const { return m_unreachable; }

    // How long a burst of file changes (a copy of many records) is let settle
    // before the folders are read again.
    static constexpr int SettleMs = 400;

Q_SIGNALS:
    void readingStarted();
    void rowsArrived();
    void reloaded();

private:
    struct Job;
    struct Counted
    {
        QList<Record> counted;
        QList<Record> records;
        QString campaignError;
        QHash<QString, qsizetype> recordAt; // by id, in records
    };

    struct Listed
    {
        qint64 size = 0;
        qint64 changedMs = 0; // -1: changed while it was read, or soon before
    };
    // How far a file's time of change may lag behind the clock (a coarse
    // file-system clock, another computer's share).
    static constexpr qint64 ListingSlackMs = 2000;
    using Listing = QHash<QString, QHash<QString, Listed>>; // by folder, by name

    static Listing listFolders(const QStringList &folders, qint64 since);
    static void read(Job &job);
    static bool readChanged(Job &job, const ResultsStore::ReadRequest &request);
    static void loadCampaigns(CampaignView &view, QString &error);
    static void count(const QList<Record> &read, Counted &counted, const CampaignView &view,
        const QString &campaignError);
    void take(Counted &&counted);
    void findPresent();
    void reloadChanged();
    void askReading();
    void startReading();
    void finishReading();
    void endReading();
    void drop(std::shared_ptr<Job> job);
    void watch();
    void pollServers();

    QStringList m_folders;
    QList<Record> m_read;
    QList<Record> m_counted;
    ServerConnection::PasswordPrompt m_prompt;
    // Of what is present: made anew as the folders change. Shared with the
    // reading's thread, and touched here only while no reading runs.
    std::shared_ptr<ResultsStore> m_store;
    QStringList m_storeOf; // the locations m_store reads
    QStringList m_present; // of the folders, those there at the last look
    std::shared_ptr<Job> m_job; // the reading going on
    std::thread m_dropping; // frees what a reading let go
    bool m_again = false; // a reload was asked for while it ran
    bool m_starting = false; // a reading is being made ready
    bool m_recountAfter = false; // the campaigns changed while it ran
    QList<ResultsError> m_unreachable;
    QTimer m_poll;
    QByteArray m_mark; // the servers' change mark at the last reading
    QList<Record> m_records;
    QHash<QString, qsizetype> m_recordAt;
    QList<ResultsError> m_errors; // of the last reading, as the store named them
    Listing m_listing; // the folders as the last reading found them
    QStringList m_listingOf;
    bool m_readAll = true; // the next reading reads everything, not only what changed
    QList<RecordRow> m_shown;
    QStringList m_shownOf; // the locations m_shown is of
    QList<RecordRow> m_waiting; // handed over, taken from m_waitingAt on
    qsizetype m_waitingAt = 0;
    bool m_finishing = false; // the reading has ended, its rows are being taken
    RowChanges m_changes;
    QString m_campaignError;
    QList<Damaged> m_damaged;
    QStringList m_missing;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    Unlock m_unlock;
    std::shared_ptr<const Sealing::SecretKey> m_key;
    bool m_asked = false;
    bool m_sealedFound = false; // a reading found sealed files: the key is asked for
};
