// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"

#include <QList>

#include <array>
#include <optional>

// Where one manager stands among the organisation's others, scale by scale: the
// norm is made from the kept results themselves, never from outside figures.
namespace Norms {

// Fewer managers than this, and a percentile says more about chance than about
// the manager.
inline constexpr int SmallestNorm = 10;

struct Norm
{
    int managers = 0;
    // Each manager's "all others" mean, per scale, in ascending order.
    std::array<QList<double>, Scoring::ScaleCount> means {};
};

// Every manager whose comparison shows "all others" on all 23 scales; a mean
// that the comparison withholds is never used.
Norm build(const QList<Record> &records, const Comparison::Options &options = {});

// The share of the norm's managers below `value`, those level with it counted
// as half, in per cent (0 to 100).
double percentile(const Norm &norm, int scale, double value);

// The percentiles of a comparison's "all others" means; none where it withholds them.
std::array<std::optional<double>, Scoring::ScaleCount> placement(
    const Norm &norm, const Comparison::Result &result);
// The same of the "all others" means alone, none where withheld.
std::array<std::optional<double>, Scoring::ScaleCount> placement(
    const Norm &norm, const std::array<std::optional<double>, Scoring::ScaleCount> &means);

} // namespace Norms
