// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPainter.h"

#include "reports/ComparisonSummary.h"
#include "reports/PageAxis.h"
#include "reports/PageParts.h"
#include "reports/PageSheet.h"
#include "reports/ReportText.h"
#include "reports/ScaleMeanings.h"
#include "reports/ScaleProfile.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace PageColours;
using namespace PageParts;

namespace {

// --- comparison of one manager's raters -----------------------------------

// Self, subordinates, boss, colleagues, both anonymous groups together, all
// others, the gap and, with a norm, the percentile: their left edges and the
// right edge of the last.
std::vector<double> compareColumnEdges(bool percentiles)
{
    // Widths in millimetres, in the order of the headings in drawComparisonTable(). With a norm
    // the eight columns take 144 mm, without one the seven take 141.5, so the first seven are
    // narrowed to make room for the percentile.
    const std::vector<double> widths = percentiles
        ? std::vector<double> { 16, 18.5, 19, 17, 21, 18.5, 19, 15 }
        : std::vector<double> { 18, 20, 20.5, 18.5, 23, 20.5, 21 };
    double total = 0;
    for (double width : widths)
        total += width;
    // The columns are laid from the right: the first edge is set back by the total, so the last
    // edge falls on CompareLayout::Right. There is one edge more than there are widths, 9 with
    // percentiles and 8 without, and column n lies between edges n and n + 1.
    std::vector<double> edges { CompareLayout::Right - total };
    for (double width : widths)
        edges.push_back(edges.back() + width);
    return edges;
}

// The shapes that stand for means on the chart. Together has no counterpart in Comparison::Group,
// so the table maps groups to markers through an array of its own.
enum class Marker { Self, Subordinates, Boss, Colleagues, Together };

// Draws one mark centred on (x, y), given in millimetres and scaled here to the painter's units.
// The painter's pen and brush are changed and not restored, except that the brush ends as NoBrush.
void drawMarker(PageSheet &sheet, Marker marker, double x, double y)
{
    QPainter &painter = sheet.painter();
    painter.setPen(QPen(Ink, sheet.mm(0.2)));
    // White inside rather than empty, so that a mark drawn later covers what lies beneath it and
    // its outline stays readable. The boss's square replaces this brush below.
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
    case Marker::Boss: {
        // An open square, drawn over the others and larger than the self
        // diamond's middle: where the boss and another mark meet, both show.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Ink, sheet.mm(0.3)));
        // The square's half side of 1.25 mm lies between the self diamond's centre and its tips at
        // 1.55 mm, so on equal means the four tips stick out 0.3 mm past the sides while the
        // square's corners stay outside the diamond.
        const double half = sheet.mm(1.25);
        painter.drawRect(QRectF(c - QPointF(half, half), c + QPointF(half, half)));
        break;
    }
    case Marker::Colleagues:
        painter.drawEllipse(c, r * 0.9, r * 0.9);
        break;
    case Marker::Together:
        painter.drawPolygon(QPolygonF(
            { c + QPointF(0, r * 1.1), c + QPointF(r, -r * 0.8), c + QPointF(-r, -r * 0.8) }));
        break;
    }
    // Without this, shapes drawn next with the same painter could come out filled with the
    // marker's white or ink.
    painter.setBrush(Qt::NoBrush);
}

// Writes the title, the job and dates, and the count line at fixed heights, then returns where the
// summary may start, 1 mm below the closing rule.
double drawComparisonHeader(PageSheet &sheet, const Comparison::Result &result)
{
    using namespace CompareLayout;
    drawTitleLine(sheet, Left, Right, u"Сравнение оценок: "_s + result.subjectName);

    // The dates always show; a long job title gives way to them.
    const QString dates = u"оценки завершены с %1 по %2"_s.arg(
        ReportText::date(result.firstFinished), ReportText::date(result.lastFinished));
    sheet.setFont(10);
    QString subtitle = dates;
    if (!result.subjectJob.isEmpty()) {
        const QString separator = u" · "_s;
        // The width left for the job once the separator and dates have theirs. It is measured in
        // the current font, so the size 10 set above has to come first.
        const double room = Right - Left - sheet.textWidth(dates + separator);
        subtitle = sheet.elided(result.subjectJob, room) + separator + dates;
    }
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter, subtitle);

    QString countLine = u"Учтено завершенных записей: %1 (всего %2)"_s
                            .arg(ReportText::raterCounts(result).join(u", "_s))
                            .arg(result.recordCount());
    // Journal and incomplete counts are mentioned when above zero, so an ordinary comparison keeps
    // a short line.
    if (result.unsealed > 0)
        countLine += u"; восстановлено по журналу: %1"_s.arg(result.unsealed);
    for (const QString &note : ReportText::leftOutNotes(result))
        countLine += u"; "_s + note;
    if (result.incompleteLeftOut > 0)
        countLine += u"; незавершенных не учтено: %1"_s.arg(result.incompleteLeftOut);
    // Fitted after the last addition, because the size depends on the whole text: notes added
    // later would not be counted in the width.
    sheet.fitFont(countLine, Right - Left, 9, 6.5, false);
    sheet.text(Left, 22.5, Right - Left, 5, Qt::AlignLeft | Qt::AlignVCenter, countLine, SecondInk);
    sheet.line(Left, 28.5, Right, 28.5, 0.3, Ink);
    return 29.5;
}

// The scale's name without its closing full stop, as a list names it.
QString listedName(int scale)
{
    // A copy, so chopping leaves the shared name alone. One full stop at most is removed, and a
    // name without one comes back unchanged.
    QString name = ReportText::scaleName(scale);
    if (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

// Strengths, blind spots and hidden strengths, with the rule that put each
// scale there; the reference is the norm's where there is one, else the
// manager's own level over every scale.
double drawComparisonSummary(PageSheet &sheet, const Comparison::Result &result,
    const ReportPainter::ComparisonOptions &options, double top)
{
    using namespace CompareLayout;
    using namespace ComparisonSummary;
    // The means are turned into the summary's form, a reference level is chosen for them, and
    // classify() then gives each scale its placement. The placements are indexed by scale, as the
    // rows are.
    const Scales scales = fromComparison(result);
    const Reference reference
        = options.norm ? normReference(options.norm->norm) : profileReference(scales);
    const std::array<Placement, Scoring::ScaleCount> placements = classify(scales, reference);
    struct List
    {
        Kind kind;
        QString title;
        QList<int> scales;
    };
    // The order here is the order printed. A placement has a single kind, so a scale enters one
    // list at most, and a scale of any other kind is named in none.
    std::array<List, 3> lists { {
        { Kind::Strength, u"Сильные стороны"_s, {} },
        { Kind::BlindSpot, u"Слепые зоны"_s, {} },
        { Kind::HiddenStrength, u"Скрытые сильные стороны"_s, {} },
    } };
    // Scales are gathered by index, so a list follows the table's order and not the size of the
    // figures.
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        for (List &list : lists) {
            if (placements[std::size_t(scale)].kind == list.kind)
                list.scales << scale;
        }
    }
    // Tells two kinds of empty list apart: with at least one mean of all others known, an empty
    // list means that no scale qualified; with none known, nothing could be judged and the text
    // says so.
    const bool anyOthers = std::any_of(
        scales.begin(), scales.end(), [](const Means &means) { return means.others.has_value(); });
    constexpr double TitleWidth = 42;
    constexpr double LineHeight = 3.6;
    double y = top;
    for (const List &list : lists) {
        sheet.setFont(7.5, true);
        sheet.text(Left, y, TitleWidth, LineHeight, Qt::AlignLeft | Qt::AlignVCenter, list.title);
        // Names while they fit on the line; a long list by its letters, each
        // with its figure, which the table below gives in full.
        QStringList named;
        QStringList lettered;
        for (int scale : list.scales) {
            const Placement &placement = placements[std::size_t(scale)];
            // A strength shows the others' mean, the two other kinds the signed self-minus-others
            // gap. Both are read without a check, so classify() must have set others for a
            // Strength and gap for a BlindSpot or HiddenStrength.
            const QString figure = list.kind == Kind::Strength
                ? ReportText::decimal(*placement.others)
                : ReportText::signedDecimal(*placement.gap);
            named << listedName(scale) + u" ("_s + figure + u')';
            lettered << QString(Scoring::scaleLetter(scale)) + u" ("_s + figure + u')';
        }
        QString text = named.join(u"; "_s);
        // Back from the title's bold before measuring: textWidth() goes by the current font, and
        // bold widths would switch to letters too early.
        sheet.setFont(7.5);
        if (sheet.textWidth(text) > Right - Left - TitleWidth)
            text = lettered.join(u", "_s);
        if (list.scales.isEmpty())
            text = anyOthers ? u"нет"_s : u"не определены: среднее всех других не показано"_s;
        // Even the letters may be too wide, so the font may go down from 7.5 to 6, and the text is
        // elided to the same width when drawn. Each list thus keeps to one line, which the fixed
        // step of y relies on.
        sheet.fitFont(text, Right - Left - TitleWidth, 7.5, 6, false);
        sheet.text(Left + TitleWidth, y, Right - Left - TitleWidth, LineHeight,
            Qt::AlignLeft | Qt::AlignVCenter, sheet.elided(text, Right - Left - TitleWidth));
        y += LineHeight;
    }
    // Without a norm the level is one figure for all scales, so scale 0's placement can supply it.
    // When there is no such level the bracket is left out instead of reading an empty optional.
    QString rule = options.norm
        ? u"Уровень — среднее по шкале у руководителей нормы (%1). "_s.arg(
            options.norm->norm.managers)
        : u"Уровень — среднее всех других по всем шкалам у этого руководителя%1. "_s.arg(
            reference[0] ? u" (%1)"_s.arg(ReportText::decimal(*placements[0].reference))
                         : QString());
    // The thresholds come from the constants classify() is explained by, so the wording follows
    // when they change. The reversal on scale T turns a mean of 2.50 into 8 − 2.50 = 5.50, which
    // makes a low tension read as a high figure like the others.
    rule += u"Сильная сторона: все другие на %1 и больше выше уровня (в скобках — их среднее); "
            u"скрытая сильная сторона: к тому же самооценка на %2 и больше ниже других; слепая "
            u"зона: самооценка на %2 и больше выше других, а другие не выше уровня на %1 (в "
            u"скобках — разница). На шкале T все числа прочитаны наоборот (8 минус среднее), "
            u"чтобы и там выше значило лучше."_s.arg(
                ReportText::decimal(HighAbove), ReportText::decimal(WideGap));
    sheet.setFont(6.6);
    // paragraph() returns the height it used, so the rule below moves down with a longer text.
    y += paragraph(sheet, Left, y + 0.3, Right - Left, rule, SecondInk) + 0.8;
    sheet.line(Left, y, Right, y, 0.2, Grid);
    return y + 0.6;
}

// Draws the headings, then two blocks of scales, each row holding a name, a chart and the figures.
// Within a block the order of painting matters: stripes, grid, bar, marks and text, as later
// layers cover earlier ones. Returns the height at which the legend starts.
double drawComparisonTable(PageSheet &sheet, const Comparison::Result &result,
    const ReportPainter::ComparisonOptions &options, double top)
{
    using namespace CompareLayout;
    // Grid, ticks, bars and marks all take their positions from this one axis, which keeps them
    // aligned.
    const PageAxis axis { ChartLeft, ChartWidth };
    const std::vector<double> edges = compareColumnEdges(options.norm != nullptr);
    // The order is shared with compareColumnEdges() and with the cells gathered in each row: four
    // groups, together, all others, gap, then the percentile. A column added or moved in one place
    // has to be changed in all three.
    QStringList headings { u"Само-\nоценка"_s, u"Подчи-\nненные"_s, u"Руково-\nдитель"_s,
        u"Коллеги"_s, u"Подчиненные\nи коллеги"_s, u"Все\nдругие"_s, u"Разница"_s };
    if (options.norm)
        headings << u"Процен-\nтиль / ст."_s;
    // Stays empty without a norm. With one, a scale that has no percentile prints a dash.
    std::array<std::optional<double>, Scoring::ScaleCount> percentiles {};
    if (options.norm)
        percentiles = Norms::placement(options.norm->norm, result);

    double y = top;
    sheet.setFont(7, true);
    sheet.text(Left, y, NameWidth, 8, Qt::AlignLeft | Qt::AlignBottom, u"Шкала"_s);
    for (int column = 0; column < int(headings.size()); ++column) {
        const double x = edges[std::size_t(column)];
        sheet.text(x, y, edges[std::size_t(column + 1)] - x, 8, Qt::AlignHCenter | Qt::AlignBottom,
            headings.at(column));
    }
    sheet.setFont(7);
    sheet.text(ChartLeft - 4, y, ChartWidth + 8, 4, Qt::AlignCenter, u"средняя оценка, от 1 до 7"_s,
        SecondInk);
    axis.drawTicks(sheet, y + 4, 4);
    y += 8.5;

    // Both ends of a pair are inclusive, hence the + 1 in the block's height below: a block from 0
    // to 4 would be five rows high.
    for (const auto &[first, last] : { std::pair { 0, FirstPartTwoScale - 1 },
             std::pair { FirstPartTwoScale, Scoring::ScaleCount - 1 } }) {
        sheet.setFont(8.5, true);
        sheet.text(Left, y, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter, blockTitle(first));
        y += 5.5;
        const double blockTop = y;
        // The stripes are laid for the whole block before the grid, since a stripe painted row by
        // row would cover the grid lines. Counting from the block's first scale leaves the first
        // row of both blocks unstriped.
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

            // The bar is for all others and is missing when their mean is held back. The minimum
            // of 0.4 mm keeps a mean at the very left of the axis visible.
            if (row.others.mean) {
                sheet.box(ChartLeft, middle - BarHeight / 2,
                    std::max(axis.at(*row.others.mean) - ChartLeft, 0.4), BarHeight, OthersFill,
                    0.15);
            }
            // "Together" is drawn where it stands in for a group held back.
            const bool bothApart = row.groups[Comparison::Subordinates].mean
                && row.groups[Comparison::Colleagues].mean;
            // One group's mean missing is enough to draw the joint mark, for example with 5
            // subordinates and 2 colleagues shown only together. When both groups have their own
            // marks it is left off the chart, though its column still prints the cell.
            if (row.together.mean && !bothApart)
                drawMarker(sheet, Marker::Together, axis.at(*row.together.mean), middle);
            // Indexed by Comparison::Group, so it must list the markers in that enum's numbering,
            // whatever order the loop below draws them in.
            const std::array<Marker, Comparison::GroupCount> markers { Marker::Self,
                Marker::Subordinates, Marker::Boss, Marker::Colleagues };
            // The boss last: its open square is never hidden under another mark.
            for (int group : { int(Comparison::Subordinates), int(Comparison::Colleagues),
                     int(Comparison::Self), int(Comparison::Boss) }) {
                if (const auto &mean = row.groups[std::size_t(group)].mean)
                    drawMarker(sheet, markers[std::size_t(group)], axis.at(*mean), middle);
            }

            // Self, the three groups, together, then all others; a held-back cell
            // in italics.
            QList<const Comparison::Cell *> cells;
            for (const Comparison::Cell &cell : row.groups)
                cells << &cell;
            cells << &row.together << &row.others;
            for (int column = 0; column < int(cells.size()); ++column) {
                const Comparison::Cell &cell = *cells.at(column);
                // Held back means that there are raters but no mean: 2 raters without a mean give
                // grey italics, while a cell with no raters at all stays upright and in ink.
                const bool heldBack = cell.heldBack();
                const double x = edges[std::size_t(column)];
                sheet.setFont(7.5, false, heldBack);
                // The flag is false just for a self-assessment with no more than one rater; a
                // second one, or any other column, sets it.
                QString text
                    = ReportText::cell(cell, column != Comparison::Self || cell.raters > 1);
                if (cell.disagree())
                    text += u' ' + ReportText::disagreementMark();
                sheet.text(x, rowTop, edges[std::size_t(column + 1)] - x, RowHeight,
                    Qt::AlignCenter, text, heldBack ? SecondInk : Ink);
            }

            // Edge 7 is the table's right edge without a norm and the percentile column's left
            // edge with one, so the gap column needs no separate case.
            const double gapLeft = edges[6];
            const double gapWidth = edges[7] - gapLeft;
            // The gap exists when both self and all others are shown; otherwise a dash stands in
            // the column.
            if (row.gap) {
                QString gap = ReportText::signedDecimal(*row.gap);
                // The mark goes by the printed value, so a gap of 0.996, shown as 1,00, is marked.
                // The box is painted before the text, which its fill would otherwise cover.
                if (row.gapMarked) {
                    gap += u' ' + ReportText::gapMark(*row.gap);
                    sheet.box(
                        gapLeft + 1.5, rowTop + 0.5, gapWidth - 3, RowHeight - 1, MarkFill, 0.3);
                }
                sheet.setFont(8, row.gapMarked);
                sheet.text(gapLeft, rowTop, gapWidth, RowHeight, Qt::AlignCenter, gap);
            } else {
                sheet.setFont(7.5);
                sheet.text(gapLeft, rowTop, gapWidth, RowHeight, Qt::AlignCenter, u"—"_s);
            }
            // Edge 8 exists only in the layout with percentiles, so this condition must match the
            // one that chose the edges.
            if (options.norm) {
                const auto &percent = percentiles[std::size_t(scale)];
                sheet.setFont(7.5);
                sheet.text(edges[7], rowTop, edges[8] - edges[7], RowHeight, Qt::AlignCenter,
                    percent ? normPlaceText(*percent) : u"—"_s);
            }
        }
        y = blockBottom + 1.5;
    }
    // Takes back the spacing added after the last block, so the lower ticks start right at its
    // bottom edge.
    axis.drawTicks(sheet, y - 1.5, 4);
    return y + 3;
}

// Lays the key out as one line from left to right, with x as the running position, then sets the
// notes below it as paragraphs.
double drawComparisonLegend(PageSheet &sheet, const Comparison::Result &result,
    const ReportPainter::ComparisonOptions &options, double top)
{
    using namespace CompareLayout;
    double x = Left;
    const double middle = top + 2.5;
    sheet.setFont(7.5);
    // Draws at x and moves it past the text and a gap of 4 mm. The width is measured in the
    // current font, so the regular 7.5 has to be set before each call; the bold sample below sets
    // it again for that reason.
    auto label = [&](const QString &text) {
        const double width = sheet.textWidth(text) + 1;
        sheet.text(x, top, width, 5, Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width + 4;
    };
    sheet.box(x, middle - BarHeight / 2, 7, BarHeight, OthersFill, 0.15);
    x += 8.5;
    label(u"все другие (среднее)"_s);
    const std::array<std::pair<Marker, QString>, 5> markers { {
        { Marker::Self, u"самооценка"_s },
        { Marker::Subordinates, u"подчиненные"_s },
        { Marker::Boss, u"руководитель"_s },
        { Marker::Colleagues, u"коллеги"_s },
        { Marker::Together, u"подчиненные и коллеги вместе"_s },
    } };
    // Each mark is centred 1.5 mm into its 4 mm slot. Going through drawMarker() keeps the key the
    // same as the chart.
    for (const auto &[marker, text] : markers) {
        drawMarker(sheet, marker, x + 1.5, middle);
        x += 4;
        label(text);
    }
    // A sample of the marked gap, with the signs for both directions side by side in the fill and
    // bold type the table uses.
    sheet.box(x, top + 0.6, 9, 3.8, MarkFill, 0.3);
    sheet.setFont(7.5, true);
    sheet.text(
        x, top, 9, 5, Qt::AlignCenter, ReportText::gapMark(1) + u' ' + ReportText::gapMark(-1));
    x += 10.5;
    sheet.setFont(7.5);
    // The threshold is written out in the text, so it has to be kept equal to
    // Comparison::MarkedGap by hand, as the 3 in the notes below has to match
    // SmallestAnonymousGroup.
    label(u"разница от 1,00: самооценка выше / ниже других"_s);

    QStringList notes {
        u"Разница — самооценка минус «все другие». «Все другие» — все оценщики, кроме самого "
        u"оцениваемого; каждый входит в среднее один раз, со средним своих оценок по пунктам "
        u"шкалы, без пунктов, оставленных без оценки (0 или −1). "_s
            + ReportText::tensionReading(true, options.norm != nullptr)
            + u" %1 — оценщики расходятся: согласие rwg ниже 0,50 (1 — ответы одинаковы, 0 — "
              u"разброс как у случайных; от 3 оценщиков, оценивших все пункты шкалы), среднее "
              u"не общее мнение."_s.arg(ReportText::disagreementMark()),
    };
    // Why «все другие» can be hidden although it covers three people: with a boss at 6.00 and two
    // subordinates, a shown mean of 4.00 gives 3 × 4.00 − 6.00 = 6.00, and so the two
    // subordinates' mean of 3.00.
    QString anonymity
        = u"Анонимность: никакое среднее на странице, ни прямо, ни вычитанием одного из другого, "
          u"не относится к менее чем 3 подчиненным и коллегам. Группа показана своим столбцом, "
          u"если в ней не меньше\u00A03 оценщиков, а в другой группе никого или тоже не "
          u"меньше\u00A03; "
          u"иначе подчиненные и коллеги видны только вместе («вместе»; «менее\u00A03» — в группе "
          u"меньше\u00A03 человек). «Скрыто»: «все другие» за вычетом руководителя выдали бы "
          u"среднее "
          u"одного или двух человек. Руководитель показан как есть."_s;
    // Scales are decided one by one, so a single held row is enough to bring in the explanation,
    // which is printed once for the page.
    const bool held = std::any_of(result.rows.begin(), result.rows.end(),
        [](const Comparison::Row &row) { return row.heldForNewest; });
    if (held) {
        anonymity += u" Здесь группы показаны вместе еще на одну оценку: последняя оценка дала "
                     u"одной из них третьего человека, и раздельные столбцы вместе с предыдущей "
                     u"страницей выдали бы среднее двух человек."_s;
    }
    // Printed on every comparison, so the result passed in must come from compare() with
    // Options::history set; nothing here can tell whether it was.
    anonymity += u" Страница проверена и вместе со всеми выданными раньше страницами об этом "
                 u"руководителе: никакое их сочетание не выдает среднего менее чем 3 человек."_s;
    if (std::any_of(result.rows.begin(), result.rows.end(),
            [](const Comparison::Row &row) { return row.heldForEarlierPages; })) {
        anonymity += u" Поэтому здесь часть столбцов объединена или скрыта («скрыто»): вместе с "
                     u"выданными раньше страницами они выдали бы оценки отдельных людей. Они "
                     u"откроются, когда придут еще не меньше\u00A03 оценок; выдавайте страницу, "
                     u"когда собраны все оценки."_s;
    }
    // Tells the reader why flagged ratings still count although they were to be left out.
    if (result.flaggedKept) {
        anonymity += u" Оценки подчиненных и коллег с %1 здесь учтены: их так мало, что число "
                     u"неучтенных выдало бы оценщиков."_s.arg(ReportText::flagMark());
    }
    notes << anonymity;
    QString flags = ReportText::flagMark()
        + u" у числа записей — сколько из них с признаками для проверки ("_s + flagThresholds()
        + u")."_s;
    // The count covers what was left out on request, so the sentence does not appear where flagged
    // records are merely marked.
    if (result.flaggedLeftOutCount() > 0)
        flags += u" Записи с %1 в этом сравнении не учтены."_s.arg(ReportText::flagMark());
    if (options.norm)
        flags += u' ' + normNote(*options.norm, u"у этого руководителя"_s);
    notes << flags;

    // Starts below the 5 mm key line; every paragraph then pushes the next one down by its own
    // height.
    double y = top + 6;
    sheet.setFont(6.8);
    for (const QString &note : std::as_const(notes))
        y += paragraph(sheet, Left, y, Right - Left, note, SecondInk) + 0.6;
    return y;
}

} // namespace

namespace ReportPainter {

// Paints the first page of a comparison from top to bottom. Each part returns the height where the
// next begins, so the calls must keep this order; the header and the footer alone have fixed
// places. Withholding is decided before this point, in the Comparison::Result, and the drawing
// shows just the means present in it.
void paintComparison(QPainter &painter, double dpi, const Comparison::Result &comparison,
    const ComparisonOptions &options)
{
    using namespace CompareLayout;
    PageSheet sheet(painter, dpi);
    double y = drawComparisonHeader(sheet, comparison);
    y = drawComparisonSummary(sheet, comparison, options, y);
    y = drawComparisonTable(sheet, comparison, options, y);
    drawComparisonLegend(sheet, comparison, options, y);
    drawFooter(sheet, Left, Right, 203, u"сравнение оценок"_s, 1, PagesPerComparison);
}

} // namespace ReportPainter
