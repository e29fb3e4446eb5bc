// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccessibleNames.h"

#include "assessment/AssessmentForm.h"

#include <QLabel>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// How the scale is used; during the test the item on screen comes first.
constexpr const char16_t *ScaleHelp
    = u"Ответ — клавиши 1–7 или кнопки шкалы: 1 совершенно неверно, 7 совершенно верно. "
      u"Enter — следующее высказывание";

struct Description
{
    const char16_t *objectName;
    const char16_t *name;
    const char16_t *description;
};

// The groups and labels not listed here are announced by their own captions,
// which say enough. A button's name keeps the words of its caption, so that a
// participant who names what they see (by voice control, say) finds it. The
// subject's edits are named by nameSubjectDetails, as whose details they hold
// depends on the form.
constexpr Description Descriptions[] = {
    { u"SystemMenu", u"Меню окна", u"Alt — перейти в меню" },
    { u"PaPassword", u"Начало оценки", u"" },
    { u"gbForm", u"Укажите форму оценки", u"Стрелки вверх и вниз выбирают форму" },
    // Described by describeFormChoice, as the choice changes.
    { u"cbForm", u"Форма оценки", nullptr },
    { u"edAssessorName", u"Ваши фамилия и инициалы", u"" },
    { u"edAssessorJob", u"Ваша должность", u"" },
    { u"BtnEnter", u"Enter — Ввод", u"Проверить данные и начать оценку. Клавиша Enter" },
    { u"BtnExit", u"Esc — Выход", u"Закрыть программу. Клавиша Escape" },
    { u"paTest", u"Оценка", u"" },
    { u"gbInstr", u"Инструкция", u"" },
    { u"mInstruction", u"Инструкция", u"" },
    { u"mQuestion", u"Высказывание", u"Оцените высказывание по шкале от 1 до 7" },
    { u"gbAnswer", u"Шкала", ScaleHelp },
    // The thin lines of the scale drawing; unnamed, they would each be
    // announced by the scale's own name.
    { u"shAxis", u"Ось шкалы", u"" },
    { u"lbCompletelyFalse", u"Совершенно неверно", u"Ответ 1" },
    { u"lbCompletelyTrue", u"Совершенно верно", u"Ответ 7" },
    { u"bbContinue", u"Enter — Продолжение",
        u"Перейти к следующему высказыванию, когда ответ выбран. Клавиша Enter" },
    { u"sbShotInstr", u"Подсказка", u"" },
    // The About dialog.
    { u"AppIcon", u"Значок программы", u"" },
    { u"OKButton", u"OK", u"Закрыть окно и перейти к выбору формы оценки" },
};

// Each label names the edit below it.
constexpr const char16_t *LabelledEdits[][2] = {
    { u"lbSubjectName", u"edSubjectName" },
    { u"lbSubjectJob", u"edSubjectJob" },
    { u"lbAssessorName", u"edAssessorName" },
    { u"lbAssessorJob", u"edAssessorJob" },
};

QWidget *child(QWidget *window, const char16_t *name)
{
    return window->findChild<QWidget *>(QString::fromUtf16(name));
}

// Qt tells assistive technology of each new name; an unchanged one is not
// sent again.
void setName(QWidget *widget, const QString &name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

} // namespace

void AccessibleNames::describe(QWidget *window)
{
    for (const Description &entry : Descriptions) {
        if (QWidget *widget = child(window, entry.objectName)) {
            widget->setAccessibleName(QString::fromUtf16(entry.name));
            if (entry.description)
                widget->setAccessibleDescription(QString::fromUtf16(entry.description));
        }
    }
    for (const auto &pair : LabelledEdits) {
        auto *label = window->findChild<QLabel *>(QString::fromUtf16(pair[0]));
        QWidget *edit = child(window, pair[1]);
        if (label && edit)
            label->setBuddy(edit);
    }
    for (int tick = 1; tick <= 7; ++tick) {
        if (QWidget *line = window->findChild<QWidget *>(u"shTick%1"_s.arg(tick)))
            line->setAccessibleName(u"Деление %1"_s.arg(tick));
    }
    nameSubjectDetails(window, false);
}

void AccessibleNames::describeFormChoice(QWidget *window, int form)
{
    if (QWidget *forms = child(window, u"cbForm")) {
        const QString description
            = form < 0 ? assessmentFormChoiceExplanation() : assessmentFormExplanation(form);
        if (forms->accessibleDescription() != description)
            forms->setAccessibleDescription(description);
    }
}

void AccessibleNames::nameSubjectDetails(QWidget *window, bool participantsOwn)
{
    if (QWidget *name = child(window, u"edSubjectName"))
        setName(name,
            participantsOwn ? u"Ваши фамилия и инициалы"_s : u"Фамилия и инициалы оцениваемого"_s);
    if (QWidget *job = child(window, u"edSubjectJob"))
        setName(job, participantsOwn ? u"Ваша должность"_s : u"Должность оцениваемого"_s);
}

// The memo's name carries the item's number. The scale keeps the focus
// through the test, and a screen reader speaks changes of the focused object
// first: its description starts with the item itself.
void AccessibleNames::announceItem(
    QWidget *memo, QWidget *scale, int item, int count, const QString &text)
{
    setName(memo, u"Высказывание %1\u00A0из\u00A0%2"_s.arg(item).arg(count));
    scale->setAccessibleDescription(text.simplified() + u" — "_s + QString::fromUtf16(ScaleHelp));
}
