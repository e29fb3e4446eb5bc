// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Record.h"

#include <QList>

#include <array>
#include <optional>

// One manager seen from four sides: their self-assessment and the ratings of
// their subordinates, their boss and their colleagues, scale by scale.
namespace Comparison {

// The rater groups, numbered as the forms that produce them: form 1 is filled
// in by a subordinate about their boss, form 2 by the boss about a subordinate.
enum Group : int { Self = 0, Subordinates = 1, Boss = 2, Colleagues = 3 };
inline constexpr int GroupCount = 4;

// Fewer raters than this in a group of subordinates or colleagues, and the
// group's mean would tell one person's answers to anyone who knows the others'.
inline constexpr int SmallestAnonymousGroup = 3;
inline constexpr double MarkedGap = 1.0;

// Two spellings name the same person when they differ only in outer or doubled
// spaces, letter case, or "ё" written as "е".
QString normalizedName(const QString &name);

struct Cell
{
    int raters = 0; // records with at least one scored item on the scale
    std::optional<double> mean; // absent when there are no raters or they are too few to show
    bool tooFew = false; // raters exist, but too few to show their mean
};

enum class OthersShown {
    Yes,
    NoRaters,
    TooFewRaters, // fewer than SmallestAnonymousGroup raters besides the subject
    WouldExposeSmallGroup, // it would give away the mean of a group held back
};

struct Row
{
    std::array<Cell, GroupCount> groups {};
    Cell others; // every rater but the subject, each weighed once
    OthersShown othersShown = OthersShown::NoRaters;
    std::optional<double> gap; // self minus others, when both are shown
    bool gapMarked = false; // |gap| reaches MarkedGap as printed, to the hundredth
};

struct Result
{
    QString subjectName; // as the subject spelled it, else as the first rater did
    QString subjectJob;
    std::array<int, GroupCount> records {}; // complete records per group
    int unsealed = 0; // of those, the ones read from a journal (see Record::unsealed)
    int incompleteLeftOut = 0;
    QDateTime firstFinished;
    QDateTime lastFinished;
    std::array<Row, Scoring::ScaleCount> rows {};

    int recordCount() const;
};

// Every complete record whose subject is `subject`, compared scale by scale.
Result compare(const QList<Record> &records, const QString &subject);

} // namespace Comparison
