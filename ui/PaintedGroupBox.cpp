// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PaintedGroupBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionGroupBox>

// Paints the group box by way of a picture fetched for its current state, then copies the exposed
// part of it to the widget.
PaintedGroupBox::PaintedGroupBox(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{
    // Qt no longer clears the background before a paint, so the picture has to bring its own,
    // hence the window colour passed below.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintedGroupBox::paintEvent(QPaintEvent *event)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // As for the buttons: a kept picture is of a look that does not animate.
    option.styleObject = nullptr;
    // What the style reads from the option belongs in the key, or a change could bring back the
    // earlier look.
    const QByteArray state = stateOf(int(option.state), option.text, int(option.textAlignment),
        option.textColor, int(option.subControls), int(option.activeSubControls),
        int(option.features), option.lineWidth, option.midLineWidth);
    const QPixmap &picture = m_pictures.picture(
        this, state, palette().color(QPalette::Window), [&](QPainter &painter) {
            style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        });
    PaintedPictures::paint(this, picture, event->rect());
}
