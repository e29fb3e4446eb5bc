// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaintedOnce.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

// Keeps finished pictures of widgets, so that a repaint in a look seen before copies pixels
// instead of running the style again. Each paintEvent packs what its painting depends on into a
// state key, asks its store for the matching picture and copies the exposed part to the widget.
// The store compares size, pixel ratio, font, palette and layout direction as well, and calls the
// paint function only when nothing kept matches. The returned reference is good only until the
// next request, which may reorder the list.
const QPixmap &Pictures::picture(const QWidget *widget, const QByteArray &state, const QColor &fill,
    const std::function<void(QPainter &)> &paint)
{
    const qreal ratio = widget->devicePixelRatioF();
    Look look { widget->size(), ratio, widget->font(), widget->palette(), widget->layoutDirection(),
        state };
    for (qsizetype index = 0; index < m_pictures.size(); ++index) {
        if (m_pictures.at(index).first == look) {
            // A hit moves to the front, so the entry unused for longest is the one dropped from
            // the back.
            m_pictures.move(index, 0);
            return m_pictures.first().second;
        }
    }
    // Sized in physical pixels but painted in logical ones: 100 by 40 at ratio 1.5 makes 150 by
    // 60.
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
    if (m_pictures.size() > m_kept)
        m_pictures.removeLast();
    return m_pictures.first().second;
}

void Pictures::paint(QWidget *widget, const QPixmap &picture, const QRect &area)
{
    const qreal ratio = picture.devicePixelRatio();
    QPainter painter(widget);
    // The target is in logical pixels, the source in the picture's own: at ratio 2, the area 20 by
    // 8 at (10, 5) comes from 40 by 16 at (20, 10).
    painter.drawPixmap(area, picture,
        QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
}

StatusLabel::StatusLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// The text's width is left out, so a long text does not stop the window from being made narrower;
// one line's height is still kept.
QSize StatusLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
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
    Pictures::paint(this, picture, event->rect());
}

// Runs only when no kept picture matches, so an override may draw only from what the look or the
// key in paintEvent covers; other changes would not show.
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
    // The transparent fill lets what lies behind the button show where nothing is painted, as
    // outside rounded corners.
    const QPixmap &picture = m_pictures.picture(
        this, state, Qt::transparent, [&](QPainter &painter) { paintButton(painter, option); });
    Pictures::paint(this, picture, event->rect());
}

PaintedGroupBox::PaintedGroupBox(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintedGroupBox::paintEvent(QPaintEvent *event)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // As for the buttons: a kept picture is of a look that does not animate.
    option.styleObject = nullptr;
    const QByteArray state = stateOf(int(option.state), option.text, int(option.textAlignment),
        option.textColor, int(option.subControls), int(option.activeSubControls),
        int(option.features), option.lineWidth, option.midLineWidth);
    // Filled with the window colour, as Qt does not clear the background of an opaque widget.
    const QPixmap &picture = m_pictures.picture(
        this, state, palette().color(QPalette::Window), [&](QPainter &painter) {
            style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        });
    Pictures::paint(this, picture, event->rect());
}
