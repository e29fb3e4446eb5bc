// SPDX-License-Identifier: GPL-3.0-or-later
#include "assessment/AssessmentController.h"
#include "assessment/AssessmentObserver.h"
#include "content/Resource.h"
#include "content/ScoringKey.h"
#include "tests/RecordingView.h"

#include <QRandomGenerator>
#include <QtTest/QtTest>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// This prompt belongs to an item that has no answer yet. It is expected on the status line after
// the first question appears, and again as the first effect of Continue.
const QString ChooseAnswerStatus
    = u"Для оценки используйте соответствующие клавиши или кнопки на панели Шкала."_s;
// This text is expected whenever the answer routine has run, even if no button was down, because
// Continue is enabled in that case too.
const QString ContinueStatus
    = u"Для перехода к следующему пункту нажмите кнопку [Enter-Продолжение] или клавишу [Enter]."_s;

// The four details all differ, so a caption or state field filled from the wrong edit shows up as
// a mismatch.
const QString SubjectName = u"Петров П.П."_s;
const QString SubjectJob = u"Начальник цеха"_s;
const QString AssessorName = u"Сидоров С.С."_s;
const QString AssessorJob = u"Мастер участка"_s;

// Turns one of the fixed text blocks into the list form in which the view keeps its instruction,
// so the two can be compared directly. The template parameter lets blocks of different lengths
// pass through the same helper.
template <std::size_t N> QStringList block(const std::array<const char *, N> &lines)
{
    QStringList result;
    for (const char *line : lines)
        result << QString::fromUtf8(line);
    return result;
}

// Copies an array into a list because QCOMPARE on lists reports the first index that differs,
// which tells which item or scale is wrong.
template <typename T, std::size_t N> QList<T> listOf(const std::array<T, N> &values)
{
    return QList<T>(values.begin(), values.end());
}

// Items 1 to 9 carry two spaces after the full stop, the others one.
QString itemPrefix(int item)
{
    return item < 10 ? u"%1.  "_s.arg(item) : u"%1. "_s.arg(item);
}

// Compares the state field by field, and the tests use it to show that a handler changed nothing.
// A field added to AssessmentState must be added here as well, or changes to it will go unnoticed.
bool sameState(const AssessmentState &a, const AssessmentState &b)
{
    return a.stage == b.stage && a.form == b.form && a.formText == b.formText
        && a.subjectName == b.subjectName && a.subjectJob == b.subjectJob
        && a.assessorName == b.assessorName && a.assessorJob == b.assessorJob
        && a.CurrentItem == b.CurrentItem && a.Answers == b.Answers
        && a.ScaleTotals == b.ScaleTotals && a.AnswerButtons == b.AnswerButtons;
}

// The totals worked out from the published key, independently of the scoring code.
Scoring::ScaleTotals totalsByKey(const Scoring::Answers &answers)
{
    // The braces zero the array, which the additions below depend on.
    Scoring::ScaleTotals totals {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        for (int item : Scoring::ScaleItems[std::size_t(scale)]) {
            // A 0 in a key row names no item and is skipped; without this test, item - 1 would
            // become a huge index. Item numbers start at 1 and answers at index 0, so item 13
            // reads answers[12].
            if (item != 0)
                totals[std::size_t(scale)] += answers[std::size_t(item - 1)];
        }
    }
    return totals;
}

// What the answer routine does with button `down` down (0 for none).
QStringList answerOperations(int down)
{
    // For button 3 the expected list is: enable Continue, 1 and 2 black, 3 red, 4 to 7 black, then
    // the status text. All seven captions are repainted each time, so the previously red one turns
    // black without being tracked.
    QStringList operations { u"enable bbContinue"_s };
    for (int button = 1; button <= 7; ++button)
        operations << u"colour %1 %2"_s.arg(button).arg(button == down ? u"red"_s : u"black"_s);
    operations << u"status: "_s + ContinueStatus;
    return operations;
}

QStringList digitKeyOperations(int digit)
{
    // A digit key enables Continue and presses the button itself, then runs the same routine as a
    // click, which enables Continue again. That is why "enable bbContinue" is expected twice, once
    // on each side of "down".
    return QStringList { u"enable bbContinue"_s, u"down %1"_s.arg(digit) }
    + answerOperations(digit);
}

// The part of Continue that comes before the next item or the finish.
QStringList leaveItemOperations()
{
    // Callers append what follows: a question and the disabling of Continue, or the steps of the
    // finish. The disabling is left out here because it comes after the new question and does not
    // happen at the finish.
    QStringList operations { u"status: "_s + ChooseAnswerStatus, u"raise answer buttons"_s };
    for (int button = 1; button <= 7; ++button)
        operations << u"colour %1 black"_s.arg(button);
    return operations;
}

int digitKey(int answer)
{
    // Maps an answer from 1 to 7 onto the digit row, so answer 4 gives Digit1 + 3. There is no
    // range check, and callers must stay within 1 to 7.
    return VirtualKey::Digit1 + answer - 1;
}

// One window and its controller; each test builds its own.
struct Session
{
    // The view must be declared before the controller, which is built on it. Members are destroyed
    // in reverse order, so the view also outlives the controller.
    RecordingView view;
    AssessmentController controller { view };

    // Returns a reference that follows later changes. A test that needs a "before" picture must
    // copy it into an AssessmentState of its own.
    const AssessmentState &state() const { return controller.state(); }

    // Sets the combo value in the view first, then runs the handler, which reads it from there. A
    // form of -1 stands for free text typed into the combo.
    void chooseForm(int form)
    {
        view.form = form;
        controller.cbFormChange();
    }

    // Chooses the form and types what it asks for; the assessor edits stay empty
    // in self-assessment.
    void chooseFormAndType(int form)
    {
        chooseForm(form);
        view.subjectNameText = SubjectName;
        view.subjectJobText = SubjectJob;
        if (form != SelfAssessment) {
            view.assessorNameText = AssessorName;
            view.assessorJobText = AssessorJob;
        }
    }

    // Takes a session through the start by the button. The operations of the start stay in the
    // view's log, so tests that check a later step empty the log first.
    void start(int form)
    {
        chooseFormAndType(form);
        controller.BtnEnterClick();
    }

    // The order matters: the digit enables Continue, and without that Enter would be ignored and
    // the item would not change.
    void answerAndContinue(int answer)
    {
        controller.FormKeyDown(digitKey(answer));
        controller.FormKeyDown(VirtualKey::Return);
    }

    // Answers every item before `item` with `answer`, by keys.
    void advanceTo(int item, int answer = 4)
    {
        // The stage test ends the loop when the last item has been left, so advanceTo(146) runs
        // through the finish. Before the start the loop does nothing. The target item itself is
        // left unanswered.
        while (state().stage == AssessmentStage::Test && state().CurrentItem < item)
            answerAndContinue(answer);
    }
};

// Keeps a log of the notifications for comparison after the run. An item whose answer is changed
// appears in answers once for each call, not once in total.
struct RecordingObserver : AssessmentObserver
{
    int starts = 0;
    QList<std::pair<int, int>> answers;
    QList<int> continued;
    int finishes = 0;
    // Empty until finished() is called, so a missing notification cannot be mistaken for a default
    // state.
    std::optional<AssessmentState> atFinish;

    void testStarted(const AssessmentState &) override { ++starts; }
    void answerRecorded(const AssessmentState &, int item, int answer) override
    {
        answers.append({ item, answer });
    }
    void itemContinued(const AssessmentState &, int item) override { continued << item; }
    void finished(const AssessmentState &state) override
    {
        ++finishes;
        // Copies the state at the moment of the call. Comparing it later with the controller's
        // state shows that nothing was left to change after the observer was told.
        atFinish = state;
    }
};

// Asked before every start; says yes or no as told, and notes what it saw.
struct GatekeepingObserver : RecordingObserver
{
    // Only a reference to the view is kept, so the view has to outlive this observer.
    explicit GatekeepingObserver(const RecordingView &watched)
        : view(watched)
    { }

    // Answers the question before returning. The state and the log size are taken first because a
    // yes can let the start go ahead inside decided(), which would then add operations of its own.
    void testStarting(const AssessmentState &state, StartDecided decided) override
    {
        asked = state;
        operationsWhenAsked = view.operations.size();
        ++questions;
        decided(allow);
    }

    const RecordingView &view;
    // True by default so that a test can get through a first start before it tells the observer to
    // refuse the next one.
    bool allow = true;
    int questions = 0;
    // Starts at -1 because 0 is the value the test hopes for: it means that the question came
    // before any operation.
    qsizetype operationsWhenAsked = -1;
    std::optional<AssessmentState> asked;
};

// These enums are unscoped so that the int values fetched from the test columns can be compared
// with them directly.
enum Input { Keys, Clicks, Mixed };
enum Pattern { AllSeven, Cycle, SevenOnItem13 };

// Gives the answer for an item from 1 upwards; the default case serves SevenOnItem13.
int patternAnswer(int pattern, int item)
{
    switch (pattern) {
    case AllSeven:
        return 7;
    case Cycle:
        // Items 1, 6 and 7 get answers 2, 7 and 1. The result stays within 1 to 7 and neighbouring
        // items differ, so an answer stored one place off is caught.
        return item % 7 + 1;
    default:
        return item == 13 ? 7 : 1;
    }
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies rows and
// its partner runs once per row. finishOrder and randomEventSequences have no rows and run once.
class tst_AssessmentController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeAssessment_data();
    void wholeAssessment();
    void checkFailures_data();
    void checkFailures();
    void keysAtStart_data();
    void keysAtStart();
    void keysInTest_data();
    void keysInTest();
    void keysAfterFinish_data();
    void keysAfterFinish();
    void formChange_data();
    void formChange();
    void answerChangesOnSameItem_data();
    void answerChangesOnSameItem();
    void partTwoStarts_data();
    void partTwoStarts();
    void startTestOrder_data();
    void startTestOrder();
    void startAskedFirst_data();
    void startAskedFirst();
    void finishOrder();
    void randomEventSequences();
};

// The total column holds a figure worked out by hand for one scale, whose index starts at 0. It is
// a check that does not depend on the scoring code.
void tst_AssessmentController::wholeAssessment_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("pattern");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("total");

    // Only the forms about another person carry the assessor's name in the window caption;
    // self-assessment ends with the form's own name.
    const QString other = u" - "_s + AssessorName;
    // Scales N and V at their largest; H (12, 54, 67, 74, 93) and W (107, 115,
    // 123, 132, 140, 145) answered item % 7 + 1; M with 7 on item 13 and 1 on its
    // five other items.
    QTest::newRow("self, keys, all 7")
        << 0 << int(Keys) << int(AllSeven) << u"KVIR.QEL - Самооценка"_s << 13 << 56.0;
    // Items 12, 54, 67, 74 and 93 get 6, 6, 5, 5 and 3 from the cycle, which add up to 25.
    QTest::newRow("self, clicks, cycle")
        << 0 << int(Clicks) << int(Cycle) << u"KVIR.QEL - Самооценка"_s << 7 << 25.0;
    // Item 13 gives 7 and the five other items give 1 each, so the total is 12.
    QTest::newRow("manager, keys, 7 on item 13")
        << 1 << int(Keys) << int(SevenOnItem13) << u"KVIR.QEL - Оценка руководителя"_s + other << 12
        << 12.0;
    QTest::newRow("subordinate, clicks, all 7")
        << 2 << int(Clicks) << int(AllSeven) << u"KVIR.QEL - Оценка подчиненного"_s + other << 21
        << 35.0;
    // Items 107, 115, 123, 132, 140 and 145 get 3, 4, 5, 7, 1 and 6 from the cycle, which add up
    // to 26.
    QTest::newRow("colleague, keys and clicks, cycle")
        << 3 << int(Mixed) << int(Cycle) << u"KVIR.QEL - Оценка коллеги"_s + other << 22 << 26.0;
}

// Runs a complete assessment from the start to the finish, checking the screen and the state
// before and after each answer. The observer's log is compared at the end with the test's own
// record of what was entered.
void tst_AssessmentController::wholeAssessment()
{
    QFETCH(int, form);
    QFETCH(int, input);
    QFETCH(int, pattern);
    QFETCH(QString, caption);
    QFETCH(int, scale);
    QFETCH(double, total);

    RecordingObserver observer; // outlives the controller
    Session s;
    s.controller.setObserver(&observer);
    s.chooseFormAndType(form);
    // Mixed takes the button path here; only the purely keyboard row starts with Enter.
    if (input == Keys)
        s.controller.FormKeyDown(VirtualKey::Return);
    else
        s.controller.BtnEnterClick();
    QCOMPARE(s.state().stage, AssessmentStage::Test);
    QCOMPARE(s.view.caption, caption);
    QVERIFY(s.view.testPanelInFront);

    const QStringList mainBlock
        = form == 0 ? block(Resource::SelfInstruction) : block(Resource::OtherInstruction);
    const QStringList partTwoBlock
        = form == 0 ? block(Resource::PartTwoIntroSelf) : block(Resource::PartTwoIntroOther);
    QCOMPARE(s.view.groupCaption(CaptionedGroup::gbQuestions),
        form == 0 ? u"Панель вопросов."_s
                  : u"Панель вопросов.  Характеризуемый - "_s + SubjectName);

    // The test's own record of the answers, kept apart from the controller so that the final
    // comparison means something.
    Scoring::Answers given {};
    for (int item = 1; item <= Resource::ItemCount; ++item) {
        QCOMPARE(s.state().CurrentItem, item);
        QVERIFY2(s.view.question.startsWith(itemPrefix(item)), qPrintable(s.view.question));
        // Item 101 opens the second part, so items 1 to 100 show the main instruction and the
        // remaining ones the second introduction.
        QCOMPARE(s.view.instruction, item < 101 ? mainBlock : partTwoBlock);
        QCOMPARE(s.view.status, ChooseAnswerStatus);
        // Each item must begin with no button down and Continue disabled; a choice carried over
        // from the previous item would let the user skip a question.
        QCOMPARE(s.view.downButton(), 0);
        QVERIFY(!s.view.continueEnabled);

        // Enter before an answer goes nowhere.
        s.controller.FormKeyDown(VirtualKey::Return);
        QCOMPARE(s.state().CurrentItem, item);

        const int answer = patternAnswer(pattern, item);
        given[std::size_t(item - 1)] = answer;
        // In Mixed runs an odd item is answered by key and continued by click, and an even item
        // the other way round. Both changes of input device are therefore covered.
        const bool answerByKey = input == Keys || (input == Mixed && item % 2 == 1);
        if (answerByKey) {
            s.controller.FormKeyDown(digitKey(answer));
        } else {
            // A click takes two steps: the view puts the button down, as the real control would,
            // and then the handler reads which one is down.
            s.view.clickAnswerButton(answer);
            s.controller.sbAnswerSelectClick();
        }
        QCOMPARE(s.state().Answers[std::size_t(item - 1)], answer);
        QCOMPARE(s.view.downButton(), answer);
        for (int button = 1; button <= 7; ++button)
            QCOMPARE(s.view.buttonColour(button),
                button == answer ? CaptionColour::Red : CaptionColour::Black);
        QVERIFY(s.view.continueEnabled);
        QCOMPARE(s.view.status, ContinueStatus);

        const bool continueByKey = input == Keys || (input == Mixed && item % 2 == 0);
        if (continueByKey)
            s.controller.FormKeyDown(VirtualKey::Return);
        else
            s.controller.bbContinueClick();
    }

    QCOMPARE(s.state().stage, AssessmentStage::Finished);
    // The finish leaves the counter one past the last item, at 146.
    QCOMPARE(s.state().CurrentItem, 146);
    QCOMPARE(listOf(s.state().Answers), listOf(given));
    Scoring::ScaleTotals expected {};
    Scoring::ComputeScaleTotals(given, expected);
    // This only shows that the controller stored what the scoring function returns. The next check
    // compares one scale with the hand-made figure, which would catch an error inside that
    // function.
    QCOMPARE(listOf(s.state().ScaleTotals), listOf(expected));
    QCOMPARE(s.state().ScaleTotals[std::size_t(scale)], total);

    for (ViewControl control : { ViewControl::gbQuestions, ViewControl::gbAnswer,
             ViewControl::bbContinue, ViewControl::sbShotInstr })
        QVERIFY2(!s.view.isVisible(control), qPrintable(controlName(control)));
    QVERIFY(s.view.closingMessage);
    QCOMPARE(s.view.sounds, QStringList { u"ID_Finish"_s });
    // The pointer is parked once at the start and once at the finish.
    QCOMPARE(s.view.pointerParks, 2);
    QCOMPARE(s.view.buttonCreations, 1);
    QVERIFY(!s.view.closed);

    QCOMPARE(observer.starts, 1);
    // One entry per item also proves that the early Enter presses in the loop were not reported to
    // the observer.
    QCOMPARE(observer.answers.size(), Resource::ItemCount);
    QCOMPARE(observer.continued.size(), Resource::ItemCount);
    for (int item = 1; item <= Resource::ItemCount; ++item) {
        QCOMPARE(observer.answers[item - 1], std::make_pair(item, given[std::size_t(item - 1)]));
        QCOMPARE(observer.continued[item - 1], item);
    }
    QCOMPARE(observer.finishes, 1);
    // The optional is tested first because the comparison dereferences it.
    QVERIFY(observer.atFinish && sameState(*observer.atFinish, s.state()));
}

void tst_AssessmentController::checkFailures_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("subjectName");
    QTest::addColumn<QString>("subjectJob");
    QTest::addColumn<QString>("assessorName");
    QTest::addColumn<QString>("assessorJob");
    QTest::addColumn<QString>("message");

    // The same two texts serve for subject and assessor, since these rows depend only on which
    // fields are empty.
    const QString n = SubjectName, j = SubjectJob;
    // Rows follow the order of the checks; where several details are missing the
    // first check to fail gives the message. A text of spaces is present.
    QTest::newRow("no form chosen") << -1 << n << j << n << j << u"Вы не указали форму оценки"_s;
    QTest::newRow("self: nothing typed") << 0 << QString() << QString() << QString() << QString()
                                         << u"Вы не указали вашу Фамилию И.О."_s;
    // The assessor's details are filled in here, so the message can only come from the subject's
    // own position. The last row expects the same wording for the assessor's position.
    QTest::newRow("self: no position")
        << 0 << n << QString() << n << j << u"Вы не указали вашу должность"_s;
    QTest::newRow("self: a name of spaces, no position")
        << 0 << u"   "_s << QString() << QString() << QString()
        << u"Вы не указали вашу должность"_s;
    QTest::newRow("manager: nothing typed") << 1 << QString() << QString() << QString() << QString()
                                            << u"Вы не указали Фамилию И.О. оцениваемого"_s;
    QTest::newRow("subordinate: no subject position")
        << 2 << n << QString() << QString() << QString()
        << u"Вы не указали должность оцениваемого"_s;
    // With another person's form the assessor is the user, so this message has the same wording as
    // the one for an empty name in self-assessment.
    QTest::newRow("colleague: no assessor name")
        << 3 << n << j << QString() << j << u"Вы не указали вашу Фамилию И.О."_s;
    QTest::newRow("manager: spaces everywhere, no assessor position")
        << 1 << u" "_s << u" "_s << u" "_s << QString() << u"Вы не указали вашу должность"_s;
}

// Shows that a failed check writes its message to the caption and does nothing else, whether the
// start is requested by button or by key.
void tst_AssessmentController::checkFailures()
{
    QFETCH(int, form);
    QFETCH(QString, subjectName);
    QFETCH(QString, subjectJob);
    QFETCH(QString, assessorName);
    QFETCH(QString, assessorJob);
    QFETCH(QString, message);

    Session s;
    // With no form the combo was never touched: the groups are still hidden.
    if (form >= 0)
        s.chooseForm(form);
    // The edits are filled directly in the view, which calls no handler; the controller reads them
    // when the start is requested.
    s.view.subjectNameText = subjectName;
    s.view.subjectJobText = subjectJob;
    s.view.assessorNameText = assessorName;
    s.view.assessorJobText = assessorJob;
    // Drops the operations caused by choosing the form, so the lists compared below hold only the
    // effect of the failed start.
    s.view.takeOperations();
    const AssessmentState before = s.state();

    // The button and the Enter key ask for the same checks.
    s.controller.BtnEnterClick();
    QCOMPARE(s.view.takeOperations(), QStringList { u"caption: "_s + message });
    QVERIFY(sameState(s.state(), before));
    // Emptied so that the last check proves Enter wrote the message again, rather than finding the
    // text left by the button.
    s.view.caption.clear();
    s.controller.FormKeyDown(VirtualKey::Return);
    QCOMPARE(s.view.takeOperations(), QStringList { u"caption: "_s + message });
    QVERIFY(sameState(s.state(), before));
    QCOMPARE(s.view.caption, message);
}

void tst_AssessmentController::keysAtStart_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("operations");

    // No form has been chosen in this test, so the first of the checks is the one that fails.
    QTest::newRow("Enter starts the checks")
        << 13 << QStringList { u"caption: Вы не указали форму оценки"_s };
    QTest::newRow("Esc closes the window") << 27 << QStringList { u"close"_s };
    QTest::newRow("1") << 49 << QStringList();
    QTest::newRow("7") << 55 << QStringList();
    // The low byte is the digit 1, but digits have no effect before the test, with or without
    // upper bits.
    QTest::newRow("1 with a high byte") << 0x131 << QStringList();
    QTest::newRow("keypad 1") << 97 << QStringList();
    QTest::newRow("Tab") << 9 << QStringList();
    QTest::newRow("Space") << 32 << QStringList();
}

void tst_AssessmentController::keysAtStart()
{
    QFETCH(int, key);
    QFETCH(QStringList, operations);

    Session s;
    const AssessmentState before = s.state();
    s.controller.FormKeyDown(key);
    // The log is read without being emptied first, so building the controller must not produce any
    // operations either.
    QCOMPARE(s.view.takeOperations(), operations);
    QVERIFY(sameState(s.state(), before));
}

void tst_AssessmentController::keysInTest_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answered"); // item 1 answered with button 3 first
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<int>("answer"); // recorded for item 1 afterwards
    QTest::addColumn<int>("item"); // on screen afterwards

    const QStringList none;
    QTest::newRow("1") << 49 << false << digitKeyOperations(1) << 1 << 1;
    QTest::newRow("4") << 52 << false << digitKeyOperations(4) << 4 << 1;
    QTest::newRow("7") << 55 << false << digitKeyOperations(7) << 7 << 1;
    // Digits are recognised by the low byte alone: 0x131 & 0xFF is 0x31, or 49, the code of 1. In
    // the next row 0xFF37 gives 0x37, or 55, the code of 7.
    QTest::newRow("1 with a high byte (0x131)")
        << 0x131 << false << digitKeyOperations(1) << 1 << 1;
    QTest::newRow("7 with a high byte (0xFF37)")
        << 0xFF37 << false << digitKeyOperations(7) << 7 << 1;
    // Codes 48 and 56 lie just outside the accepted range of 49 to 55, so this row and the next
    // test both of its edges.
    QTest::newRow("0") << 48 << false << none << 0 << 1;
    QTest::newRow("8") << 56 << false << none << 0 << 1;
    // The keypad digits have codes of their own, 97 to 103 for 1 to 7, and they do not answer an
    // item.
    QTest::newRow("keypad 1") << 97 << false << none << 0 << 1;
    QTest::newRow("keypad 4") << 100 << false << none << 0 << 1;
    QTest::newRow("keypad 7") << 103 << false << none << 0 << 1;
    QTest::newRow("letter A") << 65 << false << none << 0 << 1;
    // Esc closes the window only before the test; during it the key must have no effect.
    QTest::newRow("Esc") << 27 << false << none << 0 << 1;
    QTest::newRow("Enter without an answer") << 13 << false << none << 0 << 1;
    // The new question is shown before Continue is disabled, and this list fixes that order.
    const QStringList toItemTwo = leaveItemOperations()
        + QStringList { u"question: "_s + Resource::itemText(2), u"disable bbContinue"_s };
    QTest::newRow("Enter after an answer") << 13 << true << toItemTwo << 3 << 2;
    QTest::newRow("a digit replaces the answer") << 54 << true << digitKeyOperations(6) << 6 << 1;
    QTest::newRow("Esc after an answer") << 27 << true << none << 3 << 1;
}

// Each row sends one key on item 1 and checks the exact operations, the stored answer and the item
// on screen.
void tst_AssessmentController::keysInTest()
{
    QFETCH(int, key);
    QFETCH(bool, answered);
    QFETCH(QStringList, operations);
    QFETCH(int, answer);
    QFETCH(int, item);

    Session s;
    s.start(SelfAssessment);
    if (answered) {
        s.view.clickAnswerButton(3);
        s.controller.sbAnswerSelectClick();
    }
    // Removes the operations of the start and of the prepared answer, leaving only those of the
    // key under test.
    s.view.takeOperations();

    s.controller.FormKeyDown(key);
    QCOMPARE(s.view.takeOperations(), operations);
    // The value 0 here means that item 1 has not been answered.
    QCOMPARE(s.state().Answers[0], answer);
    QCOMPARE(s.state().CurrentItem, item);
    QCOMPARE(s.state().stage, AssessmentStage::Test);
    QVERIFY(!s.view.closed);
}

void tst_AssessmentController::keysAfterFinish_data()
{
    QTest::addColumn<int>("key");

    QTest::newRow("Enter") << 13;
    QTest::newRow("Esc") << 27;
    QTest::newRow("1") << 49;
    QTest::newRow("7") << 55;
    QTest::newRow("1 with a high byte") << 0x131;
    QTest::newRow("keypad 1") << 97;
    QTest::newRow("Tab") << 9;
}

void tst_AssessmentController::keysAfterFinish()
{
    QFETCH(int, key);

    Session s;
    s.start(ManagerAssessment);
    // Goes through the finish, since the item counter reaches 146 only when item 145 has been
    // left.
    s.advanceTo(146);
    QCOMPARE(s.state().stage, AssessmentStage::Finished);
    s.view.takeOperations();
    const AssessmentState before = s.state();

    s.controller.FormKeyDown(key);
    QCOMPARE(s.view.takeOperations(), QStringList());
    QVERIFY(sameState(s.state(), before));
}

void tst_AssessmentController::formChange_data()
{
    QTest::addColumn<QList<int>>("forms"); // combo changes in order; -1 is free text
    QTest::addColumn<QStringList>("operations"); // of the last change
    QTest::addColumn<bool>("subjectShown");
    QTest::addColumn<bool>("assessorShown");
    QTest::addColumn<QString>("subjectCaption");
    QTest::addColumn<QString>("startCaption"); // after Enter, assessor position left empty

    // Both buttons are shown after each change of the combo, even when it holds free text, so an
    // unknown form is refused only at the start.
    const QStringList buttons { u"show BtnEnter"_s, u"show BtnExit"_s };
    const QStringList self = QStringList {
        u"show gbSubject"_s, u"gbSubject caption: Ваши данные"_s, u"hide gbAssessor"_s
    } + buttons;
    const QStringList other = QStringList {
        u"show gbSubject"_s, u"show gbAssessor"_s, u"gbSubject caption: Данные оцениваемого"_s
    } + buttons;
    const QString ours = u"Ваши данные"_s, theirs = u"Данные оцениваемого"_s;
    const QString selfStarted = u"KVIR.QEL - Самооценка"_s;
    const QString noForm = u"Вы не указали форму оценки"_s;
    // The test never fills in the assessor's position, so each form about another person passes
    // the earlier checks and stops at this last one.
    const QString noPosition = u"Вы не указали вашу должность"_s;

    QTest::newRow("self") << QList<int> { 0 } << self << true << false << ours << selfStarted;
    QTest::newRow("manager") << QList<int> { 1 } << other << true << true << theirs << noPosition;
    QTest::newRow("subordinate") << QList<int> { 2 } << other << true << true << theirs
                                 << noPosition;
    QTest::newRow("colleague") << QList<int> { 3 } << other << true << true << theirs << noPosition;
    // Free text touches neither group, so both are still hidden and the caption is the one the
    // view began with.
    QTest::newRow("free text first")
        << QList<int> { -1 } << buttons << false << false << theirs << noForm;
    // The groups stay as the previous form left them, yet the start is refused because free text
    // is not a form.
    QTest::newRow("free text after colleague")
        << QList<int> { 3, -1 } << buttons << true << true << theirs << noForm;
    QTest::newRow("free text after self")
        << QList<int> { 0, -1 } << buttons << true << false << ours << noForm;
    // The assessor's name typed for form 1 stays in its edit and is ignored.
    QTest::newRow("manager, then self")
        << QList<int> { 1, 0 } << self << true << false << ours << selfStarted;
    QTest::newRow("self, then subordinate")
        << QList<int> { 0, 2 } << other << true << true << theirs << noPosition;
}

// Applies a series of combo changes, checks what the last one did, and then tries to start. The
// attempt shows which form the controller really works with.
void tst_AssessmentController::formChange()
{
    QFETCH(QList<int>, forms);
    QFETCH(QStringList, operations);
    QFETCH(bool, subjectShown);
    QFETCH(bool, assessorShown);
    QFETCH(QString, subjectCaption);
    QFETCH(QString, startCaption);

    Session s;
    s.view.freeFormText = u"что-то своё"_s;
    s.view.subjectNameText = SubjectName;
    s.view.subjectJobText = SubjectJob;
    s.view.assessorNameText = AssessorName;
    for (int form : forms) {
        // Emptied before each change, so only the operations of the last one remain after the
        // loop.
        s.view.takeOperations();
        s.chooseForm(form);
    }
    QCOMPARE(s.view.takeOperations(), operations);
    QCOMPARE(s.view.isVisible(ViewControl::gbSubject), subjectShown);
    QCOMPARE(s.view.isVisible(ViewControl::gbAssessor), assessorShown);
    QCOMPARE(s.view.groupCaption(CaptionedGroup::gbSubject), subjectCaption);
    QCOMPARE(s.state().stage, AssessmentStage::Start);

    s.controller.BtnEnterClick();
    QCOMPARE(s.view.caption, startCaption);
    // The start succeeds only in the rows that end with self-assessment; in the others the caption
    // holds a message and the stage must not move.
    QCOMPARE(s.state().stage,
        startCaption == u"KVIR.QEL - Самооценка"_s ? AssessmentStage::Test
                                                   : AssessmentStage::Start);
}

void tst_AssessmentController::answerChangesOnSameItem_data()
{
    // 1..7 a click on that button, 0 the answer routine run with no click, else a key code
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("down");

    QTest::newRow("click the down button again") << QList<int> { 4, 4 } << 4 << 4;
    QTest::newRow("digit, then a click on another") << QList<int> { 50, 6 } << 6 << 6;
    // Code 53 is the digit 5, which replaces the 3 that was clicked.
    QTest::newRow("click, then another digit") << QList<int> { 3, 53 } << 5 << 5;
    QTest::newRow("digit, then a click on its button") << QList<int> { 55, 7 } << 7 << 7;
    QTest::newRow("the same digit twice") << QList<int> { 49, 49 } << 1 << 1;
    // Running the routine with no button down records -1, which keeps it distinct from 0 for an
    // item not yet reached.
    QTest::newRow("no button down") << QList<int> { 0 } << -1 << 0;
}

void tst_AssessmentController::answerChangesOnSameItem()
{
    QFETCH(QList<int>, steps);
    QFETCH(int, answer);
    QFETCH(int, down);

    Session s;
    s.start(ColleagueAssessment);
    // Uses item 2, so the checks also cover buttons that were used on item 1 and raised again.
    s.advanceTo(2);
    for (int step : steps) {
        s.view.takeOperations();
        // Values up to 7 are clicks and larger ones are key codes. The two cannot collide because
        // the digit keys used here begin at 49.
        if (step <= 7) {
            if (step > 0)
                s.view.clickAnswerButton(step);
            s.controller.sbAnswerSelectClick();
        } else {
            s.controller.FormKeyDown(step);
        }
    }
    // The last choice is recorded in full again, as the first one was.
    QCOMPARE(s.view.takeOperations(),
        steps.last() <= 7 ? answerOperations(down) : digitKeyOperations(down));
    QCOMPARE(s.state().Answers[1], answer);
    // The next item's place must still be 0, which shows that repeated choices stay with the
    // current item.
    QCOMPARE(s.state().Answers[2], 0);
    QCOMPARE(s.view.downButton(), down);

    // Enter moves on even after -1 was recorded, because the answer routine has enabled Continue.
    s.controller.FormKeyDown(VirtualKey::Return);
    QCOMPARE(s.state().CurrentItem, 3);
    QCOMPARE(s.state().Answers[1], answer);
}

void tst_AssessmentController::partTwoStarts_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("introduction");
    QTest::addColumn<QStringList>("otherIntroduction");

    const QStringList self = block(Resource::PartTwoIntroSelf);
    const QStringList other = block(Resource::PartTwoIntroOther);
    QTest::newRow("self") << 0 << self << other;
    QTest::newRow("manager") << 1 << other << self;
    QTest::newRow("subordinate") << 2 << other << self;
    QTest::newRow("colleague") << 3 << other << self;
}

void tst_AssessmentController::partTwoStarts()
{
    QFETCH(int, form);
    QFETCH(QStringList, introduction);
    QFETCH(QStringList, otherIntroduction);
    // If the two texts were equal, showing the wrong one could not be detected and the test would
    // prove nothing.
    QVERIFY2(introduction != otherIntroduction, "the two introductions must differ");

    Session s;
    s.start(form);
    // Stops on item 100 without answering it, so the log can be emptied between the answer and the
    // Enter that begins the second part.
    s.advanceTo(100);
    s.controller.FormKeyDown(digitKey(2));
    s.view.takeOperations();

    s.controller.FormKeyDown(VirtualKey::Return);
    // Compared with an ordinary step, the only addition is the instruction, which is replaced
    // before the new question appears.
    const QStringList expected = leaveItemOperations()
        + QStringList { u"instruction: 14 lines"_s, u"question: "_s + Resource::itemText(101),
              u"disable bbContinue"_s };
    QCOMPARE(s.view.takeOperations(), expected);
    QCOMPARE(s.state().CurrentItem, 101);
    QVERIFY2(s.view.question.startsWith(u"101. "_s), qPrintable(s.view.question));
    QCOMPARE(s.view.instruction, introduction);
    // Index 99 belongs to item 100, whose answer must survive the change of part.
    QCOMPARE(s.state().Answers[99], 2);

    // Item 102 leaves the introduction alone.
    s.answerAndContinue(3);
    // The log was last emptied before item 102 was reached, so it holds exactly the operations of
    // that one step.
    QVERIFY(!s.view.takeOperations().contains(u"instruction: 14 lines"_s));
    QCOMPARE(s.state().CurrentItem, 102);
}

void tst_AssessmentController::startTestOrder_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("restart"); // the start handler run again on item 4
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("instruction");

    // These steps are common to all forms and come in this order. The panel is brought forward
    // only after the question, the status and the buttons are ready.
    const QStringList tail { u"question: "_s + Resource::itemText(1),
        u"status: "_s + ChooseAnswerStatus, u"create answer buttons"_s, u"park pointer"_s,
        u"show test panel"_s, u"focus gbAnswer"_s, u"prepare ID_Finish"_s };
    const QStringList self = QStringList { u"caption: KVIR.QEL - Самооценка"_s,
        u"gbQuestions caption: Панель вопросов."_s, u"instruction: 25 lines"_s }
        + tail;
    // No instruction is written here, although the row still expects the block for other people on
    // screen. That text has to be in place before the start, whereas self-assessment replaces it.
    const QStringList colleague
        = QStringList { u"caption: KVIR.QEL - Оценка коллеги - "_s + AssessorName,
              u"gbQuestions caption: Панель вопросов.  Характеризуемый - "_s + SubjectName }
        + tail;

    QTest::newRow("self") << 0 << false << self << block(Resource::SelfInstruction);
    QTest::newRow("colleague") << 3 << false << colleague << block(Resource::OtherInstruction);
    QTest::newRow("self, started again during the test")
        << 0 << true << self << block(Resource::SelfInstruction);
    QTest::newRow("manager, started again during the test")
        << 1 << true
        << QStringList { u"caption: KVIR.QEL - Оценка руководителя - "_s + AssessorName,
               u"gbQuestions caption: Панель вопросов.  Характеризуемый - "_s + SubjectName }
            + tail
        << block(Resource::OtherInstruction);
}

void tst_AssessmentController::startTestOrder()
{
    QFETCH(int, form);
    QFETCH(bool, restart);
    QFETCH(QStringList, operations);
    QFETCH(QStringList, instruction);

    Session s;
    s.chooseFormAndType(form);
    if (restart) {
        s.controller.BtnEnterClick();
        // Answers items 1 to 3 with 6, and the next line gives item 4 a 5 without continuing, so
        // the restart meets old answers that it has to clear.
        s.advanceTo(4, 6);
        s.controller.FormKeyDown(digitKey(5));
        QCOMPARE(s.state().Answers[3], 5);
    }
    s.view.takeOperations();
    const int stageBefore = s.state().stage;

    // The pointer is parked before the stage changes and the answers are
    // cleared; both are done by the time the test panel comes forward.
    std::optional<AssessmentState> atPark, atPanel;
    // The hook runs while the handler is still working, so copying the state at a named operation
    // shows what had been done by then. It captures local variables by reference and is removed
    // once the handler returns.
    s.view.onOperation = [&](const QString &operation) {
        if (operation == u"park pointer"_s)
            atPark = s.state();
        else if (operation == u"show test panel"_s)
            atPanel = s.state();
    };
    s.controller.BtnEnterClick();
    s.view.onOperation = nullptr;

    QCOMPARE(s.view.takeOperations(), operations);
    QVERIFY(atPark && atPanel);
    // When the pointer is parked, the counter is already back at 1 but the old stage and answers
    // are still there. In the restart rows Answers[3] is therefore still 5.
    QCOMPARE(atPark->stage, stageBefore);
    QCOMPARE(atPark->CurrentItem, 1);
    QCOMPARE(atPark->Answers[3], restart ? 5 : 0);
    QCOMPARE(atPanel->stage, AssessmentStage::Test);
    QCOMPARE(listOf(atPanel->Answers), listOf(Scoring::Answers {}));

    QCOMPARE(s.state().CurrentItem, 1);
    QCOMPARE(s.view.instruction, instruction);
    // A restart creates the answer buttons again, so two creations are expected there.
    QCOMPARE(s.view.buttonCreations, restart ? 2 : 1);
    QCOMPARE(s.view.downButton(), 0);
}

// The observer is asked once the details pass and before anything of the
// start is done; a refusal leaves the state and the screen as they were.
void tst_AssessmentController::startAskedFirst_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("allow");

    QTest::newRow("self, allowed") << 0 << false << true;
    QTest::newRow("self, refused") << 0 << false << false;
    QTest::newRow("colleague, allowed") << 3 << false << true;
    QTest::newRow("colleague, refused") << 3 << false << false;
    // Item 4 holds an answer in this row, so a refusal must also preserve a test that is already
    // under way.
    QTest::newRow("manager, started again during the test, refused") << 1 << true << false;
}

void tst_AssessmentController::startAskedFirst()
{
    QFETCH(int, form);
    QFETCH(bool, restart);
    QFETCH(bool, allow);

    Session s;
    // The observer is declared after the session and is therefore destroyed before the controller,
    // which is why it is detached further down.
    GatekeepingObserver observer(s.view);
    s.controller.setObserver(&observer);
    s.chooseFormAndType(form);
    // Left over from another form: never part of a self-assessment.
    s.view.assessorNameText = AssessorName;
    s.view.assessorJobText = AssessorJob;
    if (restart) {
        s.controller.BtnEnterClick();
        s.advanceTo(4, 6);
        s.controller.FormKeyDown(digitKey(5));
    }
    // Set only now because the first start in the restart row had to be allowed.
    observer.allow = allow;
    const AssessmentState before = s.state();
    const int startsBefore = observer.starts;
    s.view.takeOperations();

    s.controller.BtnEnterClick();
    // Detached here so that the controller is not left with a pointer to an observer that goes out
    // of scope first.
    s.controller.setObserver(nullptr);

    QCOMPARE(observer.questions, restart ? 2 : 1);
    QVERIFY(observer.asked);
    // The log was emptied just before the start was requested, so 0 means that nothing had been
    // drawn when the question came.
    QCOMPARE(observer.operationsWhenAsked, 0);
    // The state passed with the question mixes old and new: the stage is still the present one,
    // while the details, item 1 and the empty answers describe the start being asked about.
    QCOMPARE(observer.asked->stage, before.stage);
    QCOMPARE(observer.asked->form, form);
    QCOMPARE(observer.asked->formText, assessmentFormText(form));
    QCOMPARE(observer.asked->subjectName, SubjectName);
    QCOMPARE(observer.asked->subjectJob, SubjectJob);
    // The assessor edits were filled in for all rows, so the empty strings show that
    // self-assessment leaves those texts out.
    QCOMPARE(observer.asked->assessorName, form == 0 ? QString() : AssessorName);
    QCOMPARE(observer.asked->assessorJob, form == 0 ? QString() : AssessorJob);
    QCOMPARE(observer.asked->CurrentItem, 1);
    QCOMPARE(listOf(observer.asked->Answers), listOf(Scoring::Answers {}));

    if (!allow) {
        QCOMPARE(s.view.takeOperations(), QStringList());
        QVERIFY(sameState(s.state(), before));
        QCOMPARE(observer.starts, startsBefore);
        return;
    }
    QCOMPARE(s.state().stage, AssessmentStage::Test);
    QCOMPARE(observer.starts, startsBefore + 1);
    QVERIFY(s.view.testPanelInFront);
}

// Fixes the order of the last step, from leaving item 145 to the closing message, and what the
// state holds at two points along the way.
void tst_AssessmentController::finishOrder()
{
    Session s;
    s.start(SubordinateAssessment);
    s.advanceTo(145, 3);
    s.controller.FormKeyDown(digitKey(6));
    s.view.takeOperations();

    // Built to match the input: items 1 to 145 answered with 3, except the last, which gets 6 and
    // is the answer most easily lost at the finish.
    Scoring::Answers answers;
    answers.fill(3);
    answers[144] = 6;
    Scoring::ScaleTotals totals {};
    Scoring::ComputeScaleTotals(answers, totals);

    // Sound, totals, stage, pointer: the totals and the stage are in place once
    // the sound has started and before the pointer moves.
    std::optional<AssessmentState> atSound, atPark;
    s.view.onOperation = [&](const QString &operation) {
        if (operation == u"play ID_Finish"_s)
            atSound = s.state();
        else if (operation == u"park pointer"_s)
            atPark = s.state();
    };
    s.controller.FormKeyDown(VirtualKey::Return);
    s.view.onOperation = nullptr;

    const QStringList expected = leaveItemOperations()
        + QStringList { u"play ID_Finish"_s, u"park pointer"_s, u"hide gbQuestions"_s,
              u"hide gbAnswer"_s, u"hide bbContinue"_s, u"hide sbShotInstr"_s,
              u"closing message"_s };
    QCOMPARE(s.view.takeOperations(), expected);
    QVERIFY(atSound && atPark);
    // When the sound starts, the stage has not changed and the totals are still zero; by the time
    // the pointer moves both are final.
    QCOMPARE(atSound->stage, AssessmentStage::Test);
    QCOMPARE(listOf(atSound->ScaleTotals), listOf(Scoring::ScaleTotals {}));
    QCOMPARE(atPark->stage, AssessmentStage::Finished);
    QCOMPARE(listOf(atPark->ScaleTotals), listOf(totals));
    QCOMPARE(s.state().CurrentItem, 146);
    // Five items at 3 and the last at 6 give 21, so the total includes the answer that was entered
    // just before the finish.
    QCOMPARE(s.state().ScaleTotals[22], 3.0 * 5 + 6); // W ends with item 145
}

namespace {

enum class Event {
    Key,
    AnswerClick,
    ContinueClick,
    ComboChange,
    DetailChange,
    StartHandler,
    ExitHandler
};

struct RandomEvent
{
    Event kind = Event::Key;
    // Its meaning depends on the kind: a key code, a button from 1 to 7, a form from -1 to 3, or
    // the index of an edit. The other kinds leave it at 0.
    int value = 0;

    QString describe() const
    {
        switch (kind) {
        case Event::Key:
            // Printed in hexadecimal so that the low byte, which decides whether a key is a digit,
            // can be read directly from the message.
            return u"key 0x%1"_s.arg(value, 0, 16);
        case Event::AnswerClick:
            return u"click on answer %1"_s.arg(value);
        case Event::ContinueClick:
            return u"click on Continue"_s;
        case Event::ComboChange:
            return u"combo changed to %1"_s.arg(value);
        case Event::DetailChange:
            return u"detail edit %1 changed"_s.arg(value);
        case Event::StartHandler:
            return u"start handler"_s;
        case Event::ExitHandler:
            return u"exit handler"_s;
        }
        return {};
    }
};

// Out of 100 keys about 40 are digits, 35 Enter, 1 Esc, 12 keypad digits and 12 arbitrary codes.
// Digits and Enter dominate so that runs make progress.
int randomKey(QRandomGenerator &random)
{
    const int pick = int(random.bounded(100));
    if (pick < 40) {
        // The shift binds more tightly than the OR, so digit 0x31 with an upper value of 1 becomes
        // 0x131.
        const int digit = VirtualKey::Digit1 + int(random.bounded(7));
        // Now and then with something in the upper bits, which must not matter.
        return random.bounded(4) == 0 ? digit | int(random.bounded(1, 256)) << 8 : digit;
    }
    if (pick < 75)
        return VirtualKey::Return;
    if (pick < 76)
        return VirtualKey::Escape;
    if (pick < 88)
        return VirtualKey::Numpad1 + int(random.bounded(7));
    // An arbitrary code may happen to be a digit or Enter, so the later checks go by the code
    // itself and not by the branch that produced it.
    return int(random.bounded(0x10000));
}

// Weights, out of 10000, of each kind of event in the start, test and finished
// stages. Leaving the program and restarting the test are rare enough that
// most runs reach the finish.
Event randomKind(QRandomGenerator &random, int stage)
{
    // Each of the three columns must add up to 10000, the range of the number drawn below. A
    // weight of 0 rules a kind out in that stage.
    struct Weight
    {
        Event kind;
        int start, test, finished;
    };
    static constexpr Weight weights[] = {
        { Event::Key, 3500, 5500, 4000 },
        { Event::AnswerClick, 0, 2000, 1000 },
        { Event::ContinueClick, 0, 2000, 1000 },
        { Event::ComboChange, 1500, 200, 1000 },
        { Event::DetailChange, 3000, 288, 1000 },
        { Event::StartHandler, 1990, 10, 1000 },
        { Event::ExitHandler, 10, 2, 1000 },
    };
    int pick = int(random.bounded(10000));
    for (const Weight &weight : weights) {
        const int w = stage == AssessmentStage::Start ? weight.start
            : stage == AssessmentStage::Test          ? weight.test
                                                      : weight.finished;
        if (pick < w)
            return weight.kind;
        // Takes away each weight that was passed over. At the start a pick of 4000 passes Key and
        // becomes 500, passes the two zero weights, and falls within the 1500 of ComboChange.
        pick -= w;
    }
    // Reached only if a column adds up to less than 10000.
    return Event::Key;
}

// Holds an empty text, which fails the checks, a space, which counts as present, and two ordinary
// texts. The draws use bounded(4), so the number of entries must stay in step with it.
const QString DetailValues[] = { QString(), u" "_s, u"Петров П.П."_s, u"Инженер"_s };

} // namespace

// Long random sequences of every event the window can raise, with the checks
// that must hold after each one. A failure names its seed; setting
// KVIR_RANDOM_SEED to it replays that sequence first.
void tst_AssessmentController::randomEventSequences()
{
    constexpr int Runs = 200;
    // An assessment takes at least 290 events, two for each of the 145 items; the wide margin
    // allows for events that make no progress.
    constexpr int MaxEvents = 4000;
    constexpr int EventsAfterFinish = 200;

    bool seedGiven = false;
    // If the variable is unset or not a valid integer, seedGiven is false and the fixed seed is
    // used, so ordinary runs repeat the same sequences.
    const quint32 baseSeed = quint32(qEnvironmentVariableIntValue("KVIR_RANDOM_SEED", &seedGiven));
    const quint32 firstSeed = seedGiven ? baseSeed : 20240611u;

    int finishedRuns = 0;
    for (int run = 0; run < Runs; ++run) {
        // Each run has a seed of its own, so a failing run can be repeated without the runs before
        // it.
        const quint32 seed = firstSeed + quint32(run);
        QRandomGenerator random(seed);
        Session s;
        std::optional<AssessmentState> finalState;
        int afterFinish = 0;

        for (int index = 0; index < MaxEvents && afterFinish < EventsAfterFinish; ++index) {
            // A copy is needed because the state behind the reference changes when the handler
            // runs.
            const AssessmentState before = s.state();
            // Read before the event, because a successful Continue disables the button again and
            // the check below needs the earlier value.
            const bool continueWasEnabled = s.view.continueEnabled;
            RandomEvent event { randomKind(random, before.stage), 0 };
            const bool finished = before.stage == AssessmentStage::Finished;

            // A hidden or disabled button cannot be clicked, so such clicks
            // become keys; after the finish every handler is tried, reachable
            // or not, as none of them may act.
            if (event.kind == Event::AnswerClick && !s.view.buttonsCreated)
                event.kind = Event::Key;
            // Before the finish a click also needs the answer group to be visible, as it would in
            // the real window.
            if (event.kind == Event::AnswerClick && !finished
                && !s.view.isVisible(ViewControl::gbAnswer))
                event.kind = Event::Key;
            if (event.kind == Event::ContinueClick && !finished
                && !(s.view.continueEnabled && s.view.isVisible(ViewControl::bbContinue)))
                event.kind = Event::Key;

            switch (event.kind) {
            case Event::Key:
                // The value is stored in the event before the handler runs, so a failure message
                // can name the exact key.
                event.value = randomKey(random);
                s.controller.FormKeyDown(event.value);
                break;
            case Event::AnswerClick:
                event.value = int(random.bounded(1, 8));
                s.view.clickAnswerButton(event.value);
                s.controller.sbAnswerSelectClick();
                break;
            case Event::ContinueClick:
                s.controller.bbContinueClick();
                break;
            case Event::ComboChange:
                event.value = int(random.bounded(-1, 4));
                s.view.form = event.value;
                s.view.freeFormText = DetailValues[random.bounded(4)];
                s.controller.cbFormChange();
                break;
            // Typing only changes the view and calls no handler, so the checks below also show
            // that the state does not follow the edits by itself.
            case Event::DetailChange: {
                event.value = int(random.bounded(4));
                QString *edits[] = { &s.view.subjectNameText, &s.view.subjectJobText,
                    &s.view.assessorNameText, &s.view.assessorJobText };
                *edits[event.value] = DetailValues[random.bounded(4)];
                break;
            }
            case Event::StartHandler:
                s.controller.BtnEnterClick();
                break;
            case Event::ExitHandler:
                s.controller.BtnExitClick();
                break;
            }
            // Emptied after every event, so after the finish the list shows whether that single
            // event did anything.
            const QStringList operations = s.view.takeOperations();
            const AssessmentState &now = s.state();

// A macro rather than a function because QFAIL returns from the function it stands in, and this
// must end the test. The do-while wrapper makes it one statement, so it can follow an if without
// braces.
#define RANDOM_CHECK(condition)                                                                    \
    do {                                                                                           \
        if (!(condition))                                                                          \
            QFAIL(qPrintable(u"seed %1, event %2 (%3, stage %4, item %5): %6"_s.arg(seed)          \
                                 .arg(index)                                                       \
                                 .arg(event.describe())                                            \
                                 .arg(before.stage)                                                \
                                 .arg(before.CurrentItem)                                          \
                                 .arg(QLatin1StringView(#condition))));                            \
    } while (false)

            // Closing ends the program: only exit requests close, and only
            // before the finish (Esc only in the start stage).
            const bool exitRequest = event.kind == Event::ExitHandler
                || (event.kind == Event::Key && event.value == VirtualKey::Escape
                    && before.stage == AssessmentStage::Start);
            // A complaint of the recording view names no seed by itself.
            RANDOM_CHECK(!QTest::currentTestFailed());
            // This works in both directions: a permitted exit request must close the window, and
            // nothing else may. Escape is compared as a whole code, not by its low byte.
            RANDOM_CHECK(s.view.closed == (exitRequest && !finished));
            // A closed window ends the run early, and such a run is not counted as finished.
            if (s.view.closed)
                break;

            RANDOM_CHECK(now.stage == AssessmentStage::Start || now.stage == AssessmentStage::Test
                || now.stage == AssessmentStage::Finished);
            // Stages only move forward; starting again during the test leaves the stage at Test.
            RANDOM_CHECK(now.stage >= before.stage);
            RANDOM_CHECK(now.CurrentItem >= 1 && now.CurrentItem <= 146);
            // The counter stands at 146 exactly when the stage is Finished, so neither may change
            // without the other.
            RANDOM_CHECK((now.CurrentItem == 146) == (now.stage == AssessmentStage::Finished));
            RANDOM_CHECK(now.stage != AssessmentStage::Start || now.CurrentItem == 1);
            for (int item = 1; item <= Scoring::ItemCount; ++item) {
                const int answer = now.Answers[std::size_t(item - 1)];
                RANDOM_CHECK(answer >= -1 && answer <= 7);
                // Nothing is recorded before the test, nor ahead of the item on screen.
                if (now.stage == AssessmentStage::Start
                    || (now.stage == AssessmentStage::Test && item > now.CurrentItem))
                    RANDOM_CHECK(answer == 0);
            }

            if (before.stage == AssessmentStage::Test) {
                // Meaningful only for key events, since other kinds store other things in value;
                // the conditions below test the kind first.
                const int lowByte = event.value & 0xFF;
                if (event.kind == Event::Key && lowByte >= 49 && lowByte <= 55) {
                    RANDOM_CHECK(now.CurrentItem == before.CurrentItem);
                    // For key 0x135 the low byte is 53, so the recorded answer must be 5.
                    RANDOM_CHECK(now.Answers[std::size_t(now.CurrentItem - 1)] == lowByte - 48);
                    RANDOM_CHECK(s.view.continueEnabled);
                } else if (event.kind == Event::AnswerClick) {
                    RANDOM_CHECK(now.Answers[std::size_t(now.CurrentItem - 1)] == event.value);
                } else if (event.kind == Event::ContinueClick
                    || (event.kind == Event::Key && event.value == VirtualKey::Return)) {
                    // Continue moves on by one item if it was enabled before the event and
                    // otherwise leaves the item unchanged.
                    RANDOM_CHECK(
                        now.CurrentItem == before.CurrentItem + (continueWasEnabled ? 1 : 0));
                    // After moving to another item Continue must be disabled again, unless the
                    // test has just finished.
                    RANDOM_CHECK(now.stage == AssessmentStage::Finished
                        || now.CurrentItem == before.CurrentItem || !s.view.continueEnabled);
                }
            }

            if (finished) {
                // finalState has been set by now, because the event that reached the finish passed
                // through the branch below first.
                RANDOM_CHECK(sameState(now, *finalState));
                RANDOM_CHECK(operations.isEmpty());
                ++afterFinish;
            } else if (now.stage == AssessmentStage::Finished) {
                // Compares the controller with the sums taken straight from the key. Exact
                // equality is fine for these doubles because they are sums of small whole numbers.
                const Scoring::ScaleTotals expected = totalsByKey(now.Answers);
                for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
                    RANDOM_CHECK(
                        now.ScaleTotals[std::size_t(scale)] == expected[std::size_t(scale)]);
                // Kept as a copy, against which the state is compared after each later event.
                finalState = now;
                ++finishedRuns;
            }
#undef RANDOM_CHECK
        }
    }
    // Without finished runs the checks of the finished stage would prove nothing.
    QVERIFY2(finishedRuns >= Runs / 4,
        qPrintable(u"only %1 of %2 runs reached the finish"_s.arg(finishedRuns).arg(Runs)));
}

// The tests use a recording view instead of real windows, so a main function without a GUI
// application is enough. The include below it is needed because the class with Q_OBJECT is defined
// in a source file.
QTEST_GUILESS_MAIN(tst_AssessmentController)
#include "tst_assessmentcontroller.moc"
