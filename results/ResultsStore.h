// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ExternalSort.h"
#include "results/Record.h"
#include "results/ResultsError.h"
#include "results/Sealing.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

struct AssessmentState;

// Where the results are kept, as the programs use them: kvir-results and the
// practitioner's window read them, import into them and list what cannot be
// read; the keeper writes a running test's journal and the finished record.
// Callers hold this interface and never know what lies behind it. One is made
// for a results location by open(): today always a folder (FolderStore), or
// several folders read as one.
class ResultsStore
{
public:
    // The store for `locations` (folders); the first is the one written to.
    static std::unique_ptr<ResultsStore> open(const QStringList &locations);
    static std::unique_ptr<ResultsStore> open(const QString &location);

    virtual ~ResultsStore();

    // --- Sealing -----------------------------------------------------------

    // The keys a store writes and reads sealed files with (Sealing.h).
    struct Keys
    {
        // The participant's side: every journal and record written from now
        // on is sealed for this public key. None: written plain, as always.
        std::optional<Sealing::PublicKey> sealFor;
        // The practitioner's side: sealed files for this key are opened and
        // read as plain ones are. Without it a sealed file is named
        // (SealedWithoutKey), never read as damage nor passed over. Only read
        // from, on every reading thread at once.
        std::shared_ptr<const Sealing::SecretKey> openWith;
    };
    virtual void setKeys(const Keys &keys) { m_keys = keys; }
    const Keys &keys() const { return m_keys; }
    // Whether anything here is sealed, so that the practitioner's passphrase
    // is asked for only when it is needed. Looks at no more than each file's
    // first bytes, and stops at the first sealed one.
    virtual bool holdsSealed() const = 0;
    // Whether what a reading of this id alone (ReadRequest::idPrefix) reads
    // holds a sealed file; where that is not known, whether anything here does.
    virtual bool holdsSealedOf(const QString &idOrPrefix) const
    {
        Q_UNUSED(idOrPrefix);
        return holdsSealed();
    }

    // Where the results are, as messages and the command line name it.
    virtual QStringList locations() const = 0;
    // A failure for each location that cannot be read now: missing, not a
    // folder, or refused (with the system's reason). Empty when all can be.
    virtual QList<ResultsError> unreachable() const = 0;

    // --- Reading -----------------------------------------------------------

    // What a reading asks for. Nothing set: every record, once per id however
    // many copies there are, a finished record winning over its journal, and
    // copies that differ named among the errors with none of them used.
    struct ReadRequest
    {
        // Only what may be the assessment this id, or its first six or more
        // characters, names (as find() takes it): the files whose names cannot
        // hold it are not even read. Damage is then named only among what was.
        // A whole id of the form RecordFormat::newId() gives names its files,
        // which are then opened where they would be, with no listing.
        QString idPrefix;
        // Without `keep`: only the records this lets through are held; asked
        // on the reading threads. The rest of a large store takes no memory.
        // (With `keep`, what it returns is all that is held of each.)
        std::function<bool(const Record &record)> wanted;
        // Of each record only what this returns is kept, and given back one by
        // one by Reading::next() in the order records would have them;
        // Reading::records stays empty. Asked on the reading threads.
        std::function<QByteArray(Record &&record)> keep;
        // With `keep`: told what was kept of each record that counts, in no
        // particular order, before the first is given back.
        std::function<void(QByteArrayView kept)> counted;
        // What does not fit in `budget` waits in hidden files here, readable by
        // their owner only and removed with the Reading. With no folder all is
        // held in memory, whatever the budget.
        QString spillFolder;
        qsizetype budget = ExternalSort::DefaultBudget;
        // With `idPrefix`: told, on the listing's thread, of each finished or
        // unfinished record whose file is named for the id, read as soon as it
        // is listed, while the rest are listed and read: a caller may start on
        // the likely one meanwhile. Not told when nothing is listed.
        std::function<void(const Record &record)> named;
    };

    // What a reading found.
    class Reading
    {
    public:
        Reading();
        ~Reading();
        Reading(Reading &&other) noexcept;
        Reading &operator=(Reading &&other) noexcept;

        // Without `keep`: the records, oldest start first, each id once.
        QList<Record> records;
        // One per damaged, refused or differing file, and per folder that
        // could not be listed, in the order found.
        QList<ResultsError> errors;
        // A location could not be listed (its error is among the errors): what
        // was read is only that of the rest.
        bool incomplete = false;

        // With `keep`: what was kept of the next record; false at the end, and
        // when what was put aside could not be read back (failure() then says
        // why).
        bool next(QByteArray &kept);
        // Why the records could not be put in order; not failed() while all is well.
        const ResultsError &failure() const { return m_failure; }
        // How many records count.
        qsizetype count() const;

    private:
        friend class ResultsStore;
        friend class FolderStore;
        std::unique_ptr<ExternalSort> m_order;
        ResultsError m_failure;
    };

    virtual Reading read(const ReadRequest &request) const = 0;
    // Every record, as an empty request reads them.
    Reading read() const;
    // A mark that changes whenever what read() gives may have changed,
    // cheap to ask for: a window asks a server for it now and then. Empty
    // where the store has none to give (a folder is watched instead), or it
    // cannot be asked now.
    virtual QByteArray changeMark() const { return {}; }

    // The record whose id is `idOrPrefix` or begins with it (at least six
    // characters, and only one match); nullptr, with why, otherwise.
    static const Record *find(
        const QList<Record> &records, const QString &idOrPrefix, ResultsError &error);

    // --- The running test --------------------------------------------------

    // A running test's journal: every answer and every Continue as a line, in
    // the order given. While it is held, the assessment is open in this
    // window only (readers see it as running). Used from one thread at a
    // time: the keeper's writer while lines are queued, the keeper's own
    // thread once they are written.
    class Journal
    {
    public:
        virtual ~Journal();

        // Adds `lines` and brings the stored journal up to every line given so
        // far, synced. False, with why, when it could not: every line is kept,
        // and goes with the next append.
        virtual bool append(const QByteArray &lines, ResultsError &error) = 0;
        // Whether the store holds every line given so far.
        virtual bool isCurrent() const = 0;
        // Every line given so far, as the store keeps them (what a second
        // place is sent, ResultsMirror.h), whether or not stored yet.
        virtual QByteArray lines() const = 0;
        // Lets the journal go, as it is stored: the assessment may be taken
        // up again elsewhere.
        virtual void close() = 0;
        // The finished record is safe: the journal goes.
        virtual void remove() = 0;
    };

    // The journal of the assessment `record` is about to start, its header
    // stored and synced before it is handed over: no answer is asked for
    // that cannot be kept.
    virtual std::unique_ptr<Journal> startJournal(const Record &record, ResultsError &error) = 0;
    // Keeps `journal` (one this kind of store made) here from now on, and
    // stores every line of it here; false, with why, when it could not be,
    // and it is tried here again with the next append. What it left where it
    // was goes once it is here.
    virtual bool takeOver(Journal &journal, ResultsError &error) = 0;
    // The finished record, stored, synced and read back: it counts as written
    // only once it has been found to be the record meant. `written`, when
    // given, is told the bytes stored.
    virtual bool writeRecord(const Record &record, ResultsError &error, QByteArray *written) = 0;
    bool writeRecord(const Record &record, ResultsError &error)
    {
        return writeRecord(record, error, nullptr);
    }
    // Where the journal and the record of `record` are kept here, as
    // messages name them.
    virtual QString journalLocation(const Record &record) const = 0;
    virtual QString recordLocation(const Record &record) const = 0;
    // What a write stopped half-way (a kill, a power cut) left behind goes.
    // Every reading does it too; a test starting does it away from the window.
    virtual void removeLeftovers() const = 0;

    // An interrupted assessment, found to be taken up again.
    struct Resumable
    {
        Record record; // as its journal has it
        QString journalPath; // where its journal is, as journalLocation() names it

        // What the controller resumes: the form, the details, the answers and
        // the item to go on with.
        AssessmentState state() const;
    };
    // Why an interrupted assessment cannot be taken up again. Nothing is
    // started or changed then.
    struct ResumeRefusal
    {
        enum class Reason {
            None, // a write failed: `errors` has it
            NoFolder, // no results folder `folder`
            Unreadable, // the store cannot be read: `errors` says what
            Unknown, // no such assessment: `errors` has find()'s
            Finished, // nothing to go on with
            Damaged, // its journal is damaged or cannot be read: `errors` has it
            NoJournal, // no journal of it in `folder`
            InUse, // open in another window: `errors` has it
            // Its journal is sealed for a key that was not given
            // (keys().openWith), or for another: `errors` has it.
            Sealed,
        };
        Reason reason = Reason::None;
        QString id; // as asked (Damaged), or the assessment's
        QString folder;
        bool unsealed = false; // Finished by its journal alone, its record never written
        QList<ResultsError> errors;
    };
    // Finds the assessment `id` (the whole id, or its first six or more
    // characters, as kvir-results list shows it) among the journals here.
    virtual bool findResumable(
        const QString &id, Resumable &found, ResumeRefusal &refusal) const = 0;
    // Goes on with `found` in its own journal: it is reopened and locked, a
    // line torn by the interruption cut off, and a line marking the
    // resumption at `at` added. `record` is what the journal holds now.
    virtual std::unique_ptr<Journal> resumeJournal(
        const Resumable &found, const QDateTime &at, Record &record, ResumeRefusal &refusal)
        = 0;

    // --- Import ------------------------------------------------------------

    struct ImportSummary
    {
        int added = 0;
        int present = 0; // already here, or a second copy among the sources
        int damaged = 0; // damaged or refused files, none copied
        int differing = 0; // copies that differ from another of the same assessment, none copied
        int failed = 0; // read, but the copy could not be written
        // Journals of tests still going on (a window holds them), left for an
        // import once they have ended: not copied, and no failure.
        int running = 0;
        // Of those added, the sealed files that no key here opened: copied
        // byte for byte once their form was found whole, their content
        // unchecked (Sealing::checkForm()).
        int unchecked = 0;
        QList<ResultsError> errors; // one per damaged, refused, differing or failed file

        bool clean() const { return damaged + differing + failed == 0; }
    };
    // Copies here the records and journals of the folders `sources` (a USB
    // stick, another PC's results folder). False, with why, when nothing
    // could be copied: this store cannot be made ready, a source cannot be
    // read, or what was read could not be put together. Each assessment is
    // decided over what is here and in the sources together, so that no id
    // ends up held twice with differing content; nothing here is replaced.
    // What is read is held within `budget` and a copy at a time, whatever the
    // number of files.
    virtual bool importFrom(const QStringList &sources, ImportSummary &summary,
        QList<ResultsError> &failure, qsizetype budget = ExternalSort::DefaultBudget)
        = 0;

    // --- Export ------------------------------------------------------------

    // Writes every record and journal held here into the folder `folder`, as
    // a results folder holds them, byte for byte, under the names the
    // program gives them (kvir-results export --folder): the other way of an
    // import, told in the same summary. What the folder already has is
    // skipped, a copy there that differs is named and left as it is. False,
    // with why, when nothing could be written.
    virtual bool exportTo(
        const QString &folder, ImportSummary &summary, QList<ResultsError> &failure) const = 0;

protected:
    Keys m_keys;
    // For a store of another kind: what a reading gives back in order, and
    // why it could not be put in order (Reading::next(), Reading::failure()).
    // `order`'s items are fields made with ExternalSort::appendField(): the
    // start, two more fields that tell apart records started at once, and
    // what the request kept.
    static void setOrder(Reading &reading, std::unique_ptr<ExternalSort> order);
    static void setFailure(Reading &reading, const ResultsError &failure);
};
