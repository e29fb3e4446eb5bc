// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "reports/ExportTable.h"
#include "reports/NormScores.h"

// One manager's comparison as a table for a spreadsheet (`compare --csv`,
// `--xlsx`): a row per scale, for each group its mean, raters and agreement,
// the range where the rule lets it be told, the gap, and with a norm the
// percentile, stanine and T-score of "all others". A withheld mean is the
// page's word for it, never a number.
namespace ComparisonTable {

ExportTable table(const Comparison::Result &result, const NormScores::Reference *norm = nullptr);

} // namespace ComparisonTable
