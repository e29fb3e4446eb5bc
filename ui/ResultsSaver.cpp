// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ResultsSaver.h"

#include "assessment/AssessmentController.h"
#include "assessment/MainView.h"
#include "reports/ErrorText.h"
#include "results/ResultsStore.h"
#include "ui/ResultsPrompts.h"

#include <QDir>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString FailureCaption = u"Не удалось сохранить результаты: "_s;
// The window's closing message thanks the participant as if all were well; it
// says otherwise while the record is not on the disk.
const QStringList SavedClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Спасибо за работу."_s };
const QStringList NotSavedClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Ответы не сохранены."_s };
// While the record is on its way to the disk: no thanks until it is there.
const QStringList SavingClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Ответы сохраняются..."_s };
// Saved here, and on its way to the organisation's server, for later.
const QStringList SentLaterClosingLines = { QString(), u"Ответы на вопросы закончены."_s,
    u"Спасибо за работу."_s, u"Ответы сохранены и будут отправлены на сервер позже."_s };

} // namespace

ResultsSaver::ResultsSaver(ResultsKeeper &keeper, MainView &view, ResultsPrompts *prompts)
    : m_keeper(keeper)
    , m_view(view)
    , m_prompts(prompts)
{
    m_keeper.setListener(this);
    m_recordWait.setSingleShot(true);
    m_recordWait.setInterval(RecordSendingWaitMs);
    QObject::connect(&m_recordWait, &QTimer::timeout, [this] { showSending(); });
}

ResultsSaver::~ResultsSaver()
{
    m_keeper.setListener(nullptr);
}

// The journal must be stored before the test may start; where it cannot be,
// the participant may name another folder, until one works or they cancel.
// The keeper's writer makes it: the key that asked waits for no disk.
void ResultsSaver::testStarting(const AssessmentState &state, StartDecided decided)
{
    m_startDecided = std::move(decided);
    m_startFolder = m_keeper.location();
    m_keeper.startLater(state);
}

void ResultsSaver::journalStarted()
{
    m_shown = {};
    m_recordWait.stop();
    m_askingAtFinish = false;
    m_prepared = true;
    if (const StartDecided decided = std::exchange(m_startDecided, {}))
        decided(true);
}

void ResultsSaver::journalNotStarted(const ResultsError &error)
{
    showFailure(error);
    if (!m_startDecided)
        return;
    const QString other = m_prompts ? m_prompts->startFailed(m_startFolder, error) : QString();
    if (other.isEmpty()) {
        std::exchange(m_startDecided, {})(false);
        return;
    }
    m_startFolder = QDir::cleanPath(other);
    m_keeper.startLaterIn(ResultsStore::open(m_startFolder));
}

void ResultsSaver::testStarted(const AssessmentState &state)
{
    // Item 1 is already on screen.
    m_keeper.itemShown();
    m_testCaption = testCaption(state);
    // Started by a controller that did not ask first: keep what can be kept.
    if (!m_prepared)
        testStarting(state, [](bool) {});
    m_prepared = false;
}

void ResultsSaver::testResumed(const AssessmentState &state)
{
    // The item's time runs from now: the time before the interruption was never
    // written down.
    m_keeper.itemShown();
    m_testCaption = testCaption(state);
    m_shown = {};
    m_askingAtFinish = false;
}

void ResultsSaver::answerRecorded(const AssessmentState &, int item, int answer)
{
    m_keeper.answer(item, answer);
}

void ResultsSaver::itemContinued(const AssessmentState &, int item)
{
    m_keeper.continued(item);
}

// Until the record is on the disk, or the participant has chosen to throw it
// away, another folder is asked for (recordFailed()).
void ResultsSaver::finished(const AssessmentState &state)
{
    m_shown.finished = true;
    m_askingAtFinish = true;
    m_keeper.finish(state);
    // The keeper writes the record on its own thread; the window says so
    // until it is told the record is stored, in place of the thanks the
    // closing message would show.
    if (m_keeper.isSavingRecord()) {
        m_view.replaceInstruction(SavingClosingLines);
        m_shown.saving = true;
    }
}

bool ResultsSaver::saveTo(const QString &folder, ResultsError &error)
{
    m_askingAtFinish = false;
    if (m_keeper.saveTo(ResultsStore::open(QDir::cleanPath(folder))))
        return true;
    error = m_keeper.lastError();
    return false;
}

void ResultsSaver::journalSaved()
{
    showWorking();
}

void ResultsSaver::journalFailed(const ResultsError &error)
{
    showFailure(error);
}

// While writes fail the caption says so, which is more than that they wait.
void ResultsSaver::answersWaiting(int answers)
{
    if (m_shown.failure || m_keeper.stage() == ResultsKeeper::Stage::Idle)
        return;
    const int shown = m_shown.finished || answers <= AnswersBehindShown ? 0 : answers;
    if (shown == m_shown.behind)
        return;
    m_view.setCaption(shown > 0
            ? m_testCaption + u" — диск не успевает, еще не записано ответов: %1"_s.arg(shown)
            : m_testCaption);
    m_shown.behind = shown;
    m_shown.unsent = 0;
    showSending();
}

void ResultsSaver::recordSaved()
{
    if (m_shown.notSaved || m_shown.saving)
        m_view.replaceInstruction(SavedClosingLines);
    m_shown.notSaved = false;
    m_shown.saving = false;
    m_askingAtFinish = false;
    // The server has a moment to take the record before anything is said.
    if (m_keeper.mirror())
        m_recordWait.start();
    showWorking();
}

void ResultsSaver::sending(const ResultsMirror::Status &status)
{
    m_sending = status;
    showSending();
}

// The disk's word comes first: while a write fails or the disk falls behind
// the caption says so, and of the server nothing.
void ResultsSaver::showSending()
{
    if (m_shown.failure || m_shown.behind > 0 || !m_keeper.mirror())
        return;
    const ResultsKeeper::Stage stage = m_keeper.stage();
    if (stage == ResultsKeeper::Stage::Running) {
        const int waiting = m_sending.answersWaiting;
        const bool unreachable = m_sending.error.failed();
        const int unsent
            = (unreachable && waiting > 0) || waiting > AnswersBehindShown ? waiting : 0;
        if (unsent == m_shown.unsent)
            return;
        m_shown.unsent = unsent;
        if (unsent == 0) {
            m_view.setCaption(m_testCaption);
            return;
        }
        m_view.setCaption(m_testCaption
            + (unreachable ? u" — нет связи с сервером, еще не отправлено ответов: %1"_s
                           : u" — сервер не успевает, еще не отправлено ответов: %1"_s)
                  .arg(unsent));
        return;
    }
    if (stage != ResultsKeeper::Stage::Saved)
        return;
    // What the caption said of the answers while the test ran goes with the
    // finish: they are all in the record now.
    const bool later = m_sending.recordWaiting && !m_recordWait.isActive();
    if (later == m_shown.sentLater && m_shown.unsent == 0)
        return;
    m_shown.sentLater = later;
    m_shown.unsent = 0;
    m_view.setCaption(later ? m_testCaption
                + u" — ответы сохранены на этом компьютере и будут отправлены на сервер"_s
                            : m_testCaption);
    m_view.replaceInstruction(later ? SentLaterClosingLines : SavedClosingLines);
}

// The journal, if there is one, stays as the unfinished record.
void ResultsSaver::recordFailed(const ResultsError &error)
{
    showFailure(error);
    if (!m_shown.notSaved)
        m_view.replaceInstruction(NotSavedClosingLines);
    m_shown.notSaved = true;
    m_shown.saving = false;
    if (!m_askingAtFinish)
        return;
    const QString other
        = m_prompts ? m_prompts->finishFailed(m_keeper.location(), error) : QString();
    if (other.isEmpty()) {
        m_askingAtFinish = false;
        // Given up on purpose; with nobody to ask, the answers stay unsaved.
        if (m_prompts)
            m_keeper.giveUp();
        return;
    }
    // Tried there at once; how it goes comes back here.
    m_keeper.saveTo(ResultsStore::open(QDir::cleanPath(other)));
}

void ResultsSaver::showFailure(const ResultsError &error)
{
    m_shown.failure = true;
    m_shown.behind = 0;
    m_view.setCaption(FailureCaption + ErrorText::line(error));
}

void ResultsSaver::showWorking()
{
    if (m_shown.failure) {
        m_view.setCaption(m_testCaption);
        m_shown.unsent = 0;
        m_shown.sentLater = false;
    }
    m_shown.failure = false;
    showSending();
}
