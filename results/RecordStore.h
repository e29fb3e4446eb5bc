// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExternalSort.h"
#include "Record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The results folder: finished records (*.json) and journals of assessments
// that never finished (*.journal). Several folders (copies from other PCs) may
// be read as one. Reading changes nothing in them but the program's own
// leftovers: a temporary file that a write stopped half-way (a kill, a power
// cut) left behind goes (removeLeftovers()).
class RecordStore
{
public:
    // No record or journal comes near this (a record is about 8 KB, a journal
    // about 15 KB); a larger file is refused unread.
    static constexpr qint64 LargestFile = 1024 * 1024;
    // A temporary file of ours that no one holds and no one has written to
    // for this long is a leftover: no write of a record takes a minute.
    static constexpr qint64 LeftoverQuietMs = 60 * 1000;

    explicit RecordStore(const QString &directory);
    explicit RecordStore(const QStringList &directories);

    // "<AppDataLocation>/results"; needs the application name set first.
    static QString defaultDirectory();

    const QStringList &directories() const { return m_directories; }

    struct Loaded
    {
        QList<Record> records; // oldest start first, each id once
        // One line per damaged, refused or conflicting file, and per folder
        // that could not be listed.
        QStringList errors;
        // Why the records could not be put in order (loadWhere() only, when
        // what it put aside could not be read back); empty while all is well.
        QString failure;
        // A folder could not be listed (its line is among the errors): the
        // records are only those of the rest.
        bool incomplete = false;
    };

    // Every record of the folders, once per id however many copies lie in them.
    // A journal whose record was also written (a crash between the two steps of
    // the finish) is left out: the record wins. Copies of one id that differ
    // are named in the errors, and none of them is used.
    Loaded load() const;

    // As load(), reading only the files that may hold the record `idOrPrefix`
    // asks for (as find() takes it): those whose name is the program's
    // "<stamp>-<id>" with an id that begins so, and every file named
    // otherwise. The one record of a large folder is found without reading
    // the rest; damage is named only among the files read.
    // `named`, when given, is told the path of each record (not journal) so
    // named as the folder is listed, on the listing's thread: a caller may
    // start on the likely one while the rest is listed and read.
    Loaded loadMatching(const QString &idOrPrefix,
        const std::function<void(const QString &path)> &named = {}) const;

    // One record file read as the folders' files are (a regular file, of a
    // sane size, a complete and valid record); false otherwise.
    static bool readRecordFile(const QString &path, Record &record);

    // As load(), holding only the records `wanted` lets through (it is asked on
    // the reading threads): the rest of a large folder takes no more memory
    // than loadInto() would, and what does not fit waits in `spillFolder`.
    Loaded loadWhere(
        const std::function<bool(const Record &record)> &wanted, const QString &spillFolder) const;

    // What a command keeps of each record that counts, given back one by one
    // in the order load() has the records.
    class Kept
    {
    public:
        QStringList errors; // as load() has them
        bool incomplete = false; // as load() has it

        // What was kept of the next record; false at the end, and when what
        // was put aside could not be read back (failure() then says why).
        bool next(QByteArray &kept);
        // Why the records could not be kept or given back in order; empty
        // while all is well.
        QString failure() const;
        // How many records count.
        qsizetype count() const;

    private:
        friend class RecordStore;
        std::unique_ptr<ExternalSort> m_order;
        QString m_failure;
    };

    // As load(), for a command that needs only part of each record, in as
    // much memory whatever the number of records: `keep` is given each record
    // read, on the reading threads, and returns what the command keeps of it;
    // `counted`, when given, is told that of each record that counts, in no
    // particular order, before the first is given back. What does not fit in
    // `budget` waits in hidden files in `spillFolder`, readable by their
    // owner only and removed with the Kept.
    Kept loadInto(const std::function<QByteArray(Record &&record)> &keep,
        const QString &spillFolder, const std::function<void(QByteArrayView kept)> &counted = {},
        qsizetype budget = ExternalSort::DefaultBudget) const;

    // One file of the folders that holds an assessment, as forEachAssessment()
    // gives it.
    struct Copy
    {
        qsizetype folder = 0; // its folder's place in directories()
        QString path;
        QString shownName; // how messages name it
        bool journal = false;
        bool running = false; // a journal that a window holds: the test goes on
    };
    struct Visited
    {
        struct Error
        {
            qsizetype folder;
            QString line;
        };
        // The damaged and refused files, as load() names them, each with its
        // folder's place.
        QList<Error> errors;
        // A line for each folder that could not be listed, as load() names
        // it. Nothing is handed over then: it might hold any assessment.
        QStringList unlisted;
        // Why the assessments could not be put together (what was put aside
        // could not be read back); empty while all is well.
        QString failure;
    };
    // Every record and journal of the folders, read and checked as load()
    // reads them, handed to `assessment` one assessment at a time (in the
    // order of the ids) with all its copies, in the order found: the folders
    // in the order given, a folder's files by name. For a caller that decides
    // for itself which copy counts (import); of each file only where it lies
    // is held, so the memory stays within `budget` however many there are,
    // what does not fit waiting in `spillFolder`.
    Visited forEachAssessment(const std::function<void(const QList<Copy> &copies)> &assessment,
        const QString &spillFolder, qsizetype budget = ExternalSort::DefaultBudget) const;
    // Reads and checks `copy` again, as the folders' files are read: its
    // record, and its bytes in `content`. False, with the line that names it,
    // when it is damaged, refused or gone.
    static bool readCopy(const Copy &copy, Record &record, QByteArray &content, QString &error);

    // Removes the program's own temporary files in `folder` that a write
    // stopped half-way left behind: hidden files named as the temporary
    // copies of our records and journals are (".<stamp>-<id>.json.XXXXXX",
    // six letters or digits for the Xs), that no one holds
    // (FileSystem::lockFile()) and no one has written to for LeftoverQuietMs. Files of any other
    // name are never touched. Every reading of a folder does it as it lists it.
    static void removeLeftovers(const QString &folder);

    // The record whose id is `idOrPrefix` or begins with it (at least six
    // characters, and only one match). nullptr with an error otherwise.
    static const Record *find(
        const QList<Record> &records, const QString &idOrPrefix, QString &error);

private:
    using NameFilter = bool (*)(const QString &name, const QString &wanted);
    struct ById;
    // Lists and reads the folders' files into a sort by id, the copies of one
    // assessment together, and removes the leftovers met on the way.
    void readById(ById &read, NameFilter filter, const QString &wanted,
        const std::function<QByteArray(Record &&record)> &keep,
        const std::function<void(const QString &path)> &named) const;
    // Every file, or those whose name `filter` lets through.
    Loaded loadFiltered(NameFilter filter, const QString &wantedName,
        const std::function<bool(const Record &record)> &wantedRecord, const QString &spillFolder,
        qsizetype budget, const std::function<void(const QString &path)> &named = {}) const;
    Kept loadKept(NameFilter filter, const QString &wanted,
        const std::function<QByteArray(Record &&record)> &keep, const QString &spillFolder,
        const std::function<void(QByteArrayView kept)> &counted, qsizetype budget,
        const std::function<void(const QString &path)> &named = {}) const;

    QStringList m_directories;
};
