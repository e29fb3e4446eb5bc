// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AssessmentObserver.h"
#include "Record.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

class MainView;

// Keeps the assessment on disk as it goes: a journal line for every answer
// and every Continue, synced before the handler returns, and the finished
// record at the end. A failure to write is shown in the window caption and
// never stops the assessment; what is in memory is written again at the finish.
class ResultsKeeper : public AssessmentObserver
{
public:
    ResultsKeeper(const QString &directory, MainView &view);
    ~ResultsKeeper() override;

    ResultsKeeper(const ResultsKeeper &) = delete;
    ResultsKeeper &operator=(const ResultsKeeper &) = delete;

    void testStarted(const AssessmentState &state) override;
    void answerRecorded(const AssessmentState &state, int item, int answer) override;
    void itemContinued(const AssessmentState &state, int item) override;
    void finished(const AssessmentState &state) override;

    const QString &directory() const { return m_directory; }
    // The assessment as the keeper holds it; complete once the test has finished,
    // whether or not its record could be written (see lastError()).
    const Record &record() const { return m_record; }
    QString journalPath() const;
    QString recordPath() const;
    // Why the last write failed; empty when it succeeded.
    const QString &lastError() const { return m_lastError; }

private:
    bool openJournal(QString &error);
    void appendToJournal(const QByteArray &line);
    bool writeRecord(QString &error);
    void closeJournal();
    void reportFailure(const QString &reason);

    QString m_directory;
    MainView &m_view;
    Record m_record;
    QElapsedTimer m_itemShown;
    QFile m_journal;
    qint64 m_journalSize = 0; // bytes known to be whole lines on disk
    bool m_started = false;
    bool m_failed = false; // a write failed since the test started
    QString m_lastError;
};
