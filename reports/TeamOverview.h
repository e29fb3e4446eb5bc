// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "reports/ExportTable.h"
#include "reports/NormScores.h"

#include <QList>
#include <QStringList>

// Several managers side by side, scale by scale: for each, how all others rate
// them and how they rate themselves, under the comparison's anonymity rule.
namespace TeamOverview {

// One comparison per name, in the order given; a name with no finished record
// is left out and named in `unknown`.
QList<Comparison::Result> build(const QList<Record> &records, const QStringList &subjects,
    const Comparison::Options &options, QStringList &unknown);

// The overview as a table: a row per manager, their rater counts, then "all
// others" and the self-assessment for each scale. A withheld mean is the
// page's word for it, never a number. With a norm, each scale's "all others"
// also as percentile, stanine and T-score.
ExportTable table(
    const QList<Comparison::Result> &managers, const NormScores::Reference *norm = nullptr);

} // namespace TeamOverview
