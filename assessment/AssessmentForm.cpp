// SPDX-License-Identifier: GPL-3.0-or-later
#include "assessment/AssessmentForm.h"

using namespace Qt::Literals::StringLiterals;

// Turns a form number into the Russian texts shown for it, through one switch for the name and
// another for who rates whom. Form 2, for example, gives "Оценка подчиненного". Numbers outside 0
// to 3, NoForm included, give a null string instead of an error.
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

// A new form needs a case here as well as in assessmentFormText(), or its explanation comes back
// empty.
QString assessmentFormExplanation(int form)
{
    switch (form) {
    case SelfAssessment:
        return u"Вы оцениваете себя как менеджера"_s;
    case ManagerAssessment:
        return u"Вы подчиненный и оцениваете своего руководителя"_s;
    case SubordinateAssessment:
        return u"Вы руководитель и оцениваете своего подчиненного"_s;
    case ColleagueAssessment:
        return u"Вы оцениваете коллегу, с которым работаете на равных"_s;
    default:
        return {};
    }
}

QString assessmentFormChoiceExplanation()
{
    return u"Кого вы оцениваете: себя, своего руководителя (вы его подчиненный), своего "
           u"подчиненного (вы его руководитель) или коллегу"_s;
}
