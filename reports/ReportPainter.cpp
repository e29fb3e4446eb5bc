// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportPainter.h"

#include "ReportText.h"
#include "ScaleProfile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both pages are laid out in millimetres and set in points, and reach the
// device through one scale factor; a PDF at 300 dpi and a PNG at 150 dpi then
// differ only in sharpness. Greys and shapes, never colour alone, tell things
// apart, so that a black-and-white print loses nothing.
const QColor Ink = Qt::black;
const QColor SecondInk(0x44, 0x44, 0x44);
const QColor Grid(0xb8, 0xb8, 0xb8);
const QColor Stripe(0xf1, 0xf1, 0xf1);
const QColor BarFill(0x9a, 0x9a, 0x9a);
const QColor OthersFill(0xc4, 0xc4, 0xc4);
const QColor MarkFill(0xea, 0xea, 0xea);

constexpr int FirstPartTwoScale = 15; // P: the first scale made of items 101 to 145

class Sheet
{
public:
    Sheet(QPainter &painter, double dpi)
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
        font.setFamilies({ u"Liberation Sans"_s, u"DejaVu Sans"_s });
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
        const QColor &colour = Ink)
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
        m_painter.setPen(QPen(Ink, mm(penWidth)));
        m_painter.setBrush(fillColour);
        m_painter.drawRect(rect(x, y, width, height));
        m_painter.setBrush(Qt::NoBrush);
    }

private:
    QPainter &m_painter;
    double m_dpi;
};

// The 1-to-7 axis of a chart, placed in millimetres.
struct Axis
{
    double left;
    double width;

    double at(double score) const
    {
        const double clamped = std::clamp(
            score, double(ScaleProfile::LowestScore), double(ScaleProfile::HighestScore));
        return left
            + (clamped - ScaleProfile::LowestScore)
            / (ScaleProfile::HighestScore - ScaleProfile::LowestScore) * width;
    }

    void drawGrid(Sheet &sheet, double top, double bottom) const
    {
        for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score) {
            const bool middle = score == 4;
            sheet.line(at(score), top, at(score), bottom, middle ? 0.25 : 0.15,
                middle ? SecondInk : Grid, middle ? Qt::DashLine : Qt::SolidLine);
        }
    }

    void drawTicks(Sheet &sheet, double y, double height) const
    {
        sheet.setFont(7.5);
        for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score)
            sheet.text(at(score) - 3, y, 6, height, Qt::AlignCenter, QString::number(score));
    }
};

QString blockTitle(int firstScale)
{
    if (firstScale == 0) {
        return ReportText::scaleRange(0, FirstPartTwoScale - 1)
            + u"   Практика руководителя (пункты 1–100)"_s;
    }
    return ReportText::scaleRange(FirstPartTwoScale, Scoring::ScaleCount - 1)
        + u"   Мотивация и настрой коллектива (пункты 101–145)"_s;
}

void drawScaleName(
    Sheet &sheet, int scale, double x, double y, double width, double height, double points)
{
    const QString name = ReportText::scaleName(scale);
    sheet.fitFont(name, width, points, points - 1.5, false);
    sheet.text(x, y, width, height, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, name);
}

void drawFooter(Sheet &sheet, double left, double right, double y, const QString &what)
{
    sheet.setFont(7);
    sheet.text(left, y, right - left, 4, Qt::AlignLeft | Qt::AlignVCenter,
        u"KVIR.QEL %1 · %2"_s.arg(QStringLiteral(KVIR_VERSION), what), SecondInk);
    sheet.text(left, y, right - left, 4, Qt::AlignRight | Qt::AlignVCenter,
        u"Страница создана %1"_s.arg(ReportText::dateTime(QDateTime::currentDateTime())),
        SecondInk);
}

// --- profile of one record -------------------------------------------------

namespace ProfileLayout {
    constexpr double Left = 16;
    constexpr double Right = 194;
    constexpr double NameWidth = 78;
    constexpr double BarLeft = 97;
    constexpr double BarWidth = 63;
    constexpr double MeanLeft = 162;
    constexpr double MeanWidth = 14;
    constexpr double TotalLeft = 177;
    constexpr double TotalWidth = Right - TotalLeft;
    constexpr double RowHeight = 7.2;
    constexpr double BarHeight = 4.0;
} // namespace ProfileLayout

double drawProfileHeader(Sheet &sheet, const Record &record)
{
    using namespace ProfileLayout;
    sheet.setFont(15, true);
    sheet.text(Left, 12, Right - Left, 9, Qt::AlignLeft | Qt::AlignVCenter, u"Профиль по шкалам"_s);
    sheet.setFont(9);
    sheet.text(
        Left, 12, Right - Left, 9, Qt::AlignRight | Qt::AlignVCenter, u"KVIR.QEL"_s, SecondInk);

    const QString formText = record.formText.simplified().isEmpty() ? u"форма %1"_s.arg(record.form)
                                                                    : record.formText.simplified();
    QList<std::pair<QString, QString>> lines {
        { u"Форма оценки"_s, formText },
        { record.form == 0 ? u"Участник"_s : u"Оцениваемый"_s,
            ReportText::nameAndJob(record.subjectName, record.subjectJob) },
    };
    const QString assessor = ReportText::nameAndJob(record.assessorName, record.assessorJob);
    if (record.form != 0 && !assessor.isEmpty())
        lines.append({ u"Оценивающий"_s, assessor });
    // A record read from its journal says so: its file was never written.
    lines.append({ u"Завершено"_s,
        ReportText::dateTime(record.finished)
            + (record.unsealed ? u" (восстановлено по журналу)"_s : QString()) });
    lines.append({ u"Запись"_s, record.id });

    double y = 23;
    for (const auto &[label, value] : std::as_const(lines)) {
        sheet.setFont(9);
        sheet.text(Left, y, 30, 5, Qt::AlignLeft | Qt::AlignVCenter, label + u':', SecondInk);
        sheet.fitFont(value, Right - Left - 31, 10, 7.5, label != u"Запись"_s);
        sheet.text(Left + 31, y, Right - Left - 31, 5, Qt::AlignLeft | Qt::AlignVCenter,
            sheet.elided(value, Right - Left - 31));
        y += 5;
    }
    y += 2;
    sheet.line(Left, y, Right, y, 0.3, Ink);
    return y + 1.5;
}

double drawProfileChart(Sheet &sheet, const Record &record, double top, QStringList &partial)
{
    using namespace ProfileLayout;
    const Axis axis { BarLeft, BarWidth };
    const auto scores = ScaleProfile::scaleScores(record);

    double y = top;
    sheet.setFont(7.5, true);
    sheet.text(Left, y, NameWidth, 8, Qt::AlignLeft | Qt::AlignBottom, u"Шкала"_s);
    sheet.text(MeanLeft, y, MeanWidth, 8, Qt::AlignRight | Qt::AlignBottom, u"Среднее"_s);
    sheet.text(
        TotalLeft, y, TotalWidth, 8, Qt::AlignRight | Qt::AlignBottom, u"Сумма /\nпунктов"_s);
    sheet.setFont(7.5);
    sheet.text(BarLeft - 4, y, BarWidth + 8, 4, Qt::AlignCenter,
        u"средняя оценка по пунктам шкалы"_s, SecondInk);
    axis.drawTicks(sheet, y + 4, 4);
    y += 8.5;

    for (const auto &[first, last] : { std::pair { 0, FirstPartTwoScale - 1 },
             std::pair { FirstPartTwoScale, Scoring::ScaleCount - 1 } }) {
        sheet.setFont(9.5, true);
        sheet.text(Left, y, Right - Left, 7, Qt::AlignLeft | Qt::AlignVCenter, blockTitle(first));
        y += 7;
        const double blockTop = y;
        for (int scale = first; scale <= last; ++scale) {
            const double rowTop = blockTop + (scale - first) * RowHeight;
            if ((scale - first) % 2 == 1)
                sheet.fill(Left, rowTop, Right - Left, RowHeight, Stripe);
        }
        const double blockBottom = blockTop + (last - first + 1) * RowHeight;
        axis.drawGrid(sheet, blockTop, blockBottom);

        for (int scale = first; scale <= last; ++scale) {
            const double rowTop = blockTop + (scale - first) * RowHeight;
            const ScaleProfile::ScaleScore &score = scores[std::size_t(scale)];
            drawScaleName(sheet, scale, Left, rowTop, NameWidth, RowHeight, 8.5);
            if (score.mean) {
                const double barTop = rowTop + (RowHeight - BarHeight) / 2;
                const double end = axis.at(*score.mean);
                sheet.box(BarLeft, barTop, std::max(end - BarLeft, 0.4), BarHeight, BarFill, 0.2);
                sheet.setFont(9.5, true);
                sheet.text(MeanLeft, rowTop, MeanWidth, RowHeight,
                    Qt::AlignRight | Qt::AlignVCenter, ReportText::decimal(*score.mean));
            } else {
                sheet.setFont(8, false, true);
                sheet.text(BarLeft + 2, rowTop, BarWidth, RowHeight,
                    Qt::AlignLeft | Qt::AlignVCenter, u"нет оценок"_s, SecondInk);
            }
            QString totalText
                = ReportText::total(score.total) + u" / "_s + QString::number(score.items);
            if (score.answered < score.items) {
                totalText += u'*';
                partial << u"%1 — %2 из %3"_s.arg(Scoring::scaleLetter(scale))
                               .arg(score.answered)
                               .arg(score.items);
            }
            sheet.setFont(8.5);
            sheet.text(TotalLeft, rowTop, TotalWidth, RowHeight, Qt::AlignRight | Qt::AlignVCenter,
                totalText);
        }
        y = blockBottom + 1.5;
    }
    axis.drawTicks(sheet, y - 1.5, 4);
    return y + 3;
}

void drawFlagLine(Sheet &sheet, double y, bool flagged, const QString &text)
{
    using namespace ProfileLayout;
    if (flagged) {
        sheet.setFont(9, true);
        sheet.text(Left, y, 5, 5, Qt::AlignLeft | Qt::AlignVCenter, u"▲"_s);
    }
    sheet.fitFont(text, Right - Left - 5, 9, 7, flagged);
    sheet.text(Left + 5, y, Right - Left - 5, 5, Qt::AlignLeft | Qt::AlignVCenter, text);
}

double drawQualityFlags(Sheet &sheet, const Record &record, double top)
{
    using namespace ProfileLayout;
    const ScaleProfile::QualityFlags flags = ScaleProfile::qualityFlags(record);
    double y = top;
    sheet.line(Left, y, Right, y, 0.3, Ink);
    y += 1;
    sheet.setFont(10, true);
    sheet.text(Left, y, Right - Left, 6, Qt::AlignLeft | Qt::AlignVCenter,
        u"Качество данных: признаки для проверки, а не оценка ответов"_s);
    y += 6.5;

    QString fast;
    if (flags.timed == 0) {
        fast = u"Время ответов не записано."_s;
    } else {
        fast = u"Ответы быстрее 1 с (от показа пункта до нажатия «Продолжение»): %1 из %2 пунктов"_s
                   .arg(flags.fast)
                   .arg(flags.timed);
        if (flags.timed < Scoring::ItemCount)
            fast += u" с известным временем"_s;
    }
    drawFlagLine(sheet, y, flags.fastFlagged(), fast);
    y += 5;

    QString run = u"Самая длинная серия одинаковых оценок подряд: %1"_s.arg(flags.longestRun);
    if (flags.longestRun > 0) {
        run += u" (оценка %1, пункты %2–%3)"_s.arg(flags.runScore)
                   .arg(flags.runFirstItem)
                   .arg(flags.runFirstItem + flags.longestRun - 1);
    }
    drawFlagLine(sheet, y, flags.runFlagged(), run);
    y += 5;

    drawFlagLine(sheet, y, flags.extremeFlagged(),
        u"Крайние оценки (1 или 7): %1 из %2 оценённых пунктов (%3 %)"_s.arg(flags.extreme)
            .arg(flags.scored)
            .arg(flags.extremePercent()));
    y += 5;
    drawFlagLine(sheet, y, false,
        u"Пункты без оценки (0 — нет ответа, −1 — выбор снят): %1"_s.arg(flags.unscored));
    y += 5.5;

    sheet.setFont(7.5);
    sheet.text(Left, y, Right - Left, 4, Qt::AlignLeft | Qt::AlignVCenter,
        u"▲ отмечено: от %1 ответов быстрее 1 с, от %2 одинаковых оценок подряд, от %3 % крайних оценок."_s
            .arg(ScaleProfile::FastAnswersFlagged)
            .arg(ScaleProfile::RunFlagged)
            .arg(ScaleProfile::ExtremePercentFlagged),
        SecondInk);
    return y + 5;
}

// --- comparison of one manager's raters -----------------------------------

namespace CompareLayout {
    constexpr double Left = 12;
    constexpr double Right = 285;
    constexpr double NameWidth = 78;
    constexpr double ChartLeft = 93;
    constexpr double ChartWidth = 56;
    constexpr double RowHeight = 5.5;
    constexpr double BarHeight = 2.6;
    // Self, subordinates, boss, colleagues, all others, gap.
    constexpr std::array<double, 7> ColumnEdges { 152, 172, 194, 216, 238, 262, Right };
} // namespace CompareLayout

enum class Marker { Self, Subordinates, Boss, Colleagues };

void drawMarker(Sheet &sheet, Marker marker, double x, double y)
{
    QPainter &painter = sheet.painter();
    painter.setPen(QPen(Ink, sheet.mm(0.2)));
    painter.setBrush(marker == Marker::Self ? QBrush(Ink) : QBrush(Qt::white));
    const double r = sheet.mm(marker == Marker::Self ? 1.55 : 1.15);
    const QPointF c(sheet.mm(x), sheet.mm(y));
    switch (marker) {
    case Marker::Self:
        painter.drawPolygon(QPolygonF(
            { c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0) }));
        break;
    case Marker::Subordinates:
        painter.drawPolygon(QPolygonF(
            { c + QPointF(0, -r * 1.1), c + QPointF(r, r * 0.8), c + QPointF(-r, r * 0.8) }));
        break;
    case Marker::Boss:
        painter.drawRect(QRectF(c - QPointF(r * 0.85, r * 0.85), c + QPointF(r * 0.85, r * 0.85)));
        break;
    case Marker::Colleagues:
        painter.drawEllipse(c, r * 0.9, r * 0.9);
        break;
    }
    painter.setBrush(Qt::NoBrush);
}

double drawComparisonHeader(Sheet &sheet, const Comparison::Result &result)
{
    using namespace CompareLayout;
    const QString title = u"Сравнение оценок: "_s + result.subjectName;
    sheet.fitFont(title, Right - Left - 25, 14, 10, true);
    sheet.text(Left, 9, Right - Left - 25, 8, Qt::AlignLeft | Qt::AlignVCenter,
        sheet.elided(title, Right - Left - 25));
    sheet.setFont(9);
    sheet.text(
        Left, 9, Right - Left, 8, Qt::AlignRight | Qt::AlignVCenter, u"KVIR.QEL"_s, SecondInk);

    // The dates always show; a long job title gives way to them.
    const QString dates = u"оценки завершены с %1 по %2"_s.arg(
        ReportText::date(result.firstFinished), ReportText::date(result.lastFinished));
    sheet.setFont(10);
    QString subtitle = dates;
    if (!result.subjectJob.isEmpty()) {
        const QString separator = u" · "_s;
        const double room = Right - Left - sheet.textWidth(dates + separator);
        subtitle = sheet.elided(result.subjectJob, room) + separator + dates;
    }
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter, subtitle);

    QStringList counts;
    for (int group = 0; group < Comparison::GroupCount; ++group) {
        counts << u"%1 — %2"_s.arg(ReportText::groupTitle(group).toLower())
                      .arg(result.records[std::size_t(group)]);
    }
    QString countLine = u"Учтено завершённых записей: %1 (всего %2)"_s.arg(counts.join(u", "_s))
                            .arg(result.recordCount());
    if (result.unsealed > 0)
        countLine += u"; восстановлено по журналу: %1"_s.arg(result.unsealed);
    if (result.incompleteLeftOut > 0)
        countLine += u"; незавершённых не учтено: %1"_s.arg(result.incompleteLeftOut);
    sheet.fitFont(countLine, Right - Left, 9, 7, false);
    sheet.text(Left, 22.5, Right - Left, 5, Qt::AlignLeft | Qt::AlignVCenter, countLine, SecondInk);
    sheet.line(Left, 28.5, Right, 28.5, 0.3, Ink);
    return 29.5;
}

double drawComparisonTable(Sheet &sheet, const Comparison::Result &result, double top)
{
    using namespace CompareLayout;
    const Axis axis { ChartLeft, ChartWidth };
    const QStringList headings { u"Самооценка"_s, u"Подчиненные"_s, u"Руководитель"_s, u"Коллеги"_s,
        u"Все другие"_s, u"Разница"_s };

    double y = top;
    sheet.setFont(7.5, true);
    sheet.text(Left, y, NameWidth, 8, Qt::AlignLeft | Qt::AlignBottom, u"Шкала"_s);
    for (int column = 0; column < int(headings.size()); ++column) {
        const double x = ColumnEdges[std::size_t(column)];
        sheet.text(x, y, ColumnEdges[std::size_t(column + 1)] - x, 8,
            Qt::AlignHCenter | Qt::AlignBottom, headings.at(column));
    }
    sheet.setFont(7);
    sheet.text(ChartLeft - 4, y, ChartWidth + 8, 4, Qt::AlignCenter, u"средняя оценка, от 1 до 7"_s,
        SecondInk);
    axis.drawTicks(sheet, y + 4, 4);
    y += 8.5;

    for (const auto &[first, last] : { std::pair { 0, FirstPartTwoScale - 1 },
             std::pair { FirstPartTwoScale, Scoring::ScaleCount - 1 } }) {
        sheet.setFont(8.5, true);
        sheet.text(Left, y, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter, blockTitle(first));
        y += 5.5;
        const double blockTop = y;
        for (int scale = first; scale <= last; ++scale) {
            if ((scale - first) % 2 == 1)
                sheet.fill(
                    Left, blockTop + (scale - first) * RowHeight, Right - Left, RowHeight, Stripe);
        }
        const double blockBottom = blockTop + (last - first + 1) * RowHeight;
        axis.drawGrid(sheet, blockTop, blockBottom);

        for (int scale = first; scale <= last; ++scale) {
            const double rowTop = blockTop + (scale - first) * RowHeight;
            const double middle = rowTop + RowHeight / 2;
            const Comparison::Row &row = result.rows[std::size_t(scale)];
            drawScaleName(sheet, scale, Left, rowTop, NameWidth, RowHeight, 7.5);

            if (row.others.mean) {
                sheet.box(ChartLeft, middle - BarHeight / 2,
                    std::max(axis.at(*row.others.mean) - ChartLeft, 0.4), BarHeight, OthersFill,
                    0.15);
            }
            const std::array<Marker, Comparison::GroupCount> markers { Marker::Self,
                Marker::Subordinates, Marker::Boss, Marker::Colleagues };
            for (int group : { int(Comparison::Subordinates), int(Comparison::Boss),
                     int(Comparison::Colleagues), int(Comparison::Self) }) {
                if (const auto &mean = row.groups[std::size_t(group)].mean)
                    drawMarker(sheet, markers[std::size_t(group)], axis.at(*mean), middle);
            }

            // Self, the three groups, then all others; a held-back cell in italics.
            QList<std::pair<QString, bool>> cells;
            for (int group = 0; group < Comparison::GroupCount; ++group) {
                const Comparison::Cell &cell = row.groups[std::size_t(group)];
                cells.append({ ReportText::cell(cell, group != Comparison::Self || cell.raters > 1),
                    cell.tooFew });
            }
            cells.append({ ReportText::others(row), row.others.tooFew });
            for (int column = 0; column < int(cells.size()); ++column) {
                const auto &[text, heldBack] = cells.at(column);
                const double x = ColumnEdges[std::size_t(column)];
                sheet.setFont(8, false, heldBack);
                sheet.text(x, rowTop, ColumnEdges[std::size_t(column + 1)] - x, RowHeight,
                    Qt::AlignCenter, text, heldBack ? SecondInk : Ink);
            }

            const double gapLeft = ColumnEdges[5];
            const double gapWidth = ColumnEdges[6] - gapLeft;
            if (row.gap) {
                QString gap = ReportText::signedDecimal(*row.gap);
                if (row.gapMarked) {
                    gap += *row.gap > 0 ? u" ▲"_s : u" ▼"_s;
                    sheet.box(
                        gapLeft + 2, rowTop + 0.5, gapWidth - 4, RowHeight - 1, MarkFill, 0.3);
                }
                sheet.setFont(8.5, row.gapMarked);
                sheet.text(gapLeft, rowTop, gapWidth, RowHeight, Qt::AlignCenter, gap);
            } else {
                sheet.setFont(8);
                sheet.text(gapLeft, rowTop, gapWidth, RowHeight, Qt::AlignCenter, u"—"_s);
            }
        }
        y = blockBottom + 1.5;
    }
    axis.drawTicks(sheet, y - 1.5, 4);
    return y + 3;
}

double drawComparisonLegend(Sheet &sheet, double top)
{
    using namespace CompareLayout;
    double x = Left;
    const double middle = top + 2.5;
    sheet.setFont(8);
    auto label = [&](const QString &text) {
        const double width = sheet.textWidth(text) + 1;
        sheet.text(x, top, width, 5, Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width + 5;
    };
    sheet.box(x, middle - BarHeight / 2, 7, BarHeight, OthersFill, 0.15);
    x += 8.5;
    label(u"все другие (среднее)"_s);
    const std::array<std::pair<Marker, QString>, 4> markers { {
        { Marker::Self, u"самооценка"_s },
        { Marker::Subordinates, u"подчиненные"_s },
        { Marker::Boss, u"руководитель"_s },
        { Marker::Colleagues, u"коллеги"_s },
    } };
    for (const auto &[marker, text] : markers) {
        drawMarker(sheet, marker, x + 1.5, middle);
        x += 4;
        label(text);
    }
    sheet.box(x, top + 0.6, 9, 3.8, MarkFill, 0.3);
    sheet.setFont(8, true);
    sheet.text(x, top, 9, 5, Qt::AlignCenter, u"▲ ▼"_s);
    x += 10.5;
    sheet.setFont(8);
    label(u"разница самооценки и всех других не меньше 1,00: выше / ниже"_s);

    double y = top + 6;
    const QStringList notes {
        u"Разница — самооценка минус «все другие». «Все другие» — все оценщики, кроме самого "
        u"оцениваемого; каждый входит в среднее один раз, со средним своих оценок по пунктам "
        u"шкалы, без пунктов, оставленных без оценки (0 или −1)."_s,
        u"Анонимность: группа подчиненных или коллег, в которой меньше 3 оценщиков, своего "
        u"среднего не показывает («менее 3»); её оценки входят в «все другие», если всех других "
        u"не меньше 3. «Скрыто»: из «всех других» и показанных групп можно было бы вычислить "
        u"среднее скрытых групп, в которых вместе меньше 3 человек. Руководитель показан как есть."_s,
    };
    sheet.setFont(7);
    for (const QString &note : notes) {
        const QRectF bounds = sheet.painter().boundingRect(
            sheet.rect(Left, y, Right - Left, 20), Qt::TextWordWrap, note);
        sheet.text(Left, y, Right - Left, 20, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note,
            SecondInk);
        y += sheet.toMm(bounds.height()) + 1;
    }
    return y;
}

} // namespace

namespace ReportPainter {

void paintProfile(QPainter &painter, double dpi, const Record &record)
{
    using namespace ProfileLayout;
    Sheet sheet(painter, dpi);
    double y = drawProfileHeader(sheet, record);
    QStringList partial;
    y = drawProfileChart(sheet, record, y, partial);
    y = drawQualityFlags(sheet, record, y);

    sheet.setFont(7.5);
    QString method = u"Среднее — сумма оценок от 1 до 7, делённая на число оценённых пунктов "
                     u"шкалы; пункты без оценки (0 или −1) в среднее не входят. Сумма — как её "
                     u"подсчитала программа."_s;
    if (!partial.isEmpty())
        method += u" * Оценены не все пункты: "_s + partial.join(u"; "_s) + u'.';
    sheet.text(Left, y, Right - Left, 12, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, method,
        SecondInk);
    drawFooter(sheet, Left, Right, 288, u"профиль одной записи"_s);
}

void paintComparison(QPainter &painter, double dpi, const Comparison::Result &comparison)
{
    using namespace CompareLayout;
    Sheet sheet(painter, dpi);
    double y = drawComparisonHeader(sheet, comparison);
    y = drawComparisonTable(sheet, comparison, y);
    drawComparisonLegend(sheet, y);
    drawFooter(sheet, Left, Right, 203, u"сравнение оценок"_s);
}

} // namespace ReportPainter
