// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/RecordingView.h"

#include "assessment/AssessmentForm.h"
#include "content/Resource.h"

#include <QtTest/QTest>

#include <utility>

using namespace Qt::Literals::StringLiterals;

// Turns each call on the view into a line of text and keeps the state that results, for tests to
// query. Operations are recorded before the state changes, so an onOperation callback sees the
// state as it was just before the operation. The test plays the participant by filling in the
// input fields and calling clickAnswerButton(), which records nothing. Button numbers run from 1
// to 7 and are stored at index button - 1.
QString controlName(ViewControl control)
{
    switch (control) {
    case ViewControl::gbForm:
        return u"gbForm"_s;
    case ViewControl::gbSubject:
        return u"gbSubject"_s;
    case ViewControl::gbAssessor:
        return u"gbAssessor"_s;
    case ViewControl::BtnEnter:
        return u"BtnEnter"_s;
    case ViewControl::BtnExit:
        return u"BtnExit"_s;
    case ViewControl::gbQuestions:
        return u"gbQuestions"_s;
    case ViewControl::gbAnswer:
        return u"gbAnswer"_s;
    case ViewControl::bbContinue:
        return u"bbContinue"_s;
    case ViewControl::sbShotInstr:
        return u"sbShotInstr"_s;
    }
    return {};
}

namespace {

QString groupName(CaptionedGroup group)
{
    return group == CaptionedGroup::gbSubject ? u"gbSubject"_s : u"gbQuestions"_s;
}

bool validButton(int button)
{
    return button >= 1 && button <= 7;
}

} // namespace

// As designed: the start page's groups and buttons hidden, the test page's
// controls visible (behind the start page), Continue disabled.
RecordingView::RecordingView()
{
    for (ViewControl control : { ViewControl::gbForm, ViewControl::gbSubject,
             ViewControl::gbAssessor, ViewControl::BtnEnter, ViewControl::BtnExit })
        visible[control] = false;
    for (ViewControl control : { ViewControl::gbQuestions, ViewControl::gbAnswer,
             ViewControl::bbContinue, ViewControl::sbShotInstr })
        visible[control] = true;
    captions[CaptionedGroup::gbSubject] = u"Данные оцениваемого"_s;
    captions[CaptionedGroup::gbQuestions] = u" Панель вопросов. Характеризуемый - "_s;
    caption = u"KVIR - Опросник Тиворан"_s;
    for (const char *line : Resource::OtherInstruction)
        instruction << QString::fromUtf8(line);
    // Value-initialised, the array holds the enumerator of value zero, whichever that is, so black
    // is set by name.
    colours.fill(CaptionColour::Black);
}

void RecordingView::record(const QString &operation)
{
    // The line is appended before the callback runs, so the callback finds it last in
    // `operations`. An unset callback is skipped, since calling an empty std::function throws.
    operations << operation;
    if (onOperation)
        onOperation(operation);
}

void RecordingView::setCaption(const QString &text)
{
    record(u"caption: "_s + text);
    caption = text;
}

void RecordingView::setControlVisible(ViewControl control, bool show)
{
    record((show ? u"show "_s : u"hide "_s) + controlName(control));
    visible[control] = show;
}

void RecordingView::setGroupCaption(CaptionedGroup group, const QString &text)
{
    record(groupName(group) + u" caption: "_s + text);
    captions[group] = text;
}

void RecordingView::replaceInstruction(const QStringList &lines)
{
    // Just the number of lines is recorded; a test that needs the text reads `instruction`.
    record(u"instruction: %1 lines"_s.arg(lines.size()));
    instruction = lines;
}

void RecordingView::setQuestionText(const QString &text)
{
    record(u"question: "_s + text);
    question = text;
}

void RecordingView::setContinueEnabled(bool enabled)
{
    record(enabled ? u"enable bbContinue"_s : u"disable bbContinue"_s);
    continueEnabled = enabled;
}

bool RecordingView::isContinueEnabled() const
{
    return continueEnabled;
}

void RecordingView::setStatusText(const QString &text)
{
    record(u"status: "_s + text);
    status = text;
}

// Starts a fresh set, all up and black, whatever was set before. A repeated call is accepted and
// shows in buttonCreations.
void RecordingView::createAnswerButtons()
{
    record(u"create answer buttons"_s);
    buttonsCreated = true;
    ++buttonCreations;
    down.fill(false);
    colours.fill(CaptionColour::Black);
}

void RecordingView::setAnswerButtonDown(int button)
{
    // A failed QVERIFY2 marks the running test as failed and leaves this method, so a bad number
    // is neither recorded nor used as an index; 0 would become the largest std::size_t.
    QVERIFY2(buttonsCreated, "answer button set down before the buttons exist");
    QVERIFY2(validButton(button), qPrintable(u"no answer button %1"_s.arg(button)));
    record(u"down %1"_s.arg(button));
    // Raising all first keeps the group exclusive: with 3 down, setting 5 leaves 5 alone down.
    down.fill(false);
    down[std::size_t(button - 1)] = true;
}

void RecordingView::raiseAnswerButtons()
{
    record(u"raise answer buttons"_s);
    down.fill(false);
}

bool RecordingView::isAnswerButtonDown(int button) const
{
    // Unlike the setters, a query for a missing button answers false without failing the test; the
    // range check has to come before the index.
    return buttonsCreated && validButton(button) && down[std::size_t(button - 1)];
}

// Does not ask that the buttons exist, but a colour set before createAnswerButtons() is lost, as
// that turns them all black.
void RecordingView::setAnswerButtonColour(int button, CaptionColour colour)
{
    QVERIFY2(validButton(button), qPrintable(u"no answer button %1"_s.arg(button)));
    record(u"colour %1 %2"_s.arg(button).arg(colour == CaptionColour::Red ? u"red"_s : u"black"_s));
    colours[std::size_t(button - 1)] = colour;
}

void RecordingView::showTestPanel()
{
    record(u"show test panel"_s);
    testPanelInFront = true;
}

void RecordingView::focusScale()
{
    record(u"focus gbAnswer"_s);
}

void RecordingView::parkPointer()
{
    record(u"park pointer"_s);
    ++pointerParks;
}

void RecordingView::playSound(const QString &name)
{
    record(u"play "_s + name);
    sounds << name;
}

void RecordingView::prepareSound(const QString &name)
{
    record(u"prepare "_s + name);
}

void RecordingView::showClosingMessage()
{
    record(u"closing message"_s);
    // The memo's text is replaced directly, so no "instruction:" line is recorded for it.
    instruction
        = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Спасибо за работу."_s };
    closingMessage = true;
}

void RecordingView::closeWindow()
{
    record(u"close"_s);
    closed = true;
}

QString RecordingView::formText() const
{
    // An index of 0 or more picks the text of a listed form; a negative one, as at the start,
    // gives the typed text.
    return form >= 0 ? assessmentFormText(form) : freeFormText;
}

void RecordingView::clickAnswerButton(int button)
{
    QVERIFY2(buttonsCreated, "answer button clicked before the buttons exist");
    QVERIFY2(validButton(button), qPrintable(u"no answer button %1"_s.arg(button)));
    // The button is down before the caller runs the handler, so a handler that asks
    // isAnswerButtonDown() already sees the new choice.
    down.fill(false);
    down[std::size_t(button - 1)] = true;
}

QStringList RecordingView::takeOperations()
{
    // Returns the old list and leaves an empty one, so the next call gives just what was recorded
    // in between.
    return std::exchange(operations, {});
}

bool RecordingView::isVisible(ViewControl control) const
{
    // at() throws std::out_of_range for a control that was never entered; the constructor enters
    // every control that controlName() knows.
    return visible.at(control);
}

QString RecordingView::groupCaption(CaptionedGroup group) const
{
    return captions.at(group);
}

int RecordingView::downButton() const
{
    // Setters and clicks leave at most one button down, so the first one found is the only one.
    for (int button = 1; button <= 7; ++button) {
        if (down[std::size_t(button - 1)])
            return button;
    }
    return 0;
}
