// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPainter.h"

#include "reports/PageParts.h"
#include "reports/PageSheet.h"
#include "reports/ReportText.h"
#include "reports/StatisticsTable.h"

#include <QPainter>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace PageColours;
using namespace PageParts;

namespace {

// The scale's name, then records, mean, SD, α, its interval, the items it is
// computed over, the weakest item with its correlation, α without it, and a
// note: their left edges and the right edge of the last.
std::vector<double> statisticsColumnEdges()
{
    using namespace CompareLayout;
    // Ten widths give eleven edges, so column n spans edges[n] to edges[n + 1]. The 0 marks the
    // note column, which takes what is left of the line: the others add up to 225, so the note
    // gets Right - Left - 225. A new column needs a width here, a heading and a cell at the same
    // position.
    const std::vector<double> widths { 74, 16, 16, 14, 14, 26, 15, 30, 20, 0 };
    std::vector<double> edges { Left };
    double fixed = 0;
    for (double width : widths)
        fixed += width;
    // Each edge is the one before it plus a width, so the last comes out at Right.
    for (std::size_t column = 0; column < widths.size(); ++column)
        edges.push_back(
            edges.back() + (widths[column] > 0 ? widths[column] : Right - Left - fixed));
    return edges;
}

// The test is on the optional and not on the number, so a value of 0 is printed as a figure and
// only a missing one becomes a dash.
QString figure(const std::optional<double> &value)
{
    return value ? ReportText::decimal(*value) : u"—"_s;
}

} // namespace

namespace ReportPainter {

// `grouping` indexes the overview's arrays directly and must lie between 0 and AllForms.
// `options.smallest` only words the notes, while the figures arrive already computed, so it should
// be the same number the overview was made with.
void paintStatistics(QPainter &painter, double dpi, const ScaleStatistics::Overview &overview,
    int grouping, const StatisticsOptions &options, int page, int pages)
{
    using namespace CompareLayout;
    PageSheet sheet(painter, dpi);
    drawTitleLine(sheet, Left, Right,
        u"Надежность шкал: "_s + StatisticsTable::groupingTitle(grouping).toLower());
    QString counted = u"Завершенных записей: %1"_s.arg(overview.records[std::size_t(grouping)]);
    // The part about flagged records appears only when some were left out of this grouping.
    if (overview.flaggedLeftOut[std::size_t(grouping)] > 0) {
        counted += u"; не учтено записей с %1: %2"_s.arg(ReportText::flagMark())
                       .arg(overview.flaggedLeftOut[std::size_t(grouping)]);
    }
    // This count is kept once for the whole overview, not per grouping, so the same number stands
    // on the page of any grouping.
    if (overview.incompleteLeftOut > 0)
        counted += u"; незавершенных не учтено: %1"_s.arg(overview.incompleteLeftOut);
    if (!options.folders.isEmpty())
        counted += u" · "_s + options.folders;
    sheet.setFont(9);
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter,
        sheet.elided(counted, Right - Left), SecondInk);
    sheet.line(Left, 23.5, Right, 23.5, 0.3, Ink);

    const std::vector<double> edges = statisticsColumnEdges();
    const QStringList headings { u"Шкала"_s, u"Записей"_s, u"Среднее"_s, u"SD"_s, u"α"_s,
        u"α, 95\u00A0%\nинтервал"_s, u"Пунктов\nв α"_s, u"Слабейший пункт\n(r с остальными)"_s,
        u"α без него"_s, u"Примечание"_s };
    sheet.setFont(7, true);
    // The first and last headings are left-aligned because the scale names and notes beneath them
    // are; the rest are centred over centred figures. Column 9 reads edges[10], the right edge of
    // the table.
    for (int column = 0; column < int(headings.size()); ++column) {
        const double x = edges[std::size_t(column)];
        sheet.text(x, 24.5, edges[std::size_t(column + 1)] - x, 7.5,
            (column == 0 || column == 9 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignBottom,
            headings.at(column));
    }
    double y = 33;
    constexpr double RowHeight = 5.6;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        if (scale == FirstPartTwoScale)
            sheet.line(Left, y, Right, y, 0.2, Grid);
        // The stripe is filled before the row's texts, which would otherwise be painted over.
        if (scale % 2 == 1)
            sheet.fill(Left, y, Right - Left, RowHeight, Stripe);
        const ScaleStatistics::Reliability &figures
            = overview.scales[std::size_t(grouping)][std::size_t(scale)];
        drawScaleName(sheet, scale, edges[0], y, edges[1] - edges[0] - 2, RowHeight, 7.5);
        // Null whenever α is not given, so the last two figure cells then show dashes. When it is
        // set, its itemRest holds a value, and it can be dereferenced below without a check.
        const ScaleStatistics::ItemStatistics *weakest = StatisticsTable::weakestItem(figures);
        // Eight cells in the order of headings 1 to 8; the scale name before them and the note
        // after them are drawn separately.
        const QStringList cells {
            QString::number(figures.records),
            figure(figures.mean),
            figure(figures.sd),
            figure(figures.alpha),
            figures.lower && figures.upper ? ReportText::decimal(*figures.lower) + u" – "_s
                    + ReportText::decimal(*figures.upper)
                                           : u"—"_s,
            figures.alpha
                ? u"%1\u00A0из\u00A0%2"_s.arg(figures.itemsUsed).arg(Scoring::scaleItemCount(scale))
                : u"—"_s,
            weakest ? u"%1 (%2)"_s.arg(weakest->item).arg(ReportText::decimal(*weakest->itemRest))
                    : u"—"_s,
            weakest ? figure(weakest->alphaIfLeftOut) : u"—"_s,
        };
        // Cell n belongs to table column n + 1, since column 0 holds the name: α is cell 3 and
        // lies between edges[4] and edges[5].
        for (int column = 0; column < int(cells.size()); ++column) {
            const double x = edges[std::size_t(column + 1)];
            // Only a computed α is bold; the dash in its place stays regular.
            sheet.setFont(7.5, column == 3 && figures.alpha);
            sheet.text(x, y, edges[std::size_t(column + 2)] - x, RowHeight, Qt::AlignCenter,
                cells.at(column));
        }
        // The brief wording is used because the needed number of records is given in the notes
        // under the table. With α computed the text is empty and the column stays blank.
        sheet.setFont(6.8);
        const double noteWidth = edges[10] - edges[9];
        sheet.text(edges[9], y, noteWidth, RowHeight, Qt::AlignLeft | Qt::AlignVCenter,
            sheet.elided(StatisticsTable::statusText(figures, options.smallest, true), noteWidth),
            SecondInk);
        y += RowHeight;
    }
    sheet.line(Left, y, Right, y, 0.15, Grid);

    // The smallest sample fills %1, the one place marker here. The percent signs after 95 are
    // followed by a space and not a digit, so arg() leaves them as they are.
    const QString notes
        = u"Среднее и SD — по средним записей по шкале. α — Кронбаха, по ковариациям ответов "
          u"на пункты шкалы (пункт, который оценили не все, — по парам тех, кто оценил оба), с "
          u"95\u00A0% интервалом по Фельдту; пункт, на который все ответили одинаково, в α не "
          u"входит. "
          u"Слабейший пункт — с наименьшей корреляцией с суммой остальных пунктов шкалы; «α без "
          u"него» выше α — значит, пункт хуже других согласуется со шкалой. α дается только при "
          u"не меньше\u00A0%1 записях на каждую пару пунктов: при меньшем числе интервал слишком "
          u"широк, чтобы о чем-то говорить. Обычно α от 0,70 считают приемлемой, от 0,80 — "
          u"хорошей. Полные цифры по каждому пункту — в --csv и --xlsx."_s.arg(options.smallest);
    sheet.setFont(6.8);
    // The notes start from the y the rows ended at, so they move down with the table if a row is
    // added or made taller.
    paragraph(sheet, Left, y + 2, Right - Left, notes, SecondInk);
    drawFooter(sheet, Left, Right, 203, u"надежность шкал"_s, page, pages);
}

} // namespace ReportPainter
