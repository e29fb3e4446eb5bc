// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "assessment/AssessmentState.h"

#include <memory>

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

    // Takes up an interrupted test where it stopped: `saved` holds the form,
    // the details typed at its start, its answers and the item on screen when
    // it stopped (1 to 145). The screen becomes what it was then: the test
    // panel with that item, its answer (if any) down, and the instruction the
    // participant last had, the second part's from item 101 on. The start page
    // is skipped; only the start stage can resume.
    void resumeTest(const AssessmentState &saved);

private:
    void requestStart(int form);
    void StartTest(const AssessmentState &details);
    void finish();

    MainView &m_view;
    AssessmentObserver *m_observer = nullptr;
    AssessmentState m_state;
    // The observer has been asked to start a test and has not decided yet:
    // Enter again asks nothing more.
    bool m_startAsked = false;
    // Held by the controller alone: a decision that comes after the
    // controller is gone finds it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};
