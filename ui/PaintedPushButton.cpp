// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PaintedPushButton.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

PaintedPushButton::PaintedPushButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool PaintedPushButton::event(QEvent *event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return handled;
}

void PaintedPushButton::paintButton(QPainter &painter, const QStyleOptionButton &option)
{
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void PaintedPushButton::paintEvent(QPaintEvent *event)
{
    QStyleOptionButton option;
    initStyleOption(&option);
    // A style animates only the object its option names: the Windows style
    // paints a change of state from the look before it, frame by frame, and
    // a kept picture would hold that passing frame for good. Without the
    // object the style paints each state's own look at once.
    option.styleObject = nullptr;
    const QByteArray state = stateOf(int(option.state), int(option.features), option.text,
        option.icon.cacheKey(), option.iconSize);
    const QPixmap &picture = m_pictures.picture(this, state, palette().color(QPalette::Window),
        [&](QPainter &painter) { paintButton(painter, option); });
    PaintedPictures::paint(this, picture, event->rect());
}
