// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Comparison.h"
#include "results/Record.h"

#include <QList>

#include <array>
#include <functional>
#include <optional>

// One manager's comparison statement by statement: each item's means per
// group, and the statements that stand out. Only the arithmetic: which of the
// figures a page may show is the anonymity rule's to decide.
namespace ItemFigures {

// How many statements each list names.
inline constexpr int Listed = 5;

// The records behind one manager's comparison, per rater group (indexed by
// Comparison::Group), as the comparison counted them: flagged ones left out or
// not, by the caller.
struct Counted
{
    std::array<QList<Record>, Comparison::GroupCount> groups {};
};

struct Mean
{
    int raters = 0; // who scored the item 1 to 7
    qint64 sum = 0; // of their scores

    std::optional<double> value() const;
};

struct Item
{
    int item = 0; // 1 to 145
    std::array<Mean, Comparison::GroupCount> groups {};
    Mean together; // subordinates and colleagues
    Mean others; // the boss, subordinates and colleagues: every rater but the manager

    // The self-assessment minus "all others"; none without both.
    std::optional<double> difference() const;
};

enum class Reading {
    AsRated, // highest is the most agreed with
    // The tension scale's statements turned over (8 - mean), so that highest
    // is the most favourable on every scale.
    Favourable,
};

struct Figures
{
    std::array<Item, Scoring::ItemCount> items {}; // item n at n - 1
    // Item numbers, Listed at most, of the items "all others" scored: the
    // highest means first, the lowest means first, and the widest distance
    // between self and others first. Ties go to the lower item number.
    QList<int> highest;
    QList<int> lowest;
    QList<int> widest;
};

Figures figures(const Counted &counted, Reading reading = Reading::AsRated);

// The lists again, chosen only among the items `ranked` lets in (for the
// highest and the lowest) and `compared` lets in (for the widest): a page
// names only statements whose figures it may show, since a place in a list
// tells something of the means it was chosen by.
using Allowed = std::function<bool(const Item &item)>;
void rank(Figures &figures, const Allowed &ranked, const Allowed &compared,
    Reading reading = Reading::AsRated);

} // namespace ItemFigures
