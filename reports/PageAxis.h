// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/PageSheet.h"
#include "reports/ScaleProfile.h"

#include <algorithm>

// The 1-to-7 axis of a chart, placed in millimetres.
struct PageAxis
{
    double left;
    double width;

    // A score beyond either end is drawn at that end. With `left` 89, `width` 50 and a scale from
    // 1 to 7, a score of 4 lands at 89 + 3 / 6 * 50 = 114 mm.
    double at(double score) const
    {
        const double clamped = std::clamp(
            score, double(ScaleProfile::LowestScore), double(ScaleProfile::HighestScore));
        // `clamped` is a double, so the quotient keeps its fraction though both bounds may be
        // whole numbers.
        return left
            + (clamped - ScaleProfile::LowestScore)
            / (ScaleProfile::HighestScore - ScaleProfile::LowestScore) * width;
    }

    void drawGrid(PageSheet &sheet, double top, double bottom) const
    {
        for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score) {
            const bool middle = score == 4;
            sheet.line(at(score), top, at(score), bottom, middle ? 0.25 : 0.15,
                middle ? PageColours::SecondInk : PageColours::Grid,
                middle ? Qt::DashLine : Qt::SolidLine);
        }
    }

    void drawTicks(PageSheet &sheet, double y, double height) const
    {
        sheet.setFont(7.5);
        // Each box is 6 mm wide and starts 3 mm left of the score, which centres the digit under
        // its grid line.
        for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score)
            sheet.text(at(score) - 3, y, 6, height, Qt::AlignCenter, QString::number(score));
    }
};
