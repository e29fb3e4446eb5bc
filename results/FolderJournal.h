// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "results/ResultsStore.h"
#include "results/Sealing.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class QThread;

// A running test's journal in a results folder: "<stamp>-<id>.journal", one
// line per answer and per Continue, locked (FileSystem::lockFile()) while it
// is held. A failed write cuts the file back to its whole lines, so that it
// stays a readable unfinished record, and the next write goes on from there
// in the same file; a journal whose file is gone, or that is to be in another
// folder from now on, is written anew, whole, from the lines kept in memory.
//
// Sealed for a practitioner's key, the file begins with a sealed part's first
// line and every journal line is a sealed line of that part; a journal written
// anew is sealed anew, in a part with a key of its own, and one taken up again
// goes on in a new part after the lines it had.
class FolderJournal : public ResultsStore::Journal
{
public:
    // The journal of `record` made in `folder` (and the folder if need be),
    // its header on the disk, synced, before it is handed over; sealed for
    // `sealFor` when it is given.
    static std::unique_ptr<FolderJournal> start(const QString &folder, const Record &record,
        const std::optional<Sealing::PublicKey> &sealFor, ResultsError &error);
    // The journal of `found` in `folder` reopened where it is, locked, read,
    // a torn last line cut off and the resumption marked at `at`; `record` is
    // what it holds. It is written to in place: a teammate's journal in a
    // shared folder keeps its owner and its mode. A sealed journal is opened
    // with `keys.openWith` and goes on sealed for the same key; a plain one
    // goes on plain, and is sealed for `keys.sealFor` if it is ever written
    // anew.
    static std::unique_ptr<FolderJournal> resume(const QString &folder,
        const ResultsStore::Resumable &found, const QDateTime &at, const ResultsStore::Keys &keys,
        Record &record, ResultsStore::ResumeRefusal &refusal);

    ~FolderJournal() override;

    bool append(const QByteArray &lines, ResultsError &error) override;
    bool isCurrent() const override { return m_current; }
    QByteArray lines() const override { return m_text; }
    void close() override;
    void remove() override;

    // From now on the journal is kept in `folder`: the next write makes it
    // there, and what was left where it was goes once it is.
    void keepIn(const QString &folder);

private:
    FolderJournal(const QString &folder, const Record &record);

    QString path() const;
    // The whole journal as a new file holds it, and the part it goes on in
    // (null when plain); empty when it is to be sealed and cannot be.
    QByteArray wholeText(std::unique_ptr<Sealing::Sealer> &sealer) const;
    bool write(ResultsError &error);
    bool appendToFile(ResultsError &error);
    bool makeAnew(ResultsError &error);
    void cutBack();
    void closeFile();
    void removeFile();

    QString m_folder; // where the journal is to be
    QString m_stem; // "<stamp>-<id>", as the record's file is named too
    // The thread the journal belongs to (the keeper's): a file made anew on
    // the writer's thread is handed to it.
    QThread *m_home;
    std::unique_ptr<QFile> m_file; // open for appending, and locked, while it is current
    QString m_onDisk; // where the journal file is, wherever it was made
    QByteArray m_plain; // every line of the journal
    QByteArray m_text; // the journal as it should be on disk: m_plain, or it sealed
    // What a journal written anew is sealed for; none: plain.
    std::optional<Sealing::PublicKey> m_sealFor;
    // The sealed part the file on disk goes on with; null while it is plain.
    std::unique_ptr<Sealing::Sealer> m_sealer;
    qint64 m_size = 0; // bytes of m_file known to be whole lines on disk
    bool m_torn = false; // a failed write may have left bytes after those
    bool m_current = false; // the disk holds all of m_text
};
