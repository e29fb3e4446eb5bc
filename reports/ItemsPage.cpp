// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPainter.h"

#include "content/Resource.h"
#include "reports/PageParts.h"
#include "reports/PageSheet.h"
#include "reports/ReportText.h"
#include "reports/ScaleMeanings.h"

#include <QPainter>
#include <QRegularExpression>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace PageColours;
using namespace PageParts;

namespace {

// The number, the statement, its scale, then self, subordinates, boss,
// colleagues, both anonymous groups together, all others and the difference:
// their left edges and the right edge of the last.
std::vector<double> itemColumnEdges()
{
    using namespace CompareLayout;
    // The 0 marks the statement's column, which takes whatever the others leave. The fixed widths
    // add up to 145, so its width is Right - Left - 145. A column added here needs a heading in
    // drawItemsHeader(), and the column numbers in drawItemRow() must move with it.
    const std::vector<double> widths { 9, 0, 10, 17, 18, 18, 17, 20, 18, 18 };
    double fixed = 0;
    for (double width : widths)
        fixed += width;
    // Ten columns give eleven edges: column c lies between edges[c] and edges[c + 1], and the last
    // edge comes out at Right.
    std::vector<double> edges { Left };
    for (std::size_t column = 0; column < widths.size(); ++column) {
        const double width = column == 1 ? Right - Left - fixed : widths[column];
        edges.push_back(edges.back() + width);
    }
    return edges;
}

// One height for the stripe, for the limit the statement is shrunk to and for the step from row to
// row.
constexpr double ItemRowHeight = 8.0;

double drawItemsHeader(PageSheet &sheet, const Comparison::Result &result)
{
    using namespace CompareLayout;
    drawTitleLine(sheet, Left, Right, u"Сравнение оценок по пунктам: "_s + result.subjectName);
    sheet.setFont(9);
    // The count in this sentence is a literal 5, not the size of the lists, so it stays the same
    // when a list comes out shorter.
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter,
        u"Пункты, которые все другие оценили выше и ниже всего, и пункты с наибольшей разницей "
        u"между самооценкой и другими; по %1 в каждом списке"_s.arg(5),
        SecondInk);
    sheet.line(Left, 23.5, Right, 23.5, 0.3, Ink);

    const std::vector<double> edges = itemColumnEdges();
    const QStringList headings { u"№"_s, u"Высказывание"_s, u"Шкала"_s, u"Само-\nоценка"_s,
        u"Подчи-\nненные"_s, u"Руково-\nдитель"_s, u"Коллеги"_s, u"Подчиненные\nи коллеги"_s,
        u"Все\nдругие"_s, u"Разница"_s };
    sheet.setFont(7, true);
    for (int column = 0; column < int(headings.size()); ++column) {
        const double x = edges[std::size_t(column)];
        // Bottom alignment puts the last lines of one-line and two-line headings level. Only the
        // statement's heading is set left, as the statements under it are.
        sheet.text(x, 24.5, edges[std::size_t(column + 1)] - x, 7.5,
            (column == 1 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignBottom,
            headings.at(column));
    }
    // The headings end at 24.5 + 7.5 = 32; the first list starts 1 mm below them.
    return 33;
}

// `item` is the item's number, counted from 1, while both tables it is looked up in start at 0:
// item 1 is read at index 0. A number below 1 or above the item count would read outside them.
void drawItemRow(
    PageSheet &sheet, const Comparison::Result &result, int item, double top, bool striped)
{
    using namespace CompareLayout;
    const std::vector<double> edges = itemColumnEdges();
    // The stripe goes down first, as everything painted later in the row has to lie on top of it.
    if (striped)
        sheet.fill(Left, top, Right - Left, ItemRowHeight, Stripe);
    const Comparison::Row &row = result.items[std::size_t(item - 1)];
    const int scale = Scoring::ScaleOfItem[std::size_t(item - 1)];

    sheet.setFont(7.5);
    sheet.text(
        edges[0], top, edges[1] - edges[0], ItemRowHeight, Qt::AlignCenter, QString::number(item));
    // A statement may run to three lines at most; the type shrinks before that.
    // The stored text opens with its number, which has a column of its own.
    const QString statement
        = Resource::itemText(item).simplified().remove(QRegularExpression(u"^\\d+\\.\\s*"_s));
    // The 2 mm taken off keep the statement clear of the scale's letter.
    const double width = edges[2] - edges[1] - 2;
    double points = 7.5;
    sheet.setFont(points);
    // The painter measures with its current font, so each new size is set before the next
    // measurement. The rectangle's 100 is far more than a row, so the height found is that of the
    // wrapped text, and it is held against 8 - 0.4 = 7.6 mm. The size goes down from 7.5 in steps
    // of 0.25 and stops at 6, whether or not the text fits by then.
    while (points > 6
        && sheet.toMm(sheet.painter()
                          .boundingRect(sheet.rect(0, 0, width, 100),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, statement)
                          .height())
            > ItemRowHeight - 0.4) {
        points -= 0.25;
        sheet.setFont(points);
    }
    // The width and the wrapping are those just measured, so the lines break where they did in the
    // measurement.
    sheet.text(edges[1], top, width, ItemRowHeight,
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, statement);

    // The size is set afresh, since the loop above may have left a smaller one.
    sheet.setFont(7.5, true);
    QString letter(Scoring::scaleLetter(scale));
    sheet.text(edges[2], top, edges[3] - edges[2], ItemRowHeight, Qt::AlignCenter, letter);

    // The cells are gathered in the order of the headings: the groups in the order of
    // Comparison::Group, then the two combined means. Cell `index` therefore belongs in column
    // index + 3, after the number, the statement and the scale.
    QList<const Comparison::Cell *> cells;
    for (const Comparison::Cell &cell : row.groups)
        cells << &cell;
    cells << &row.together << &row.others;
    for (int index = 0; index < int(cells.size()); ++index) {
        const Comparison::Cell &cell = *cells.at(index);
        const bool heldBack = cell.heldBack();
        const double x = edges[std::size_t(index + 3)];
        sheet.setFont(7.5, false, heldBack);
        // The groups come first in `cells`, so `index` can be compared with Comparison::Self. The
        // flag is false only for a self-assessment with no more than one rater.
        sheet.text(x, top, edges[std::size_t(index + 4)] - x, ItemRowHeight, Qt::AlignCenter,
            ReportText::cell(cell, index != Comparison::Self || cell.raters > 1),
            heldBack ? SecondInk : Ink);
    }
    const double gapLeft = edges[9];
    const double gapWidth = edges[10] - gapLeft;
    // Without a gap the column gets a dash; a zero would read as full agreement between self and
    // others.
    if (row.gap) {
        QString gap = ReportText::signedDecimal(*row.gap);
        if (row.gapMarked) {
            gap += u' ' + ReportText::gapMark(*row.gap);
            // The box is filled, so it is drawn before the figure. Set in by 1.5 mm on each side,
            // it is 5 mm high in a row of 8.
            sheet.box(gapLeft + 1.5, top + 1.5, gapWidth - 3, ItemRowHeight - 3, MarkFill, 0.3);
        }
        sheet.setFont(8, row.gapMarked);
        sheet.text(gapLeft, top, gapWidth, ItemRowHeight, Qt::AlignCenter, gap);
    } else {
        sheet.setFont(7.5);
        sheet.text(gapLeft, top, gapWidth, ItemRowHeight, Qt::AlignCenter, u"—"_s);
    }
}

// Draws one titled list from `top` down and returns where the next may start. The items are drawn
// in the order given, which is their ranking. Five rows take 5.5 + 5 * 8 + 1.5 = 47 mm, an empty
// list 5.5 + 6.5 = 12 mm.
double drawItemList(PageSheet &sheet, const Comparison::Result &result, const QString &title,
    const QList<int> &items, const QString &none, double top)
{
    using namespace CompareLayout;
    sheet.setFont(8.5, true);
    sheet.text(Left, top, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter, title);
    double y = top + 5.5;
    if (items.isEmpty()) {
        sheet.setFont(7.5, false, true);
        sheet.text(
            Left + 3, y, Right - Left - 3, 5, Qt::AlignLeft | Qt::AlignVCenter, none, SecondInk);
        return y + 6.5;
    }
    for (int index = 0; index < int(items.size()); ++index) {
        // The striping starts over in each list: its first row is plain, its second striped.
        drawItemRow(sheet, result, items.at(index), y, index % 2 == 1);
        y += ItemRowHeight;
    }
    sheet.line(Left, y, Right, y, 0.15, Grid);
    return y + 1.5;
}

} // namespace

namespace ReportPainter {

// Each part returns the height it ended at and the next one starts there, so the header and the
// lists have to be drawn in this order.
void paintComparisonItems(QPainter &painter, double dpi, const Comparison::Result &comparison)
{
    using namespace CompareLayout;
    PageSheet sheet(painter, dpi);
    double y = drawItemsHeader(sheet, comparison);
    const QString noOthers = u"нет пунктов, по которым можно показать среднее всех других"_s;
    y = drawItemList(sheet, comparison, u"Выше всего оценены всеми другими"_s, comparison.bestItems,
        noOthers, y);
    y = drawItemList(sheet, comparison, u"Ниже всего оценены всеми другими"_s,
        comparison.worstItems, noOthers, y);
    y = drawItemList(sheet, comparison, u"Наибольшая разница между самооценкой и всеми другими"_s,
        comparison.widestItems,
        u"нет пунктов, по которым можно показать и самооценку, и среднее всех других"_s, y);

    // The marks come from the same ReportText functions as those in the rows, called with 1 and -1
    // for the two directions, so the legend follows any change to them.
    const QString notes
        = u"Среднее по пункту — среднее оценок от 1 до 7 тех, кто оценил этот пункт; разница — "
          u"самооценка минус «все другие», отмечена %1 или %2 от 1,00. Пункты шкалы T "
          u"«Уровень напряженности» (%3) в списках прочитаны наоборот: выше всего оценено то, что "
          u"говорит о наименьшем напряжении. При равенстве первым идет пункт с меньшим номером. "
          u"Анонимность — по тем же правилам, что на первой странице, и вместе с ней: пункт "
          u"никогда не показывает того, что скрыто по его шкале, а пункт, который оценили не все "
          u"оценщики шкалы, скрыт там, где вычитание из среднего по шкале выдало бы оценку "
          u"одного или двух человек. В списки попадают только пункты, среднее которых можно "
          u"показать."_s.arg(
              ReportText::gapMark(1), ReportText::gapMark(-1), ReportText::unfavourableMark());
    sheet.setFont(6.8);
    // Three full lists end at 33 + 3 * 47 = 174, so the notes normally stand at 180, and shorter
    // lists do not pull them up. Only lists ending below 179 would push them down towards the
    // footer at 203.
    paragraph(sheet, Left, std::max(y + 1, 180.0), Right - Left, notes, SecondInk);
    drawFooter(sheet, Left, Right, 203, u"сравнение оценок по пунктам"_s, 3, PagesPerComparison);
}

} // namespace ReportPainter
