// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ItemFigures.h"

#include "reports/ScaleMeanings.h"
#include "reports/ScaleProfile.h"

#include <algorithm>
#include <functional>

// Means are compared as the fractions they are (a sum of scores over a count
// of raters), never as rounded decimals, so that two equal means are equal
// and a tie is always broken by the item number. The cross products stay far
// inside 64 bits for any number of raters one manager can have.

namespace ItemFigures {

namespace {

    struct Fraction
    {
        qint64 numerator = 0;
        qint64 denominator = 1; // above 0
    };

    // -1, 0 or 1 as `a` is below, equal to or above `b`.
    int compare(const Fraction &a, const Fraction &b)
    {
        const qint64 left = a.numerator * b.denominator;
        const qint64 right = b.numerator * a.denominator;
        return left < right ? -1 : left > right ? 1 : 0;
    }

    Fraction othersMean(const Item &item, Reading reading)
    {
        const Mean &others = item.others;
        const bool turned = reading == Reading::Favourable
            && ScaleMeanings::higherIsUnfavourable(
                Scoring::ScaleOfItem[std::size_t(item.item - 1)]);
        const qint64 ends = ScaleProfile::LowestScore + ScaleProfile::HighestScore;
        return { turned ? ends * others.raters - others.sum : others.sum, others.raters };
    }

    Fraction distance(const Item &item)
    {
        const Mean &self = item.groups[Comparison::Self];
        const Mean &others = item.others;
        const qint64 apart = self.sum * others.raters - others.sum * self.raters;
        return { apart < 0 ? -apart : apart, qint64(self.raters) * others.raters };
    }

    // The first Listed of `items`, ordered by `key` (highest first when
    // `descending`), then by item number.
    QList<int> listed(const QList<const Item *> &items, bool descending,
        const std::function<Fraction(const Item &)> &key)
    {
        QList<const Item *> ordered = items;
        std::sort(ordered.begin(), ordered.end(), [&](const Item *a, const Item *b) {
            const int order = compare(key(*a), key(*b));
            if (order != 0)
                return descending ? order > 0 : order < 0;
            return a->item < b->item;
        });
        QList<int> numbers;
        for (const Item *item : std::as_const(ordered)) {
            if (numbers.size() == Listed)
                break;
            numbers.append(item->item);
        }
        return numbers;
    }

} // namespace

std::optional<double> Mean::value() const
{
    if (raters == 0)
        return std::nullopt;
    return double(sum) / double(raters);
}

std::optional<double> Item::difference() const
{
    const auto self = groups[Comparison::Self].value();
    const auto all = others.value();
    if (!self || !all)
        return std::nullopt;
    return *self - *all;
}

Figures figures(const Counted &counted, Reading reading)
{
    Figures result;
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        result.items[std::size_t(item - 1)].item = item;
    for (int group = 0; group < Comparison::GroupCount; ++group) {
        for (const Record &record : counted.groups[std::size_t(group)]) {
            for (int item = 1; item <= Scoring::ItemCount; ++item) {
                const qint32 answer = record.answers[std::size_t(item - 1)];
                if (!ScaleProfile::isScore(answer))
                    continue;
                Item &figures = result.items[std::size_t(item - 1)];
                std::array<Mean *, 3> means { &figures.groups[std::size_t(group)], nullptr,
                    nullptr };
                if (group != Comparison::Self)
                    means[1] = &figures.others;
                if (group == Comparison::Subordinates || group == Comparison::Colleagues)
                    means[2] = &figures.together;
                for (Mean *mean : means) {
                    if (mean) {
                        ++mean->raters;
                        mean->sum += answer;
                    }
                }
            }
        }
    }

    rank(
        result, [](const Item &item) { return item.others.raters > 0; },
        [](const Item &item) {
            return item.others.raters > 0 && item.groups[Comparison::Self].raters > 0;
        },
        reading);
    return result;
}

void rank(Figures &figures, const Allowed &ranked, const Allowed &compared, Reading reading)
{
    QList<const Item *> rated;
    QList<const Item *> both;
    for (const Item &item : figures.items) {
        // Without raters there is no mean to rank, whatever is allowed.
        if (item.others.raters == 0)
            continue;
        if (ranked(item))
            rated.append(&item);
        if (item.groups[Comparison::Self].raters > 0 && compared(item))
            both.append(&item);
    }
    const auto mean = [reading](const Item &item) { return othersMean(item, reading); };
    figures.highest = listed(rated, true, mean);
    figures.lowest = listed(rated, false, mean);
    figures.widest = listed(both, true, distance);
}

} // namespace ItemFigures
