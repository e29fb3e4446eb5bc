// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "reports/ExportTable.h"
#include "reports/NormScores.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Several managers side by side, scale by scale: for each, how all others rate
// them and how they rate themselves, under the comparison's anonymity rule.
namespace TeamOverview {

// What the overview shows of a manager's comparison, and no more: the table
// and the pages of every manager of a large folder are made from these.
struct Manager
{
    // A cell as the overview shows it: its mean, or why there is none.
    struct Figure
    {
        std::optional<double> mean;
        int raters = 0;
        Comparison::Shown shown = Comparison::Shown::NoRaters;

        Comparison::Cell cell() const;
    };

    QString subjectName;
    QString subjectJob;
    std::array<int, Comparison::GroupCount> records {};
    std::array<int, Comparison::GroupCount> flagged {};
    int flaggedTogether = 0;
    QDateTime firstFinished;
    QDateTime lastFinished;
    std::array<Figure, Scoring::ScaleCount> others {}; // "all others", scale by scale
    std::array<Figure, Scoring::ScaleCount> self {};

    int recordCount() const;
    int flaggedCount() const;
    std::array<std::optional<double>, Scoring::ScaleCount> othersMeans() const;
};

Manager summary(const Comparison::Result &result);
QList<Manager> summaries(const QList<Comparison::Result> &results);

// One comparison per name, in the order given; a name with no finished record
// is left out and named in `unknown`.
QList<Comparison::Result> build(const QList<Record> &records, const QStringList &subjects,
    const Comparison::Options &options, QStringList &unknown);

// The overview as a table: a row per manager, their rater counts, then "all
// others" and the self-assessment for each scale. A withheld mean is the
// page's word for it, never a number. With a norm, each scale's "all others"
// also as percentile, stanine and T-score.
ExportTable table(const QList<Manager> &managers, const NormScores::Reference *norm = nullptr);

} // namespace TeamOverview
