// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPainter.h"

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

// --- what the scales mean --------------------------------------------------

void drawMeanings(PageSheet &sheet, double left, double right, double top, double bottom)
{
    // The longest texts set the type: the largest size at which all 23 fit.
    const double nameWidth = (right - left) > 200 ? 68 : 52;
    // The 3 mm separate the name column from the texts, which take the rest of the width.
    const double textLeft = left + nameWidth + 3;
    const double textWidth = right - textLeft;
    // Laying out a paragraph is most of what the page costs: a size is given
    // up as soon as the texts measured so far are too tall for it, and the
    // heights measured at the size chosen are the ones the texts are drawn in.
    double points = 8.5;
    std::array<double, Scoring::ScaleCount> heights {};
    for (;; points -= 0.25) {
        // At 6 points the size is accepted whatever the total height, which ends the loop. The
        // steps of 0.25 are exact in binary, so 6 is really reached.
        const bool last = points <= 6;
        double height = 0;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            sheet.setFont(points);
            // The 100 mm are only room to measure in; what counts is the height the wrapped text
            // needs at this width. It has to be measured with the same font, width and wrapping as
            // the drawing below.
            const QRectF bounds
                = sheet.painter().boundingRect(sheet.rect(textLeft, 0, textWidth, 100),
                    Qt::TextWordWrap, ScaleMeanings::meaning(scale));
            heights[std::size_t(scale)] = sheet.toMm(bounds.height());
            height += heights[std::size_t(scale)] + 1.6;
            // The 14 mm stand for the two block headings and the space between the blocks.
            // Stopping early leaves later entries of `heights` from a larger size, but the same
            // condition then fails below, so another size is tried before anything is drawn. The
            // last size never stops early, so its heights are complete.
            if (!last && top + height + 14 > bottom)
                break;
        }
        if (top + height + 14 <= bottom || last)
            break;
    }

    double y = top;
    // The scales are drawn in two blocks split at FirstPartTwoScale, each under the title that
    // blockTitle() gives for its first scale.
    for (const auto &[first, last] : { std::pair { 0, FirstPartTwoScale - 1 },
             std::pair { FirstPartTwoScale, Scoring::ScaleCount - 1 } }) {
        sheet.setFont(points + 1, true);
        sheet.text(left, y, right - left, 6, Qt::AlignLeft | Qt::AlignVCenter, blockTitle(first));
        y += 6.5;
        for (int scale = first; scale <= last; ++scale) {
            const double height = heights[std::size_t(scale)];
            const bool unfavourable = ScaleMeanings::higherIsUnfavourable(scale);
            // Painted before the texts so that the fill lies behind them. It reaches 0.6 mm above
            // and below the row, less than the 1.6 mm between rows, so it stays clear of the
            // neighbouring texts.
            if (unfavourable)
                sheet.box(left - 1.5, y - 0.6, right - left + 3, height + 1.2, MarkFill, 0.3);
            sheet.setFont(points, true);
            sheet.text(left, y, nameWidth, height + 1,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ReportText::scaleName(scale));
            if (unfavourable) {
                sheet.setFont(points - 0.5, true, true);
                // Ends with the text beside it, inside the highlight box.
                sheet.text(left, y + height / 2, nameWidth, height / 2,
                    Qt::AlignLeft | Qt::AlignBottom, ReportText::unfavourableMark());
            }
            sheet.setFont(points);
            sheet.text(textLeft, y, textWidth, height + 1,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ScaleMeanings::meaning(scale));
            // The same 1.6 mm as in the measuring loop; changing one without the other would make
            // the chosen size wrong for the page.
            y += height + 1.6;
        }
        y += 1.5;
    }
}

} // namespace

namespace ReportPainter {

// Orientation alone selects the margins, the page height and the number of pages in the footer:
// portrait stands for a profile, landscape for a comparison.
void paintScaleMeanings(
    QPainter &painter, double dpi, QPageLayout::Orientation orientation, const QString &heading)
{
    PageSheet sheet(painter, dpi);
    const bool portrait = orientation == QPageLayout::Portrait;
    const double left = portrait ? ProfileLayout::Left : CompareLayout::Left;
    const double right = portrait ? ProfileLayout::Right : CompareLayout::Right;
    const double height = portrait ? ProfileLayout::PageHeight : CompareLayout::PageHeight;

    drawTitleLine(sheet, left, right, u"Что означают шкалы"_s);
    // The font is set before the heading is elided, because how much text fits the width depends
    // on it.
    sheet.fitFont(heading, right - left, 9.5, 7.5, false);
    sheet.text(left, 17, right - left, 5, Qt::AlignLeft | Qt::AlignVCenter,
        sheet.elided(heading, right - left));
    sheet.setFont(8);
    double y = 23;
    // paragraph() returns the height it used, so the rule and the table move down with the length
    // of this text.
    y += paragraph(sheet, left, y, right - left,
        u"Каждая шкала — среднее оценок ее пунктов от 1 («совершенно неверно»: высказывание "
        u"совсем не характеризует оцениваемого) до 7 («совершенно верно»: характеризует его "
        u"полностью); 4 — середина шкалы. На всех шкалах, кроме T, чем выше, тем "
        u"благоприятнее; на шкале T «Уровень напряженности» выше — хуже: высокие оценки "
        u"неблагоприятны."_s,
        SecondInk);
    y += 1.5;
    sheet.line(left, y, right, y, 0.3, Ink);
    // The table has to end 10 mm above the page's lower edge, 1 mm before the footer starts. The
    // taller the introduction, the less room is left and the smaller the type drawMeanings() may
    // choose.
    drawMeanings(sheet, left, right, y + 1.5, height - 10);
    // The page number is fixed at 2 for both reports; only the total differs, 2 pages for a
    // profile and 3 for a comparison.
    drawFooter(sheet, left, right, height - 9, u"что означают шкалы"_s, 2,
        portrait ? PagesPerReport : PagesPerComparison);
}

} // namespace ReportPainter
