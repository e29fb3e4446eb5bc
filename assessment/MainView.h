// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The controls the controller shows, hides or captions by name.
enum class ViewControl {
    gbForm,
    gbSubject,
    gbAssessor,
    BtnEnter,
    BtnExit,
    gbQuestions,
    gbAnswer,
    bbContinue,
    sbShotInstr,
};

// The group boxes whose caption the controller sets.
enum class CaptionedGroup {
    gbSubject,
    gbQuestions,
};

enum class CaptionColour {
    Black,
    Red,
};

// Everything the assessment controller does to the screen goes through these
// operations, so that it can run against the real window or a test double.
// Answer buttons are numbered 1 to 7.
class MainView
{
public:
    virtual ~MainView() = default;

    virtual void setCaption(const QString &caption) = 0;
    virtual void setControlVisible(ViewControl control, bool visible) = 0;
    virtual void setGroupCaption(CaptionedGroup group, const QString &caption) = 0;
    // Replaces all lines of the instruction memo in one update.
    virtual void replaceInstruction(const QStringList &lines) = 0;
    virtual void setQuestionText(const QString &text) = 0;
    virtual void setContinueEnabled(bool enabled) = 0;
    virtual bool isContinueEnabled() const = 0;
    virtual void setStatusText(const QString &text) = 0;

    virtual void createAnswerButtons() = 0;
    // Sets button n down; the group raises the others.
    virtual void setAnswerButtonDown(int button) = 0;
    // Raises all seven; the only moment at which the group may be all up.
    virtual void raiseAnswerButtons() = 0;
    virtual bool isAnswerButtonDown(int button) const = 0;
    virtual void setAnswerButtonColour(int button, CaptionColour colour) = 0;

    virtual void showTestPanel() = 0;
    virtual void focusScale() = 0;
    // Moves the mouse pointer to (0, 0), out of the participant's way.
    virtual void parkPointer() = 0;
    // Starts an embedded sound and returns at once; the name is matched
    // without regard to case.
    virtual void playSound(const QString &name) = 0;
    // Gets an embedded sound ready, so that a later playSound() starts it
    // without first reading it; returns at once.
    virtual void prepareSound(const QString &name) = 0;
    virtual void showClosingMessage() = 0;
    virtual void closeWindow() = 0;

    virtual QString subjectName() const = 0;
    virtual QString subjectJob() const = 0;
    virtual QString assessorName() const = 0;
    virtual QString assessorJob() const = 0;
    // The form combo's item index, -1 while no item is chosen.
    virtual int formIndex() const = 0;
    // The text of the chosen combo item.
    virtual QString formText() const = 0;
};
