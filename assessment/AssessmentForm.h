// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The four assessment forms, in the order of the form combo box's items. The
// combo's index is the form; -1 while no item is chosen (or free text is typed).
enum AssessmentForm : int {
    NoForm = -1,
    SelfAssessment = 0,
    ManagerAssessment = 1, // "Оценка руководителя"
    SubordinateAssessment = 2, // "Оценка подчиненного"
    ColleagueAssessment = 3, // "Оценка коллеги"
};

inline constexpr int AssessmentFormCount = 4;

// The combo box item text of a form, 0 to 3.
QString assessmentFormText(int form);

// Who rates whom in a form, 0 to 3, for the participant choosing it: the names
// alone read either way round, and a boss who picks "Оценка руководителя"
// files the answers under the subordinates.
QString assessmentFormExplanation(int form);

// What the choice of form is about, all four forms in one sentence.
QString assessmentFormChoiceExplanation();
