// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/NormScores.h"
#include "reports/PageSheet.h"

#include <QString>

// What more than one report page draws: the pages' measures, block titles,
// scale names, wrapped paragraphs, the footer and the notes on norms and on
// the data-quality marks.
namespace PageParts {

namespace ProfileLayout {
    // The portrait A4 page of a profile, in millimetres.
    constexpr double Left = 16;
    constexpr double Right = 194;
    constexpr double NameWidth = 78;
    constexpr double BarLeft = 97;
    constexpr double RowHeight = 7.0;
    constexpr double BarHeight = 4.0;
    constexpr double PageHeight = 297;
} // namespace ProfileLayout

namespace CompareLayout {
    // The landscape A4 page of a comparison, in millimetres.
    constexpr double Left = 12;
    constexpr double Right = 285;
    constexpr double NameWidth = 74;
    constexpr double ChartLeft = 89;
    constexpr double ChartWidth = 50;
    constexpr double RowHeight = 4.4;
    constexpr double BarHeight = 2.6;
    constexpr double PageHeight = 210;
} // namespace CompareLayout

QString blockTitle(int firstScale);
void drawScaleName(
    PageSheet &sheet, int scale, double x, double y, double width, double height, double points);
// Text that wraps within `width`, its height in millimetres.
double paragraph(PageSheet &sheet, double x, double y, double width, const QString &text,
    const QColor &colour = PageColours::Ink);
QString percentText(double percent);
// A landscape page's heading line: the title as large as fits beside the
// program's name, which stands at the right.
void drawTitleLine(PageSheet &sheet, double left, double right, const QString &title);
void drawFooter(PageSheet &sheet, double left, double right, double y, const QString &what,
    int page, int pages);
QString normNote(const NormScores::Reference &norm, const QString &what);
// A place in the norm as a page gives it: "62 / 6", the percentile and its
// stanine.
QString normPlaceText(double percentile);
// The data-quality marks' thresholds, as the pages explain them.
QString flagThresholds();

} // namespace PageParts
