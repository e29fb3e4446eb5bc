// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QList>
#include <QPalette>
#include <QPixmap>

#include <functional>
#include <utility>

class QPainter;
class QWidget;

// The test page's widgets are painted again at every key: the status line,
// Continue and an answer button change. Shaping a line of text costs more than all
// else of a key, so these widgets paint a picture of themselves, made once for
// each look they take (a text, a state, a size, colours, a font) and kept for
// the few looks they take in turn.
class PaintedPictures
{
public:
    explicit PaintedPictures(qsizetype kept)
        : m_kept(kept)
    { }

    // The picture of `widget` as it looks now, in the state `state` of its own
    // (what a style option holds; a text); made, when there is none yet, by
    // `paint` on a picture of the widget's size first filled with `fill`.
    const QPixmap &picture(const QWidget *widget, const QByteArray &state, const QColor &fill,
        const std::function<void(QPainter &)> &paint);

    // Paints the part of `picture` under `area` of `widget`.
    static void paint(QWidget *widget, const QPixmap &picture, const QRect &area);

private:
    // What a look depends on besides the widget's own state. The colours are
    // compared themselves: a palette set anew with the same colours is a new
    // palette to Qt, and the answer buttons' digits turn red and back at every
    // step.
    struct Look
    {
        QSize size;
        qreal pixelRatio = 1;
        QFont font;
        QPalette palette;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QByteArray state;

        bool operator==(const Look &other) const = default;
    };

    qsizetype m_kept;
    QList<std::pair<Look, QPixmap>> m_pictures; // the latest used first
};

// Writes the parts of a widget's own state that its look depends on.
template <typename... Parts> QByteArray stateOf(const Parts &...parts)
{
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    (out << ... << parts);
    return state;
}
