// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AssessmentObserver.h"
#include "AssessmentState.h"
#include "Record.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <memory>
#include <mutex>

class MainView;
class OrderedWriter;
class QObject;
class ResultsPrompts;

// Keeps the assessment on disk as it goes: a journal line for every answer
// and every Continue, written and synced by a thread of its own in the order
// given, within milliseconds and without holding up the window; and the
// finished record at the end, once every line is on the disk, read back before
// the journal goes. The lines that come while the disk is busy are gathered
// and written with one write and one sync (a group commit), so that the
// journal keeps up with any pace of keys the disk allows; when it falls
// behind by more than a few answers all the same, the caption says so.
//
// The journal is locked while the keeper holds it (FileSystem::lockFile()):
// the assessment is open in one window only, and readers see it as running.
//
// A test starts only once its journal is on the disk. A write that fails later
// is shown in the window caption and never stops the assessment: every answer
// stays in memory, the journal is brought up to date at the next answer (in
// place, from its last whole line, or written anew where the file is gone),
// and the finish writes the record from memory. Where the results cannot be
// written, the prompts (if any) are asked for another folder.
class ResultsKeeper : public AssessmentObserver
{
public:
    // The caption says the disk is falling behind once more answers than
    // this wait to be written.
    static constexpr int AnswersBehindShown = 3;

    ResultsKeeper(const QString &directory, MainView &view);
    ~ResultsKeeper() override;

    ResultsKeeper(const ResultsKeeper &) = delete;
    ResultsKeeper &operator=(const ResultsKeeper &) = delete;

    // Who is asked when the results cannot be written. With nobody to ask, a
    // test whose journal cannot be made does not start, and a record that
    // cannot be written leaves its journal behind.
    void setPrompts(ResultsPrompts *prompts) { m_prompts = prompts; }

    bool testStarting(const AssessmentState &state) override;
    void testStarted(const AssessmentState &state) override;
    void testResumed(const AssessmentState &state) override;
    void answerRecorded(const AssessmentState &state, int item, int answer) override;
    void itemContinued(const AssessmentState &state, int item) override;
    void finished(const AssessmentState &state) override;

    // Where the results go; a folder chosen after a failure replaces the first.
    const QString &directory() const { return m_directory; }
    // The assessment as the keeper holds it; complete once the test has finished,
    // whether or not its record could be written (see lastError()).
    const Record &record() const { return m_record; }
    // The running test's journal and record in directory(); empty before a
    // test has started.
    QString journalPath() const;
    QString recordPath() const;
    // Why the last write failed; empty when it succeeded. A journal write
    // that fails is told (here and in the caption) on the keeper's thread
    // when its event loop next runs, or at waitForWrites().
    const QString &lastError() const { return m_lastError; }

    // Returns once every journal line given so far is on the disk, or its
    // write has failed, and what became of them is told.
    void waitForWrites();

    // An interrupted assessment, found to be taken up again.
    struct Resumable
    {
        Record record; // as its journal has it
        QString folder;
        QString journalPath;

        // What the controller resumes: the form, the details, the answers and
        // the item to go on with.
        AssessmentState state() const;
    };
    // Finds the assessment `id` (the whole id, or its first six or more
    // characters, as kvir-results list shows it) among the journals of
    // `folder`. False, with a message for the person who asked, when the
    // folder cannot be read, there is no such assessment, it is finished, its
    // journal is damaged, or it is open in another window.
    enum class ResumeRefusal {
        None,
        NoFolder,
        Unreadable, // the folder cannot be read
        Unknown,
        Finished,
        Damaged, // its journal is damaged, or cannot be read
        NoJournal,
        InUse, // open in another window (its journal is locked)
    };
    static bool findResumable(const QString &folder, const QString &id, Resumable &found,
        QString &message, ResumeRefusal *refusal = nullptr);
    // Goes on with `found` in its own journal: the journal is reopened, a
    // line marks the resumption, and every answer and item time in it is
    // kept. The journal's owner and mode stay as they are: it is written to
    // in place. Call before the controller resumes the test; false, with the
    // reason, when the journal is open in another window (`refusal` InUse) or
    // cannot be written, and then nothing is started or changed.
    bool resume(const Resumable &found, QString &error, ResumeRefusal *refusal = nullptr);

    // Whether answers are in memory only: the journal cannot be written, or the
    // finished record could not be (and was not explicitly thrown away).
    // Waits for the journal's writes first.
    bool hasUnsavedAnswers();
    // Keeps the results in `folder` from now on and writes there what is in
    // memory: the finished record, or during the test the journal.
    bool saveTo(const QString &folder, QString &error);

private:
    QString pathIn(const QString &folder, const Record &record, const QString &suffix) const;
    bool createJournal(const QString &folder, const Record &record, QFile &journal, QString &error);
    void keepLine(const QByteArray &line, bool answer);
    void writePending();
    bool writeJournal(QString &error);
    bool appendToJournal(QString &error);
    bool makeJournal(QString &error);
    void cutBack();
    void tellOutcomes();
    void showBehind(int answers);
    void closeJournal();
    void removeJournal();
    bool writeRecord(const QString &folder, QString &error);
    void recordSaved();
    void reportFailure(const QString &reason);
    void writesWorkAgain();

    QString m_directory;
    MainView &m_view;
    ResultsPrompts *m_prompts = nullptr;
    Record m_record;
    QString m_testCaption;
    QElapsedTimer m_itemShown;

    std::unique_ptr<OrderedWriter> m_writer;
    std::unique_ptr<QObject> m_home; // the keeper's thread, where outcomes are told
    // What the keeper's thread and the writer share.
    struct Outcome
    {
        bool failed;
        QString error;
        int answersBehind; // answers given and not yet written, once this one was
    };
    std::mutex m_sharedMutex;
    QByteArray m_pending; // lines given, not yet taken by the writer
    int m_pendingAnswers = 0; // answers among them
    bool m_writePosted = false; // the writer will take m_pending
    int m_answersBehind = 0; // answers given and not yet written (or failed)
    QList<Outcome> m_outcomes; // from the writer, not yet told

    // While lines are queued, the journal's members below are the writer's
    // alone; the keeper's own thread touches them only after waitForWrites().
    std::unique_ptr<QFile> m_journal; // open for appending, and locked, while it is current
    QString m_journalOnDisk; // where the journal file is, wherever it was made
    QByteArray m_journalText; // every line of the journal, as it should be on disk
    qint64 m_journalSize = 0; // bytes of m_journal known to be whole lines on disk
    bool m_journalTorn = false; // a failed write may have left bytes after those
    bool m_journalCurrent = false; // the disk holds all of m_journalText

    bool m_started = false;
    bool m_prepared = false; // testStarting() made the journal for the next start
    bool m_finished = false;
    bool m_recordSaved = false;
    bool m_discarded = false;
    bool m_failed = false; // the caption shows a failure
    int m_behindShown = 0; // the caption says that many answers wait
    QString m_lastError;
};
