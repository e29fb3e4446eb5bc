// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Agreement.h"
#include "reports/ScaleStatistics.h"
#include "tests/ReportFixtures.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

// The expected figures of the tables named after R are R's, from
// tests/tools/reference-statistics.R over the statistics fixture as the wide
// export writes it, to six decimals (F's points to twelve digits); qQNaN() is
// a figure R leaves out (NA), which must be absent here.
class tst_Statistics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each test with the slot of the same name plus _data, and runs the test once
    // for every row that slot adds. A test renamed without its _data slot loses its rows, and its
    // QFETCH calls then find no data.
    void alphaMatchesPsych_data();
    void alphaMatchesPsych();
    void fQuantileMatchesR_data();
    void fQuantileMatchesR();
    void tooFewOrNoVariance_data();
    void tooFewOrNoVariance();
    // The one test here without a data slot: it builds its own records and loops over the option
    // it varies.
    void overviewPerForm();
    void agreementMatchesMultilevel_data();
    void agreementMatchesMultilevel();
    void itemRwgMatchesMultilevel_data();
    void itemRwgMatchesMultilevel();
    void agreementEdges_data();
    void agreementEdges();
};

namespace {

// Rounding to six decimals already puts a figure up to 0.0000005 away from the true one, so the
// tolerance is a whole unit of the last decimal. The other half is left for differences in
// floating point arithmetic.
constexpr double Decimals = 1e-6;

// Whether `actual` is R's `expected` to its six decimals, or absent where R
// has none.
bool matches(const std::optional<double> &actual, double expected)
{
    // NaN has to be handled first. Every comparison with NaN is false, so the difference below
    // could not confirm that a figure is rightly absent, and a figure present where R has none
    // must fail as well.
    if (std::isnan(expected))
        return !actual.has_value();
    // An absent value ends the expression before it is dereferenced, so a figure missing where R
    // has one is a mismatch rather than undefined behaviour.
    return actual && std::abs(*actual - expected) <= Decimals;
}

// Text for the failure message, with as many decimals as the expected figures have. An absent
// figure is spelled out as "none", so it can't be mistaken for a zero.
QString shown(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'f', 6) : u"none"_s;
}

// A macro and not a function because QVERIFY2 returns from the function it stands in: inside a
// helper it would leave just the helper, and the test would run on after a mismatch. The arguments
// appear more than once in the expansion, so pass expressions without side effects.
#define COMPARE_FIGURE(actual, expected, what)                                                     \
    QVERIFY2(matches((actual), (expected)),                                                        \
        qPrintable(                                                                                \
            u"%1: %2, R gives %3"_s.arg(what, shown(actual), QString::number(expected, 'f', 6))))

// The records about one manager from the given forms, in their original order. `manager` is an
// index from 0 into StatisticsSubjects, while the row names in the tables count managers from 1,
// so "2 colleagues" is fetched with index 1. Records are matched by the subject's name, and an
// index outside the list fails in at().
QList<Record> ofManager(const QList<Record> &records, int manager, const QList<int> &forms)
{
    QList<Record> chosen;
    for (const Record &record : records) {
        if (record.subjectName == StatisticsSubjects.at(manager) && forms.contains(record.form))
            chosen << record;
    }
    return chosen;
}

// `count` rows of two items: the first running 1 to 7 and round again, the
// second `second` of the first.
QList<ScaleStatistics::Row> pairedRows(
    int count, const std::function<std::optional<double>(int, double)> &second)
{
    QList<ScaleStatistics::Row> rows;
    for (int index = 0; index < count; ++index) {
        // Index 0 gives 1, index 6 gives 7 and index 7 gives 1 again. The first item is therefore
        // scored on every row and has variance as soon as there are two rows, so each case is
        // shaped by `second` alone.
        const double first = 1 + index % 7;
        // `second` gets the row's index as well as the first score, so that a case can single out
        // one record. Returning std::nullopt leaves the second item unscored there.
        rows << ScaleStatistics::Row { first, second(index, first) };
    }
    return rows;
}

} // namespace

void tst_Statistics::alphaMatchesPsych_data()
{
    // Values are streamed into a row in the order the columns are added here, and QFETCH finds
    // them again by name and exact type. A new column needs its value at the same place in all the
    // rows below.
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("records");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    // This list and the next hold one figure per item, in the order of the scale's items in
    // Scoring::ScaleItems. A constant item keeps its place with NaN, since the test walks both
    // lists by the item's index.
    QTest::addColumn<QList<double>>("alphaIfLeftOut");
    QTest::addColumn<QList<double>>("itemRest");

    // The mean is on the answers' own scale of 1 to 7 and is no sum: over 36 records of seven
    // items, 3.968254 is 1000 / 252.
    QTest::newRow("А") << 0 << 36 << 3.968254 << 1.217995 << 0.911430 << 0.858910 << 0.949398
                       << QList<double> { 0.898052, 0.896553, 0.899849, 0.900234, 0.895363,
                              0.896459, 0.900646 }
                       << QList<double> { 0.736650, 0.746572, 0.725655, 0.713137, 0.756875,
                              0.758010, 0.708221 };
    QTest::newRow("В") << 1 << 36 << 3.086806 << 1.371528 << 0.944612 << 0.912344 << 0.968233
                       << QList<double> { 0.931854, 0.937150, 0.936656, 0.940544, 0.943789,
                              0.932011, 0.939322, 0.935217 }
                       << QList<double> { 0.875510, 0.800158, 0.810590, 0.748158, 0.695054,
                              0.875373, 0.767697, 0.828216 };
    QTest::newRow("С") << 2 << 36 << 3.688492 << 1.238139 << 0.901248 << 0.842692 << 0.943582
                       << QList<double> { 0.888230, 0.882789, 0.904394, 0.878267, 0.872644,
                              0.884287, 0.892703 }
                       << QList<double> { 0.694807, 0.748849, 0.538289, 0.787592, 0.822543,
                              0.728863, 0.655523 };
    QTest::newRow("D") << 3 << 36 << 3.906085 << 1.318343 << 0.926432 << 0.882808 << 0.957969
                       << QList<double> { 0.922436, 0.915075, 0.910214, 0.917133, 0.915783,
                              0.907187, 0.917845 }
                       << QList<double> { 0.690235, 0.769111, 0.821962, 0.747360, 0.767852,
                              0.845505, 0.740258 };
    QTest::newRow("E") << 4 << 36 << 3.166667 << 1.123345 << 0.877945 << 0.803796 << 0.930641
                       << QList<double> { 0.858890, 0.868179, 0.861094, 0.850791, 0.851840,
                              0.851536 }
                       << QList<double> { 0.674659, 0.625410, 0.659346, 0.724491, 0.726275,
                              0.715559 };
    // The third item holds this scale back: its item-rest correlation is the lowest, 0.520973, and
    // α without it, 0.913179, is above the α of the whole scale, 0.910534. Leaving an item out may
    // thus raise α, and nothing may cap the figure at the scale's own.
    QTest::newRow("F") << 5 << 36 << 4.075397 << 1.241422 << 0.910534 << 0.858413 << 0.948688
                       << QList<double> { 0.888760, 0.886625, 0.913179, 0.892577, 0.901412,
                              0.900428, 0.905411, 0.900591 }
                       << QList<double> { 0.820719, 0.850091, 0.520973, 0.781785, 0.681597,
                              0.693365, 0.631348, 0.691303 };
    QTest::newRow("G") << 6 << 36 << 3.175926 << 1.037354 << 0.862165 << 0.778429 << 0.921674
                       << QList<double> { 0.824547, 0.824511, 0.845660, 0.836411, 0.859391,
                              0.839365 }
                       << QList<double> { 0.731662, 0.731389, 0.620403, 0.682508, 0.529811,
                              0.652590 };
    // The first item is the constant one. It has no correlation with the rest, and so no α for
    // leaving it out either, hence NaN at the head of both lists. The four other items still give
    // an α.
    QTest::newRow("H") << 7 << 36 << 3.650000 << 0.668260 << 0.494585 << 0.158145 << 0.718651
                       << QList<double> { qQNaN(), 0.417931, 0.401420, 0.533770, 0.325772 }
                       << QList<double> { qQNaN(), 0.294246, 0.312388, 0.170886, 0.394759 };
    QTest::newRow("I") << 8 << 36 << 3.273148 << 0.943779 << 0.823483 << 0.716247 << 0.899693
                       << QList<double> { 0.787427, 0.782111, 0.779782, 0.794119, 0.816431,
                              0.811180 }
                       << QList<double> { 0.628027, 0.650027, 0.687755, 0.596540, 0.494339,
                              0.515618 };
    QTest::newRow("J") << 9 << 36 << 3.425926 << 1.407150 << 0.924284 << 0.878286 << 0.956974
                       << QList<double> { 0.912721, 0.899594, 0.924624, 0.913305, 0.904473,
                              0.907710 }
                       << QList<double> { 0.769199, 0.865710, 0.674682, 0.761670, 0.841049,
                              0.801884 };
    // The mean is taken over the records' own means, not over all answers pooled. Here 3.802249
    // times 36 is 136.880952, or 5749 / 42, a sum of sevenths and sixths: a record with a missing
    // answer is averaged over the six items it has and weighs as much as the others.
    QTest::newRow("K") << 10 << 36 << 3.802249 << 0.865957 << 0.802970 << 0.686137 << 0.887434
                       << QList<double> { 0.785027, 0.758927, 0.763354, 0.775388, 0.796102,
                              0.775919, 0.785668 }
                       << QList<double> { 0.492562, 0.656218, 0.611348, 0.549541, 0.427534,
                              0.544737, 0.505083 };
    QTest::newRow("L") << 11 << 36 << 3.475000 << 0.904710 << 0.739718 << 0.575918 << 0.853253
                       << QList<double> { 0.629424, 0.701934, 0.714869, 0.705743, 0.712415 }
                       << QList<double> { 0.664690, 0.481807, 0.450518, 0.477535, 0.455449 };
    QTest::newRow("M") << 12 << 36 << 4.680556 << 0.943966 << 0.800950 << 0.680025 << 0.886888
                       << QList<double> { 0.755784, 0.738698, 0.778297, 0.738546, 0.803418,
                              0.795182 }
                       << QList<double> { 0.615833, 0.681669, 0.520813, 0.685334, 0.394725,
                              0.444110 };
    QTest::newRow("N") << 13 << 36 << 3.406250 << 1.064599 << 0.878348 << 0.807475 << 0.930227
                       << QList<double> { 0.862264, 0.860438, 0.850505, 0.871711, 0.871683,
                              0.856477, 0.860590, 0.871176 }
                       << QList<double> { 0.651721, 0.668531, 0.753334, 0.556227, 0.556444,
                              0.702888, 0.712513, 0.568469 };
    // The seventh item hardly goes with the rest, r = 0.093035, and α rises from 0.739877 to
    // 0.760591 without it. It is the clearest check that a weak item is still counted in the
    // scale's α and merely reported as weak.
    QTest::newRow("O") << 14 << 36 << 3.750000 << 0.731925 << 0.739877 << 0.588334 << 0.850809
                       << QList<double> { 0.695068, 0.724042, 0.725627, 0.703204, 0.696293,
                              0.693089, 0.760591, 0.696157 }
                       << QList<double> { 0.519191, 0.400643, 0.365844, 0.489426, 0.525500,
                              0.531679, 0.093035, 0.517317 };
    // The record without any answer on this scale leaves the divisor too: 4.128571 is 144.5 / 35.
    // Counting it as a 36th record would change the mean and the degrees of freedom of Feldt's
    // interval.
    QTest::newRow("P") << 15 << 35 << 4.128571 << 1.120287 << 0.709030 << 0.522740 << 0.837457
                       << QList<double> { 0.647667, 0.670698, 0.662828, 0.726633, 0.586012 }
                       << QList<double> { 0.506170, 0.441013, 0.465465, 0.307214, 0.649138 };
    QTest::newRow("Q") << 16 << 36 << 3.212963 << 1.027102 << 0.729204 << 0.564692 << 0.846117
                       << QList<double> { 0.716224, 0.624536, 0.728298, 0.700967, 0.670471,
                              0.696233 }
                       << QList<double> { 0.372354, 0.663148, 0.350981, 0.431283, 0.534163,
                              0.447422 };
    QTest::newRow("R") << 17 << 36 << 3.805556 << 1.132843 << 0.756627 << 0.608776 << 0.861701
                       << QList<double> { 0.649444, 0.740354, 0.744919, 0.746172, 0.707962,
                              0.726739 }
                       << QList<double> { 0.730882, 0.428934, 0.405608, 0.411041, 0.547897,
                              0.485704 };
    QTest::newRow("S") << 18 << 36 << 3.106481 << 0.855563 << 0.635581 << 0.414192 << 0.792915
                       << QList<double> { 0.601128, 0.612966, 0.475916, 0.611155, 0.653387,
                              0.572113 }
                       << QList<double> { 0.345945, 0.307809, 0.629461, 0.316722, 0.196912,
                              0.430639 };
    QTest::newRow("T") << 19 << 36 << 4.314815 << 1.059932 << 0.746279 << 0.592141 << 0.855821
                       << QList<double> { 0.707761, 0.747794, 0.767771, 0.704343, 0.650208,
                              0.661454 }
                       << QList<double> { 0.501040, 0.340034, 0.268625, 0.504428, 0.687223,
                              0.637835 };
    QTest::newRow("U") << 20 << 36 << 3.011111 << 1.091206 << 0.630932 << 0.398671 << 0.791920
                       << QList<double> { 0.532822, 0.612031, 0.494701, 0.663866, 0.560864 }
                       << QList<double> { 0.473654, 0.310160, 0.527025, 0.217447, 0.437077 };
    QTest::newRow("V") << 21 << 36 << 3.722222 << 1.217283 << 0.744655 << 0.583961 << 0.856036
                       << QList<double> { 0.659567, 0.675971, 0.710864, 0.749827, 0.699552 }
                       << QList<double> { 0.628235, 0.568769, 0.478696, 0.389149, 0.509090 };
    QTest::newRow("W") << 22 << 36 << 3.770370 << 1.458696 << 0.852640 << 0.763117 << 0.916261
                       << QList<double> { 0.861025, 0.822737, 0.840110, 0.818292, 0.817505,
                              0.805198 }
                       << QList<double> { 0.458205, 0.666231, 0.578826, 0.725811, 0.694033,
                              0.750958 };
}

// Every record of the fixture, scale by scale: 36 records (35 on P, where one
// scored none of its items), a few single answers missing, item 12 of H
// answered alike by all and so left out of H's α.
void tst_Statistics::alphaMatchesPsych()
{
    QFETCH(int, scale);
    QFETCH(int, records);
    QFETCH(double, mean);
    QFETCH(double, sd);
    QFETCH(double, alpha);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QList<double>, alphaIfLeftOut);
    QFETCH(QList<double>, itemRest);

    // The overview is kept in a named variable because `figures` below refers into it. A reference
    // taken from the subscripts of a temporary would dangle at the end of the statement.
    const ScaleStatistics::Overview overview = ScaleStatistics::overview(statisticsFixture());
    const ScaleStatistics::Reliability &figures
        = overview.scales[ScaleStatistics::AllForms][std::size_t(scale)];
    // Checked before the figures, so that a scale refused for its sample or variance fails with
    // its status and not with a puzzling "none" for α.
    QCOMPARE(figures.status, ScaleStatistics::Status::Computed);
    QCOMPARE(figures.records, records);
    COMPARE_FIGURE(figures.mean, mean, u"mean"_s);
    COMPARE_FIGURE(figures.sd, sd, u"SD"_s);
    COMPARE_FIGURE(figures.alpha, alpha, u"alpha"_s);
    // The lower bound takes the upper F point, and the upper bound the lower one. For the first
    // scale, with 36 records and seven items, the degrees of freedom are 35 and 35 · 6 = 210: 1 −
    // (1 − 0.911430) · 1.592972 = 0.858910, and 1 − (1 − 0.911430) · 0.571315 = 0.949398.
    COMPARE_FIGURE(figures.lower, lower, u"Feldt's lower bound"_s);
    COMPARE_FIGURE(figures.upper, upper, u"Feldt's upper bound"_s);
    // The loop below runs over the computed items and looks up the expected ones by the same
    // index, so a differing count has to stop the test here, before at() is asked for an entry the
    // table lacks.
    QCOMPARE(figures.items.size(), alphaIfLeftOut.size());
    for (int index = 0; index < figures.items.size(); ++index) {
        const ScaleStatistics::ItemStatistics &item = figures.items.at(index);
        // Items are reported in the scale's own order and a constant one is not dropped from the
        // list. Were it skipped, the figures of all the items after it would be compared with
        // their neighbours'.
        QCOMPARE(item.item, Scoring::ScaleItems[std::size_t(scale)][std::size_t(index)]);
        // The table has no column of its own for this: NaN as the item-rest correlation is what
        // marks an item as constant.
        QCOMPARE(item.constant, std::isnan(itemRest.at(index)));
        COMPARE_FIGURE(item.alphaIfLeftOut, alphaIfLeftOut.at(index),
            u"alpha without item %1"_s.arg(item.item));
        COMPARE_FIGURE(
            item.itemRest, itemRest.at(index), u"item-rest r of item %1"_s.arg(item.item));
    }
}

// The degrees of freedom are those Feldt's interval would use, n − 1 and (n − 1)(k − 1) for n
// records and k items. F(9, 36) belongs to 10 records of five items, F(29, 116) to 30 of five,
// F(99, 693) to 100 of eight and F(4999, 34993) to 5000 of eight.
void tst_Statistics::fQuantileMatchesR_data()
{
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("df1");
    QTest::addColumn<double>("df2");
    QTest::addColumn<double>("expected");

    QTest::newRow("0.025 of F(35, 210)") << 0.025 << 35.0 << 210.0 << 0.571315442861;
    QTest::newRow("0.975 of F(35, 210)") << 0.975 << 35.0 << 210.0 << 1.59297168171;
    QTest::newRow("0.025 of F(9, 36)") << 0.025 << 9.0 << 36.0 << 0.283774978696;
    QTest::newRow("0.975 of F(9, 36)") << 0.975 << 9.0 << 36.0 << 2.49224450889;
    QTest::newRow("0.025 of F(29, 116)") << 0.025 << 29.0 << 116.0 << 0.529463262789;
    QTest::newRow("0.975 of F(29, 116)") << 0.975 << 29.0 << 116.0 << 1.70415623886;
    // The smallest case, three records of two items, can be checked by hand. With 2 and 2 degrees
    // of freedom the distribution function is x / (1 + x), so the point is p / (1 − p): 0.025 /
    // 0.975 = 0.025641 and 0.975 / 0.025 = 39.
    QTest::newRow("0.025 of F(2, 2)") << 0.025 << 2.0 << 2.0 << 0.025641025641;
    QTest::newRow("0.975 of F(2, 2)") << 0.975 << 2.0 << 2.0 << 39.0;
    QTest::newRow("0.025 of F(99, 693)") << 0.025 << 99.0 << 693.0 << 0.728952237737;
    QTest::newRow("0.975 of F(99, 693)") << 0.975 << 99.0 << 693.0 << 1.32610074523;
    QTest::newRow("0.025 of F(4999, 34993)") << 0.025 << 4999.0 << 34993.0 << 0.95863227158;
    QTest::newRow("0.975 of F(4999, 34993)") << 0.975 << 4999.0 << 34993.0 << 1.04245647712;
}

// Feldt's interval rests on these points, for small samples and for a folder
// of thousands of records.
void tst_Statistics::fQuantileMatchesR()
{
    QFETCH(double, p);
    QFETCH(double, df1);
    QFETCH(double, df2);
    QFETCH(double, expected);
    const double actual = ScaleStatistics::fQuantile(p, df1, df2);
    // The tolerance is relative, because the points run from about 0.026 to 39 and an absolute one
    // would be too loose for the first or too strict for the last. Twelve significant digits are
    // rounded by at most 5 parts in 10^12, half of what is allowed. A NaN result fails, as its
    // comparison is false.
    QVERIFY2(std::abs(actual - expected) <= 1e-11 * expected,
        qPrintable(u"%1, R gives %2"_s.arg(actual, 0, 'g', 12).arg(expected, 0, 'g', 12)));
}

void tst_Statistics::tooFewOrNoVariance_data()
{
    QTest::addColumn<QList<ScaleStatistics::Row>>("rows");
    QTest::addColumn<ScaleStatistics::Status>("status");
    QTest::addColumn<int>("records");
    // The smallest number of records that any two items share. It can be lower than the number of
    // records when answers are missing, and the sample has to be large enough by this count too.
    QTest::addColumn<int>("fewestPaired");

    // The second item follows the first on two records of three.
    const auto near
        = [](int index, double first) { return std::optional<double>(index % 3 == 0 ? 4 : first); };
    // This row and the next stand on either side of the limit, which is itself enough: one record
    // fewer gives TooFew, exactly SmallestSample gives Computed. Both are written in terms of the
    // constant, so they follow it if it changes.
    QTest::newRow("one short of the smallest sample")
        << pairedRows(ScaleStatistics::SmallestSample - 1, near) << ScaleStatistics::Status::TooFew
        << ScaleStatistics::SmallestSample - 1 << ScaleStatistics::SmallestSample - 1;
    QTest::newRow("the smallest sample")
        << pairedRows(ScaleStatistics::SmallestSample, near) << ScaleStatistics::Status::Computed
        << ScaleStatistics::SmallestSample << ScaleStatistics::SmallestSample;
    // Every record counts, but one pair of items rests on one record less.
    QTest::newRow("a pair of items one short") << pairedRows(ScaleStatistics::SmallestSample,
        [&](int index, double first) { return index == 4 ? std::nullopt : near(index, first); })
                                               << ScaleStatistics::Status::TooFew
                                               << ScaleStatistics::SmallestSample
                                               << ScaleStatistics::SmallestSample - 1;
    // A record that scored neither item is no record of the scale.
    QList<ScaleStatistics::Row> withEmpty = pairedRows(ScaleStatistics::SmallestSample, near);
    // The list now has one row more than SmallestSample, yet both expected counts stay at
    // SmallestSample. The empty row goes in the middle, so skipping it must not disturb the rows
    // after it.
    withEmpty.insert(7, ScaleStatistics::Row { std::nullopt, std::nullopt });
    QTest::newRow("a record that scored nothing")
        << withEmpty << ScaleStatistics::Status::Computed << ScaleStatistics::SmallestSample
        << ScaleStatistics::SmallestSample;
    // The second item is 4 on all 40 rows, which leaves one item that varies. α compares items
    // with each other and needs two, so the reason given is the items, although the records are
    // many enough.
    QTest::newRow("one item with variance")
        << pairedRows(40, [](int, double) { return std::optional<double>(4); })
        << ScaleStatistics::Status::TooFewItems << 40 << 40;
    // The second item undoes the first: the records' totals never vary.
    QTest::newRow("items that cancel out")
        << pairedRows(40, [](int, double first) { return std::optional<double>(8 - first); })
        << ScaleStatistics::Status::NoVariance << 40 << 40;
}

void tst_Statistics::tooFewOrNoVariance()
{
    QFETCH(QList<ScaleStatistics::Row>, rows);
    QFETCH(ScaleStatistics::Status, status);
    QFETCH(int, records);
    QFETCH(int, fewestPaired);

    // Called without options, so the default sample limit applies, the one the rows above are
    // built around.
    const ScaleStatistics::Reliability figures = ScaleStatistics::reliability(rows);
    QCOMPARE(figures.status, status);
    QCOMPARE(figures.records, records);
    QCOMPARE(figures.fewestPaired, fewestPaired);
    // The scale's mean and SD are told whatever the number of records.
    QVERIFY(figures.mean && figures.sd);
    // All the figures that describe reliability stand or fall together: a status other than
    // Computed must leave each of them absent, not zero or NaN.
    const bool computed = status == ScaleStatistics::Status::Computed;
    QCOMPARE(figures.alpha.has_value(), computed);
    QCOMPARE(figures.lower.has_value(), computed);
    QCOMPARE(figures.upper.has_value(), computed);
    for (const ScaleStatistics::ItemStatistics &item : figures.items) {
        // Holds for the item that varies as well as for the constant one: where the scale gives no
        // α, no item is given a correlation either.
        QCOMPARE(item.itemRest.has_value(), computed);
        // With two items, leaving one out leaves no α to give.
        QVERIFY(!item.alphaIfLeftOut);
    }
    // The values may be dereferenced only in this case, as the optionals are empty in the others.
    // Strict inequalities also catch an interval that has collapsed onto α or whose bounds are
    // swapped.
    if (computed)
        QVERIFY(*figures.lower < *figures.alpha && *figures.alpha < *figures.upper);
}

// Each form on its own and all together; a record left unfinished, or flagged
// when asked, counts nowhere.
void tst_Statistics::overviewPerForm()
{
    // A copy of the fixture to which two records are added, one for each reason to leave a record
    // out. They go to different forms, 1 and 3, so each shows up in its own count.
    QList<Record> records = statisticsFixture();
    // An unfinished record with all its answers in place: what excludes it has to be the
    // `complete` flag and not a missing score.
    Record unfinished = rater(1, StatisticsSubjects.at(0), 5);
    unfinished.complete = false;
    records << unfinished;
    // Every item 7: half the answers extreme and one long run, so flagged.
    records << rater(3, StatisticsSubjects.at(2), 7);

    // Both passes use the same records, so whatever differs between them comes from the option
    // alone.
    for (const bool excludeFlagged : { false, true }) {
        ScaleStatistics::Options options;
        options.excludeFlagged = excludeFlagged;
        const ScaleStatistics::Overview overview = ScaleStatistics::overview(records, options);
        // The flagged record is either counted or reported as left out: this is 1 while it counts,
        // and 1 − flagged is the number left out. The two add up to one in both passes, so it
        // can't vanish unreported.
        const int flagged = excludeFlagged ? 0 : 1;
        // Forms 0 to 3 come first and all forms together last: 3 + 18 + 3 + 12 = 36, or 13 and 37
        // while the flagged record counts. The subordinates stay at 18 because the unfinished
        // record is not added. The parentheses around the array keep its commas from splitting the
        // macro's arguments.
        QCOMPARE(overview.records,
            (std::array<int, ScaleStatistics::Groupings> { 3, 18, 3, 12 + flagged, 36 + flagged }));
        QCOMPARE(overview.flaggedLeftOut[Comparison::Colleagues], 1 - flagged);
        QCOMPARE(overview.flaggedLeftOut[ScaleStatistics::AllForms], 1 - flagged);
        // Reported whatever the option says, since an unfinished record is left out in both
        // passes.
        QCOMPARE(overview.incompleteLeftOut, 1);
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const auto &subordinates
                = overview.scales[Comparison::Subordinates][std::size_t(scale)];
            // Eighteen records fall short of the default limit while all forms together pass it on
            // every scale. For these rows and the 35 records on P to hold, that limit has to lie
            // above 18 and at or below 35.
            QCOMPARE(subordinates.status, ScaleStatistics::Status::TooFew);
            QVERIFY(!subordinates.alpha);
            QCOMPARE(overview.scales[ScaleStatistics::AllForms][std::size_t(scale)].status,
                ScaleStatistics::Status::Computed);
        }
    }
    // A smaller sample asked for: the subordinates' 18 records are enough.
    ScaleStatistics::Options small;
    // With the limit at 10 the same 18 records suffice, while the three self-ratings still do not:
    // the option moves the limit and does not switch it off.
    small.smallest = 10;
    const auto overview = ScaleStatistics::overview(records, small);
    QCOMPARE(
        overview.scales[Comparison::Subordinates][0].status, ScaleStatistics::Status::Computed);
    QCOMPARE(overview.scales[Comparison::Self][0].status, ScaleStatistics::Status::TooFew);
}

void tst_Statistics::agreementMatchesMultilevel_data()
{
    QTest::addColumn<int>("manager");
    QTest::addColumn<QList<int>>("forms");
    // This and the three lists after it hold one entry per scale, in the order A to W, and are
    // read by the scale's index. `complete` counts the raters who scored all the scale's items, so
    // it may be lower than the number of raters.
    QTest::addColumn<QList<int>>("complete");
    QTest::addColumn<QList<double>>("rwg");
    QTest::addColumn<QList<double>>("lowest");
    QTest::addColumn<QList<double>>("highest");

    // Six subordinates rated this manager. A 5 in the first list marks a scale where one of them
    // left an item unscored and so dropped out of rwg(j).
    QTest::newRow("1 subordinates")
        << 0 << QList<int> { 1 }
        << QList<int> { 6, 6, 5, 6, 6, 5, 6, 6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 }
        << QList<double> { 0.956727, 0.966382, 0.966258, 0.971292, 0.972632, 0.978417, 0.961983,
               0.979046, 0.967429, 0.986139, 0.983763, 0.980603, 0.975875, 0.982620, 0.969314,
               0.973859, 0.971126, 0.986667, 0.979028, 0.976744, 0.975476, 0.950957, 0.959331 }
        << QList<double> { 3.571429, 2.250000, 2.500000, 3.714286, 2.333333, 2.750000, 3.333333,
               3.000000, 2.833333, 4.833333, 2.857143, 3.500000, 4.166667, 2.750000, 3.000000,
               4.600000, 3.333333, 2.500000, 2.333333, 5.000000, 1.600000, 2.000000, 2.333333 }
        << QList<double> { 6.000000, 4.625000, 4.857143, 5.571429, 3.833333, 3.714286, 5.333333,
               4.200000, 4.333333, 5.833333, 4.000000, 4.600000, 5.166667, 3.750000, 5.000000,
               6.000000, 5.166667, 3.500000, 3.500000, 6.000000, 2.800000, 4.000000, 4.166667 };
    QTest::newRow("1 colleagues")
        << 0 << QList<int> { 3 }
        << QList<int> { 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4 }
        << QList<double> { 0.984680, 0.963145, 0.977842, 0.932497, 0.971580, 0.960532, 0.987061,
               0.922489, 0.917416, 0.985075, 0.903226, 0.932203, 0.968520, 0.981631, 0.966680,
               0.664062, 0.985075, 0.945508, 0.951009, 0.973079, 0.961538, 0.968045, 0.913907 }
        << QList<double> { 4.000000, 1.750000, 3.142857, 3.285714, 1.666667, 1.750000, 3.166667,
               3.000000, 1.666667, 4.166667, 2.000000, 2.200000, 3.166667, 2.375000, 3.000000,
               3.000000, 3.500000, 1.166667, 2.166667, 4.333333, 1.200000, 1.200000, 1.333333 }
        << QList<double> { 4.714286, 3.625000, 4.428571, 5.285714, 3.000000, 3.625000, 4.000000,
               4.800000, 4.000000, 5.000000, 4.857143, 4.000000, 4.500000, 3.500000, 4.500000,
               6.000000, 4.166667, 3.333333, 4.000000, 5.500000, 2.600000, 2.600000, 3.666667 };
    // All others are the six subordinates, the four colleagues and one rater of form 2, 11 in all.
    // The range spans the groups: on A the lowest mean, 3.571429, and the highest, 6.000000, are
    // the subordinates'. On M the highest, 5.833333, is above both groups' and comes from the
    // rater of form 2.
    QTest::newRow("1 others") << 0 << QList<int> { 1, 2, 3 }
                              << QList<int> { 11, 11, 10, 11, 11, 10, 11, 11, 11, 11, 11, 10, 11,
                                     11, 11, 10, 11, 11, 11, 11, 11, 11, 11 }
                              << QList<double> { 0.966325, 0.964650, 0.972991, 0.964975, 0.965333,
                                     0.959715, 0.970601, 0.964730, 0.954228, 0.974037, 0.962917,
                                     0.947743, 0.958720, 0.981374, 0.970424, 0.915179, 0.973228,
                                     0.966372, 0.971593, 0.972414, 0.971660, 0.941427, 0.943066 }
                              << QList<double> { 3.571429, 1.750000, 2.500000, 3.285714, 1.666667,
                                     1.750000, 3.166667, 3.000000, 1.666667, 4.166667, 2.000000,
                                     2.200000, 3.166667, 2.375000, 3.000000, 3.000000, 3.333333,
                                     1.166667, 2.166667, 4.333333, 1.200000, 1.200000, 1.333333 }
                              << QList<double> { 6.000000, 4.625000, 4.857143, 5.571429, 4.000000,
                                     4.250000, 5.333333, 4.800000, 4.333333, 5.833333, 4.857143,
                                     4.600000, 5.833333, 3.875000, 5.000000, 6.000000, 5.166667,
                                     3.500000, 4.000000, 6.000000, 2.800000, 4.000000, 4.166667 };
    // V is 0 here as well, so the figure is not confined to the split on A to E.
    QTest::newRow("2 subordinates")
        << 1 << QList<int> { 1 }
        << QList<int> { 6, 6, 6, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 6, 6, 6, 6, 6, 6 }
        << QList<double> { 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.903620, 0.877009,
               0.740489, 0.828387, 0.949565, 0.884571, 0.744609, 0.845175, 0.910362, 0.949868,
               0.724790, 0.828387, 0.781598, 0.828387, 0.494694, 0.560662, 0.000000, 0.625914 }
        << QList<double> { 2.142857, 1.250000, 1.714286, 1.285714, 1.500000, 4.500000, 1.833333,
               2.600000, 2.500000, 1.833333, 3.571429, 1.600000, 4.500000, 1.750000, 2.875000,
               2.800000, 1.833333, 3.500000, 1.666667, 2.666667, 2.400000, 3.400000, 4.000000 }
        << QList<double> { 6.857143, 6.500000, 6.428571, 6.857143, 5.833333, 6.000000, 4.333333,
               4.800000, 5.166667, 2.666667, 5.285714, 4.400000, 6.833333, 3.375000, 4.375000,
               5.200000, 3.666667, 5.000000, 3.166667, 5.166667, 4.800000, 6.000000, 5.666667 };
    // The same manager seen by another group: A gives 0.747863 where the subordinates give 0,
    // while T and U are 0 here and not there. Agreement belongs to a group of raters and not to
    // the manager.
    QTest::newRow("2 colleagues")
        << 1 << QList<int> { 3 }
        << QList<int> { 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4 }
        << QList<double> { 0.747863, 0.918836, 0.935807, 0.775449, 0.909091, 0.942466, 0.876404,
               0.936192, 0.715288, 0.957983, 0.811594, 0.725524, 0.853707, 0.930951, 0.738007,
               0.775316, 0.853707, 0.737968, 0.897638, 0.000000, 0.000000, 0.650000, 0.855434 }
        << QList<double> { 2.857143, 2.375000, 3.857143, 2.571429, 2.333333, 4.000000, 2.333333,
               2.600000, 2.166667, 1.166667, 3.000000, 2.400000, 3.833333, 1.375000, 2.500000,
               3.000000, 1.500000, 3.500000, 2.000000, 2.000000, 2.600000, 3.200000, 4.000000 }
        << QList<double> { 5.142857, 4.125000, 4.714286, 4.285714, 3.166667, 5.375000, 3.833333,
               3.600000, 4.833333, 2.666667, 5.285714, 5.000000, 6.000000, 2.750000, 4.125000,
               4.200000, 3.500000, 4.000000, 3.500000, 5.000000, 5.200000, 5.200000, 6.333333 };
    // The figure for all others is worked out from the pooled answers and is not an average of the
    // groups': on A, 0 for the subordinates and 0.747863 for the colleagues become 0.043750
    // together.
    QTest::newRow("2 others") << 1 << QList<int> { 1, 2, 3 }
                              << QList<int> { 11, 11, 11, 10, 11, 11, 11, 11, 11, 11, 11, 11, 11,
                                     11, 10, 10, 10, 11, 11, 11, 11, 11, 11 }
                              << QList<double> { 0.043750, 0.000000, 0.009021, 0.000000, 0.327273,
                                     0.915962, 0.851868, 0.859375, 0.818773, 0.956120, 0.889574,
                                     0.752533, 0.880645, 0.927201, 0.920057, 0.774916, 0.781935,
                                     0.758159, 0.862979, 0.445714, 0.375318, 0.394900, 0.770732 }
                              << QList<double> { 2.142857, 1.250000, 1.714286, 1.285714, 1.500000,
                                     4.000000, 1.833333, 2.600000, 2.166667, 1.166667, 3.000000,
                                     1.600000, 3.833333, 1.375000, 2.500000, 2.800000, 1.500000,
                                     3.500000, 1.666667, 2.000000, 2.400000, 3.200000, 4.000000 }
                              << QList<double> { 6.857143, 6.500000, 6.428571, 6.857143, 5.833333,
                                     6.000000, 4.666667, 4.800000, 5.166667, 2.666667, 5.285714,
                                     5.000000, 6.833333, 3.375000, 4.375000, 5.200000, 3.666667,
                                     5.000000, 3.500000, 5.166667, 5.200000, 6.000000, 6.333333 };
    QTest::newRow("3 subordinates")
        << 2 << QList<int> { 1 }
        << QList<int> { 6, 6, 6, 6, 6, 6, 6, 6, 6, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6 }
        << QList<double> { 0.838688, 0.940917, 0.832652, 0.823529, 0.853012, 0.838011, 0.955241,
               0.869675, 0.931677, 0.865116, 0.914219, 0.897556, 0.863158, 0.886396, 0.932515,
               0.241935, 0.803670, 0.786603, 0.309278, 0.715966, 0.471992, 0.823864, 0.711864 }
        << QList<double> { 2.571429, 1.375000, 2.285714, 2.714286, 2.666667, 3.125000, 1.166667,
               2.800000, 1.833333, 1.833333, 2.428571, 2.400000, 4.000000, 3.250000, 2.375000,
               2.000000, 2.000000, 4.166667, 2.166667, 2.333333, 2.200000, 3.200000, 2.333333 }
        << QList<double> { 4.571429, 3.500000, 3.857143, 5.142857, 4.000000, 5.000000, 3.000000,
               4.800000, 4.000000, 5.000000, 4.285714, 5.400000, 5.833333, 5.000000, 4.125000,
               5.400000, 4.500000, 5.500000, 5.166667, 5.166667, 4.600000, 4.800000, 4.000000 };
    QTest::newRow("3 colleagues")
        << 2 << QList<int> { 3 }
        << QList<int> { 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4 }
        << QList<double> { 0.953855, 0.944995, 0.703310, 0.955914, 0.945508, 0.912244, 0.966959,
               0.899533, 0.649682, 0.812990, 0.951754, 0.828652, 0.902837, 0.884706, 0.849699,
               0.721831, 0.000000, 0.737968, 0.769614, 0.804124, 0.407303, 0.561927, 0.755784 }
        << QList<double> { 3.142857, 1.750000, 1.571429, 3.571429, 3.666667, 3.625000, 2.500000,
               4.000000, 2.833333, 2.666667, 3.714286, 3.000000, 4.000000, 3.875000, 3.500000,
               3.400000, 2.333333, 3.833333, 2.833333, 3.666667, 2.200000, 2.600000, 3.000000 }
        << QList<double> { 4.000000, 2.625000, 4.571429, 4.571429, 4.500000, 5.750000, 3.000000,
               4.200000, 5.666667, 4.333333, 4.666667, 5.000000, 5.833333, 6.000000, 5.375000,
               6.000000, 4.333333, 5.666667, 5.000000, 6.000000, 4.000000, 5.400000, 4.000000 };
    // Missing answers add up across the groups. On K five subordinates, three colleagues and the
    // rater of form 2 are complete, which makes the 9 in the first list.
    QTest::newRow("3 others") << 2 << QList<int> { 1, 2, 3 }
                              << QList<int> { 11, 11, 11, 11, 11, 11, 11, 11, 11, 10, 9, 11, 11, 11,
                                     11, 11, 11, 11, 11, 11, 11, 11, 11 }
                              << QList<double> { 0.911313, 0.941553, 0.831967, 0.892868, 0.902535,
                                     0.896509, 0.945542, 0.891927, 0.853770, 0.842236, 0.890221,
                                     0.875952, 0.868966, 0.846754, 0.882444, 0.284410, 0.575148,
                                     0.806460, 0.590769, 0.733432, 0.555556, 0.724388, 0.712615 }
                              << QList<double> { 2.571429, 1.375000, 1.571429, 2.571429, 2.666667,
                                     3.125000, 1.166667, 2.800000, 1.833333, 1.833333, 2.428571,
                                     2.400000, 3.833333, 3.250000, 2.375000, 2.000000, 2.000000,
                                     3.833333, 2.166667, 2.333333, 2.200000, 2.600000, 2.333333 }
                              << QList<double> { 4.571429, 3.500000, 4.571429, 5.142857, 4.500000,
                                     5.750000, 3.000000, 4.800000, 5.666667, 5.000000, 4.666667,
                                     5.400000, 5.833333, 6.000000, 5.375000, 6.000000, 4.666667,
                                     5.666667, 5.166667, 6.000000, 4.600000, 5.400000, 4.000000 };
}

// rwg(j) over each scale's items, for each manager's subordinates, colleagues
// and all others: the second manager's subordinates split on A to E, beyond
// the uniform null's variance, so rwg(j) is 0 there.
void tst_Statistics::agreementMatchesMultilevel()
{
    QFETCH(int, manager);
    QFETCH(QList<int>, forms);
    QFETCH(QList<int>, complete);
    QFETCH(QList<double>, rwg);
    QFETCH(QList<double>, lowest);
    QFETCH(QList<double>, highest);

    // No row asks for form 0, so the managers' ratings of themselves stay out: agreement is
    // measured among the others.
    const QList<Record> raters = ofManager(statisticsFixture(), manager, forms);
    const auto agreement = Agreement::forScales(raters);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Agreement::ScaleAgreement &figures = agreement[std::size_t(scale)];
        const QString name = QString(Scoring::scaleLetter(scale));
        QCOMPARE(figures.complete, complete.at(scale));
        COMPARE_FIGURE(figures.rwg, rwg.at(scale), u"rwg(j) on "_s + name);
        COMPARE_FIGURE(figures.lowest, lowest.at(scale), u"lowest mean on "_s + name);
        COMPARE_FIGURE(figures.highest, highest.at(scale), u"highest mean on "_s + name);
        // The expected flag is derived from R's figure with the program's own threshold, so the
        // table needs no column for it. Strictly below is disagreement; a figure equal to the
        // threshold is not.
        QCOMPARE(figures.disagree(), rwg.at(scale) < Agreement::Disagreement);
    }
}

void tst_Statistics::itemRwgMatchesMultilevel_data()
{
    QTest::addColumn<int>("manager");
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("raters");
    QTest::addColumn<double>("rwg");

    // With seven answer options the uniform null's variance is (7² − 1) / 12 = 4, and rwg is 1 −
    // s² / 4. The 11 scores here have a variance of 1.018182, which gives 1 − 0.254545 = 0.745455.
    QTest::newRow("1 item 1") << 0 << 1 << 11 << 0.745455;
    // Item 12 is the one all raters answered alike, so its variance is 0 and rwg is exactly 1 for
    // each of the three managers.
    QTest::newRow("1 item 12") << 0 << 12 << 11 << 1.000000;
    QTest::newRow("1 item 23") << 0 << 23 << 11 << 0.845455;
    QTest::newRow("1 item 106") << 0 << 106 << 11 << 0.945455;
    QTest::newRow("1 item 120") << 0 << 120 << 11 << 0.909091;
    // A variance at or above the null's 4 would make 1 − s² / 4 zero or negative; the figure stops
    // at 0.
    QTest::newRow("2 item 1") << 1 << 1 << 11 << 0.000000;
    QTest::newRow("2 item 12") << 1 << 12 << 11 << 1.000000;
    QTest::newRow("2 item 23") << 1 << 23 << 11 << 0.000000;
    QTest::newRow("2 item 106") << 1 << 106 << 11 << 0.295455;
    QTest::newRow("2 item 120") << 1 << 120 << 10 << 0.197222;
    QTest::newRow("3 item 1") << 2 << 1 << 11 << 0.777273;
    QTest::newRow("3 item 12") << 2 << 12 << 11 << 1.000000;
    QTest::newRow("3 item 23") << 2 << 23 << 11 << 0.309091;
    QTest::newRow("3 item 106") << 2 << 106 << 11 << 0.500000;
    QTest::newRow("3 item 120") << 2 << 120 << 11 << 0.000000;
}

// rwg of one item over all others, from the scores given (the second manager's
// tenth rater left item 120 unscored).
void tst_Statistics::itemRwgMatchesMultilevel()
{
    QFETCH(int, manager);
    QFETCH(int, item);
    QFETCH(int, raters);
    QFETCH(double, rwg);

    QList<double> scores;
    for (const Record &record : ofManager(statisticsFixture(), manager, { 1, 2, 3 })) {
        // Items are numbered from 1 as in the questionnaire, while the answers are stored from 0:
        // item 120 is at index 119.
        const qint32 answer = record.answers[std::size_t(item - 1)];
        // Anything outside 1 to 7 is no score and must not enter the variance. One unscored answer
        // taken in as 0 would look like strong disagreement.
        if (answer >= 1 && answer <= 7)
            scores << answer;
    }
    // Compared first because the variance depends on the number of scores: if a rater were lost or
    // an unscored answer let in, the cause shows here and not as an unexplained figure.
    QCOMPARE(int(scores.size()), raters);
    COMPARE_FIGURE(Agreement::rwg(scores), rwg, u"rwg"_s);
}

void tst_Statistics::agreementEdges_data()
{
    QTest::addColumn<QList<QList<int>>>("answers"); // scale A's seven items, per rater
    QTest::addColumn<int>("complete");
    QTest::addColumn<double>("rwg"); // NaN: none
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<bool>("disagree");

    // Seven answers, one for each item of scale A, as the comment on the first column requires.
    const QList<int> fours = repeated(4, 7);
    const double none = qQNaN();
    // No variance at all is full agreement, 1, and not a division that fails. Three raters are
    // enough for every figure.
    QTest::newRow("all alike") << QList<QList<int>> { fours, fours, fours } << 3 << 1.0 << 4.0
                               << 4.0 << false;
    // With two raters even the range is withheld, unlike in the last row, where three raters give
    // a range though too few of them are complete for rwg(j).
    QTest::newRow("two raters") << QList<QList<int>> { fours, repeated(5, 7) } << 2 << none << none
                                << none << false;
    // Variances of 12 on every item, three times the null's: capped, so 0.
    QTest::newRow("1 and 7") << QList<QList<int>> { repeated(1, 7), repeated(7, 7), repeated(1, 7),
        repeated(7, 7) } << 4 << 0.0
                             << 1.0 << 7.0 << true;
    // One step apart on every item: s² = 1/3 per item, s̄²/σ² = 1/12, and
    // rwg(j) = 7 · 11/12 / (7 · 11/12 + 1/12) = 77/78.
    QTest::newRow("one step apart")
        << QList<QList<int>> { fours, repeated(5, 7), fours, repeated(5, 7) } << 4 << 77.0 / 78.0
        << 4.0 << 5.0 << false;
    // The rater who took back a choice is left out of rwg(j) but not of the
    // range, where their mean is over the six items scored.
    QTest::newRow("one rater with a missing answer")
        << QList<QList<int>> { fours, fours, fours, { 6, 6, 6, 6, 6, 6, -1 } } << 3 << 1.0 << 4.0
        << 6.0 << false;
    // The range needs three raters and rwg(j) three complete ones, so here one is present without
    // the other. The unscored item is a 0 where the row above has −1, and both count as missing:
    // the third rater's mean is 36 / 6 = 6, not 36 / 7.
    QTest::newRow("too few complete raters")
        << QList<QList<int>> { fours, fours, { 6, 6, 6, 6, 6, 6, 0 } } << 2 << none << 4.0 << 6.0
        << false;
}

void tst_Statistics::agreementEdges()
{
    QFETCH(QList<QList<int>>, answers);
    QFETCH(int, complete);
    QFETCH(double, rwg);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(bool, disagree);

    QList<Record> raters;
    // Every rater answers 4 throughout, apart from scale A, which takes the row's answers. The
    // form and the subject are the same for all, so that nothing but those answers differs.
    for (const QList<int> &scale : answers)
        raters << rater(1, Subject, 4, { { ScaleA, scale } });
    const Agreement::ScaleAgreement figures = Agreement::forScale(raters, ScaleA);
    // Counts the raters with a missing answer too, so it may exceed `complete` on the next line: 4
    // against 3 in the row with one missing answer.
    QCOMPARE(figures.raters, int(answers.size()));
    QCOMPARE(figures.complete, complete);
    COMPARE_FIGURE(figures.rwg, rwg, u"rwg(j)"_s);
    COMPARE_FIGURE(figures.lowest, lowest, u"lowest"_s);
    COMPARE_FIGURE(figures.highest, highest, u"highest"_s);
    // Where rwg(j) is absent the rows expect false: too few raters to tell is not reported as
    // disagreement.
    QCOMPARE(figures.disagree(), disagree);
}

// These tests need no window system, so a main function without a GUI application will do. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(tst_Statistics)
#include "tst_statistics.moc"
