// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Norms.h"

#include <algorithm>
#include <cmath>

namespace Norms {

namespace {

    // Means are sums of small integers divided by small counts, reached along
    // different paths: equal ones may differ in the last bits.
    constexpr double Level = 1e-9;

} // namespace

Norm build(const QList<Record> &records, const Comparison::Options &options)
{
    Norm norm;
    // A norm is made of the "all others" means alone.
    Comparison::Options compared = options;
    compared.agreement = false;
    const Comparison::Managers managers = Comparison::byManager(records);
    for (const QString &subject : Comparison::subjects(managers)) {
        const Comparison::Result result = Comparison::compare(
            managers.value(Comparison::normalizedName(subject)), subject, compared);
        const bool complete = std::all_of(result.rows.begin(), result.rows.end(),
            [](const Comparison::Row &row) { return row.others.mean.has_value(); });
        if (!complete)
            continue;
        ++norm.managers;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
            norm.means[std::size_t(scale)] << *result.rows[std::size_t(scale)].others.mean;
    }
    for (QList<double> &means : norm.means)
        std::sort(means.begin(), means.end());
    return norm;
}

double percentile(const Norm &norm, int scale, double value)
{
    const QList<double> &means = norm.means[std::size_t(scale)];
    if (means.isEmpty())
        return 0;
    // The means are in ascending order: those well below the value all count
    // whole, those well above none, and only the few near it are looked at,
    // by the rule itself. An overview places every manager in the norm.
    const auto near = std::lower_bound(means.cbegin(), means.cend(), value - 2 * Level);
    const auto above = std::upper_bound(near, means.cend(), value + 2 * Level);
    double below = double(near - means.cbegin());
    for (auto at = near; at != above; ++at) {
        const double mean = *at;
        if (std::abs(mean - value) <= Level)
            below += 0.5;
        else if (mean < value)
            below += 1;
    }
    return 100.0 * below / double(means.size());
}

std::array<std::optional<double>, Scoring::ScaleCount> placement(
    const Norm &norm, const Comparison::Result &result)
{
    std::array<std::optional<double>, Scoring::ScaleCount> means {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        means[std::size_t(scale)] = result.rows[std::size_t(scale)].others.mean;
    return placement(norm, means);
}

std::array<std::optional<double>, Scoring::ScaleCount> placement(
    const Norm &norm, const std::array<std::optional<double>, Scoring::ScaleCount> &means)
{
    std::array<std::optional<double>, Scoring::ScaleCount> percentiles {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        if (const auto &mean = means[std::size_t(scale)])
            percentiles[std::size_t(scale)] = percentile(norm, scale, *mean);
    }
    return percentiles;
}

} // namespace Norms
