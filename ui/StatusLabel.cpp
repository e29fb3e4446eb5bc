// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

// Draws the label from pictures held in m_pictures, chosen by a key built from its text,
// alignment, enabled state and contents rectangle.
StatusLabel::StatusLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // Qt then skips erasing the background before paintEvent, so the picture must cover the whole
    // exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize StatusLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    // The text's width is left out: with margins of 2 and a 15 px font height, the hint is 4 x 19.
    return QSize(margins.left() + margins.right(),
        fontMetrics().height() + margins.top() + margins.bottom());
}

void StatusLabel::paintEvent(QPaintEvent *event)
{
    const QByteArray state = stateOf(text(), int(alignment()), isEnabled(), contentsRect());
    const QPixmap &picture = m_pictures.picture(
        this, state, palette().color(backgroundRole()), [this](QPainter &painter) {
            style()->drawItemText(&painter, contentsRect(),
                QStyle::visualAlignment(layoutDirection(), alignment()), palette(), isEnabled(),
                text(), foregroundRole());
        });
    PaintedPictures::paint(this, picture, event->rect());
}
