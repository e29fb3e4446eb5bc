// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Record.h"

#include <QList>
#include <QStringList>

#include <array>
#include <optional>

// One manager seen from four sides: their self-assessment and the ratings of
// their subordinates, their boss and their colleagues, scale by scale.
namespace Comparison {

// The rater groups, numbered as the forms that produce them: form 1 is filled
// in by a subordinate about their boss, form 2 by the boss about a subordinate.
enum Group : int { Self = 0, Subordinates = 1, Boss = 2, Colleagues = 3 };
inline constexpr int GroupCount = 4;

// Fewer anonymous raters than this behind a mean, and the mean would tell one
// person's answers to anyone who knows the others'.
inline constexpr int SmallestAnonymousGroup = 3;
inline constexpr double MarkedGap = 1.0;

// Two spellings name the same person when they differ only in outer or doubled
// spaces, letter case, or "ё" written as "е".
QString normalizedName(const QString &name);

// What a cell shows, and when it shows no mean, why.
enum class Shown {
    Yes,
    NoRaters,
    TooFew, // fewer than SmallestAnonymousGroup raters
    OnlyTogether, // enough raters, but shown only within "subordinates and colleagues"
    WouldExpose, // "all others": with the cells shown it would give a small group away
};

struct Cell
{
    int raters = 0; // records with at least one scored item on the scale
    std::optional<double> mean; // present only when shown
    Shown shown = Shown::NoRaters;

    bool heldBack() const { return raters > 0 && !mean; }
};

struct Row
{
    std::array<Cell, GroupCount> groups {};
    Cell together; // subordinates and colleagues as one anonymous column
    Cell others; // every rater but the subject, each weighed once
    std::optional<double> gap; // self minus others, when both are shown
    bool gapMarked = false; // |gap| reaches MarkedGap as printed, to the hundredth
    // Both groups have SmallestAnonymousGroup raters, but the newest rating is
    // the one that gave the smaller its third: they stay together for one more.
    bool heldForNewest = false;
};

struct Options
{
    bool excludeFlagged = false; // leave out ratings with a data-quality flag raised
};

struct Result
{
    QString subjectName; // as the subject spelled it, else as the first rater did
    QString subjectJob;
    std::array<int, GroupCount> records {}; // complete records counted, per group
    std::array<int, GroupCount> flagged {}; // of them, with a data-quality flag raised
    std::array<int, GroupCount> flaggedLeftOut {}; // flagged records left out on request
    int unsealed = 0; // of those, the ones read from a journal (see Record::unsealed)
    int incompleteLeftOut = 0;
    QDateTime firstFinished;
    QDateTime lastFinished;
    std::array<Row, Scoring::ScaleCount> rows {};

    int recordCount() const;
    int flaggedCount() const;
    int flaggedLeftOutCount() const;
};

// Every complete record whose subject is `subject`, compared scale by scale.
Result compare(const QList<Record> &records, const QString &subject, const Options &options = {});

// Everyone assessed in a complete record, once each, as first spelled, in
// alphabetical order.
QStringList subjects(const QList<Record> &records);

} // namespace Comparison
