// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "assessment/AssessmentObserver.h"
#include "results/ResultsError.h"
#include "results/ResultsKeeper.h"

#include <QString>
#include <QTimer>

class MainView;
class ResultsPrompts;

// The window's side of keeping the results. As the controller's observer it
// has the keeper keep the assessment; it shows in the window's caption and
// closing lines how the keeping goes, and when a folder cannot be written it
// asks (ResultsPrompts) for another and has the results kept there. The keeper
// only keeps and says how it went: what the participant sees, and what is
// tried next, is decided here.
class ResultsSaver : public AssessmentObserver, private ResultsKeeper::Listener
{
public:
    // The caption says the disk is falling behind once more answers than
    // this wait to be written; and so for a server they are sent to, or at
    // once when the server cannot be reached.
    static constexpr int AnswersBehindShown = 3;
    // How long the server is given to take the finished record before the
    // closing lines say that it will be sent later.
    static constexpr int RecordSendingWaitMs = 3000;

    // With nobody to ask (`prompts` null), a test whose journal cannot be
    // made does not start, and a record that cannot be written leaves its
    // journal behind and its answers in memory. The keeper, the view and the
    // prompts must outlive the saver.
    ResultsSaver(ResultsKeeper &keeper, MainView &view, ResultsPrompts *prompts = nullptr);
    ~ResultsSaver() override;

    ResultsSaver(const ResultsSaver &) = delete;
    ResultsSaver &operator=(const ResultsSaver &) = delete;

    ResultsKeeper &keeper() const { return m_keeper; }

    void testStarting(const AssessmentState &state, StartDecided decided) override;
    void testStarted(const AssessmentState &state) override;
    void testResumed(const AssessmentState &state) override;
    void answerRecorded(const AssessmentState &state, int item, int answer) override;
    void itemContinued(const AssessmentState &state, int item) override;
    void finished(const AssessmentState &state) override;

    // The participant named `folder` for answers that are in memory only (as
    // the window is closed): the results are kept there from now on, and
    // what is in memory is written there now. False, with why, when it could
    // not be.
    bool saveTo(const QString &folder, ResultsError &error);

private:
    void journalStarted() override;
    void journalNotStarted(const ResultsError &error) override;
    void journalSaved() override;
    void journalFailed(const ResultsError &error) override;
    void answersWaiting(int answers) override;
    void recordSaved() override;
    void recordFailed(const ResultsError &error) override;
    void sending(const ResultsMirror::Status &status) override;

    void showFailure(const ResultsError &error);
    void showWorking();
    // What the caption and the closing lines say of the sending to the
    // server, where the disk has nothing worse to say.
    void showSending();

    ResultsKeeper &m_keeper;
    MainView &m_view;
    ResultsPrompts *m_prompts;
    QString m_testCaption; // the caption of the test on screen, without a word on its results

    // What the window shows of the keeping, all of it set anew as a test
    // starts or goes on.
    struct Shown
    {
        bool failure = false; // the caption says that a write failed
        int behind = 0; // the caption says that this many answers wait
        bool notSaved = false; // the closing lines say that the answers are not saved
        bool saving = false; // the closing lines say that the record is being written
        bool finished = false; // the test is over: answers waiting are not shown
        int unsent = 0; // the caption says that this many answers are not sent yet
        bool sentLater = false; // the caption and closing lines say the record is sent later
    };
    Shown m_shown;
    bool m_prepared = false; // testStarting() made the journal for the next start
    // The controller waits to hear whether the test may start, with its
    // journal to be made in this folder.
    StartDecided m_startDecided;
    QString m_startFolder;
    // The finish's record failed and the participant is asked for another
    // folder, until it is saved or the answers are given up.
    bool m_askingAtFinish = false;
    ResultsMirror::Status m_sending; // as the keeper last told it
    QTimer m_recordWait; // runs from the record's save while the server lacks it
};
