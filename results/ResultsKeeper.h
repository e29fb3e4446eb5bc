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
// the journal goes.
//
// A test starts only once its journal is on the disk. A write that fails later
// is shown in the window caption and never stops the assessment: every answer
// stays in memory, the journal is written again whole at the next answer, and
// the finish writes the record from memory. Where the results cannot be
// written, the prompts (if any) are asked for another folder.
class ResultsKeeper : public AssessmentObserver
{
public:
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
    // `folder`. False, with a message for the person who asked, when there is
    // no such assessment, it is finished, or its journal is damaged.
    enum class ResumeRefusal { None, NoFolder, Unknown, Finished, Damaged, NoJournal };
    static bool findResumable(const QString &folder, const QString &id, Resumable &found,
        QString &message, ResumeRefusal *refusal = nullptr);
    // Goes on with `found` in its own journal: the journal is reopened, a
    // line marks the resumption, and every answer and item time in it is
    // kept. Call before the controller resumes the test; false, with the
    // reason, when the journal cannot be written, and nothing is started.
    bool resume(const Resumable &found, QString &error);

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
    bool appendToJournal(const QByteArray &line, QString &error);
    void keepLine(const QByteArray &line);
    void writeLine(const QByteArray &line);
    void told(bool failed, const QString &error);
    void tellOutcomes();
    bool rewriteJournal(QString &error);
    void closeJournal(bool cutBack = false);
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

    // While lines are queued, the journal's members below are the writer's
    // alone; the keeper's own thread touches them only after waitForWrites().
    std::unique_ptr<OrderedWriter> m_writer;
    std::unique_ptr<QObject> m_home; // the keeper's thread, where outcomes are told
    struct Outcome
    {
        bool failed;
        QString error;
    };
    std::mutex m_outcomesMutex;
    QList<Outcome> m_outcomes; // from the writer, not yet told

    std::unique_ptr<QFile> m_journal; // open for appending while it is current
    QString m_journalOnDisk; // where the journal file is, wherever it was made
    QByteArray m_journalText; // every line of the journal, as it should be on disk
    qint64 m_journalSize = 0; // bytes of m_journal known to be whole lines on disk
    bool m_journalCurrent = false; // the disk holds all of m_journalText

    bool m_started = false;
    bool m_prepared = false; // testStarting() made the journal for the next start
    bool m_finished = false;
    bool m_recordSaved = false;
    bool m_discarded = false;
    bool m_failed = false; // the caption shows a failure
    QString m_lastError;
};
