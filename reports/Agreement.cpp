// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Agreement.h"

#include "reports/ScaleProfile.h"

#include <algorithm>

// A scale's agreement is rwg(j) over its items, not rwg over the raters' scale
// means: the uniform null's variance, 4, is that of one answer, and a mean of
// J answers varies J times less even when the raters answer at random, so rwg
// of means against 4 would call chance agreement. rwg(j) (James, Demaree and
// Wolf) is the index made for a scale of J parallel items; multilevel::rwg.j
// computes it. rwg itself stays for a single item.
//
// Both follow multilevel (R package multilevel 2.7): a variance above the
// null's is taken as the null's, so rwg(j) is 0 at worst rather than negative
// or above 1, and a rater with a missing answer is left out of rwg(j) as its
// na.exclude leaves them out.

namespace Agreement {

namespace {

    std::optional<double> variance(const QList<double> &values)
    {
        if (values.size() < 2)
            return std::nullopt;
        double sum = 0;
        for (double value : values)
            sum += value;
        const double mean = sum / double(values.size());
        double squares = 0;
        for (double value : values)
            squares += (value - mean) * (value - mean);
        return squares / double(values.size() - 1);
    }

} // namespace

std::optional<double> rwg(const QList<double> &values, double nullVariance)
{
    const auto observed = variance(values);
    if (!observed)
        return std::nullopt;
    return 1.0 - std::min(*observed, nullVariance) / nullVariance;
}

std::optional<double> rwgJ(const QList<QList<double>> &raters, double nullVariance)
{
    if (raters.size() < 2 || raters.first().isEmpty())
        return std::nullopt;
    const int items = int(raters.first().size());
    for (const QList<double> &answers : raters) {
        if (answers.size() != items)
            return std::nullopt;
    }
    double sum = 0;
    for (int item = 0; item < items; ++item) {
        QList<double> column;
        column.reserve(raters.size());
        for (const QList<double> &answers : raters)
            column.append(answers.at(item));
        sum += *variance(column);
    }
    const double share = std::min(sum / items, nullVariance) / nullVariance;
    const double agreement = items * (1.0 - share);
    return agreement / (agreement + share);
}

ScaleAgreement forScale(const QList<Record> &raters, int scale)
{
    QList<const Record *> pointers;
    pointers.reserve(raters.size());
    for (const Record &record : raters)
        pointers << &record;
    return forScale(pointers, scale);
}

ScaleAgreement forScale(const QList<const Record *> &raters, int scale)
{
    ScaleAgreement result;
    QList<QList<double>> complete;
    QList<double> means;
    for (const Record *rater : raters) {
        const Record &record = *rater;
        QList<double> answers;
        int items = 0;
        double sum = 0;
        for (int item : Scoring::ScaleItems[std::size_t(scale)]) {
            if (item == 0)
                continue;
            ++items;
            const qint32 answer = record.answers[std::size_t(item - 1)];
            if (ScaleProfile::isScore(answer)) {
                answers.append(answer);
                sum += answer;
            }
        }
        if (answers.isEmpty())
            continue;
        means.append(sum / double(answers.size()));
        if (answers.size() == items)
            complete.append(answers);
    }
    result.raters = int(means.size());
    result.complete = int(complete.size());
    if (result.raters >= SmallestGroup) {
        const auto [lowest, highest] = std::minmax_element(means.cbegin(), means.cend());
        result.lowest = *lowest;
        result.highest = *highest;
    }
    if (result.complete >= SmallestGroup)
        result.rwg = rwgJ(complete);
    return result;
}

std::array<ScaleAgreement, Scoring::ScaleCount> forScales(const QList<Record> &raters)
{
    std::array<ScaleAgreement, Scoring::ScaleCount> result {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        result[std::size_t(scale)] = forScale(raters, scale);
    return result;
}

} // namespace Agreement
