// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "assessment/AssessmentState.h"
#include "results/Record.h"
#include "results/ResultsError.h"
#include "results/ResultsMirror.h"
#include "results/ResultsStore.h"

#include <QElapsedTimer>
#include <QList>

#include <atomic>
#include <memory>
#include <mutex>

class OrderedWriter;
class QObject;

// Keeps the assessment in its store as it goes: a journal line for every
// answer and every Continue, written and synced by a thread of its own in the
// order given, within milliseconds and without holding up the window; and the
// finished record at the end, once every line is stored, read back before the
// journal goes. The lines that come while the disk is busy are gathered and
// written with one write and one sync (a group commit), so that the journal
// keeps up with any pace of keys the disk allows.
//
// The journal is held while the keeper has it: the assessment is open in one
// window only, and readers see it as running.
//
// A test starts only once its journal is stored. A write that fails later
// never stops the assessment: every answer stays in memory, the journal is
// brought up to date at the next answer, and the finish writes the record
// from memory. The keeper only keeps and says how it went (Listener); what the
// participant is shown, and whether another place is tried, is the window's
// to decide (ui/ResultsSaver.h).
class ResultsKeeper
{
public:
    using Resumable = ResultsStore::Resumable;
    using ResumeRefusal = ResultsStore::ResumeRefusal;

    // Told how the keeper's writes went, on the keeper's thread, each after
    // the keeper is done with the step: a listener may go on to the next one
    // (saveTo() another store) from here.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The journal of the test of startLater() is stored: the test may start.
        virtual void journalStarted() { }
        // The journal of the test of startLater() could not be made; a test
        // already running goes on as it was.
        virtual void journalNotStarted(const ResultsError &error) { journalFailed(error); }
        // Every journal line given so far is stored (again, after a failure).
        virtual void journalSaved() { }
        // The journal could not be made for a test starting, or a line of it
        // could not be stored: the answers are in memory.
        virtual void journalFailed(const ResultsError & /* error */) { }
        // How many answers were given and are not yet stored, as it changes.
        virtual void answersWaiting(int /* answers */) { }
        // The finished record is stored and read back; its journal is gone.
        virtual void recordSaved() { }
        // The finished record could not be stored: the answers are in memory.
        virtual void recordFailed(const ResultsError & /* error */) { }
        // The finished test's answers were given up on purpose.
        virtual void givenUp() { }
        // How the sending to the mirror goes (setMirror()), as it changes.
        virtual void sending(const ResultsMirror::Status & /* status */) { }
    };

    // Where the keeper is with the assessment it keeps.
    enum class Stage {
        Idle, // no test yet
        Running, // a journal is kept
        Finished, // the record is not stored yet: the answers are in memory
        Saved, // the record is stored
        GivenUp, // the record was never stored, and the answers were given up
    };

    explicit ResultsKeeper(std::unique_ptr<ResultsStore> store);
    ~ResultsKeeper();

    ResultsKeeper(const ResultsKeeper &) = delete;
    ResultsKeeper &operator=(const ResultsKeeper &) = delete;

    // Who is told how the writes go; null for nobody. It must outlive the
    // keeper or be reset first.
    void setListener(Listener *listener) { m_listener = listener; }

    // A second place every journal line and the record go to, as the store
    // keeps them (a server, ResultsMirror.h); null for none. Set before the
    // first test.
    void setMirror(std::unique_ptr<ResultsMirror> mirror);
    ResultsMirror *mirror() const { return m_mirror.get(); }

    // Where the results go; a store given after a failure replaces the first.
    ResultsStore &store() const { return *m_store; }
    // The place written to, as messages name it: the results folder.
    QString location() const;
    Stage stage() const { return m_stage; }

    // A new test with the form and details of `state`: its journal, header
    // and all, is stored before it may start, so that answers are never
    // collected into nothing. False when it cannot be (the listener is told
    // why); the test then does not start, and a test already running goes on
    // as it was.
    bool start(const AssessmentState &state);
    // The test of the last start() that could not be made, tried in `store`
    // instead; kept there from now on if it is made.
    bool startIn(std::unique_ptr<ResultsStore> store);
    // The same as start() and startIn(), with the journal made by the keeper's
    // writer, so that the key that starts a test waits for no disk: these
    // return at once, and the listener is told journalStarted() or
    // journalNotStarted() on the keeper's thread when its event loop next runs, or
    // at waitForWrites(). Until then the keeper goes on as it was.
    void startLater(const AssessmentState &state);
    void startLaterIn(std::unique_ptr<ResultsStore> store);
    // The test's first item, or the item it goes on with, is on screen: its
    // time runs from now.
    void itemShown();
    // An answer to `item`, and the participant leaving `item` with Continue.
    void answer(int item, int answer);
    void continued(int item);
    // The test is over, with the answers and totals of `state`: every line is
    // stored first, then the record is written from memory as a whole, so
    // that it holds every answer even where the journal could not be written
    // along the way. The journal stays held until the record is safe. Both
    // are written by the keeper's writer: this returns at once, with the
    // stage Finished, and the listener is told how it went on the keeper's
    // thread (recordSaved(), recordFailed()) when its event loop next runs,
    // or at waitForWrites().
    void finish(const AssessmentState &state);
    // The finished record is being written: finish() has returned, and what
    // became of the write is not told yet.
    bool isSavingRecord() const { return m_recordPending; }
    // Keeps the results in `store` from now on and writes there what is in
    // memory: the finished record, or during the test the journal. True when
    // there was nothing to write.
    bool saveTo(std::unique_ptr<ResultsStore> store);
    // The participant has chosen, and confirmed, to throw away the answers of
    // the finished test whose record could not be written. Nothing on the
    // disk is removed: the journal stays as the unfinished record.
    void giveUp();

    // The assessment as the keeper holds it; complete once the test has
    // finished, whether or not its record could be written (see lastError()).
    const Record &record() const { return m_record; }
    // The running test's journal and record in store(); empty before a test
    // has started.
    QString journalPath() const;
    QString recordPath() const;
    // Why the last write failed; not failed() when it succeeded. A journal
    // write that fails is told on the keeper's thread when its event loop
    // next runs, or at waitForWrites().
    const ResultsError &lastError() const { return m_lastError; }

    // Returns once every journal line given so far is stored, or its write
    // has failed, and what became of them is told.
    void waitForWrites();

    // Goes on with `found` (ResultsStore::findResumable()) in its own journal:
    // the journal is reopened, a line marks the resumption, and every answer
    // and item time in it is kept. Call before the controller resumes the
    // test; false, with why, when the journal is open in another window or
    // cannot be written, and then nothing is started or changed.
    bool resume(const Resumable &found, ResumeRefusal &refusal);

    // Whether answers are in memory only: the journal cannot be written, or the
    // finished record could not be (and was not given up). Waits for the
    // journal's writes first.
    bool hasUnsavedAnswers();

private:
    void prepare(const AssessmentState &state);
    void adopt(std::unique_ptr<ResultsStore> store, std::unique_ptr<ResultsStore::Journal> journal);
    void journalMade(bool made, const ResultsError &error);
    void begin(const Record &record, std::unique_ptr<ResultsStore::Journal> journal);
    void keepLine(const QByteArray &line, bool answer);
    void writePending();
    struct Outcome;
    void queueOutcome(Outcome outcome);
    void tellOutcomes();
    void writeRecord();
    void writeRecordOnWriter();
    bool storeRecord(ResultsError &error);
    void recordWritten(bool written, const ResultsError &error);
    void journalFailed(const ResultsError &error);
    void journalSaved();
    void mirrorJournal();
    void mirrorLines(int answers);
    void tellSending();

    std::unique_ptr<ResultsStore> m_store;
    Listener *m_listener = nullptr;
    Stage m_stage = Stage::Idle;
    Record m_record;
    Record m_starting; // the test of the last start(), until its journal is made
    ResultsError m_lastError;
    QElapsedTimer m_itemShown;
    bool m_recordPending = false; // the writer has the finished record to write

    std::unique_ptr<OrderedWriter> m_writer;
    std::unique_ptr<QObject> m_home; // the keeper's thread, where outcomes are told
    // What the keeper's thread and the writer share.
    struct Outcome
    {
        enum Write { Lines, Record, Start };
        bool failed;
        ResultsError error;
        int answersBehind; // answers given and not yet written, once this one was
        Write write;
    };
    std::mutex m_sharedMutex;
    QByteArray m_pending; // lines given, not yet taken by the writer
    int m_pendingAnswers = 0; // answers among them
    bool m_writePosted = false; // the writer will take m_pending
    int m_answersBehind = 0; // answers given and not yet written (or failed)
    QList<Outcome> m_outcomes; // from the writer, not yet told
    // Where startLaterIn() has the writer make the journal, when not in
    // store(); the writer's alone until what became of it is told.
    std::unique_ptr<ResultsStore> m_startingIn;
    // The journal the writer made for startLater(), until it is told.
    std::unique_ptr<ResultsStore::Journal> m_madeJournal;

    // While lines are queued, the journal is the writer's alone; the keeper's
    // own thread touches it only after waitForWrites().
    std::unique_ptr<ResultsStore::Journal> m_journal;
    // The mirror, and how much of the journal's lines it was given (the
    // writer's too while lines are queued).
    std::unique_ptr<ResultsMirror> m_mirror;
    qsizetype m_mirrored = 0;
    std::atomic<bool> m_sendingPosted = false; // a word of the mirror's waits to be told
    ResultsMirror::Status m_sendingTold;
};
