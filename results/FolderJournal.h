// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "results/ResultsStore.h"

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
class FolderJournal : public ResultsStore::Journal
{
public:
    // The journal of `record` made in `folder` (and the folder if need be),
    // its header on the disk, synced, before it is handed over.
    static std::unique_ptr<FolderJournal> start(
        const QString &folder, const Record &record, ResultsError &error);
    // The journal of `found` in `folder` reopened where it is, locked, read,
    // a torn last line cut off and the resumption marked at `at`; `record` is
    // what it holds. It is written to in place: a teammate's journal in a
    // shared folder keeps its owner and its mode.
    static std::unique_ptr<FolderJournal> resume(const QString &folder,
        const ResultsStore::Resumable &found, const QDateTime &at, Record &record,
        ResultsStore::ResumeRefusal &refusal);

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
    QByteArray m_text; // every line of the journal, as it should be on disk
    qint64 m_size = 0; // bytes of m_file known to be whole lines on disk
    bool m_torn = false; // a failed write may have left bytes after those
    bool m_current = false; // the disk holds all of m_text
};
