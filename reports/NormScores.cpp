// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/NormScores.h"

#include "reports/ScaleProfile.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace NormScores {

Reference reference(const QList<Record> &records, const Comparison::Options &options)
{
    Reference result;
    result.excludeFlagged = options.excludeFlagged;
    // A norm is made of the "all others" means alone.
    Comparison::Options compared = options;
    compared.agreement = false;

    // Each manager compared once, over their own records only: the norm's
    // means (as Norms::build() makes them) and the time range come from the
    // same comparison, in one pass over the folder rather than one per manager.
    const Comparison::Managers managers = Comparison::byManager(records);
    for (const QString &subject : Comparison::subjects(managers)) {
        // The map is keyed by normalized names, so the subject's name has to be normalized before
        // the lookup.
        const QList<const Record *> own = managers.value(Comparison::normalizedName(subject));
        const Comparison::Result comparison = Comparison::compare(own, subject, compared);
        // One scale without an "all others" mean keeps the whole manager out. The means are
        // dereferenced unchecked below, which relies on this test.
        const bool inNorm = std::all_of(comparison.rows.begin(), comparison.rows.end(),
            [](const Comparison::Row &row) { return row.others.mean.has_value(); });
        if (!inNorm)
            continue;
        ++result.norm.managers;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
            result.norm.means[std::size_t(scale)]
                << *comparison.rows[std::size_t(scale)].others.mean;
        for (const Record *record : own) {
            // Only complete ratings by others count towards the time range: the self-assessment
            // goes, as does a form outside the groups, and flagged ratings when the options
            // exclude them. If the choice of records in the comparison changes, this condition has
            // to follow, or the range would no longer describe the ratings behind the means.
            if (!record->complete || record->form <= Comparison::Self
                || record->form >= Comparison::GroupCount
                || (options.excludeFlagged && ScaleProfile::qualityFlags(*record).anyFlagged()))
                continue;
            // A bound not yet set takes the first time it meets, so a single rating is both the
            // earliest and the latest.
            if (!result.firstFinished.isValid() || record->finished < result.firstFinished)
                result.firstFinished = record->finished;
            if (!result.lastFinished.isValid() || record->finished > result.lastFinished)
                result.lastFinished = record->finished;
        }
    }
    // Norms::percentile() searches these lists by halves and needs them ascending. Each scale is
    // sorted by itself, so the same position on two scales is not the same manager.
    for (QList<double> &means : result.norm.means)
        std::sort(means.begin(), means.end());
    return result;
}

int stanine(double percentile)
{
    static constexpr std::array<double, 8> Cuts { 4, 11, 23, 40, 60, 77, 89, 96 };
    // Counts the cuts at or below the percentile: 50 has passed 4, 11, 23 and 40 and gives 5,
    // exactly 4 gives 2, and 0 and 100 give 1 and 9.
    return 1 + int(std::upper_bound(Cuts.begin(), Cuts.end(), percentile) - Cuts.begin());
}

std::optional<Spread> spread(const Norms::Norm &norm, int scale)
{
    const QList<double> &means = norm.means[std::size_t(scale)];
    // A single mean would make the divisor n - 1 zero.
    if (means.size() < 2)
        return std::nullopt;
    double sum = 0;
    for (double mean : means)
        sum += mean;
    Spread result;
    result.mean = sum / double(means.size());
    double squares = 0;
    for (double mean : means)
        squares += (mean - result.mean) * (mean - result.mean);
    // Means of 4, 5 and 6 have squares adding up to 2; divided by 2, that is an SD of 1.
    result.sd = std::sqrt(squares / double(means.size() - 1));
    // tScoreOf() divides by the SD, so a zero must not get through; written this way, the test
    // turns away NaN as well.
    if (!(result.sd > 0))
        return std::nullopt;
    return result;
}

Spreads spreads(const Norms::Norm &norm)
{
    Spreads all {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        all[std::size_t(scale)] = spread(norm, scale);
    return all;
}

namespace {

    std::optional<double> tScoreOf(const std::optional<Spread> &figures, double value)
    {
        if (!figures)
            return std::nullopt;
        // With a mean of 5 and an SD of 0.5, a value of 5.75 is 1.5 SDs above and scores 65.
        return 50.0 + 10.0 * (value - figures->mean) / figures->sd;
    }

    // `figures` must be the spread of this same norm and scale. When it is empty only the T-score
    // is missing; the percentile and the stanine do not depend on it.
    Score scoreOf(
        const Norms::Norm &norm, int scale, double value, const std::optional<Spread> &figures)
    {
        Score result;
        result.percentile = Norms::percentile(norm, scale, value);
        result.stanine = stanine(result.percentile);
        result.tScore = tScoreOf(figures, value);
        return result;
    }

} // namespace

std::optional<double> tScore(const Norms::Norm &norm, int scale, double value)
{
    return tScoreOf(spread(norm, scale), value);
}

// On a scale without means the percentile is 0 and the stanine 1, which is no real place;
// placement() leaves such scales out before scoring.
Score score(const Norms::Norm &norm, int scale, double value)
{
    return scoreOf(norm, scale, value, spread(norm, scale));
}

std::array<std::optional<Score>, Scoring::ScaleCount> placement(
    const Norms::Norm &norm, const Comparison::Result &result)
{
    std::array<std::optional<double>, Scoring::ScaleCount> means {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        means[std::size_t(scale)] = result.rows[std::size_t(scale)].others.mean;
    // The qualification is needed: `norm` is of a type from Norms, so an unqualified call would
    // also find Norms::placement() with the same parameters and be ambiguous.
    return NormScores::placement(norm, means);
}

std::array<std::optional<Score>, Scoring::ScaleCount> placement(
    const Norms::Norm &norm, const std::array<std::optional<double>, Scoring::ScaleCount> &means)
{
    // Works out all the spreads on each call; a caller with many managers should make them once
    // and use the overload below.
    return placement(norm, means, spreads(norm));
}

std::array<std::optional<Score>, Scoring::ScaleCount> placement(const Norms::Norm &norm,
    const std::array<std::optional<double>, Scoring::ScaleCount> &means, const Spreads &spreads)
{
    std::array<std::optional<Score>, Scoring::ScaleCount> scores {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const auto &mean = means[std::size_t(scale)];
        if (mean && !norm.means[std::size_t(scale)].isEmpty())
            scores[std::size_t(scale)] = scoreOf(norm, scale, *mean, spreads[std::size_t(scale)]);
    }
    return scores;
}

} // namespace NormScores
