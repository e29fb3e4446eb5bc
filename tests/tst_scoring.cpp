// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/Resource.h"
#include "content/ScoringKey.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

// Checks the questionnaire key and the arithmetic that turns 145 answers into scale totals. The
// key's tables are checked first by themselves: every item on one scale, and sizes, letters and
// the reverse table in agreement. The totals are then computed from made-up answers and compared
// with sums worked out by hand. Items are numbered from 1 and arrays from 0, hence the item - 1
// throughout; scales are numbered from 0. The tests share no state.
class tst_Scoring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyCoversEveryItemOnce();
    void scaleSizesAndParts();
    void totals_data();
    void totals();
    void recordedZerosAndMinusOnesCount();
    void computingTwiceGivesTheSameTotals();
};

void tst_Scoring::keyCoversEveryItemOnce()
{
    std::array<int, Scoring::ItemCount> seen {};
    for (const auto &items : Scoring::ScaleItems) {
        for (int item : items) {
            // Zero marks an unused place in a scale's row, not an item.
            if (item != 0)
                ++seen[std::size_t(item - 1)];
        }
    }
    // Exactly 1 fails both an item left out (0) and one put on two scales (2).
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        QVERIFY2(seen[std::size_t(item - 1)] == 1, qPrintable(u"item %1"_s.arg(item)));
}

// Scales A to O are made of items 1 to 100, P to W of items 101 to 145; each
// scale holds five to eight items.
void tst_Scoring::scaleSizesAndParts()
{
    // The first fifteen sizes add up to 100 and the last eight to 45, together the 145 items.
    const std::array<int, Scoring::ScaleCount> sizes
        = { 7, 8, 7, 7, 6, 8, 6, 5, 6, 6, 7, 5, 6, 8, 8, 5, 6, 6, 6, 6, 5, 5, 6 };
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        QCOMPARE(Scoring::scaleItemCount(scale), sizes[std::size_t(scale)]);
        for (int item : Scoring::ScaleItems[std::size_t(scale)]) {
            if (item == 0)
                continue;
            // Comparing the two conditions checks both directions: item 100 may not be past scale
            // 14 (O), nor item 101 before scale 15 (P).
            QCOMPARE(item <= 100, scale <= 14);
            QCOMPARE(Scoring::ScaleOfItem[std::size_t(item - 1)], scale);
        }
    }
    // А and С are expected as Cyrillic letters, D and W as Latin ones; the look-alikes compare
    // unequal.
    QCOMPARE(Scoring::scaleLetter(0), QChar(u'А'));
    QCOMPARE(Scoring::scaleLetter(2), QChar(u'С'));
    QCOMPARE(Scoring::scaleLetter(3), QChar(u'D'));
    QCOMPARE(Scoring::scaleLetter(22), QChar(u'W'));
}

void tst_Scoring::totals_data()
{
    QTest::addColumn<int>("everywhere");
    // 0 here means that no single item differs from the answer given everywhere.
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("itemAnswer");
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("total");

    QTest::newRow("all 1: A has 7 items") << 1 << 0 << 0 << 0 << 7.0;
    QTest::newRow("all 1: B has 8 items") << 1 << 0 << 0 << 1 << 8.0;
    QTest::newRow("all 1: H has 5 items") << 1 << 0 << 0 << 7 << 5.0;
    QTest::newRow("all 1: W has 6 items") << 1 << 0 << 0 << 22 << 6.0;
    QTest::newRow("all 7: B reaches 56") << 7 << 0 << 0 << 1 << 56.0;
    QTest::newRow("all 7: F reaches 56") << 7 << 0 << 0 << 5 << 56.0;
    QTest::newRow("all 7: N reaches 56") << 7 << 0 << 0 << 13 << 56.0;
    QTest::newRow("all 7: O reaches 56") << 7 << 0 << 0 << 14 << 56.0;
    QTest::newRow("all 7: H reaches 35") << 7 << 0 << 0 << 7 << 35.0;
    QTest::newRow("all 7: L reaches 35") << 7 << 0 << 0 << 11 << 35.0;
    QTest::newRow("all 7: P reaches 35") << 7 << 0 << 0 << 15 << 35.0;
    QTest::newRow("all 7: U reaches 35") << 7 << 0 << 0 << 20 << 35.0;
    QTest::newRow("all 7: V reaches 35") << 7 << 0 << 0 << 21 << 35.0;
    // M has six items: five answered 1 and one answered 7 make 12.
    QTest::newRow("7 on item 13: M is 12") << 1 << 13 << 7 << 12 << 12.0;
    QTest::newRow("7 on item 13: L stays 5") << 1 << 13 << 7 << 11 << 5.0;
    QTest::newRow("7 on item 145: W is 12") << 1 << 145 << 7 << 22 << 12.0;
    QTest::newRow("7 on item 101: R is 12") << 1 << 101 << 7 << 17 << 12.0;
}

void tst_Scoring::totals()
{
    QFETCH(int, everywhere);
    QFETCH(int, item);
    QFETCH(int, itemAnswer);
    QFETCH(int, scale);
    QFETCH(double, total);

    Scoring::Answers answers;
    answers.fill(everywhere);
    if (item != 0)
        answers[std::size_t(item - 1)] = itemAnswer;
    Scoring::ScaleTotals totals;
    // No sum of these answers is -100, so a total left unwritten, or added to the old value,
    // fails.
    totals.fill(-100.0);
    Scoring::ComputeScaleTotals(answers, totals);
    QCOMPARE(totals[std::size_t(scale)], total);
}

// An item never answered adds nothing; -1 (no button down) takes one off.
void tst_Scoring::recordedZerosAndMinusOnesCount()
{
    Scoring::Answers answers {};
    // Items 23 and 35 are both on scale 0, so its total is 5 - 1 = 4.
    answers[23 - 1] = -1;
    answers[35 - 1] = 5;
    Scoring::ScaleTotals totals {};
    Scoring::ComputeScaleTotals(answers, totals);
    QCOMPARE(totals[0], 4.0);
    for (int scale = 1; scale < Scoring::ScaleCount; ++scale)
        QCOMPARE(totals[std::size_t(scale)], 0.0);
}

void tst_Scoring::computingTwiceGivesTheSameTotals()
{
    Scoring::Answers answers;
    // Answers run through 1 to 7: item 1 gets 2, item 6 gets 7, item 7 gets 1.
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        answers[std::size_t(item - 1)] = item % 7 + 1;
    Scoring::ScaleTotals first {};
    Scoring::ComputeScaleTotals(answers, first);
    // Starting from finished totals shows that they are replaced; adding to them would double each
    // one.
    Scoring::ScaleTotals second = first;
    Scoring::ComputeScaleTotals(answers, second);
    QCOMPARE(second, first);
    double sum = 0;
    for (double total : first)
        sum += total;
    double expected = 0;
    for (qint32 answer : answers)
        expected += answer;
    // Each item counts on one scale only, so the totals together equal the sum of the answers,
    // exactly, as these are small whole numbers.
    QCOMPARE(sum, expected);
}

QTEST_GUILESS_MAIN(tst_Scoring)
#include "tst_scoring.moc"
