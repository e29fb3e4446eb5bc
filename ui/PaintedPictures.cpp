// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PaintedPictures.h"

#include <QPainter>
#include <QWidget>

// Finds a stored picture whose whole look equals the widget's present one, or renders and stores a
// new one, and copies just the damaged area to the screen. The reference picture() returns points
// into the list, so use it before the next call, which may move or drop entries.
const QPixmap &PaintedPictures::picture(const QWidget *widget, const QByteArray &state,
    const QColor &fill, const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = widget->devicePixelRatioF();
    Look look { widget->size(), ratio, widget->font(), widget->palette(), widget->layoutDirection(),
        state };
    for (qsizetype index = 0; index < m_pictures.size(); ++index) {
        if (m_pictures.at(index).first == look) {
            m_pictures.move(index, 0);
            return m_pictures.first().second;
        }
    }
    // Sized in device pixels: 100 by 30 at ratio 1.5 gives 150 by 45.
    QPixmap picture(widget->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(fill);
    {
        QPainter painter(&picture);
        // What a painter on the widget itself would start with.
        painter.setFont(widget->font());
        painter.setPen(widget->palette().color(widget->foregroundRole()));
        painter.setBackground(widget->palette().brush(widget->backgroundRole()));
        painter.setLayoutDirection(widget->layoutDirection());
        paint(painter);
    }
    m_pictures.prepend({ std::move(look), picture });
    // Hits move to the front, so the last entry has gone unused longest.
    if (m_pictures.size() > m_kept)
        m_pictures.removeLast();
    return m_pictures.first().second;
}

void PaintedPictures::paint(QWidget *widget, const QPixmap &picture, const QRect &area)
{
    const qreal ratio = picture.devicePixelRatio();
    QPainter painter(widget);
    // The source rectangle counts the pixmap's own pixels: at ratio 2, x 10 reads from 20.
    painter.drawPixmap(area, picture,
        QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
}
