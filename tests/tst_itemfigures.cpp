// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ItemFigures.h"
#include "tests/ReportFixtures.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;
using ItemFigures::Reading;

class tst_ItemFigures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupMeans();
    void listed_data();
    void listed();
};

namespace {

// One manager: self, the boss, three subordinates and two colleagues, all
// answering 4 but for the items set here, per rater in that order (-2: keep 4).
ItemFigures::Counted counted()
{
    const std::map<int, QList<int>> answers {
        { 3, { 4, 6, 6, 6, 6, 6, 6 } },
        { 7, { 4, 6, 6, 6, 6, 6, 0 } }, // a colleague's not scored: 30 / 5
        { 10, { 4, 7, 7, 7, 7, 7, 7 } }, { 20, { -1, 3, 3, 3, 3, 3, 3 } },
        { 30, { 4, 4, 3, 3, 3, 4, 4 } }, { 40, { 4, 3, 4, 4, 4, 3, 3 } },
        { 50, { 4, 6, 6, 6, 6, 6, 6 } }, { 60, { 4, 6, 6, 6, 6, 6, 5 } },
        { 61, { 4, 6, 6, 6, 6, 6, 5 } }, { 90, { 7, 4, 4, 4, 4, 4, 4 } },
        { 95, { 1, 4, 4, 4, 4, 4, 4 } }, { 106, { 4, 1, 1, 1, 1, 1, 1 } }, // tension
        { 112, { 4, 2, 2, 2, 2, 2, 2 } }, // tension
        { 140, { -1, 1, 1, 1, 1, 1, 1 } }, // no self-assessment to compare with
    };
    const QList<int> forms { Comparison::Self, Comparison::Boss, Comparison::Subordinates,
        Comparison::Subordinates, Comparison::Subordinates, Comparison::Colleagues,
        Comparison::Colleagues };
    ItemFigures::Counted result;
    for (int rater = 0; rater < forms.size(); ++rater) {
        Record record = ReportFixtures::rater(forms.at(rater), Subject, 4);
        for (const auto &[item, scores] : answers)
            record.answers[std::size_t(item - 1)] = scores.at(rater);
        result.groups[std::size_t(forms.at(rater))] << record;
    }
    return result;
}

} // namespace

// Each rater weighs once in their group, in "subordinates and colleagues" and
// in "all others"; the manager's own rating in none of them; an item left
// unscored nowhere.
void tst_ItemFigures::groupMeans()
{
    const ItemFigures::Figures figures = ItemFigures::figures(counted());
    const ItemFigures::Item &thirty = figures.items[30 - 1];
    QCOMPARE(thirty.item, 30);
    QCOMPARE(thirty.groups[Comparison::Self].raters, 1);
    QCOMPARE(*thirty.groups[Comparison::Self].value(), 4.0);
    QCOMPARE(*thirty.groups[Comparison::Boss].value(), 4.0);
    QCOMPARE(thirty.groups[Comparison::Subordinates].raters, 3);
    QCOMPARE(*thirty.groups[Comparison::Subordinates].value(), 3.0);
    QCOMPARE(*thirty.groups[Comparison::Colleagues].value(), 4.0);
    QCOMPARE(thirty.together.raters, 5);
    QCOMPARE(*thirty.together.value(), 17.0 / 5);
    QCOMPARE(thirty.others.raters, 6);
    QCOMPARE(*thirty.others.value(), 3.5);
    QCOMPARE(*thirty.difference(), 0.5);

    const ItemFigures::Item &seven = figures.items[7 - 1];
    QCOMPARE(seven.groups[Comparison::Colleagues].raters, 1);
    QCOMPARE(seven.together.raters, 4);
    QCOMPARE(seven.others.raters, 5);
    QCOMPARE(*seven.others.value(), 6.0);

    const ItemFigures::Item &twenty = figures.items[20 - 1];
    QCOMPARE(twenty.groups[Comparison::Self].raters, 0);
    QVERIFY(!twenty.groups[Comparison::Self].value());
    QVERIFY(!twenty.difference());

    // Nobody but the manager: no others' mean to compare with.
    ItemFigures::Counted alone;
    alone.groups[Comparison::Self] << rater(Comparison::Self, Subject, 5);
    const ItemFigures::Figures own = ItemFigures::figures(alone);
    QVERIFY(!own.items[0].others.value());
    QVERIFY(own.highest.isEmpty() && own.lowest.isEmpty() && own.widest.isEmpty());
}

void tst_ItemFigures::listed_data()
{
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<QList<int>>("highest");
    QTest::addColumn<QList<int>>("lowest");
    QTest::addColumn<QList<int>>("widest");

    // Highest: 7 on item 10, then 6 on 3, 7 (30 / 5) and 50 by number, then
    // 5,83 on 60 and 61, of which 60 comes first. Lowest: 1 on tension item
    // 106 and on 140, 2 on tension item 112, 3 on 20, 3,5 on 30 and 40, of
    // which 30 comes first. Widest: 3 points on 10 (-3),
    // 90 (+3), 95 (-3) and 106 (+3), not on 140, where the manager gave no
    // score; then 2 points on 3, 7, 50 and 112.
    QTest::newRow("as rated") << Reading::AsRated << QList<int> { 10, 3, 7, 50, 60 }
                              << QList<int> { 106, 140, 112, 20, 30 }
                              << QList<int> { 10, 90, 95, 106, 3 };
    // Tension turned over: 1 on 106 reads 7, level with item 10 and after it;
    // 2 on 112 reads 6, after 3, 7 and 50. The distances stay as they were.
    QTest::newRow("favourable") << Reading::Favourable << QList<int> { 10, 106, 3, 7, 50 }
                                << QList<int> { 140, 20, 30, 40, 1 }
                                << QList<int> { 10, 90, 95, 106, 3 };
}

void tst_ItemFigures::listed()
{
    QFETCH(Reading, reading);
    QFETCH(QList<int>, highest);
    QFETCH(QList<int>, lowest);
    QFETCH(QList<int>, widest);

    const ItemFigures::Figures figures = ItemFigures::figures(counted(), reading);
    QCOMPARE(figures.highest, highest);
    QCOMPARE(figures.lowest, lowest);
    QCOMPARE(figures.widest, widest);
}

QTEST_GUILESS_MAIN(tst_ItemFigures)
#include "tst_itemfigures.moc"
