// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ComparisonSummary.h"

#include "reports/ScaleMeanings.h"
#include "reports/ScaleProfile.h"

#include <cmath>

namespace ComparisonSummary {

namespace {

    // Mirrors a score about the middle of the range. The two ends sum to 8, so 2 becomes 6 and 4
    // stays 4. Applying it twice gives the first value back, which profileReference relies on.
    double turnedOver(double value)
    {
        return ScaleProfile::LowestScore + ScaleProfile::HighestScore - value;
    }

    // An absent value stays absent, and a scale that is not reversed passes through unchanged. As
    // the turn is its own inverse, the same call converts in both directions.
    std::optional<double> asRead(const std::optional<double> &value, bool reversed)
    {
        if (!value || !reversed)
            return value;
        return turnedOver(*value);
    }

    // Decided on the figures as the page prints them, so that a printed 1,00
    // is never left out by a rounding error below it.
    long hundredths(double value)
    {
        // Callers round a difference once, after subtracting, rather than each figure before it: a
        // gap of 0.996 becomes 100 and so reaches a limit of 1.00.
        return std::lround(value * 100.0);
    }

} // namespace

// Turns all three figures first, so one set of comparisons serves every scale. Others 5.6,
// reference 5.0 and self 4.5 give 60 against 50, so the others are high, and a gap of -110 then
// makes a hidden strength.
std::array<Placement, Scoring::ScaleCount> classify(
    const Scales &scales, const Reference &reference)
{
    std::array<Placement, Scoring::ScaleCount> placements {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        Placement &placement = placements[std::size_t(scale)];
        placement.reversed = ScaleMeanings::higherIsUnfavourable(scale);
        placement.self = asRead(scales[std::size_t(scale)].self, placement.reversed);
        placement.others = asRead(scales[std::size_t(scale)].others, placement.reversed);
        placement.reference = asRead(reference[std::size_t(scale)], placement.reversed);
        // The figures already read stay in the placement, while the kind remains None and the gap
        // empty.
        if (!placement.others || !placement.reference)
            continue;
        placement.othersHigh
            = hundredths(*placement.others - *placement.reference) >= hundredths(HighAbove);
        // Without a self-assessment there is no gap to compute, so this must come before self is
        // dereferenced.
        if (!placement.self) {
            placement.kind = placement.othersHigh ? Kind::Strength : Kind::None;
            continue;
        }
        placement.gap = *placement.self - *placement.others;
        const long gap = hundredths(*placement.gap);
        // The high case is tested first: where the others rate high, a self-assessment far above
        // them is still a plain strength, not a blind spot.
        if (placement.othersHigh)
            placement.kind = gap <= -hundredths(WideGap) ? Kind::HiddenStrength : Kind::Strength;
        else if (gap >= hundredths(WideGap))
            placement.kind = Kind::BlindSpot;
    }
    return placements;
}

Scales fromComparison(const Comparison::Result &result)
{
    Scales scales {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        // A mean that is missing in the row stays an empty optional here, and classify then leaves
        // out whatever depends on it.
        scales[std::size_t(scale)] = { row.groups[Comparison::Self].mean, row.others.mean };
    }
    return scales;
}

Reference profileReference(const Scales &scales)
{
    double sum = 0;
    int shown = 0;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        // The condition tests whether a mean is present, not its value, so a scale without one
        // counts in neither the sum nor the divisor.
        if (const auto others = asRead(
                scales[std::size_t(scale)].others, ScaleMeanings::higherIsUnfavourable(scale))) {
            sum += *others;
            ++shown;
        }
    }
    Reference reference {};
    // With no mean at all the reference stays empty on every scale, which avoids a division by
    // zero and makes classify name nothing.
    if (shown == 0)
        return reference;
    // The common mean is turned back for a reversed scale because classify turns the reference
    // again. A mean of 5 is stored there as 3 and read as 5.
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        reference[std::size_t(scale)]
            = asRead(sum / shown, ScaleMeanings::higherIsUnfavourable(scale));
    return reference;
}

Reference normReference(const Norms::Norm &norm)
{
    Reference reference {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        // The means are averaged as they stand, without turning, since classify does that. A scale
        // with no means keeps an empty reference and so gets no kind.
        const QList<double> &means = norm.means[std::size_t(scale)];
        if (means.isEmpty())
            continue;
        double sum = 0;
        for (double mean : means)
            sum += mean;
        reference[std::size_t(scale)] = sum / double(means.size());
    }
    return reference;
}

} // namespace ComparisonSummary
