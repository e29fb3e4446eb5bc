// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "assessment/MainView.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <map>

// A MainView for tests: it writes every operation, in order, to `operations`
// as one readable line ("caption: ...", "show gbSubject", ...), and keeps the
// state a real window would have so that tests can ask what the participant sees.
//
// The answer buttons behave as the window's group does: exclusive, a button set
// down raises the others, a click on the button that is already down leaves it
// down, and all are up only after raiseAnswerButtons().
//
// The instruction memo starts with the block the window's memo holds when it is
// created, the instruction for rating another person.
class RecordingView : public MainView
{
public:
    RecordingView();

    void setCaption(const QString &caption) override;
    void setControlVisible(ViewControl control, bool visible) override;
    void setGroupCaption(CaptionedGroup group, const QString &caption) override;
    void replaceInstruction(const QStringList &lines) override;
    void setQuestionText(const QString &text) override;
    void setContinueEnabled(bool enabled) override;
    bool isContinueEnabled() const override;
    void setStatusText(const QString &text) override;
    void createAnswerButtons() override;
    void setAnswerButtonDown(int button) override;
    void raiseAnswerButtons() override;
    bool isAnswerButtonDown(int button) const override;
    void setAnswerButtonColour(int button, CaptionColour colour) override;
    void showTestPanel() override;
    void focusScale() override;
    void parkPointer() override;
    void playSound(const QString &name) override;
    void prepareSound(const QString &name) override;
    void showClosingMessage() override;
    void closeWindow() override;

    QString subjectName() const override { return subjectNameText; }
    QString subjectJob() const override { return subjectJobText; }
    QString assessorName() const override { return assessorNameText; }
    QString assessorJob() const override { return assessorJobText; }
    int formIndex() const override { return form; }
    QString formText() const override;

    // What the participant does to the window. A click goes through the button
    // group first, as it would on screen; the caller then runs the handler.
    void clickAnswerButton(int button);

    // Drops the operations recorded so far, to look at one step alone.
    QStringList takeOperations();

    bool isVisible(ViewControl control) const;
    QString groupCaption(CaptionedGroup group) const;
    CaptionColour buttonColour(int button) const { return colours[std::size_t(button - 1)]; }
    int downButton() const; // 0 when all are up

    // Inputs, as typed into the window.
    int form = -1;
    QString freeFormText; // combo text when no item is chosen
    QString subjectNameText;
    QString subjectJobText;
    QString assessorNameText;
    QString assessorJobText;

    // What the window shows.
    QStringList operations;
    QString caption;
    QStringList instruction;
    QString question;
    QString status;
    bool continueEnabled = false;
    bool buttonsCreated = false;
    int buttonCreations = 0;
    bool testPanelInFront = false;
    bool closingMessage = false;
    bool closed = false;
    int pointerParks = 0;
    QStringList sounds;

    // Called with each operation as it is recorded, so that a test can look at
    // the controller's state at that moment of a step.
    std::function<void(const QString &operation)> onOperation;

private:
    void record(const QString &operation);

    std::map<ViewControl, bool> visible;
    std::map<CaptionedGroup, QString> captions;
    std::array<bool, 7> down {};
    std::array<CaptionColour, 7> colours {};
};

QString controlName(ViewControl control);
