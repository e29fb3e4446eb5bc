// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

// What the report pages are drawn with: the inks, and a sheet that places text
// and lines in millimetres on whatever device the page is painted on.
namespace PageColours {

// Both pages are laid out in millimetres and set in points, and reach the
// device through one scale factor; a PDF at 300 dpi and a PNG at 150 dpi then
// differ only in sharpness. Greys and shapes, never colour alone, tell things
// apart, so that a black-and-white print loses nothing.
inline const QColor Ink = Qt::black;
inline const QColor SecondInk(0x44, 0x44, 0x44);
inline const QColor Grid(0xb8, 0xb8, 0xb8);
inline const QColor Stripe(0xf1, 0xf1, 0xf1);
inline const QColor BarFill(0x9a, 0x9a, 0x9a);
inline const QColor OthersFill(0xc4, 0xc4, 0xc4);
inline const QColor MarkFill(0xea, 0xea, 0xea);

inline constexpr int FirstPartTwoScale = 15; // P: the first scale made of items 101 to 145

} // namespace PageColours

class PageSheet
{
public:
    PageSheet(QPainter &painter, double dpi)
        : m_painter(painter)
        , m_dpi(dpi)
    {
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
    }

    QPainter &painter() { return m_painter; }
    double mm(double value) const { return value * m_dpi / 25.4; }
    double toMm(double deviceUnits) const { return deviceUnits * 25.4 / m_dpi; }
    QRectF rect(double x, double y, double width, double height) const
    {
        return { mm(x), mm(y), mm(width), mm(height) };
    }

    void setFont(double points, bool bold = false, bool italic = false)
    {
        QFont font;
        font.setFamilies({ QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans") });
        font.setStyleHint(QFont::SansSerif);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setPointSizeF(points);
        font.setBold(bold);
        font.setItalic(italic);
        m_painter.setFont(font);
    }

    double textWidth(const QString &text) const
    {
        return toMm(QFontMetricsF(m_painter.font(), m_painter.device()).horizontalAdvance(text));
    }

    // What fits on one line of `width`, cut with an ellipsis: a name typed by a
    // participant may be any length.
    QString elided(const QString &text, double width) const
    {
        return QFontMetricsF(m_painter.font(), m_painter.device())
            .elidedText(text, Qt::ElideRight, mm(width));
    }

    // Shrinks the type, not the text: a scale name is never cut short.
    void fitFont(const QString &text, double width, double points, double smallest, bool bold)
    {
        setFont(points, bold);
        while (points > smallest && textWidth(text) > width) {
            points -= 0.25;
            setFont(points, bold);
        }
    }

    void text(double x, double y, double width, double height, int flags, const QString &text,
        const QColor &colour = PageColours::Ink)
    {
        m_painter.setPen(colour);
        m_painter.drawText(rect(x, y, width, height), flags, text);
    }

    void line(double x1, double y1, double x2, double y2, double width, const QColor &colour,
        Qt::PenStyle style = Qt::SolidLine)
    {
        QPen pen(colour, mm(width), style, Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(mm(x1), mm(y1)), QPointF(mm(x2), mm(y2)));
    }

    void fill(double x, double y, double width, double height, const QColor &colour)
    {
        m_painter.fillRect(rect(x, y, width, height), colour);
    }

    void box(
        double x, double y, double width, double height, const QColor &fillColour, double penWidth)
    {
        m_painter.setPen(QPen(PageColours::Ink, mm(penWidth)));
        m_painter.setBrush(fillColour);
        m_painter.drawRect(rect(x, y, width, height));
        m_painter.setBrush(Qt::NoBrush);
    }

private:
    QPainter &m_painter;
    double m_dpi;
};
