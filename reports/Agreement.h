// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"

#include <QList>

#include <array>
#include <optional>

// Whether a group's raters agree about a manager, scale by scale: a mean of
// 4,0 from raters who all said 4 and from raters who said 1 and 7 are not the
// same finding. Figured as R's multilevel::rwg and multilevel::rwg.j do.
namespace Agreement {

inline constexpr int Points = 7;
// The variance of answers spread evenly over the seven points, as raters who
// answered at random would spread them: (A² - 1) / 12 = 4.
inline constexpr double UniformNullVariance = (Points * Points - 1) / 12.0;
// With two raters the variance rests on one difference; agreement is told
// from three.
inline constexpr int SmallestGroup = 3;
// Below this the raters agree little more than chance would have them agree
// (weak or no agreement in the usual reading of rwg), and their mean is no
// consensus.
inline constexpr double Disagreement = 0.5;

// One value per rater (multilevel::rwg): 1 - s² / σ², with s² the raters'
// variance (n - 1), capped at σ² so that the figure stays within 0 and 1.
// None for fewer than two values.
std::optional<double> rwg(const QList<double> &values, double nullVariance = UniformNullVariance);

// A row of J item answers per rater, every answer present (multilevel::rwg.j):
// J (1 - s̄² / σ²) / (J (1 - s̄² / σ²) + s̄² / σ²), with s̄² the mean of the
// items' variances, capped at σ². None for fewer than two raters, or rows of
// different lengths.
std::optional<double> rwgJ(
    const QList<QList<double>> &raters, double nullVariance = UniformNullVariance);

struct ScaleAgreement
{
    int raters = 0; // with at least one scored item of the scale
    // Of them, those who scored every item: multilevel leaves out a rater
    // with a missing answer (na.exclude), and so does rwg here.
    int complete = 0;
    // rwg(j) over the scale's items; present with SmallestGroup complete raters.
    std::optional<double> rwg;
    // The lowest and highest of the raters' scale means; present with
    // SmallestGroup raters.
    std::optional<double> lowest;
    std::optional<double> highest;

    bool disagree() const { return rwg && *rwg < Disagreement; }
};

// The agreement of `raters` (the records of one group, as counted) on `scale`.
ScaleAgreement forScale(const QList<Record> &raters, int scale);
ScaleAgreement forScale(const QList<const Record *> &raters, int scale);
std::array<ScaleAgreement, Scoring::ScaleCount> forScales(const QList<Record> &raters);

} // namespace Agreement
