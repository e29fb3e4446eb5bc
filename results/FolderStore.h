// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ExternalSort.h"
#include "results/Record.h"
#include "results/ResultsStore.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The results folder: finished records (*.json) and journals of assessments
// that never finished (*.journal). Several folders (copies from other PCs) may
// be read as one; the first is the one written to. Reading changes nothing in
// them but the program's own leftovers: a temporary file that a write stopped
// half-way (a kill, a power cut) left behind goes (removeLeftovers()).
class FolderStore : public ResultsStore
{
public:
    // No record or journal comes near this (a record is about 8 KB, a journal
    // about 15 KB); a larger file is refused unread.
    static constexpr qint64 LargestFile = 1024 * 1024;
    // A temporary file of ours that no one holds and no one has written to
    // for this long is a leftover: no write of a record takes a minute.
    static constexpr qint64 LeftoverQuietMs = 60 * 1000;

    explicit FolderStore(const QString &directory);
    explicit FolderStore(const QStringList &directories);

    // "<AppDataLocation>/results"; needs the application name set first.
    static QString defaultDirectory();
    // The assessment a file is of, where its name is in the program's form
    // (its start and its id); empty for any other name.
    static QString idInFileName(const QString &name);
    // Whether a file so named is one a reading looks at (a record or a journal).
    static bool isRecordFileName(const QString &name);

    const QStringList &directories() const { return m_directories; }

    QStringList locations() const override { return m_directories; }
    QList<ResultsError> unreachable() const override;
    bool holdsSealed() const override;
    // For a whole id whose files a reading opens by their names, those files
    // alone; otherwise the folders' every file, as holdsSealed().
    bool holdsSealedOf(const QString &idOrPrefix) const override;
    using ResultsStore::read;
    Reading read(const ReadRequest &request) const override;

    std::unique_ptr<Journal> startJournal(const Record &record, ResultsError &error) override;
    bool takeOver(Journal &journal, ResultsError &error) override;
    using ResultsStore::writeRecord;
    bool writeRecord(const Record &record, ResultsError &error, QByteArray *written) override;
    QString journalLocation(const Record &record) const override;
    QString recordLocation(const Record &record) const override;
    void removeLeftovers() const override;
    bool findResumable(const QString &id, Resumable &found, ResumeRefusal &refusal) const override;
    std::unique_ptr<Journal> resumeJournal(const Resumable &found, const QDateTime &at,
        Record &record, ResumeRefusal &refusal) override;

    bool importFrom(const QStringList &sources, ImportSummary &summary,
        QList<ResultsError> &failure, qsizetype budget = ExternalSort::DefaultBudget) override;

    // Removes the program's own temporary files in `folder` that a write
    // stopped half-way left behind: hidden files named as the temporary
    // copies of our records and journals are (".<stamp>-<id>.json.XXXXXX",
    // six letters or digits for the Xs), that no one holds
    // (FileSystem::lockFile()) and no one has written to for LeftoverQuietMs.
    // Files of any other name are never touched. Every reading of a folder
    // does it as it lists it.
    static void removeLeftovers(const QString &folder);

    bool exportTo(
        const QString &folder, ImportSummary &summary, QList<ResultsError> &failure) const override;

    // What an import into another kind of store reads the folders through.
    // One file of the folders that holds an assessment, as forEachAssessment()
    // gives it.
    struct Copy
    {
        qsizetype folder = 0; // its folder's place in directories()
        QString path;
        QString shownName; // how messages name it
        bool journal = false;
        bool running = false; // a journal that a window holds: the test goes on
        // A sealed file that no key here opens: its id and start are its
        // name's, and it is compared with other copies byte for byte.
        bool unopened = false;
        const Sealing::SecretKey *opener = nullptr; // what it is opened with, when sealed
    };
    struct Visited
    {
        struct Error
        {
            qsizetype folder;
            ResultsError error;
        };
        // The damaged and refused files, as read() names them, each with its
        // folder's place.
        QList<Error> errors;
        // One for each folder that could not be listed, as read() names it.
        // Nothing is handed over then: it might hold any assessment.
        QList<ResultsError> unlisted;
        // Why the assessments could not be put together (what was put aside
        // could not be read back); not failed() while all is well.
        ResultsError failure;
    };
    // Every record and journal of the folders, read and checked as read()
    // reads them, handed to `assessment` one assessment at a time (in the
    // order of the ids) with all its copies, in the order found: the folders
    // in the order given, a folder's files by name. For the import, which
    // decides for itself which copy counts; of each file only where it lies
    // is held, so the memory stays within `budget` however many there are,
    // what does not fit waiting in `spillFolder`.
    Visited forEachAssessment(const std::function<void(const QList<Copy> &copies)> &assessment,
        const QString &spillFolder, qsizetype budget = ExternalSort::DefaultBudget) const;
    // Reads and checks `copy` again, as the folders' files are read: its
    // record, and its bytes in `content`. False, with why, when it is
    // damaged, refused or gone. Of an unopened copy, whose form is checked,
    // the record holds only the id.
    static bool readCopy(
        const Copy &copy, Record &record, QByteArray &content, ResultsError &error);

    // What a results folder's reader makes of one file's bytes, a record
    // file's or a journal's. Every kind of store reads what it holds through
    // this, so that the same bytes read the same wherever they are kept.
    // A sealed file (Sealing.h) is opened with `opener`; one it does not
    // open, or any without it, whose form is whole is told as sealed, for
    // another key or without one, `reason` the fingerprint of the key it is
    // sealed for.
    enum class Content {
        Kept,
        PassedOver, // a journal with no whole line yet: a test just starting
        Damaged, // `reason` says why
        SealedWithoutKey,
        SealedForAnotherKey,
    };
    static Content readContent(const QByteArray &content, bool journal, Record &record,
        QString &reason, const Sealing::SecretKey *opener = nullptr);

private:
    using NameFilter = bool (*)(const QString &name, const QString &wanted);
    struct ById;
    // Lists and reads the folders' files into a sort by id, the copies of one
    // assessment together, and removes the leftovers met on the way.
    void readById(ById &read, NameFilter filter, const QString &wanted,
        const std::function<QByteArray(Record &&record)> &keep,
        const std::function<void(const Record &record)> &named) const;
    struct NamesRead
    {
        bool found = false; // a record or journal that counts
        bool refused = false; // a file damaged or refused
        bool misnamed = false; // a file named for another id than it holds
    };
    NamesRead readNames(ById &read, qint64 folder, const QStringList &names,
        const std::function<QByteArray(Record &&record)> &keep) const;
    // Opens in every folder the files "<stem>.json" and "<stem>.journal" of an
    // assessment whose whole id tells its stem, instead of listing them: false
    // when a listing must tell what they hold (no such file, a damaged one,
    // or one that holds another).
    bool readNamed(ById &read, const QString &stem,
        const std::function<QByteArray(Record &&record)> &keep) const;
    // The records held whole, as Reading::records has them.
    Reading readRecords(const ReadRequest &request, NameFilter filter, const QString &wanted,
        qsizetype budget) const;
    // What the request keeps of each, in the order of their starts.
    Reading readKept(NameFilter filter, const QString &wanted,
        const std::function<QByteArray(Record &&record)> &keep, const QString &spillFolder,
        const std::function<void(QByteArrayView kept)> &counted, qsizetype budget,
        const std::function<void(const Record &record)> &named) const;

    QStringList m_directories;
};
