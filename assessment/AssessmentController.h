// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AssessmentState.h"

class AssessmentObserver;
class MainView;

// Windows virtual-key codes, the codes FormKeyDown is given. The window turns
// its own key events into these.
namespace VirtualKey {
inline constexpr int Return = 13;
inline constexpr int Escape = 27;
inline constexpr int Digit1 = 49; // the main keyboard's "1"; "7" is 55
inline constexpr int Digit7 = 55;
inline constexpr int Numpad1 = 97; // keypad digits are not answers
} // namespace VirtualKey

// The window caption during the test: the form, and for another person's
// assessment the assessor's name.
QString testCaption(const AssessmentState &state);

// The whole behaviour of one assessment: the choice of form, the checks of the
// participant's details, the 145 items and the finish. It changes the screen only
// through MainView; the handlers carry the names of the window events that
// raise them.
class AssessmentController
{
public:
    explicit AssessmentController(MainView &view);

    // At most one observer; it must outlive the controller or be reset first.
    void setObserver(AssessmentObserver *observer) { m_observer = observer; }

    const AssessmentState &state() const { return m_state; }

    void FormKeyDown(int key);
    void cbFormChange();
    void BtnEnterClick();
    void BtnExitClick();
    void sbAnswerSelectClick();
    void bbContinueClick();

private:
    void requestStart(int form);
    void StartTest(int form);
    void finish();

    MainView &m_view;
    AssessmentObserver *m_observer = nullptr;
    AssessmentState m_state;
};
