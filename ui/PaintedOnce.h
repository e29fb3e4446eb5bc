// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

#include <functional>
#include <utility>

class QPainter;
class QStyleOptionButton;

// The test page's widgets are painted again at every key: the status line and
// Continue change, and the scale's group is painted behind Continue and the
// answer buttons that lie on it. Shaping a line of text costs more than all
// else of a key, so these widgets paint a picture of themselves, made once for
// each look they take (a text, a state, a size, colours, a font) and kept for
// the few looks they take in turn.
class Pictures
{
public:
    explicit Pictures(qsizetype kept)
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

// The status line. It changes its text at every key, so a label whose size
// followed its text would have the status bar measured and laid out again each
// time; this one asks for the same room whatever it says (the status bar gives
// it all of its width). Its pictures hold its background too, so that nothing
// behind it is painted again either. Plain text, one line, in the alignment it
// is given. None of these widgets has a Q_OBJECT of its own: to Qt's
// accessibility, to styles and to anyone looking them up they are the QLabel,
// QPushButton and QGroupBox they are.
class StatusLabel : public QLabel
{
public:
    explicit StatusLabel(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // It shows two texts in turn during the test, and a few others now and then.
    Pictures m_pictures { 4 };
};

// Continue, enabled and disabled at every step, and the answer buttons.
class PaintedPushButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints the button for `option` as the style does.
    virtual void paintButton(QPainter &painter, const QStyleOptionButton &option);

private:
    Pictures m_pictures { 4 };
};

// The scale's group. It lies on a page of the window's plain background, so
// its pictures hold that background too: nothing behind it is painted again,
// and its caption is drawn on an opaque picture as on the window itself (a
// style may smooth text on the screen's subpixels only there).
class PaintedGroupBox : public QGroupBox
{
public:
    explicit PaintedGroupBox(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Pictures m_pictures { 2 };
};
