// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AnswerButton.h"

#include <QPainter>
#include <QStyleOptionButton>

using namespace Qt::Literals::StringLiterals;

AnswerButton::AnswerButton(int answer, QWidget *parent)
    : PaintedPushButton(QString::number(answer), parent)
{
    setCheckable(true);
    // The window's button group keeps the seven exclusive; this makes Qt
    // present them as radio buttons rather than as check boxes.
    setAutoExclusive(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(accessibleNameOf(answer));
    setAccessibleDescription(
        u"Шкала от 1 (совершенно неверно) до 7 (совершенно верно). Клавиша %1."_s.arg(answer));
}

QString AnswerButton::accessibleNameOf(int answer)
{
    switch (answer) {
    case 1:
        return u"1 — совершенно неверно"_s;
    case 7:
        return u"7 — совершенно верно"_s;
    default:
        return QString::number(answer);
    }
}

// An unchosen button is the style's own. The chosen one is a dark, filled
// face with its digit, with no bevel that a style might draw too faintly.
void AnswerButton::paintButton(QPainter &painter, const QStyleOptionButton &option)
{
    if (!(option.state & QStyle::State_On)) {
        PaintedPushButton::paintButton(painter, option);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ChosenFace);
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
