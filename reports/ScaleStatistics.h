// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "results/Record.h"

#include <QList>

#include <array>
#include <optional>

// How well each scale's items hang together in the organisation's own data:
// the figures a psychologist needs to defend the scales, computed as R's
// psych::alpha computes them, so that the two can be held side by side.
namespace ScaleStatistics {

// Fewer records than this behind any pair of a scale's items, and α is not
// given. With 30 records a five-item scale of α = 0,70 has a 95 % interval of
// 0,49 to 0,84, already as wide as the step from "questionable" to "good";
// with 15 it is 0,37 to 0,89, which says little more than that the items are
// not unrelated.
inline constexpr int SmallestSample = 30;

// One row per record: a value per item, none where the item was not scored.
using Row = QList<std::optional<double>>;

struct ItemStatistics
{
    int item = 0; // number in the questionnaire, 1 to 145; 0 for a table's column
    int records = 0; // that scored it
    std::optional<double> mean;
    std::optional<double> sd;
    // No variance (or fewer than two scores): left out of α and of the other
    // items' figures, though its scores still count in the scale mean.
    bool constant = false;
    std::optional<double> alphaIfLeftOut;
    std::optional<double> itemRest; // corrected item-total correlation (psych's r.drop)
};

enum class Status {
    Computed,
    TooFew, // fewer than the smallest sample behind some pair of items
    TooFewItems, // fewer than two items with variance
    NoVariance, // the items' covariances sum to nothing: α is not defined
};

struct Reliability
{
    int records = 0; // with at least one scored item of the scale
    int fewestPaired = 0; // the fewest records that scored both items of any pair
    std::optional<double> mean; // of the records' scale means
    std::optional<double> sd;
    Status status = Status::TooFew;
    int itemsUsed = 0; // items with variance, those α is computed over
    std::optional<double> alpha; // Cronbach's α from the covariances
    // Feldt's 95 % interval, as psych::alpha reports it.
    std::optional<double> lower;
    std::optional<double> upper;
    QList<ItemStatistics> items;
};

// The figures of one table of answers, a column per item (as many as the
// first row has; a shorter row has no value beyond its end). Rows with no
// value at all are no records of this scale and are passed over.
Reliability reliability(const QList<Row> &rows, int smallest = SmallestSample);

// The figures of one scale over `records`, whatever their form or state.
Reliability forScale(const QList<Record> &records, int scale, int smallest = SmallestSample);

// The forms each on their own, and all of them together at AllForms.
inline constexpr int AllForms = Comparison::GroupCount;
inline constexpr int Groupings = Comparison::GroupCount + 1;

struct Options
{
    bool excludeFlagged = false; // leave out ratings with a data-quality flag raised
    int smallest = SmallestSample;
};

struct Overview
{
    std::array<int, Groupings> records {}; // complete records counted
    std::array<int, Groupings> flaggedLeftOut {};
    int incompleteLeftOut = 0;
    std::array<std::array<Reliability, Scoring::ScaleCount>, Groupings> scales {};
};

// Every complete record, scale by scale, per form and over all forms.
Overview overview(const QList<Record> &records, const Options &options = {});

// The value below which a share `p` of an F(df1, df2) distribution lies.
double fQuantile(double p, double df1, double df2);

} // namespace ScaleStatistics
