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

// --- several managers on one page ------------------------------------------

namespace TeamLayout {
    constexpr double Left = 12;
    constexpr double Right = 285;
    constexpr double NameWidth = 52;
    constexpr double CountWidth = 12;
    constexpr double TableTop = 31;
    constexpr double HeadHeight = 7;
    constexpr double RowHeight = 8;
    constexpr int RowsPerPage = 16;
    constexpr double CellWidth = (Right - Left - NameWidth - CountWidth) / Scoring::ScaleCount;
} // namespace TeamLayout

// Darker is stronger, so that a department's strong and weak scales show at a
// glance; on T, where a high mean is the unfavourable end, darker is calmer.
QColor teamShade(int scale, double mean)
{
    const double score = ScaleMeanings::higherIsUnfavourable(scale)
        ? ScaleProfile::LowestScore + ScaleProfile::HighestScore - mean
        : mean;
    const double share = std::clamp((score - ScaleProfile::LowestScore)
            / (ScaleProfile::HighestScore - ScaleProfile::LowestScore),
        0.0, 1.0);
    const int grey = int(std::lround(248 - share * (248 - 70)));
    return QColor(grey, grey, grey);
}

void drawTeamHeader(PageSheet &sheet, const QList<Comparison::Result> &managers)
{
    using namespace TeamLayout;
    sheet.setFont(14, true);
    sheet.text(
        Left, 9, Right - Left, 8, Qt::AlignLeft | Qt::AlignVCenter, u"Обзор по коллективу"_s);
    sheet.setFont(9);
    sheet.text(
        Left, 9, Right - Left, 8, Qt::AlignRight | Qt::AlignVCenter, u"KVIR.QEL"_s, SecondInk);
    QDateTime first;
    QDateTime last;
    for (const Comparison::Result &manager : managers) {
        if (!first.isValid() || manager.firstFinished < first)
            first = manager.firstFinished;
        if (!last.isValid() || manager.lastFinished > last)
            last = manager.lastFinished;
    }
    sheet.setFont(9.5);
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter,
        u"Руководителей: %1 · оценки завершены с %2 по %3 · в клетке: среднее «всех других» "
        u"(крупно) и самооценка (мелко), от 1 до 7"_s.arg(managers.size())
            .arg(ReportText::date(first), ReportText::date(last)));
    sheet.line(Left, 28.5, Right, 28.5, 0.3, Ink);
}

double drawTeamTable(PageSheet &sheet, const QList<Comparison::Result> &managers, int firstRow)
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
        if (ScaleMeanings::higherIsUnfavourable(scale)) {
            sheet.setFont(5, false, true);
            sheet.text(x - 1, y + HeadHeight - 2.5, CellWidth + 2, 2.5, Qt::AlignCenter,
                ReportText::unfavourableMark(), SecondInk);
        }
    }
    y += HeadHeight + 0.5;
    sheet.line(Left, y - 0.25, Right, y - 0.25, 0.2, Ink);

    const int lastRow = std::min(int(managers.size()), firstRow + RowsPerPage);
    for (int index = firstRow; index < lastRow; ++index) {
        const Comparison::Result &manager = managers.at(index);
        if ((index - firstRow) % 2 == 1)
            sheet.fill(Left, y, NameWidth + CountWidth, RowHeight, Stripe);
        sheet.fitFont(manager.subjectName, NameWidth - 1, 8, 6.5, true);
        sheet.text(Left, y + 0.3, NameWidth - 1, RowHeight / 2, Qt::AlignLeft | Qt::AlignVCenter,
            sheet.elided(manager.subjectName, NameWidth - 1));
        sheet.setFont(6.5);
        sheet.text(Left, y + RowHeight / 2, NameWidth - 1, RowHeight / 2 - 0.3,
            Qt::AlignLeft | Qt::AlignVCenter, sheet.elided(manager.subjectJob, NameWidth - 1),
            SecondInk);

        const int othersCount = manager.recordCount() - manager.records[Comparison::Self];
        const int flagged = manager.flaggedCount() - manager.flagged[Comparison::Self];
        QString count = QString::number(othersCount);
        if (flagged > 0)
            count += u"\n%1 %2"_s.arg(ReportText::flagMark()).arg(flagged);
        sheet.setFont(7.5);
        sheet.text(Left + NameWidth, y, CountWidth, RowHeight, Qt::AlignCenter, count);

        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const Comparison::Row &row = manager.rows[std::size_t(scale)];
            const double x = scalesLeft + scale * CellWidth;
            const QColor shade = row.others.mean ? teamShade(scale, *row.others.mean) : Qt::white;
            sheet.fill(x + 0.15, y + 0.15, CellWidth - 0.3, RowHeight - 0.3, shade);
            const QColor ink = shade.lightness() < 150 ? QColor(Qt::white) : Ink;
            if (row.others.mean) {
                sheet.setFont(7.5, true);
                sheet.text(x, y + 0.4, CellWidth, RowHeight * 0.55, Qt::AlignCenter,
                    ReportText::decimal(*row.others.mean), ink);
            } else {
                sheet.setFont(5.5, false, true);
                sheet.text(x, y + 0.4, CellWidth, RowHeight * 0.55, Qt::AlignCenter,
                    ReportText::cell(row.others, false), SecondInk);
            }
            const Comparison::Cell &self = row.groups[Comparison::Self];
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

void drawTeamLegend(PageSheet &sheet, double top)
{
    using namespace TeamLayout;
    double x = Left;
    sheet.setFont(7);
    for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score) {
        const QColor shade = teamShade(0, score);
        sheet.fill(x, top, 7, 4, shade);
        sheet.text(x, top, 7, 4, Qt::AlignCenter, QString::number(score),
            shade.lightness() < 150 ? QColor(Qt::white) : Ink);
        x += 7.3;
    }
    x += 2;
    const QString shades
        = u"Тон клетки — среднее «всех других»: темнее — сильнее; в столбце T "
          u"(выше — хуже) наоборот: темнее — ниже напряженность. Пустая клетка: "
          u"«менее\u00A03», «скрыто» — как в сравнении оценок, по тем же правилам "
          u"анонимности; %1 — оценок с признаками для проверки."_s.arg(ReportText::flagMark());
    paragraph(sheet, x, top - 0.5, Right - x, shades, SecondInk);

    QStringList names;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        names << ReportText::scaleName(scale);
    sheet.setFont(6.3);
    paragraph(sheet, Left, top + 7, Right - Left, names.join(u"  "_s), SecondInk);
}

} // namespace

namespace ReportPainter {

int teamRowsPerPage()
{
    return TeamLayout::RowsPerPage;
}

void paintTeam(QPainter &painter, double dpi, const QList<Comparison::Result> &managers, int first,
    int page, int pages)
{
    using namespace TeamLayout;
    PageSheet sheet(painter, dpi);
    drawTeamHeader(sheet, managers);
    drawTeamLegend(sheet, drawTeamTable(sheet, managers, first) + 3);
    drawFooter(sheet, Left, Right, 203, u"обзор по коллективу"_s, page, pages);
}

} // namespace ReportPainter
