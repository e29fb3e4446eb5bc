// SPDX-License-Identifier: GPL-3.0-or-later
#include "assessment/AssessmentController.h"

#include "assessment/AssessmentObserver.h"
#include "assessment/MainView.h"
#include "content/Resource.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs one assessment from the start page to the finish, with a stage check at the head of nearly
// every handler deciding which events count. Enter leads through the detail checks and
// requestStart() to StartTest(), while resumeTest() enters the test stage directly. From there
// sbAnswerSelectClick() and bbContinueClick() take turns for each item until the last one calls
// finish(). Input is read from the view, kept in m_state, and reported to the observer once state
// and screen agree.
const QString ChooseAnswerStatus
    = u"Для оценки используйте соответствующие клавиши или кнопки на панели Шкала."_s;
const QString ContinueStatus
    = u"Для перехода к следующему пункту нажмите кнопку [Enter-Продолжение] или клавишу [Enter]."_s;
// Played as the last answer is given.
const QString FinishSound = u"ID_Finish"_s;

} // namespace

// Reads form, formText and assessorName from the state, so StartTest() and resumeTest() copy the
// details in before they call it.
QString testCaption(const AssessmentState &state)
{
    QString caption = u"KVIR.QEL - "_s + state.formText;
    if (state.form != SelfAssessment)
        caption += u" - "_s + state.assessorName;
    return caption;
}

AssessmentController::AssessmentController(MainView &view)
    : m_view(view)
{ }

void AssessmentController::FormKeyDown(int key)
{
    // Before the test only Enter and Escape act. During the test Escape does nothing, and after
    // the finish every key is ignored.
    if (m_state.stage < AssessmentStage::Test) {
        if (key == VirtualKey::Return)
            BtnEnterClick();
        else if (key == VirtualKey::Escape)
            BtnExitClick();
        return;
    }
    if (m_state.stage != AssessmentStage::Test)
        return;

    // Only the low byte is compared, so that the digit keys count whatever the
    // window puts in the upper bits of the code.
    const int lowByte = key & 0xFF;
    // A code of 0x133 has the low byte 0x33, which is 51, and so picks button 51 - 49 + 1 = 3.
    // Enter below is compared with the whole code instead.
    if (lowByte >= VirtualKey::Digit1 && lowByte <= VirtualKey::Digit7) {
        m_view.setContinueEnabled(true);
        // The button must be down before the next call, because sbAnswerSelectClick() learns the
        // answer by asking the view which button is down.
        m_view.setAnswerButtonDown(lowByte - VirtualKey::Digit1 + 1);
        sbAnswerSelectClick();
    } else if (key == VirtualKey::Return && m_view.isContinueEnabled()) {
        // bbContinueClick() checks only the stage, so the test for an enabled Continue is what
        // keeps Enter from leaving an item that has no answer yet.
        bbContinueClick();
    }
}

// Free text typed into the combo gives form -1: the buttons appear, the detail
// groups stay as they were.
void AssessmentController::cbFormChange()
{
    // The form is fixed once the test runs: the second part's introduction is still chosen by it
    // at a later item.
    if (m_state.stage >= AssessmentStage::Test)
        return;

    m_state.form = m_view.formIndex();
    if (m_state.form == SelfAssessment) {
        m_view.setControlVisible(ViewControl::gbSubject, true);
        m_view.setGroupCaption(CaptionedGroup::gbSubject, u"Ваши данные"_s);
        m_view.setControlVisible(ViewControl::gbAssessor, false);
    } else if (m_state.form >= ManagerAssessment && m_state.form <= ColleagueAssessment) {
        m_view.setControlVisible(ViewControl::gbSubject, true);
        m_view.setControlVisible(ViewControl::gbAssessor, true);
        m_view.setGroupCaption(CaptionedGroup::gbSubject, u"Данные оцениваемого"_s);
    }
    m_view.setControlVisible(ViewControl::BtnEnter, true);
    m_view.setControlVisible(ViewControl::BtnExit, true);
}

// The checks stop at the first missing detail and change nothing but the
// caption. A text of spaces counts as present.
void AssessmentController::BtnEnterClick()
{
    // Only the finished stage is turned away. A click during the test passes the same checks and
    // can start again from item 1 with all answers cleared.
    if (m_state.stage == AssessmentStage::Finished)
        return;

    const int form = m_view.formIndex();
    if (form < 0) {
        m_view.setCaption(u"Вы не указали форму оценки"_s);
        return;
    }
    if (form == SelfAssessment) {
        if (m_view.subjectName().isEmpty())
            m_view.setCaption(u"Вы не указали вашу Фамилию И.О."_s);
        else if (m_view.subjectJob().isEmpty())
            m_view.setCaption(u"Вы не указали вашу должность"_s);
        else
            requestStart(form);
        return;
    }
    if (m_view.subjectName().isEmpty())
        m_view.setCaption(u"Вы не указали Фамилию И.О. оцениваемого"_s);
    else if (m_view.subjectJob().isEmpty())
        m_view.setCaption(u"Вы не указали должность оцениваемого"_s);
    else if (m_view.assessorName().isEmpty())
        m_view.setCaption(u"Вы не указали вашу Фамилию И.О."_s);
    else if (m_view.assessorJob().isEmpty())
        m_view.setCaption(u"Вы не указали вашу должность"_s);
    else
        requestStart(form);
}

// The details pass; the observer may still refuse the start (the results
// could not be kept), and then the window stays exactly as it is. The test
// starts with the details as they were at Enter, whatever is typed while the
// observer decides.
void AssessmentController::requestStart(int form)
{
    // Works on a copy, so a refused start leaves m_state untouched. The copy keeps the present
    // stage, which the observer sees.
    AssessmentState next = m_state;
    next.form = form;
    next.formText = m_view.formText();
    next.subjectName = m_view.subjectName();
    next.subjectJob = m_view.subjectJob();
    // The assessor fields may still hold text typed while another form was chosen, so a
    // self-assessment drops it here.
    next.assessorName = form == SelfAssessment ? QString() : m_view.assessorName();
    next.assessorJob = form == SelfAssessment ? QString() : m_view.assessorJob();
    next.CurrentItem = 1;
    next.Answers.fill(0);
    if (!m_observer) {
        StartTest(next);
        return;
    }
    if (m_startAsked)
        return;
    // Set before the call because the observer may decide inside testStarting(), as the default
    // one does. Set afterwards, the flag would stay true and block every later Enter.
    m_startAsked = true;
    // `next` is captured by value since the decision may come long after this function has
    // returned. The expiry test has to stand first: it touches only the captured pointer, while
    // m_startAsked needs a living controller. A second call of the decision finds the flag down
    // and does nothing.
    m_observer->testStarting(next, [this, alive = std::weak_ptr(m_alive), next](bool started) {
        if (alive.expired() || !m_startAsked)
            return;
        m_startAsked = false;
        if (started)
            StartTest(next);
    });
}

void AssessmentController::StartTest(const AssessmentState &details)
{
    // Field by field, not as a whole: the stage and the answers are set further down, in step with
    // the screen.
    m_state.form = details.form;
    m_state.formText = details.formText;
    m_state.subjectName = details.subjectName;
    m_state.subjectJob = details.subjectJob;
    m_state.assessorName = details.assessorName;
    m_state.assessorJob = details.assessorJob;
    m_view.setCaption(testCaption(m_state));
    if (m_state.form == SelfAssessment) {
        m_view.setGroupCaption(CaptionedGroup::gbQuestions, u"Панель вопросов."_s);
        m_view.replaceInstruction(Resource::mainInstruction(SelfAssessment));
    } else {
        // The memo already holds the instruction for rating another person.
        m_view.setGroupCaption(CaptionedGroup::gbQuestions,
            u"Панель вопросов.  Характеризуемый - "_s + m_state.subjectName);
    }

    m_state.CurrentItem = 1;
    m_view.setQuestionText(Resource::itemText(m_state.CurrentItem));
    m_view.setStatusText(ChooseAnswerStatus);

    m_view.createAnswerButtons();
    for (int button = 1; button <= AnswerButtonCount; ++button)
        m_state.AnswerButtons[std::size_t(button - 1)] = button;

    m_view.parkPointer();
    // From here on the answer and Continue handlers respond; in the start stage they return at
    // once.
    m_state.stage = AssessmentStage::Test;
    m_state.Answers.fill(0);
    m_view.showTestPanel();
    m_view.focusScale();
    // The closing sound is read now, behind the first item, so that it starts
    // the moment the last answer is given.
    m_view.prepareSound(FinishSound);

    if (m_observer)
        m_observer->testStarted(m_state);
}

void AssessmentController::resumeTest(const AssessmentState &saved)
{
    const int item = saved.CurrentItem;
    // A saved state outside these limits is ignored without a message and nothing changes. The
    // item is used as an index below, so 145 is accepted, while 146, the number left by a finished
    // test, is not.
    if (m_state.stage != AssessmentStage::Start || saved.form < 0
        || saved.form >= AssessmentFormCount || item < 1 || item > Resource::ItemCount)
        return;
    m_state.form = saved.form;
    m_state.formText = saved.formText;
    m_state.subjectName = saved.subjectName;
    m_state.subjectJob = saved.subjectJob;
    const bool self = m_state.form == SelfAssessment;
    m_state.assessorName = self ? QString() : saved.assessorName;
    m_state.assessorJob = self ? QString() : saved.assessorJob;
    m_view.setCaption(testCaption(m_state));
    m_view.setGroupCaption(CaptionedGroup::gbQuestions,
        self ? u"Панель вопросов."_s
             : u"Панель вопросов.  Характеризуемый - "_s + m_state.subjectName);
    // bbContinueClick() changes the instruction only on reaching the first item of part two
    // exactly, so a test resumed beyond it must get that text here.
    m_view.replaceInstruction(item >= Resource::PartTwoFirstItem
            ? Resource::partTwoIntroduction(m_state.form)
            : Resource::mainInstruction(m_state.form));

    m_state.CurrentItem = item;
    m_state.Answers = saved.Answers;
    m_view.setQuestionText(Resource::itemText(item));
    m_view.createAnswerButtons();
    for (int button = 1; button <= AnswerButtonCount; ++button)
        m_state.AnswerButtons[std::size_t(button - 1)] = button;

    // The item's answer, as it stood: Continue is open once an answer was given.
    const int answer = m_state.Answers[std::size_t(item - 1)];
    // An answer of -1 has no button to set down, yet it counts as given below. Continue is then
    // open with all buttons up, just as sbAnswerSelectClick() leaves the screen in that case.
    if (answer >= 1 && answer <= AnswerButtonCount) {
        m_view.setAnswerButtonDown(answer);
        m_view.setAnswerButtonColour(answer, CaptionColour::Red);
    }
    m_view.setContinueEnabled(answer != 0);
    m_view.setStatusText(answer != 0 ? ContinueStatus : ChooseAnswerStatus);

    m_view.parkPointer();
    m_state.stage = AssessmentStage::Test;
    m_view.showTestPanel();
    m_view.focusScale();
    m_view.prepareSound(FinishSound);

    if (m_observer)
        m_observer->testResumed(m_state);
}

void AssessmentController::BtnExitClick()
{
    if (m_state.stage == AssessmentStage::Finished)
        return;
    m_view.closeWindow();
}

// Runs for a click on any answer button and after a digit key has set one down.
// The answer is the last button found down; -1 when none is.
void AssessmentController::sbAnswerSelectClick()
{
    if (m_state.stage != AssessmentStage::Test)
        return;

    m_view.setContinueEnabled(true);
    int answer = -1;
    // Every button is repainted, not just the new one, so that the previous choice turns black
    // again when the participant changes the answer.
    for (int button = 1; button <= AnswerButtonCount; ++button) {
        const bool down = m_view.isAnswerButtonDown(button);
        m_view.setAnswerButtonColour(button, down ? CaptionColour::Red : CaptionColour::Black);
        if (down)
            answer = button;
    }
    const int item = m_state.CurrentItem;
    // Overwrites any earlier answer to this item; item 1 is stored at index 0.
    m_state.Answers[std::size_t(item - 1)] = answer;
    m_view.setStatusText(ContinueStatus);

    if (m_observer)
        m_observer->answerRecorded(m_state, item, answer);
}

void AssessmentController::bbContinueClick()
{
    if (m_state.stage != AssessmentStage::Test)
        return;

    // Kept before the increment, because the observer is told which item was left, not which one
    // came up.
    const int leftItem = m_state.CurrentItem;
    m_view.setStatusText(ChooseAnswerStatus);
    m_view.raiseAnswerButtons();
    for (int button = 1; button <= AnswerButtonCount; ++button)
        m_view.setAnswerButtonColour(button, CaptionColour::Black);

    ++m_state.CurrentItem;
    if (m_state.CurrentItem == Resource::PartTwoFirstItem)
        m_view.replaceInstruction(Resource::partTwoIntroduction(m_state.form));

    // Leaving item 145 makes CurrentItem 146, which is past the end, so no text is asked for and
    // finish() runs instead.
    const bool finishing = m_state.CurrentItem > Resource::ItemCount;
    if (finishing) {
        finish();
    } else {
        m_view.setQuestionText(Resource::itemText(m_state.CurrentItem));
        // Closed again for each new item until sbAnswerSelectClick() records an answer to it.
        m_view.setContinueEnabled(false);
    }

    // For the last item both calls come after finish(), so itemContinued() already sees the totals
    // and the finished stage; finished() follows it.
    if (m_observer) {
        m_observer->itemContinued(m_state, leftItem);
        if (finishing)
            m_observer->finished(m_state);
    }
}

void AssessmentController::finish()
{
    // Comes first because playSound() returns at once, so the sound need not wait for the scoring
    // and the screen changes.
    m_view.playSound(FinishSound);
    Scoring::ComputeScaleTotals(m_state.Answers, m_state.ScaleTotals);
    // Set after the totals are computed, so a finished stage implies that ScaleTotals is filled.
    // It also shuts out further answers, Continue, Enter and Exit.
    m_state.stage = AssessmentStage::Finished;
    m_view.parkPointer();
    m_view.setControlVisible(ViewControl::gbQuestions, false);
    m_view.setControlVisible(ViewControl::gbAnswer, false);
    m_view.setControlVisible(ViewControl::bbContinue, false);
    m_view.setControlVisible(ViewControl::sbShotInstr, false);
    m_view.showClosingMessage();
}
