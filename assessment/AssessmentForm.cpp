// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssessmentForm.h"

using namespace Qt::Literals::StringLiterals;

// Maps a form number to its fixed Russian label through a switch; NoForm (-1) or a number above 3
// gives a null QString.
QString assessmentFormText(int form)
{
    switch (form) {
    case SelfAssessment:
        return u"Самооценка"_s;
    case ManagerAssessment:
        return u"Оценка руководителя"_s;
    case SubordinateAssessment:
        return u"Оценка подчиненного"_s;
    case ColleagueAssessment:
        return u"Оценка коллеги"_s;
    default:
        return {};
    }
}
