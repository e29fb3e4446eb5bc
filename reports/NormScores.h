// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "reports/Norms.h"

#include <QDateTime>

#include <array>
#include <optional>

// A manager's place in the organisation's norm in the three forms reports
// give it (percentile, stanine and T-score), and where the norm comes from.
namespace NormScores {

// A norm with what a page must say of it: how many managers (norm.managers)
// and the time the ratings behind it were given in.
struct Reference
{
    Norms::Norm norm;
    QDateTime firstFinished; // the earliest rating behind the norm's means
    QDateTime lastFinished; // the latest
    bool excludeFlagged = false; // flagged ratings were left out of it
    // When it was frozen to a file (FrozenNorm); invalid for a norm made from
    // the records as read.
    QDateTime frozen;
};

// The norm of Norms::build, with the time range of the ratings its "all
// others" means are made from (the managers' self-assessments are not).
Reference reference(const QList<Record> &records, const Comparison::Options &options = {});

// The stanine of a percentile: the norm cut at 4, 11, 23, 40, 60, 77, 89 and
// 96 %, the standard 4-7-12-17-20-17-12-7-4 % bands. A percentile on a cut
// belongs to the band above it.
int stanine(double percentile);

struct Spread
{
    double mean = 0;
    double sd = 0; // with n - 1, as R's sd()
};
// The mean and SD of the norm's managers on a scale; none with fewer than two
// managers or when they are all alike.
std::optional<Spread> spread(const Norms::Norm &norm, int scale);
// Every scale's, worked out once for scores of many managers.
using Spreads = std::array<std::optional<Spread>, Scoring::ScaleCount>;
Spreads spreads(const Norms::Norm &norm);

// 50 + 10 z, z the value's distance from the norm's mean in its SDs.
std::optional<double> tScore(const Norms::Norm &norm, int scale, double value);

struct Score
{
    double percentile = 0;
    int stanine = 0;
    std::optional<double> tScore;
};
Score score(const Norms::Norm &norm, int scale, double value);

// The scores of a comparison's "all others" means; none where it withholds
// them, or where the norm has no manager.
std::array<std::optional<Score>, Scoring::ScaleCount> placement(
    const Norms::Norm &norm, const Comparison::Result &result);
// The same of the "all others" means alone, none where withheld.
std::array<std::optional<Score>, Scoring::ScaleCount> placement(
    const Norms::Norm &norm, const std::array<std::optional<double>, Scoring::ScaleCount> &means);
// The same with the norm's spreads(), for the managers of an overview.
std::array<std::optional<Score>, Scoring::ScaleCount> placement(const Norms::Norm &norm,
    const std::array<std::optional<double>, Scoring::ScaleCount> &means, const Spreads &spreads);

} // namespace NormScores
