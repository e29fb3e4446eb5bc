// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPainter.h"

#include "reports/Norms.h"
#include "reports/PageAxis.h"
#include "reports/PageParts.h"
#include "reports/PageSheet.h"
#include "reports/ReportText.h"
#include "reports/ScaleMeanings.h"
#include "reports/ScaleProfile.h"
#include "reports/TeamOverview.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace PageColours;
using namespace PageParts;

namespace {

// --- several managers on one page ------------------------------------------

namespace TeamLayout {
    constexpr double Left = 12;
    constexpr double Right = 285;
    constexpr double NameWidth = 52;
    constexpr double CountWidth = 12;
    constexpr double TableTop = 31;
    constexpr double HeadHeight = 7;
    constexpr double RowHeight = 8;
    // Sixteen rows of 8 below a head of 7,5 end at 31 + 7,5 + 128 = 166,5. The legend begins 3
    // lower, at 169,5, and has to fit above the footer at 203, so more or taller rows take their
    // room from the legend.
    constexpr int RowsPerPage = 16;
    // The scales share what the two left columns leave: 285 - 12 - 52 - 12 = 209, divided by their
    // number.
    constexpr double CellWidth = (Right - Left - NameWidth - CountWidth) / Scoring::ScaleCount;
} // namespace TeamLayout

// The favourable reading of a mean: on T, where a high mean is the
// unfavourable end, turned over.
double favourable(int scale, double mean)
{
    // Mirrors the mean within the axis: with ends 1 and 7, a mean of 2,5 on such a scale reads as
    // 5,5. Applying it twice gives the mean back, so it must be done exactly once before shading.
    return ScaleMeanings::higherIsUnfavourable(scale)
        ? ScaleProfile::LowestScore + ScaleProfile::HighestScore - mean
        : mean;
}

// The shading runs over the means actually shown on the pages (read
// favourably), not over the whole 1-to-7 axis: real means lie within a point
// or two of each other, and over the axis they would all come out one grey.
struct ShadeRange
{
    // The whole axis is the fallback for when no manager has a mean to show.
    double lowest = ScaleProfile::LowestScore;
    double highest = ScaleProfile::HighestScore;
};

// Takes in the managers of all pages, not just the rows of one, so that a given grey stands for
// the same reading throughout. Self-assessments are left out, as they are not what the cells are
// shaded by.
ShadeRange shadeRange(const QList<TeamOverview::Manager> &managers)
{
    std::optional<double> lowest;
    std::optional<double> highest;
    for (const TeamOverview::Manager &manager : managers) {
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const auto &mean = manager.others[std::size_t(scale)].mean;
            // A missing or withheld mean has no part in the range, so it cannot shift the shades
            // either.
            if (!mean)
                continue;
            const double score = favourable(scale, *mean);
            lowest = lowest ? std::min(*lowest, score) : score;
            highest = highest ? std::max(*highest, score) : score;
        }
    }
    if (!lowest)
        return {};
    return { *lowest, *highest };
}

// Darker is stronger, so that a department's strong and weak scales show at a
// glance; on T darker is calmer. One value alone is a middle grey.
QColor teamShade(const ShadeRange &range, double score)
{
    // When the lowest and highest coincide the division would be by zero, so the share is fixed at
    // one half. Otherwise, in a range of 4 to 6, a score of 5,5 has the share 0,75.
    const double span = range.highest - range.lowest;
    const double share = span < 1e-9 ? 0.5 : std::clamp((score - range.lowest) / span, 0.0, 1.0);
    // Grey runs from 248 for the lowest to 70 for the highest, never pure white or black. A share
    // of 0,5 gives 159, and 0,75 gives 114,5, rounded to 115.
    const int grey = int(std::lround(248 - share * (248 - 70)));
    return QColor(grey, grey, grey);
}

void drawTeamHeader(PageSheet &sheet, const QList<TeamOverview::Manager> &managers)
{
    using namespace TeamLayout;
    drawTitleLine(sheet, Left, Right, u"Обзор по коллективу"_s);
    QDateTime first;
    QDateTime last;
    for (const TeamOverview::Manager &manager : managers) {
        // The first manager's date seeds the search, as a default QDateTime is not valid; after
        // that only an earlier one replaces it.
        if (!first.isValid() || manager.firstFinished < first)
            first = manager.firstFinished;
        if (!last.isValid() || manager.lastFinished > last)
            last = manager.lastFinished;
    }
    sheet.setFont(9.5);
    // The number is that of the whole list, also on a page that shows only some of the managers.
    // The first arg() fills %1, the second call the two dates.
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter,
        u"Руководителей: %1 · оценки завершены с %2 по %3 · в клетке: среднее «всех других» "
        u"(крупно) и самооценка (мелко), от 1 до 7"_s.arg(managers.size())
            .arg(ReportText::date(first), ReportText::date(last)));
    sheet.line(Left, 28.5, Right, 28.5, 0.3, Ink);
}

// Draws up to RowsPerPage managers from index `firstRow` on and returns the y just below the last
// row, from which the caller places the legend.
double drawTeamTable(PageSheet &sheet, const QList<TeamOverview::Manager> &managers, int firstRow,
    const ShadeRange &range, const NormScores::Reference *norm)
{
    using namespace TeamLayout;
    const double scalesLeft = Left + NameWidth + CountWidth;
    double y = TableTop;
    sheet.setFont(7, true);
    sheet.text(Left, y, NameWidth, HeadHeight, Qt::AlignLeft | Qt::AlignBottom, u"Оцениваемый"_s);
    sheet.text(Left + NameWidth, y, CountWidth, HeadHeight, Qt::AlignHCenter | Qt::AlignBottom,
        u"Других\nоценок"_s);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const double x = scalesLeft + scale * CellWidth;
        sheet.setFont(8.5, true);
        sheet.text(x, y, CellWidth, HeadHeight - 2.5, Qt::AlignHCenter | Qt::AlignBottom,
            QString(Scoring::scaleLetter(scale)));
        // The mark under the letter warns that a high mean is the unfavourable end here, because
        // the cells print the mean as it is and only the shade is turned over.
        if (ScaleMeanings::higherIsUnfavourable(scale)) {
            sheet.setFont(5, false, true);
            sheet.text(x - 1, y + HeadHeight - 2.5, CellWidth + 2, 2.5, Qt::AlignCenter,
                ReportText::unfavourableMark(), SecondInk);
        }
    }
    y += HeadHeight + 0.5;
    sheet.line(Left, y - 0.25, Right, y - 0.25, 0.2, Ink);

    // The last page may be short: with 20 managers and firstRow 16, rows 16 to 19 are drawn.
    const int lastRow = std::min(int(managers.size()), firstRow + RowsPerPage);
    for (int index = firstRow; index < lastRow; ++index) {
        const TeamOverview::Manager &manager = managers.at(index);
        // Counted from the page's first row, so a page begins unstriped wherever it starts in the
        // list. The stripe ends at the count column, since the scale cells have fills of their
        // own.
        if ((index - firstRow) % 2 == 1)
            sheet.fill(Left, y, NameWidth + CountWidth, RowHeight, Stripe);
        // A long name is first set smaller, from 8 down to 6,5, and only cut short if it still
        // does not fit.
        sheet.fitFont(manager.subjectName, NameWidth - 1, 8, 6.5, true);
        sheet.text(Left, y + 0.3, NameWidth - 1, RowHeight / 2, Qt::AlignLeft | Qt::AlignVCenter,
            sheet.elided(manager.subjectName, NameWidth - 1));
        sheet.setFont(6.5);
        sheet.text(Left, y + RowHeight / 2, NameWidth - 1, RowHeight / 2 - 0.3,
            Qt::AlignLeft | Qt::AlignVCenter, sheet.elided(manager.subjectJob, NameWidth - 1),
            SecondInk);

        // Self-assessments are taken out, as the column counts other people's ratings: 7 records
        // of which 1 is the manager's own show as 6.
        const int othersCount = manager.recordCount() - manager.records[Comparison::Self];
        // What is left also contains flaggedTogether, which flaggedCount() adds and which is not
        // tied to a group.
        const int flagged = manager.flaggedCount() - manager.flagged[Comparison::Self];
        QString count = QString::number(othersCount);
        if (flagged > 0)
            count += u"\n%1 %2"_s.arg(ReportText::flagMark()).arg(flagged);
        sheet.setFont(7.5);
        sheet.text(Left + NameWidth, y, CountWidth, RowHeight, Qt::AlignCenter, count);

        // Stays empty without a norm, so the corner number below is skipped with no further test.
        // Withheld means enter the placement as missing.
        std::array<std::optional<double>, Scoring::ScaleCount> percentiles {};
        if (norm)
            percentiles = Norms::placement(norm->norm, manager.othersMeans());
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const Comparison::Cell others = manager.others[std::size_t(scale)].cell();
            const double x = scalesLeft + scale * CellWidth;
            // The shade follows the favourable reading, while the number printed in the cell is
            // the mean itself. A cell without a mean stays white.
            const QColor shade
                = others.mean ? teamShade(range, favourable(scale, *others.mean)) : Qt::white;
            // The fill stops 0,15 short of the cell on each side, which leaves thin white lines
            // between neighbours.
            sheet.fill(x + 0.15, y + 0.15, CellWidth - 0.3, RowHeight - 0.3, shade);
            // White text on dark cells: the limit of 150 is passed at a share of about 0,55, so
            // the middle grey of 159 still takes dark ink.
            const QColor ink = shade.lightness() < 150 ? QColor(Qt::white) : Ink;
            if (others.mean) {
                sheet.setFont(7.5, true);
                sheet.text(x, y + 0.4, CellWidth, RowHeight * 0.55, Qt::AlignCenter,
                    ReportText::decimal(*others.mean), ink);
            } else {
                // In place of the mean stands the reason it is absent, small and italic so that it
                // is not taken for a figure.
                sheet.setFont(5.5, false, true);
                sheet.text(x, y + 0.4, CellWidth, RowHeight * 0.55, Qt::AlignCenter,
                    ReportText::cell(others, false), SecondInk);
            }
            if (const auto &percent = percentiles[std::size_t(scale)]) {
                sheet.setFont(4.5, true);
                sheet.text(x, y + 0.2, CellWidth - 0.5, 2.2, Qt::AlignRight | Qt::AlignTop,
                    QString::number(NormScores::stanine(*percent)), ink);
            }
            const TeamOverview::Manager::Figure &self = manager.self[std::size_t(scale)];
            // A missing self-assessment leaves the lower part of the cell blank, with no word for
            // it.
            if (self.mean) {
                sheet.setFont(5.5);
                sheet.text(x, y + RowHeight * 0.55, CellWidth, RowHeight * 0.42, Qt::AlignCenter,
                    ReportText::decimal(*self.mean), ink);
            }
        }
        y += RowHeight;
    }
    sheet.line(Left, y, Right, y, 0.2, Ink);
    return y;
}

// The patches go through teamShade() with the same range as the table, so they match its cells.
// The texts then start to the right of wherever the patches end.
void drawTeamLegend(
    PageSheet &sheet, double top, const ShadeRange &range, const NormScores::Reference *norm)
{
    using namespace TeamLayout;
    double x = Left;
    sheet.setFont(6.5);
    constexpr int Steps = 6;
    // Seven patches, both ends included: over a range of 4 to 6 they stand for 4, 4,33 and so on
    // up to 6.
    for (int step = 0; step <= Steps; ++step) {
        const double score = range.lowest + (range.highest - range.lowest) * step / Steps;
        const QColor shade = teamShade(range, score);
        sheet.fill(x, top, 8, 4, shade);
        // Only the ends are numbered: the steps between are no means anyone has.
        if (step == 0 || step == Steps) {
            sheet.text(x, top, 8, 4, Qt::AlignCenter, ReportText::decimal(score),
                shade.lightness() < 150 ? QColor(Qt::white) : Ink);
        }
        x += 8.3;
        // With a single value the patches would all be the same middle grey, so one is enough. The
        // break comes after x has moved on, so the text still starts clear of it.
        if (range.highest - range.lowest < 1e-9)
            break;
    }
    x += 2;
    sheet.setFont(7);
    const QString shades
        = u"Тон клетки — среднее «всех других» от самого низкого на этих страницах (%1, "
          u"светлее всего) до самого высокого (%2, темнее всего): темнее — сильнее; в столбце "
          u"T (выше — хуже) наоборот: темнее — ниже напряженность, и его среднее входит в шкалу "
          u"тонов прочитанным наоборот (8 минус среднее). Пустая клетка: "
          u"«менее\u00A03», «скрыто» — как в сравнении оценок, по тем же правилам "
          u"анонимности; %3 — оценок с признаками для проверки."_s.arg(
              ReportText::decimal(range.lowest), ReportText::decimal(range.highest),
              ReportText::flagMark());
    // paragraph() gives back the height it used, and `below` adds these up to find where the next
    // text goes.
    double below = paragraph(sheet, x, top - 0.5, Right - x, shades, SecondInk);
    if (norm) {
        sheet.setFont(7);
        below += paragraph(sheet, x, top + below, Right - x,
            u"Цифра в углу клетки — станайн среднего «всех других» (1–9). "_s
                + normNote(*norm, u"у этого руководителя"_s),
            SecondInk);
    }

    // The full names follow in the order of the columns, whose headings have room for the letters
    // only.
    QStringList names;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        names << ReportText::scaleName(scale);
    sheet.setFont(6.3);
    // At least 9 below the top, so that a short explanation cannot pull the names up against the
    // patches, and lower when the explanation with its norm note runs longer.
    paragraph(sheet, Left, top + std::max(9.0, below + 1.5), Right - Left, names.join(u"  "_s),
        SecondInk);
}

} // namespace

namespace ReportPainter {

// For a caller working out how many pages there are and the `first` of each, so that its division
// matches what drawTeamTable() draws.
int teamRowsPerPage()
{
    return TeamLayout::RowsPerPage;
}

// `managers` must be the full list on every page, with `first` as the index of the page's top row:
// the dates, the count and the shades are taken from all of them.
void paintTeam(QPainter &painter, double dpi, const QList<TeamOverview::Manager> &managers,
    int first, int page, int pages, const NormScores::Reference *norm)
{
    using namespace TeamLayout;
    PageSheet sheet(painter, dpi);
    drawTeamHeader(sheet, managers);
    const ShadeRange range = shadeRange(managers);
    // The table is drawn first, inside the call, because the y it returns sets the top of the
    // legend; on a short page the legend moves up with it.
    drawTeamLegend(sheet, drawTeamTable(sheet, managers, first, range, norm) + 3, range, norm);
    drawFooter(sheet, Left, Right, 203, u"обзор по коллективу"_s, page, pages);
}

} // namespace ReportPainter
