// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "assessment/AssessmentForm.h"
#include "content/ScoringKey.h"

#include <QString>

#include <array>

// Stages of an assessment. Only these three values are ever set; every test for
// the start stage asks whether the stage is below AssessmentStage::Test.
namespace AssessmentStage {
inline constexpr int Start = 0;
inline constexpr int Test = 2;
inline constexpr int Finished = 4;
} // namespace AssessmentStage

inline constexpr int AnswerButtonCount = 7;

// The one assessment that a run of the program holds. The window owns it through
// its controller; the stage is what the window reports as its Tag.
struct AssessmentState
{
    int stage = AssessmentStage::Start;
    int form = NoForm;

    // What the participant typed, as it stood when the test started.
    QString formText;
    QString subjectName;
    QString subjectJob;
    QString assessorName;
    QString assessorJob;

    // Number of the item on screen, 1 to 145; 146 once the finish has run.
    qint32 CurrentItem = 1;

    // Answers[n - 1] is the answer to item n: 0 none yet, 1 to 7 the score, -1 when
    // the answer routine ran while no answer button was down.
    Scoring::Answers Answers {};
    Scoring::ScaleTotals ScaleTotals {};

    // The numbers (1 to 7) of the answer buttons the view created at test start;
    // zeros until then.
    std::array<int, AnswerButtonCount> AnswerButtons {};
};
