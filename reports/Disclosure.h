// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What a reader can work out about anonymous raters from the figures released
// about them, on any number of pages together.
//
// Every mean shown with its number of raters tells the sum of those raters'
// values, and sums can be added and subtracted at will. So a reader who holds
// released sums over the sets R1, R2, ... knows exactly the sums over the
// sets whose indicator vector is a linear combination of theirs, and nothing
// else follows from them. The promise to subordinates and colleagues is that
// no set of fewer than SmallestHiddenSet of them has a sum that follows.
//
// The test is exact: rational arithmetic over the released sets, never
// floating point. A sum over S follows from the released ones when S's
// indicator is orthogonal to every vector of the released sets' null space;
// a single rater's value follows when every null vector is zero at that
// rater, and a pair's when the null vectors at the two raters are each other's
// negatives. Where the numbers would outgrow the arithmetic (sets far larger
// and more tangled than any organisation's), the answer is that something
// would be given away, so that doubt withholds rather than shows.
class Disclosure
{
public:
    static constexpr int SmallestHiddenSet = 3;

    // Raters are named by any text that tells them apart (a record's id).
    void release(const QStringList &raters);
    void release(const QList<QStringList> &sets);

    // The sets of fewer than SmallestHiddenSet raters whose sum follows from
    // what has been released, each listed once with its raters sorted; empty
    // when none does.
    QList<QStringList> revealed() const;
    // Whether releasing `more` as well would let one of them follow.
    bool wouldReveal(const QList<QStringList> &more) const;

    bool isEmpty() const { return m_sets.isEmpty(); }
    // What was released, a set at a time: so that the releases about figures
    // that are linked (a scale's mean and its items') can be tested together.
    QList<QStringList> sets() const;

private:
    QList<QList<int>> indexed(
        const QList<QStringList> &sets, QHash<QString, int> &index, QStringList &names) const;
    static QList<QStringList> revealedBy(
        const QList<QList<int>> &sets, const QStringList &names, bool firstOnly);

    QHash<QString, int> m_index;
    QStringList m_names; // m_names[i] is the rater numbered i
    QList<QList<int>> m_sets; // each a sorted list of rater numbers, no set twice
};
