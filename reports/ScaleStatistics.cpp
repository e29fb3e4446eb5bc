// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ScaleStatistics.h"

#include "reports/ScaleProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The figures follow psych::alpha (R package psych 2.2) with its defaults, so
// that a psychologist can reproduce every one of them there:
// - the covariances are pairwise: each pair of items over the records that
//   scored both, each with its own means (R's cov(use = "pairwise")), so a
//   record with one item left unscored still counts for the others; a 0 or -1
//   is no score, as everywhere in the reports;
// - α = k / (k - 1) · (1 - Σ var / Σ cov) over the covariance matrix (psych's
//   raw_alpha), α if an item is left out the same over the matrix without it;
// - the item-rest correlation (psych's r.drop) is cov(item, rest) /
//   sqrt(var(item) · var(rest)), both read off the same matrix;
// - an item without variance is left out of α, as psych leaves it out, while
//   its scores still count in the records' scale means;
// - the scale's mean and SD are of each record's mean over its scored items
//   (psych's rowMeans with na.rm), the SD with n - 1;
// - the 95 % interval is Feldt's, psych's alpha.ci: 1 - (1 - α) · F, with F
//   the 97,5 % and 2,5 % points of F(n - 1, (n - 1)(k - 1)), n the records.
// Two departures, both where psych's figures would mislead: a record that
// scored no item of the scale is not counted in n (psych counts every row it is
// given), and α if an item is left out is not given when only one item would
// remain (psych then prints a ratio of two variances under that name).
// tst_statistics holds the figures against psych's on a fixture.

namespace ScaleStatistics {

namespace {

    using Matrix = QList<QList<double>>;

    struct Moments
    {
        int count = 0;
        std::optional<double> mean;
        std::optional<double> sd;
    };

    Moments momentsOf(const QList<double> &values)
    {
        Moments moments;
        moments.count = int(values.size());
        if (values.isEmpty())
            return moments;
        double sum = 0;
        for (double value : values)
            sum += value;
        const double mean = sum / double(values.size());
        moments.mean = mean;
        if (values.size() < 2)
            return moments;
        double squares = 0;
        for (double value : values)
            squares += (value - mean) * (value - mean);
        moments.sd = std::sqrt(squares / double(values.size() - 1));
        return moments;
    }

    struct Pair
    {
        int count = 0;
        std::optional<double> covariance;
    };

    // Over the rows that have both values, each with its mean over those rows.
    Pair pairwise(const QList<Row> &rows, int first, int second)
    {
        QList<std::pair<double, double>> both;
        for (const Row &row : rows) {
            const auto &x = row.at(first);
            const auto &y = row.at(second);
            if (x && y)
                both.append({ *x, *y });
        }
        Pair pair;
        pair.count = int(both.size());
        if (both.size() < 2)
            return pair;
        double sumX = 0;
        double sumY = 0;
        for (const auto &[x, y] : std::as_const(both)) {
            sumX += x;
            sumY += y;
        }
        const double meanX = sumX / double(both.size());
        const double meanY = sumY / double(both.size());
        double products = 0;
        for (const auto &[x, y] : std::as_const(both))
            products += (x - meanX) * (y - meanY);
        pair.covariance = products / double(both.size() - 1);
        return pair;
    }

    std::optional<double> alphaOver(const Matrix &covariances, const QList<int> &items)
    {
        const int k = int(items.size());
        if (k < 2)
            return std::nullopt;
        double variances = 0;
        double total = 0;
        for (int i : items) {
            variances += covariances[i][i];
            for (int j : items)
                total += covariances[i][j];
        }
        if (!(total > 0))
            return std::nullopt;
        return double(k) / double(k - 1) * (1.0 - variances / total);
    }

    std::optional<double> itemRestOver(const Matrix &covariances, const QList<int> &items, int item)
    {
        double withRest = 0;
        double rest = 0;
        for (int i : items) {
            if (i == item)
                continue;
            withRest += covariances[i][item];
            for (int j : items) {
                if (j != item)
                    rest += covariances[i][j];
            }
        }
        const double scale = covariances[item][item] * rest;
        if (!(scale > 0))
            return std::nullopt;
        return withRest / std::sqrt(scale);
    }

    // Numerical Recipes' continued fraction for the incomplete beta function,
    // evaluated by Lentz's method.
    double betaFraction(double a, double b, double x)
    {
        constexpr double Tiny = 1e-300;
        constexpr double Precision = 1e-16;
        // The fraction needs some sqrt(max(a, b)) terms: this allows for
        // millions of records.
        constexpr int MostTerms = 100000;
        const auto guard = [](double value) { return std::abs(value) < Tiny ? Tiny : value; };
        double c = 1.0;
        double d = 1.0 / guard(1.0 - (a + b) * x / (a + 1.0));
        double fraction = d;
        for (int m = 1; m <= MostTerms; ++m) {
            const double m2 = 2.0 * m;
            double term = m * (b - m) * x / ((a - 1.0 + m2) * (a + m2));
            d = 1.0 / guard(1.0 + term * d);
            c = guard(1.0 + term / c);
            fraction *= d * c;
            term = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1.0 + m2));
            d = 1.0 / guard(1.0 + term * d);
            c = guard(1.0 + term / c);
            const double step = d * c;
            fraction *= step;
            if (std::abs(step - 1.0) < Precision)
                break;
        }
        return fraction;
    }

    // The regularized incomplete beta function I_x(a, b).
    double regularizedBeta(double a, double b, double x)
    {
        if (x <= 0)
            return 0;
        if (x >= 1)
            return 1;
        const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b)
            + a * std::log(x) + b * std::log1p(-x));
        // The fraction converges fast on this side of the mean only; the other
        // side is had through I_x(a, b) = 1 - I_(1-x)(b, a).
        if (x < (a + 1.0) / (a + b + 2.0))
            return front * betaFraction(a, b, x) / a;
        return 1.0 - front * betaFraction(b, a, 1.0 - x) / b;
    }

} // namespace

double fQuantile(double p, double df1, double df2)
{
    if (!(p > 0))
        return 0;
    if (p >= 1)
        return std::numeric_limits<double>::infinity();
    // P(F <= f) = I_x(df1 / 2, df2 / 2) with x = df1 f / (df1 f + df2): x is
    // found by halving, which cannot fail where Newton's steps could overshoot.
    double low = 0;
    double high = 1;
    for (int step = 0; step < 200; ++step) {
        const double middle = (low + high) / 2.0;
        if (middle <= low || middle >= high)
            break;
        if (regularizedBeta(df1 / 2.0, df2 / 2.0, middle) < p)
            low = middle;
        else
            high = middle;
    }
    const double x = (low + high) / 2.0;
    return df2 * x / (df1 * (1.0 - x));
}

Reliability reliability(const QList<Row> &given, int smallest)
{
    smallest = std::max(smallest, 2);
    Reliability result;
    const int columns = given.isEmpty() ? 0 : int(given.first().size());

    QList<Row> rows;
    QList<double> rowMeans;
    for (Row row : given) {
        row.resize(columns);
        double sum = 0;
        int scored = 0;
        for (const auto &value : row) {
            if (value) {
                sum += *value;
                ++scored;
            }
        }
        if (scored == 0)
            continue;
        rows.append(row);
        rowMeans.append(sum / scored);
    }
    result.records = int(rows.size());
    const Moments scale = momentsOf(rowMeans);
    result.mean = scale.mean;
    result.sd = scale.sd;

    QList<int> used;
    for (int column = 0; column < columns; ++column) {
        QList<double> values;
        for (const Row &row : std::as_const(rows)) {
            if (const auto &value = row.at(column))
                values.append(*value);
        }
        const Moments moments = momentsOf(values);
        ItemStatistics item;
        item.records = moments.count;
        item.mean = moments.mean;
        item.sd = moments.sd;
        item.constant = !moments.sd || *moments.sd <= 0;
        if (!item.constant)
            used.append(column);
        result.items.append(item);
    }
    result.itemsUsed = int(used.size());

    Matrix covariances(columns, QList<double>(columns, 0.0));
    result.fewestPaired = result.records;
    for (int i : std::as_const(used)) {
        for (int j : std::as_const(used)) {
            if (j < i)
                continue;
            const Pair pair = pairwise(rows, i, j);
            if (i != j)
                result.fewestPaired = std::min(result.fewestPaired, pair.count);
            covariances[i][j] = covariances[j][i] = pair.covariance.value_or(0.0);
        }
    }

    if (result.records < smallest) {
        result.status = Status::TooFew;
        return result;
    }
    if (used.size() < 2) {
        result.status = Status::TooFewItems;
        return result;
    }
    if (result.fewestPaired < smallest) {
        result.status = Status::TooFew;
        return result;
    }
    result.alpha = alphaOver(covariances, used);
    if (!result.alpha) {
        result.status = Status::NoVariance;
        return result;
    }
    result.status = Status::Computed;

    const double n = result.records;
    const double k = result.itemsUsed;
    const double df1 = n - 1.0;
    const double df2 = (n - 1.0) * (k - 1.0);
    result.lower = 1.0 - (1.0 - *result.alpha) * fQuantile(0.975, df1, df2);
    result.upper = 1.0 - (1.0 - *result.alpha) * fQuantile(0.025, df1, df2);

    for (int i : std::as_const(used)) {
        ItemStatistics &item = result.items[i];
        QList<int> rest = used;
        rest.removeOne(i);
        item.alphaIfLeftOut = alphaOver(covariances, rest);
        item.itemRest = itemRestOver(covariances, used, i);
    }
    return result;
}

namespace {

    Reliability ofRecords(const QList<const Record *> &records, int scale, int smallest)
    {
        QList<int> items;
        for (int item : Scoring::ScaleItems[std::size_t(scale)]) {
            if (item != 0)
                items.append(item);
        }
        QList<Row> rows;
        rows.reserve(records.size());
        for (const Record *record : records) {
            Row row;
            row.reserve(items.size());
            for (int item : std::as_const(items)) {
                const qint32 answer = record->answers[std::size_t(item - 1)];
                row.append(
                    ScaleProfile::isScore(answer) ? std::optional<double>(answer) : std::nullopt);
            }
            rows.append(row);
        }
        Reliability result = reliability(rows, smallest);
        for (int index = 0; index < result.items.size(); ++index)
            result.items[index].item = items.at(index);
        return result;
    }

} // namespace

Reliability forScale(const QList<Record> &records, int scale, int smallest)
{
    QList<const Record *> pointers;
    pointers.reserve(records.size());
    for (const Record &record : records)
        pointers.append(&record);
    return ofRecords(pointers, scale, smallest);
}

Overview overview(const QList<Record> &records, const Options &options)
{
    Overview result;
    // Pointers, so that a large folder is not held once more per grouping.
    std::array<QList<const Record *>, Groupings> counted;
    for (const Record &record : records) {
        if (record.form < 0 || record.form >= Comparison::GroupCount)
            continue;
        if (!record.complete) {
            ++result.incompleteLeftOut;
            continue;
        }
        const std::size_t form = std::size_t(record.form);
        if (options.excludeFlagged && ScaleProfile::qualityFlags(record).anyFlagged()) {
            ++result.flaggedLeftOut[form];
            ++result.flaggedLeftOut[AllForms];
            continue;
        }
        counted[form].append(&record);
        counted[AllForms].append(&record);
    }
    for (int grouping = 0; grouping < Groupings; ++grouping) {
        result.records[std::size_t(grouping)] = int(counted[std::size_t(grouping)].size());
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
            result.scales[std::size_t(grouping)][std::size_t(scale)]
                = ofRecords(counted[std::size_t(grouping)], scale, options.smallest);
    }
    return result;
}

} // namespace ScaleStatistics
