// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ComparisonSummary.h"
#include "reports/ScaleMeanings.h"
#include "tests/ReportFixtures.h"

#include <QtTest/QtTest>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;
using Kind = ComparisonSummary::Kind;

// Checks how ComparisonSummary sorts the scales into strengths, hidden strengths, blind spots and
// none. The rows of rule_data() fix the thresholds by passing one scale at a time through
// classify(), references() checks the two sources of the level the others' mean is held against,
// and threeSixtyFixture() runs the whole path from records through a comparison to the placements.
// The tension scale is turned over throughout, because a low rating is the good one there.
class tst_ComparisonSummary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
    void references();
    void threeSixtyFixture();
};

namespace {

// The table columns are plain doubles, so NaN stands for a missing value and becomes an empty
// optional here.
std::optional<double> given(double value)
{
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

} // namespace

// The rows sit on either side of two thresholds: others at least 0.5 above the reference are high,
// and self counts as apart from others at a difference of 1. Blind spots are looked for only where
// others are not high.
void tst_ComparisonSummary::rule_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("self"); // NaN: none
    QTest::addColumn<double>("others");
    QTest::addColumn<double>("reference");
    QTest::addColumn<Kind>("kind");

    const double none = qQNaN();
    const int tension = ScaleMeanings::TensionScale;
    QTest::newRow("others high, self with them") << ScaleA << 5.6 << 5.6 << 5.0 << Kind::Strength;
    QTest::newRow("others half a point above") << ScaleA << 5.5 << 5.5 << 5.0 << Kind::Strength;
    // The thresholds follow the figures as printed, to two decimals: 5.4951 appears as 5.50 and
    // counts as high, while 5.49 in the next row does not.
    QTest::newRow("others printed half a point above")
        << ScaleA << 5.5 << 5.4951 << 5.0 << Kind::Strength;
    QTest::newRow("others short of high") << ScaleA << 5.49 << 5.49 << 5.0 << Kind::None;
    // Self is 1.4 above the others, yet a strength comes before a blind spot.
    QTest::newRow("others high, self far above") << ScaleA << 7.0 << 5.6 << 5.0 << Kind::Strength;
    QTest::newRow("others high, self a point below")
        << ScaleA << 4.5 << 5.5 << 5.0 << Kind::HiddenStrength;
    QTest::newRow("others high, self 0,99 below") << ScaleA << 4.51 << 5.5 << 5.0 << Kind::Strength;
    QTest::newRow("others high, no self-assessment")
        << ScaleA << none << 5.5 << 5.0 << Kind::Strength;
    QTest::newRow("self a point above average others")
        << ScaleA << 5.5 << 4.5 << 4.5 << Kind::BlindSpot;
    QTest::newRow("self a point above low others")
        << ScaleA << 4.0 << 3.0 << 4.5 << Kind::BlindSpot;
    QTest::newRow("self 0,99 above") << ScaleA << 5.49 << 4.5 << 4.5 << Kind::None;
    QTest::newRow("self printed a point above") << ScaleA << 5.496 << 4.5 << 4.5 << Kind::BlindSpot;
    QTest::newRow("self a point below others not high")
        << ScaleA << 3.0 << 4.5 << 4.5 << Kind::None;
    QTest::newRow("no self-assessment, others not high")
        << ScaleA << none << 4.5 << 4.5 << Kind::None;
    QTest::newRow("others withheld") << ScaleA << 6.0 << none << 4.0 << Kind::None;
    // Self is 2 above the others, but without a reference nothing is placed, not even a blind
    // spot.
    QTest::newRow("no reference") << ScaleA << 6.0 << 4.0 << none << Kind::None;
    // On the tension scale a low rating is the good one.
    QTest::newRow("tension: others see little") << tension << 2.5 << 2.5 << 3.0 << Kind::Strength;
    QTest::newRow("tension: others see much, self agrees")
        << tension << 5.5 << 5.5 << 4.0 << Kind::None;
    // Turned over, self 2.0 reads as 6.0 and others 3.5 as 4.5, so self is 1.5 above.
    QTest::newRow("tension: self sees less than others")
        << tension << 2.0 << 3.5 << 3.5 << Kind::BlindSpot;
    // Turned over, others 2.5 read as 5.5 against a reference of 5.0 and are high, while self
    // stays at 4.0, 1.5 below them.
    QTest::newRow("tension: self sees more than others who see little")
        << tension << 4.0 << 2.5 << 3.0 << Kind::HiddenStrength;
    QTest::newRow("tension: self sees more than others")
        << tension << 5.0 << 3.5 << 3.5 << Kind::None;
}

void tst_ComparisonSummary::rule()
{
    QFETCH(int, scale);
    QFETCH(double, self);
    QFETCH(double, others);
    QFETCH(double, reference);
    QFETCH(Kind, kind);

    // The other scales stay without values, so the loop at the end can expect no placement for
    // them.
    ComparisonSummary::Scales scales {};
    ComparisonSummary::Reference references {};
    scales[std::size_t(scale)] = { given(self), given(others) };
    references[std::size_t(scale)] = given(reference);
    const auto placements = ComparisonSummary::classify(scales, references);
    const ComparisonSummary::Placement &placement = placements[std::size_t(scale)];
    QCOMPARE(placement.kind, kind);

    // The figures the page states with the scale, read so that higher is better.
    const bool reversed = scale == ScaleMeanings::TensionScale;
    QCOMPARE(placement.reversed, reversed);
    const auto read = [reversed](double value) {
        // Values on the tension scale are mirrored around 4, so 2.5 becomes 5.5.
        return std::isnan(value) ? std::nullopt
                                 : std::optional<double>(reversed ? 8 - value : value);
    };
    QCOMPARE(placement.self, read(self));
    QCOMPARE(placement.others, read(others));
    QCOMPARE(placement.reference, read(reference));
    // The gap is the plain difference, not the rounded one: the row "self printed a point above"
    // has 5.496 - 4.5 = 0.996 and still is a blind spot.
    if (!std::isnan(self) && !std::isnan(others) && !std::isnan(reference))
        QCOMPARE(*placement.gap, *read(self) - *read(others));
    for (int other = 0; other < Scoring::ScaleCount; ++other) {
        if (other != scale)
            QCOMPARE(placements[std::size_t(other)].kind, Kind::None);
    }
}

void tst_ComparisonSummary::references()
{
    // The manager's own level: the tension scale counts turned over.
    ComparisonSummary::Scales scales {};
    for (auto &means : scales)
        means.others = 4.0;
    scales[ScaleA].others.reset();
    scales[ScaleB].others = 6.0;
    scales[ScaleMeanings::TensionScale].others = 2.0;
    // Scale A has no mean and is left out of the divisor; tension's 2.0 counts as 6.0. That gives
    // 92 / 22, about 4.18.
    const double level = (20 * 4.0 + 6.0 + 6.0) / 22;
    const ComparisonSummary::Reference own = ComparisonSummary::profileReference(scales);
    // A scale without a mean of its own still gets the level, since the level belongs to the
    // manager.
    QCOMPARE(*own[ScaleA], level);
    QCOMPARE(*own[ScaleB], level);
    // Turned back to the scale's own direction, about 3.82, because classify() turns it over
    // again.
    QCOMPARE(*own[ScaleMeanings::TensionScale], 8 - level);
    QVERIFY(!ComparisonSummary::profileReference({})[ScaleA]);

    // The organisation's: each scale's mean over the norm's managers.
    Norms::Norm norm;
    norm.managers = 3;
    for (auto &means : norm.means)
        means = { 3.0, 4.0, 5.5 };
    // No values on a scale means no reference, rather than a mean of zero.
    norm.means[ScaleC] = {};
    const ComparisonSummary::Reference organisation = ComparisonSummary::normReference(norm);
    QCOMPARE(*organisation[ScaleA], 12.5 / 3);
    QVERIFY(!organisation[ScaleC]);
}

// The 360° fixture against the manager's own level: everyone's others mean is
// 4, so no scale stands out as a strength; the self-assessment's 5 makes every
// scale a blind spot but A (3: a point below), B (4), C (4,83) and tension,
// where the 5 reads as 3.
void tst_ComparisonSummary::threeSixtyFixture()
{
    const Comparison::Result result
        = Comparison::compare(ReportFixtures::threeSixtyFixture(), Subject);
    const ComparisonSummary::Scales scales = ComparisonSummary::fromComparison(result);
    QCOMPARE(*scales[ScaleA].self, 3.0);
    QCOMPARE(*scales[ScaleA].others, 4.0);
    const auto placements
        = ComparisonSummary::classify(scales, ComparisonSummary::profileReference(scales));
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        // Relies on A, B and C being the first three scales. With others at 4.0 throughout, the
        // reference is 4.0 too, on tension 8 - 4, so others stay short of the 4.5 a strength
        // needs.
        const bool blindSpot = scale > ScaleC && scale != ScaleMeanings::TensionScale;
        QCOMPARE(placements[std::size_t(scale)].kind, blindSpot ? Kind::BlindSpot : Kind::None);
    }
}

QTEST_GUILESS_MAIN(tst_ComparisonSummary)
#include "tst_comparisonsummary.moc"
