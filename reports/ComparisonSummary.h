// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "reports/Norms.h"

#include <array>
#include <optional>

// The top of a comparison, in three lists: the manager's strengths, blind
// spots and hidden strengths, each scale with the figures that put it there.
namespace ComparisonSummary {

// "All others" this far above the reference, to the hundredth, rate the
// manager high on a scale: half a point, half the gap that the comparison
// marks, and about one answer step on every second item.
inline constexpr double HighAbove = 0.5;
// Self and others this far apart, to the hundredth: the comparison's marked gap.
inline constexpr double WideGap = Comparison::MarkedGap;

enum class Kind {
    None,
    Strength, // the others rate the manager high
    BlindSpot, // the manager rates themself well above others who do not rate them high
    HiddenStrength, // the others rate the manager high, the manager themself well below them
};

struct Means
{
    std::optional<double> self;
    std::optional<double> others;
};
using Scales = std::array<Means, Scoring::ScaleCount>;
// Per scale, the value that "all others" are measured against, read as the
// scale reads (so on the tension scale as tension).
using Reference = std::array<std::optional<double>, Scoring::ScaleCount>;

struct Placement
{
    Kind kind = Kind::None;
    // The tension scale, read the other way round: there higher is
    // unfavourable, so every figure below is turned over (8 - value).
    bool reversed = false;
    // The figures the rule was applied to, read so that higher is better.
    std::optional<double> self;
    std::optional<double> others;
    std::optional<double> reference;
    std::optional<double> gap; // self - others
    bool othersHigh = false; // others reach reference + HighAbove
};

// The rule, scale by scale: others high make a strength, or a hidden strength
// when the self-assessment is at least WideGap below them; a self-assessment
// at least WideGap above others who are not high makes a blind spot. Without
// a self-assessment only strengths are named; without the others' mean or a
// reference, nothing.
std::array<Placement, Scoring::ScaleCount> classify(
    const Scales &scales, const Reference &reference);

// The self and "all others" means a comparison shows; none where it withholds one.
Scales fromComparison(const Comparison::Result &result);

// The manager's own profile as the reference: the mean of the others' means
// over every scale they are shown on (the tension scale turned over), the
// same for every scale. Strengths are then the scales that stand out from the
// manager's own level.
Reference profileReference(const Scales &scales);

// The organisation's norm as the reference: per scale, the mean of the norm's
// managers' "all others" means.
Reference normReference(const Norms::Norm &norm);

} // namespace ComparisonSummary
