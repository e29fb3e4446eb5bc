// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/Resource.h"
#include "reports/Comparison.h"
#include "reports/NormScores.h"
#include "reports/Norms.h"
#include "reports/PageHistory.h"
#include "reports/PageWriter.h"
#include "reports/ReportPainter.h"
#include "reports/ReportText.h"
#include "reports/ScaleMeanings.h"
#include "reports/ScaleProfile.h"
#include "reports/TeamOverview.h"
#include "results/Record.h"
#include "tests/ReportFixtures.h"
#include "tests/platform/TestPlatform.h"

#include <QImage>
#include <QPainter>
#include <QTimeZone>
#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

class tst_Reports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesMatch_data();
    void namesMatch();
    void comparisonNumbersAndGapMarks();
    void raterMixes_data();
    void raterMixes();
    void noPageGivesAwayFewerThanThree();
    void itemsUnderTheAnonymityRule_data();
    void itemsUnderTheAnonymityRule();
    void agreementWhereTheCellMayTellIt();
    void attacksRecoverNothing_data();
    void attacksRecoverNothing();
    void qualityFlags();
    void flaggedRatingsMarkedOrLeftOut();
    void norms();
    void packedRecordComparesAsTheRecord_data();
    void packedRecordComparesAsTheRecord();
    void teamOverviewWithoutAgreement();
    void reportPdfCarriesScalesAndValues();
    void reportLeavesTheAssessorOut_data();
    void reportLeavesTheAssessorOut();
    void secondPageExplainsTheScales_data();
    void secondPageExplainsTheScales();
    void itemsPageNamesTheStatements();
    void summaryAndDisagreementOnThePage();
    void comparePdfCarriesGroupsAndGaps();
    void marksExplainedOnEveryPage_data();
    void marksExplainedOnEveryPage();
    void pngPages_data();
    void pngPages();
};

namespace {

// Writes a two-page portrait file: the profile of one record, then the meanings of the scales.
// Each lambda paints one page and holds the record and options by reference, so both have to be
// run before this function returns. On failure the reason goes to the test log as a warning and
// the caller sees only false, which its QVERIFY turns into a failure.
bool writeProfile(const Record &record, const QString &path, PageWriter::Format format,
    const ReportPainter::ProfileOptions &options = {})
{
    QString error;
    const bool written = PageWriter::write(path, format, QPageLayout::Portrait, u"profile"_s,
        { [&](QPainter &painter, double dpi) {
             ReportPainter::paintProfile(painter, dpi, record, options);
         },
            [&](QPainter &painter, double dpi) {
                ReportPainter::paintScaleMeanings(
                    painter, dpi, QPageLayout::Portrait, u"Профиль по шкалам"_s);
            } },
        error);
    if (!written)
        qWarning("%s", qPrintable(error));
    return written;
}

bool writeComparison(const QList<Record> &records, const QString &subject, const QString &path,
    PageWriter::Format format, const Comparison::Options &options = {})
{
    Comparison::Options withItems = options;
    withItems.items = true;
    const Comparison::Result result = Comparison::compare(records, subject, withItems);
    QString error;
    const bool written = PageWriter::write(path, format, QPageLayout::Landscape, u"comparison"_s,
        { [&](QPainter &painter, double dpi) {
             ReportPainter::paintComparison(painter, dpi, result);
         },
            [&](QPainter &painter, double dpi) {
                ReportPainter::paintScaleMeanings(
                    painter, dpi, QPageLayout::Landscape, u"Сравнение оценок"_s);
            },
            [&](QPainter &painter, double dpi) {
                ReportPainter::paintComparisonItems(painter, dpi, result);
            } },
        error);
    if (!written)
        qWarning("%s", qPrintable(error));
    return written;
}

} // namespace

void tst_Reports::namesMatch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("same");

    // The expected value is about the two names being equal after normalizing, not about either
    // normalized form, so the rules may change as long as these pairs stay the same or stay apart.
    QTest::newRow("outer and doubled spaces") << u"  Петров   Пётр\tПетрович "_s << Subject << true;
    QTest::newRow("case") << u"ПЕТРОВ пётр ПЕТРОВИЧ"_s << Subject << true;
    QTest::newRow("е for ё") << u"Петров Петр Петрович"_s << Subject << true;
    QTest::newRow("capital Ё") << u"ПЁТР"_s << u"петр"_s << true;
    // Here ё is written as е followed by the separate mark U+0308. It looks the same on screen but
    // is two characters, so a plain string comparison would miss it.
    QTest::newRow("combining diaeresis") << u"Петров Пе\u0308тр Петрович"_s << Subject << true;
    // One added letter in the surname must keep two people apart: folding case, spaces and ё may
    // not grow into a loose match. The next row holds the same line for initials, which are not
    // expanded into a full name.
    QTest::newRow("another person") << u"Петрова Пётр Петрович"_s << Subject << false;
    QTest::newRow("initials only") << u"Петров П.П."_s << Subject << false;
}

void tst_Reports::namesMatch()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, same);
    QCOMPARE(Comparison::normalizedName(typed) == Comparison::normalizedName(stored), same);
}

void tst_Reports::comparisonNumbersAndGapMarks()
{
    QList<Record> records = threeSixtyFixture();
    Record unfinished = rater(1, Subject, 1);
    unfinished.complete = false;
    records << unfinished;

    const Comparison::Result result = Comparison::compare(records, u"петров петр  петрович"_s);
    QCOMPARE(result.records, (std::array<int, 4> { 1, 3, 1, 3 }));
    QCOMPARE(result.incompleteLeftOut, 1);
    QCOMPARE(result.subjectName, Subject); // the subject's own spelling

    const Comparison::Row &d = result.rows[ScaleD];
    QCOMPARE(*d.groups[Comparison::Self].mean, 5.0);
    QCOMPARE(*d.groups[Comparison::Subordinates].mean, 4.0);
    QCOMPARE(d.groups[Comparison::Subordinates].raters, 3);
    QCOMPARE(*d.groups[Comparison::Boss].mean, 6.0);
    QCOMPARE(d.groups[Comparison::Boss].raters, 1);
    QCOMPARE(ReportText::decimal(*d.groups[Comparison::Colleagues].mean), u"3,33"_s);
    QCOMPARE(d.others.shown, Comparison::Shown::Yes);
    QVERIFY(!d.heldForNewest);
    QCOMPARE(ReportText::decimal(*d.together.mean), u"3,67"_s); // 22 / 6
    QCOMPARE(d.others.raters, 7);
    QCOMPARE(*d.others.mean, 4.0);

    struct Gap
    {
        int scale;
        QString printed;
        bool marked;
    };
    for (const Gap &expected : { Gap { ScaleD, u"+1,00"_s, true }, Gap { ScaleA, u"−1,00"_s, true },
             Gap { ScaleB, u"0,00"_s, false }, Gap { ScaleC, u"+0,83"_s, false } }) {
        const Comparison::Row &row = result.rows[std::size_t(expected.scale)];
        QVERIFY2(row.gap, qPrintable(ReportText::scaleName(expected.scale)));
        QCOMPARE(ReportText::signedDecimal(*row.gap), expected.printed);
        QCOMPARE(row.gapMarked, expected.marked);
    }
    // The choice taken back on C is no score: 29 / 6, not 28 / 7.
    QCOMPARE(ReportText::decimal(*result.rows[ScaleC].groups[Comparison::Self].mean), u"4,83"_s);
}

namespace {

// A subject rated by `bosses`, `subordinates` and `colleagues`, who rate 6, 2
// and 5 throughout; the subject rates 4. Every rating but the last two is
// finished in the morning; `secondNewest` and `newest` (groups) come after,
// in that order, where given (-1: none).
QList<Record> mix(
    int bosses, int subordinates, int colleagues, int secondNewest = -1, int newest = -1)
{
    // The self-assessment comes first, at index 0. The raters follow in group order, with the
    // chosen late ones at the end, so list order and finishing order agree. Tests rely on this
    // when they drop the last record to get the earlier page.
    QList<Record> records { rater(0, Subject, 4) };
    // Indexed by group number: self 4, subordinates 2, boss 6, colleagues 5. The values differ, so
    // a mean shows which groups went into it: 3.20 over 5 raters can only be three 2s and two 5s.
    const std::array<int, Comparison::GroupCount> scores { 4, 2, 6, 5 };
    std::array<int, Comparison::GroupCount> left { 0, subordinates, bosses, colleagues };
    QList<int> order;
    for (int group : { secondNewest, newest }) {
        if (group >= 0) {
            order << group;
            // A late rater is taken out of the group's morning share, so the group's total stays
            // as asked. The group must have enough raters for this: with none left the count goes
            // below zero, the loop below adds nothing, and the late record would still be appended
            // as one too many.
            --left[std::size_t(group)];
        }
    }
    for (int group = 1; group < Comparison::GroupCount; ++group) {
        for (int index = 0; index < left[std::size_t(group)]; ++index)
            records << rater(group, Subject, scores[std::size_t(group)]);
    }
    const QDateTime morning(QDate(2026, 12, 1), QTime(9, 0), QTimeZone(3 * 3600));
    // One minute apart from 9:00, so no two finishing times are equal and the newest rating is
    // never a matter of chance.
    for (qsizetype index = 0; index < records.size(); ++index)
        records[index].finished = morning.addSecs(60 * index);
    for (qsizetype index = 0; index < order.size(); ++index) {
        Record last = rater(order.at(index), Subject, scores[std::size_t(order.at(index))]);
        // The first late rating is finished at 11:00 and a second one at 12:00, well after the
        // morning ones, which start at 9:00 and take a minute each.
        last.finished = morning.addSecs(3600 * (index + 2));
        records << last;
    }
    return records;
}

QString terminal(const Comparison::Cell &cell)
{
    // In this style numbers carry a decimal point, as in "3.20 (5)", while the PDF pages are
    // expected to have a decimal comma.
    return ReportText::cell(cell, true, ReportText::Style::Terminal);
}

// The practitioner's side saw each rating as it was finished.
void seenAsFinished(PageHistory &history, QList<Record> records)
{
    std::stable_sort(records.begin(), records.end(),
        [](const Record &a, const Record &b) { return a.finished < b.finished; });
    QString error;
    for (const Record &record : std::as_const(records))
        QVERIFY(history.see({ record.id }, record.finished, error));
}

} // namespace

// What each ordinary mix of raters shows, joins and hides. Cells as the
// terminal table prints them: "<3" too few, "вместе" only together with the
// other anonymous group, "скрыто" for an "all others" that would give a small
// group away.
void tst_Reports::raterMixes_data()
{
    QTest::addColumn<int>("bosses");
    QTest::addColumn<int>("subordinates");
    QTest::addColumn<int>("colleagues");
    QTest::addColumn<int>("newest");
    QTest::addColumn<QStringList>("shown"); // subordinates, colleagues, together, others

    const int boss = Comparison::Boss;
    const int sub = Comparison::Subordinates;
    const int colleague = Comparison::Colleagues;
    QTest::newRow("1 boss + 3 subordinates + 2 colleagues: joined, gap shown")
        << 1 << 3 << 2 << boss
        << QStringList { u"вместе"_s, u"<3"_s, u"3,20 (5)"_s, u"3,67 (6)"_s };
    QTest::newRow("2 subordinates + 2 colleagues")
        << 0 << 2 << 2 << -1 << QStringList { u"<3"_s, u"<3"_s, u"3,50 (4)"_s, u"3,50 (4)"_s };
    QTest::newRow("2 subordinates + 1 colleague")
        << 0 << 2 << 1 << -1 << QStringList { u"<3"_s, u"<3"_s, u"3,00 (3)"_s, u"3,00 (3)"_s };
    QTest::newRow("1 boss + 1 subordinate + 1 colleague: others minus boss is two people")
        << 1 << 1 << 1 << -1 << QStringList { u"<3"_s, u"<3"_s, u"<3"_s, u"скрыто"_s };
    QTest::newRow("0 boss + 5 subordinates")
        << 0 << 5 << 0 << -1 << QStringList { u"2,00 (5)"_s, u"-"_s, u"-"_s, u"2,00 (5)"_s };
    QTest::newRow("1 boss + 2 subordinates: no gap can be given")
        << 1 << 2 << 0 << -1 << QStringList { u"<3"_s, u"-"_s, u"-"_s, u"скрыто"_s };
    QTest::newRow("1 boss + 1 subordinate")
        << 1 << 1 << 0 << -1 << QStringList { u"<3"_s, u"-"_s, u"-"_s, u"<3"_s };
    QTest::newRow("1 boss alone") << 1 << 0 << 0 << -1
                                  << QStringList { u"-"_s, u"-"_s, u"-"_s, u"<3"_s };
    QTest::newRow("3 bosses") << 3 << 0 << 0 << -1
                              << QStringList { u"-"_s, u"-"_s, u"-"_s, u"6,00 (3)"_s };
    QTest::newRow("1 boss + 2 subordinates + 3 colleagues")
        << 1 << 2 << 3 << -1 << QStringList { u"<3"_s, u"вместе"_s, u"3,80 (5)"_s, u"4,17 (6)"_s };
    QTest::newRow("1 boss + 3 subordinates + 1 colleague, the colleague last")
        << 1 << 3 << 1 << colleague
        << QStringList { u"вместе"_s, u"<3"_s, u"2,75 (4)"_s, u"3,40 (5)"_s };
    QTest::newRow("1 boss + 3 + 3, the boss last: apart")
        << 1 << 3 << 3 << boss
        << QStringList { u"2,00 (3)"_s, u"5,00 (3)"_s, u"3,50 (6)"_s, u"3,86 (7)"_s };
    QTest::newRow("1 boss + 3 + 3, the third colleague last: together one rating more")
        << 1 << 3 << 3 << colleague
        << QStringList { u"вместе"_s, u"вместе"_s, u"3,50 (6)"_s, u"3,86 (7)"_s };
    QTest::newRow("1 boss + 4 + 3, the fourth subordinate last: apart")
        << 1 << 4 << 3 << sub
        << QStringList { u"2,00 (4)"_s, u"5,00 (3)"_s, u"3,29 (7)"_s, u"3,63 (8)"_s };
}

void tst_Reports::raterMixes()
{
    QFETCH(int, bosses);
    QFETCH(int, subordinates);
    QFETCH(int, colleagues);
    QFETCH(int, newest);
    QFETCH(QStringList, shown);

    const QList<Record> records = mix(bosses, subordinates, colleagues, -1, newest);
    PageHistory history;
    seenAsFinished(history, records);
    const Comparison::Result result = Comparison::compare(records, Subject, { false, &history });
    for (const Comparison::Row &row : result.rows) {
        QCOMPARE((QStringList { terminal(row.groups[Comparison::Subordinates]),
                     terminal(row.groups[Comparison::Colleagues]), terminal(row.together),
                     terminal(row.others) }),
            shown);
        QCOMPARE(terminal(row.groups[Comparison::Boss]),
            bosses > 0 ? u"6,00 (%1)"_s.arg(bosses) : u"-"_s);
        QCOMPARE(bool(row.gap), bool(row.others.mean));
        if (row.gap)
            QCOMPARE(*row.gap, 4.0 - *row.others.mean);
    }
}

namespace {

using Vector = QList<double>;

// Rank of a matrix by Gauss-Jordan elimination. The rows are taken by value because the work
// overwrites them. For example {1,1,0} and {0,1,0} have rank 2, and adding {1,0,0}, their
// difference, leaves it at 2. No rows give 0.
int rank(QList<Vector> rows)
{
    int found = 0;
    const qsizetype columns = rows.isEmpty() ? 0 : rows.first().size();
    for (qsizetype column = 0; column < columns && found < rows.size(); ++column) {
        // Picks the largest entry in the column at or below the current row, which keeps the
        // divisor away from zero and rounding errors small.
        qsizetype pivot = found;
        for (qsizetype row = found; row < rows.size(); ++row) {
            if (std::abs(rows[row][column]) > std::abs(rows[pivot][column]))
                pivot = row;
        }
        // Rounding can leave tiny remainders where the exact result is zero. Counting one as a
        // pivot would raise the rank and make a derivable set look independent, so the check would
        // miss a leak.
        if (std::abs(rows[pivot][column]) < 1e-9)
            continue;
        rows.swapItemsAt(found, pivot);
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (row == found)
                continue;
            // Taken once before the inner loop, whose first step already clears the entry it is
            // computed from.
            const double factor = rows[row][column] / rows[found][column];
            for (qsizetype index = column; index < columns; ++index)
                rows[row][index] -= factor * rows[found][index];
        }
        ++found;
    }
    return found;
}

// The raters of the records, as the comparison groups them.
struct Raters
{
    // Raters are identified by their index in the record list. That index is also the column in
    // the vectors below, so sets from two pages can be combined only if both lists number the same
    // people alike.
    std::array<QList<int>, Comparison::GroupCount> groups;
};

Raters ratersOf(const QList<Record> &records)
{
    Raters raters;
    for (int index = 0; index < int(records.size()); ++index)
        raters.groups[std::size_t(records.at(index).form)] << index;
    return raters;
}

// Each shown cell of the row as the set of raters whose means it sums.
QList<Vector> shownSets(const Comparison::Row &row, const Raters &raters, qsizetype size)
{
    // A page prints the mean and the number of raters, so a reader can multiply them back to the
    // sum. Each cell is thus one linear equation with coefficient 1 for the raters it covers and 0
    // for the others.
    QList<Vector> sets;
    auto add = [&](const Comparison::Cell &cell, std::initializer_list<int> groups) {
        // A cell without a mean tells the reader no sum and so adds no equation.
        if (!cell.mean)
            return;
        Vector set(size, 0.0);
        for (int group : groups) {
            for (int rater : raters.groups[std::size_t(group)])
                set[rater] = 1;
        }
        sets << set;
    };
    using namespace Comparison;
    for (int group = 0; group < GroupCount; ++group)
        add(row.groups[std::size_t(group)], { group });
    // The joint cell leaves the boss out and the cell for all others takes the boss in; their
    // difference is the boss's own score, which counts as known anyway.
    add(row.together, { Subordinates, Colleagues });
    add(row.others, { Subordinates, Boss, Colleagues });
    return sets;
}

// The names of the sets of one or two anonymous raters whose sums follow from
// `known`, leaving out `conceded` alone.
QStringList derivableSmallSets(
    const QList<Vector> &known, const QList<int> &anonymous, int conceded, qsizetype size)
{
    QStringList found;
    // A set's sum follows from the known sums exactly when its vector is a linear combination of
    // theirs, that is, when adding it does not raise the rank. Finding the base rank once spares
    // repeating it for each candidate.
    const int base = rank(known);
    const QList<int> &candidates = anonymous;
    for (qsizetype first = 0; first < candidates.size(); ++first) {
        // Starting at first, not first + 1, also covers single raters: both indices then set the
        // same entry. Such a set is reported as {4,4}, a pair as {4,5}.
        for (qsizetype second = first; second < candidates.size(); ++second) {
            // Skips the conceded rater only as a set of one. Pairs that include this rater are
            // still tested, because with the one score known such a pair would reveal the other.
            // Passing -1 concedes nobody, as no index is negative.
            if (candidates.at(first) == conceded && candidates.at(second) == conceded)
                continue;
            Vector set(size, 0.0);
            set[candidates.at(first)] = 1;
            set[candidates.at(second)] = 1;
            if (rank(known + QList<Vector> { set }) == base)
                found << u"{%1,%2}"_s.arg(candidates.at(first)).arg(candidates.at(second));
        }
    }
    return found;
}

} // namespace

// Every mix up to one boss, six subordinates and six colleagues, with every
// group as the last and the last but one to finish: no page, and no page
// together with the page made before its newest rating, lets anyone work out
// the mean of one or two subordinates or colleagues. The self-assessment and
// the boss count as known to the reader. A pair of pages may give away the
// newest rating alone: two pages around one rating always can.
// "All others" is withheld only where it would give such a mean away.
void tst_Reports::noPageGivesAwayFewerThanThree()
{
    using namespace Comparison;
    int pairs = 0;
    for (int bosses = 0; bosses <= 1; ++bosses) {
        for (int subordinates = 0; subordinates <= 6; ++subordinates) {
            for (int colleagues = 0; colleagues <= 6; ++colleagues) {
                const std::array<int, GroupCount> counts { 1, subordinates, bosses, colleagues };
                for (int newest : { -1, int(Subordinates), int(Boss), int(Colleagues) }) {
                    for (int second : { -1, int(Subordinates), int(Boss), int(Colleagues) }) {
                        if (newest < 0 && second >= 0)
                            continue;
                        std::array<int, GroupCount> needed {};
                        for (int group : { newest, second }) {
                            if (group >= 0)
                                ++needed[std::size_t(group)];
                        }
                        bool possible = true;
                        for (int group = 1; group < GroupCount; ++group)
                            possible = possible
                                && needed[std::size_t(group)] <= counts[std::size_t(group)];
                        if (!possible)
                            continue;
                        const QList<Record> all
                            = mix(bosses, subordinates, colleagues, second, newest);
                        QList<Record> before = all;
                        before.removeLast();

                        const qsizetype size = all.size();
                        const Raters now = ratersOf(all);
                        const Raters earlier = ratersOf(before);
                        QList<int> anonymous = now.groups[Subordinates] + now.groups[Colleagues];
                        QList<Vector> people;
                        for (int known : now.groups[Self] + now.groups[Boss]) {
                            Vector unit(size, 0.0);
                            unit[known] = 1;
                            people << unit;
                        }

                        // Pages drawn where nothing was logged: only the order in
                        // which the ratings were seen protects them.
                        PageHistory seenBefore;
                        seenAsFinished(seenBefore, before);
                        const Result previous = compare(before, Subject, { false, &seenBefore });
                        PageHistory seenAll;
                        seenAsFinished(seenAll, all);
                        const Result page = compare(all, Subject, { false, &seenAll });
                        // The same pages where the first was logged as released.
                        QString error;
                        QVERIFY(seenBefore.release(
                            previous, u"compare"_s, all.last().finished.addSecs(-1), error));
                        seenAsFinished(seenBefore, all);
                        const Result logged = compare(all, Subject, { false, &seenBefore });
                        const QString label = u"%1 boss, %2 subordinates, %3 colleagues, "
                                              u"last groups %4 then %5"_s.arg(bosses)
                                                  .arg(subordinates)
                                                  .arg(colleagues)
                                                  .arg(second)
                                                  .arg(newest);
                        // Everyone scored every scale, so every row is decided alike.
                        for (const Row &other : page.rows) {
                            QCOMPARE(other.others.shown, page.rows[0].others.shown);
                            QCOMPARE(other.together.shown, page.rows[0].together.shown);
                        }
                        {
                            const int scale = 0;
                            const Row &row = page.rows[std::size_t(scale)];
                            const QList<Vector> single = people + shownSets(row, now, size);
                            const QStringList alone
                                = derivableSmallSets(single, anonymous, -1, size);
                            QVERIFY2(alone.isEmpty(),
                                qPrintable(label + u": one page gives away "_s + alone.join(u' ')));

                            const QList<Vector> both = single
                                + shownSets(previous.rows[std::size_t(scale)], earlier, size);
                            const QStringList paired
                                = derivableSmallSets(both, anonymous, int(size - 1), size);
                            QVERIFY2(paired.isEmpty(),
                                qPrintable(
                                    label + u": two pages give away "_s + paired.join(u' ')));

                            // Logged, the second page gives away not even the newest.
                            const QList<Vector> withLog = people
                                + shownSets(logged.rows[std::size_t(scale)], now, size)
                                + shownSets(previous.rows[std::size_t(scale)], earlier, size);
                            const QStringList nothing
                                = derivableSmallSets(withLog, anonymous, -1, size);
                            QVERIFY2(nothing.isEmpty(),
                                qPrintable(label
                                    + u": a logged page and the one before give "_s
                                      u"away "_s
                                    + nothing.join(u' ')));

                            const int others = bosses + subordinates + colleagues;
                            const int anonymousCount = subordinates + colleagues;
                            const bool othersSafe = others >= SmallestAnonymousGroup
                                && (anonymousCount == 0
                                    || anonymousCount >= SmallestAnonymousGroup);
                            QVERIFY2(bool(row.others.mean) == othersSafe,
                                qPrintable(label
                                    + u": all others shown where it must not be, or hidden "_s
                                      u"where it could be shown"_s));
                            QVERIFY2(bool(row.together.mean)
                                    == (subordinates > 0 && colleagues > 0
                                        && anonymousCount >= SmallestAnonymousGroup),
                                qPrintable(label));
                        }
                        ++pairs;
                    }
                }
            }
        }
    }
    QVERIFY(pairs > 500);
}

// The items page's figures under the scale page's rule: an item shows what
// its scale shows, and no more; where one rater left an item out, the item's
// mean over the others and the scale's over all would, subtracted, tell that
// rater's, so the item is held back. The lists name only items whose "all
// others" may be shown, and what the page decided is logged and read back.
void tst_Reports::itemsUnderTheAnonymityRule_data()
{
    QTest::addColumn<int>("bosses");
    QTest::addColumn<int>("subordinates");
    QTest::addColumn<int>("colleagues");
    QTest::addColumn<int>("skipped"); // an item the last subordinate left out; 0 for none
    QTest::addColumn<QStringList>("shown"); // subordinates, colleagues, together, others
    QTest::addColumn<QStringList>("skippedShown"); // the same on the skipped item

    QTest::newRow("1 boss + 3 subordinates + 2 colleagues")
        << 1 << 3 << 2 << 0 << QStringList { u"вместе"_s, u"<3"_s, u"3,20 (5)"_s, u"3,67 (6)"_s }
        << QStringList {};
    QTest::newRow("1 boss + 2 subordinates: no others, no lists")
        << 1 << 2 << 0 << 0 << QStringList { u"<3"_s, u"-"_s, u"-"_s, u"скрыто"_s }
        << QStringList {};
    QTest::newRow("0 boss + 3 + 3, the third colleague last")
        << 0 << 3 << 3 << 0
        << QStringList { u"вместе"_s, u"вместе"_s, u"3,50 (6)"_s, u"3,50 (6)"_s } << QStringList {};
    QTest::newRow("4 subordinates, the last left item 1 out")
        << 0 << 4 << 0 << 1 << QStringList { u"2,00 (4)"_s, u"-"_s, u"-"_s, u"2,00 (4)"_s }
        << QStringList { u"скрыто"_s, u"-"_s, u"-"_s, u"скрыто"_s };
    QTest::newRow("3 subordinates, the last left item 1 out: too few on it")
        << 0 << 3 << 0 << 1 << QStringList { u"2,00 (3)"_s, u"-"_s, u"-"_s, u"2,00 (3)"_s }
        << QStringList { u"<3"_s, u"-"_s, u"-"_s, u"<3"_s };
}

void tst_Reports::itemsUnderTheAnonymityRule()
{
    QFETCH(int, bosses);
    QFETCH(int, subordinates);
    QFETCH(int, colleagues);
    QFETCH(int, skipped);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, skippedShown);

    QList<Record> records = mix(bosses, subordinates, colleagues);
    if (skipped > 0) {
        for (qsizetype index = records.size() - 1; index >= 0; --index) {
            if (records.at(index).form == Comparison::Subordinates) {
                records[index].answers[std::size_t(skipped - 1)] = 0;
                break;
            }
        }
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    PageHistory history;
    QString error;
    QVERIFY2(history.open(folder.path(), error) && history.lock(error), qPrintable(error));
    seenAsFinished(history, records);
    Comparison::Options options { false, &history };
    options.items = true;
    const Comparison::Result result = Comparison::compare(records, Subject, options);
    QVERIFY(result.itemsDecided);
    const auto cells = [](const Comparison::Row &row) {
        return QStringList { terminal(row.groups[Comparison::Subordinates]),
            terminal(row.groups[Comparison::Colleagues]), terminal(row.together),
            terminal(row.others) };
    };
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        const int scale = Scoring::ScaleOfItem[std::size_t(item - 1)];
        const Comparison::Row &row = result.items[std::size_t(item - 1)];
        const bool sameScale
            = skipped > 0 && scale == Scoring::ScaleOfItem[std::size_t(skipped - 1)];
        QCOMPARE(cells(result.rows[std::size_t(scale)]), shown);
        if (item == skipped)
            QCOMPARE(cells(row), skippedShown);
        else if (!sameScale)
            QCOMPARE(cells(row), shown);
        // Never more than the scale shows.
        for (int group = 0; group < Comparison::GroupCount; ++group) {
            if (row.groups[std::size_t(group)].mean)
                QVERIFY(result.rows[std::size_t(scale)].groups[std::size_t(group)].mean);
        }
    }
    for (const QList<int> &list : { result.bestItems, result.worstItems, result.widestItems }) {
        QCOMPARE(list.isEmpty(), !result.rows[0].others.mean);
        QVERIFY(list.size() <= 5);
        for (int item : list)
            QVERIFY(result.items[std::size_t(item - 1)].others.mean);
    }

    // Logged with the items, and read back so by another program.
    QVERIFY2(history.release(result, u"compare"_s, QDateTime::currentDateTimeUtc(), error),
        qPrintable(error));
    history.unlock();
    PageHistory reread;
    QVERIFY2(reread.open(folder.path(), error), qPrintable(error));
    const auto sets = result.released();
    for (int item : { 1, 101, Scoring::ItemCount }) {
        const int key = Comparison::History::itemKey(item);
        QCOMPARE(reread.released(Comparison::normalizedName(Subject), key).isEmpty(),
            sets[std::size_t(key)].isEmpty());
    }
    // The same page again gives nothing more away, and so shows the same.
    const Comparison::Result again
        = Comparison::compare(records, Subject, { false, &reread, true });
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        QCOMPARE(
            cells(again.items[std::size_t(item - 1)]), cells(result.items[std::size_t(item - 1)]));
}

// rwg(j) only beside a mean that is shown, over exactly its raters; the range
// only where no subordinate or colleague is among them.
void tst_Reports::agreementWhereTheCellMayTellIt()
{
    QList<Record> records { rater(0, Subject, 4) };
    for (int score : { 1, 7, 4 })
        records << rater(Comparison::Subordinates, Subject, score);
    for (int score : { 5, 5, 6 })
        records << rater(Comparison::Boss, Subject, score);
    PageHistory history;
    seenAsFinished(history, records);
    const Comparison::Result result = Comparison::compare(records, Subject, { false, &history });
    const Comparison::Row &row = result.rows[ScaleA];
    const Comparison::Cell &subordinates = row.groups[Comparison::Subordinates];
    const Comparison::Cell &boss = row.groups[Comparison::Boss];
    QVERIFY(subordinates.mean && subordinates.rwg);
    QVERIFY(subordinates.disagree()); // 1, 4 and 7: s² = 9 > σ² = 4, so none
    QCOMPARE(*subordinates.rwg, 0.0);
    QVERIFY(!subordinates.lowest && !subordinates.highest);
    QVERIFY(boss.rwg && !boss.disagree());
    QCOMPARE(*boss.lowest, 5.0);
    QCOMPARE(*boss.highest, 6.0);
    QVERIFY(row.others.rwg && !row.others.lowest);
    QVERIFY(!row.groups[Comparison::Self].rwg);

    // One subordinate leaves an item of A out: the mean still stands, but no
    // rwg over a set that is not the mean's.
    records[1].answers[std::size_t(Scoring::ScaleItems[ScaleA][0] - 1)] = 0;
    const Comparison::Result skipped = Comparison::compare(records, Subject, { false, &history });
    QVERIFY(skipped.rows[ScaleA].groups[Comparison::Subordinates].mean);
    QVERIFY(!skipped.rows[ScaleA].groups[Comparison::Subordinates].rwg);
    QVERIFY(skipped.rows[ScaleB].groups[Comparison::Subordinates].rwg);
}

void tst_Reports::qualityFlags()
{
    Record record = rater(0, Subject, 3);
    // Even items get 3 and odd ones 4, so no two neighbours are equal and any long run comes from
    // the lines that follow.
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        record.answers[std::size_t(item - 1)] = item % 2 == 0 ? 3 : 4;
    for (int item = 20; item <= 31; ++item)
        record.answers[std::size_t(item - 1)] = 6; // the longest run: 12
    // Only even items change: 40 to 48 become 7 and 50 to 58 become 1, five each. The odd items
    // between them keep their 4, so the extremes form no run that could compete with the one of
    // 12.
    for (int item = 40; item <= 58; item += 2)
        record.answers[std::size_t(item - 1)] = item < 50 ? 7 : 1; // 10 extremes
    // A choice taken back breaks a run of equal answers and is no score.
    record.answers[99] = -1;
    record.answers[100] = 0;
    // Ten items just under a second. The next lines mark the edges: exactly 1000 ms is not fast,
    // and -1 is no measured time, which leaves 144 of the 145 items timed.
    for (int item = 120; item <= 129; ++item)
        record.itemMs[std::size_t(item - 1)] = 999;
    record.itemMs[130] = 1000;
    record.itemMs[131] = -1;

    const ScaleProfile::QualityFlags flags = ScaleProfile::qualityFlags(record);
    QCOMPARE(flags.timed, 144);
    QCOMPARE(flags.fast, 10);
    QVERIFY(flags.fastFlagged());
    QCOMPARE(flags.longestRun, 12);
    QCOMPARE(flags.runScore, 6);
    QCOMPARE(flags.runFirstItem, 20);
    QVERIFY(flags.runFlagged());
    QCOMPARE(flags.scored, 143);
    QCOMPARE(flags.unscored, 2);
    QCOMPARE(flags.extreme, 10);
    // 10 of 143 scored answers are 6.99 percent, rounded to 7. The two items without a score are
    // not in the divisor.
    QCOMPARE(flags.extremePercent(), 7);
    QVERIFY(!flags.extremeFlagged());
}

// A rating that raises no data-quality flag: answers alternate between two
// scores, each item taking three seconds.
Record careful(int form, int score)
{
    Record record = rater(form, Subject, score);
    for (int item = 0; item < Scoring::ItemCount; ++item)
        record.answers[std::size_t(item)] = score + item % 2;
    // The totals are derived from the answers, so they have to be computed again once the answers
    // were replaced; otherwise the record would contradict itself.
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    return record;
}

// One that does: 142 of 145 answers in under a second.
Record rushed(int form, int score)
{
    // Only the timings differ from a careful rating. Answers and totals stay valid, so when the
    // record is left out later it is for its speed alone.
    Record record = careful(form, score);
    for (int item = 0; item < 142; ++item)
        record.itemMs[std::size_t(item)] = 400;
    return record;
}

// Works out the mean of all others directly from the records, each rater weighing the same, as an
// independent figure to hold against Comparison. The list needs at least one record that is not a
// self-assessment, and each of those needs a score on the scale, because the optional is
// dereferenced unchecked.
double othersMean(const QList<Record> &records, int scale)
{
    double sum = 0;
    int raters = 0;
    for (const Record &record : records) {
        if (record.form != Comparison::Self) {
            sum += *ScaleProfile::scaleScores(record)[std::size_t(scale)].mean;
            ++raters;
        }
    }
    return sum / raters;
}

void tst_Reports::flaggedRatingsMarkedOrLeftOut()
{
    QList<Record> kept { careful(0, 4) };
    for (int form : { 1, 1, 1, 2, 3, 3, 3 })
        kept << careful(form, form + 1);
    QVERIFY(!ScaleProfile::qualityFlags(kept.last()).anyFlagged());
    QList<Record> records = kept;
    records << rushed(Comparison::Subordinates, 1) << rushed(Comparison::Colleagues, 6);
    QVERIFY(ScaleProfile::qualityFlags(records.last()).fastFlagged());

    const Comparison::Result counted = Comparison::compare(records, Subject);
    QCOMPARE(counted.records, (std::array<int, 4> { 1, 4, 1, 4 }));
    QCOMPARE(counted.flagged, (std::array<int, 4> { 0, 1, 0, 1 }));
    QCOMPARE(counted.flaggedLeftOutCount(), 0);
    QCOMPARE(*counted.rows[ScaleD].others.mean, othersMean(records, ScaleD));

    const Comparison::Result cleaned = Comparison::compare(records, Subject, { true });
    QCOMPARE(cleaned.records, (std::array<int, 4> { 1, 3, 1, 3 }));
    QCOMPARE(cleaned.flagged, (std::array<int, 4> {}));
    QCOMPARE(cleaned.flaggedLeftOut, (std::array<int, 4> { 0, 1, 0, 1 }));
    QCOMPARE(*cleaned.rows[ScaleD].others.mean, othersMean(kept, ScaleD));

    QTemporaryDir dir;
    for (const bool exclude : { false, true }) {
        const QString pdf = dir.filePath(u"flagged.pdf"_s);
        QVERIFY(writeComparison(records, Subject, pdf, PageWriter::Format::Pdf, { exclude }));
        QString skip;
        const QString text = pdfLines(pdf, skip, 1).join(u' ');
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        QVERIFY2(text.contains(exclude
                         ? u"подчиненные — 3, руководитель — 1, коллеги — 3"_s
                         : u"подчиненные — 4 (⚑ 1), руководитель — 1, коллеги — 4 (⚑ 1)"_s),
            qPrintable(text));
        QCOMPARE(
            text.contains(u"не учтено записей с ⚑: 2 (подчиненные — 1, коллеги — 1)"_s), exclude);
    }
}

namespace {

// Every figure the pages showed about subordinates and colleagues, as sets of
// raters, worked out from what the pages show (not from what the comparison
// says it released): a scale's shown cells, and the marks' counts.
struct Shown
{
    QList<QStringList> scale;
    QList<QStringList> marks;
};

Shown shownBy(const Comparison::Result &result, bool leftOut)
{
    using namespace Comparison;
    Shown shown;
    const Row &row = result.rows[ScaleA];
    const QStringList &subordinates = row.raters[Subordinates];
    const QStringList &colleagues = row.raters[Colleagues];
    if (row.groups[Subordinates].mean)
        shown.scale << subordinates;
    if (row.groups[Colleagues].mean)
        shown.scale << colleagues;
    if (row.together.mean || row.others.mean)
        shown.scale << subordinates + colleagues;
    const QStringList &allSubordinates = result.anonymousIds[Subordinates];
    const QStringList &allColleagues = result.anonymousIds[Colleagues];
    // The flagged counts, and with flagged ratings left out the numbers of
    // raters counted, which tell them as well.
    const bool perGroup = result.marksTold == MarksTold::PerGroup
        || (leftOut && !result.flaggedKept && !result.countsOnlyTogether);
    if (perGroup)
        shown.marks << allSubordinates << allColleagues;
    else if (result.marksTold == MarksTold::Together)
        shown.marks << allSubordinates + allColleagues;
    shown.scale.removeAll({});
    shown.marks.removeAll({});
    return shown;
}

// The sets of one or two raters whose sums follow from `sets`, by the rank of
// floating-point vectors: no code shared with the comparison's own test.
QStringList recovered(const QList<QStringList> &sets, const QStringList &raters)
{
    QList<Vector> rows;
    for (const QStringList &set : sets) {
        Vector row(raters.size(), 0.0);
        for (const QString &id : set)
            row[raters.indexOf(id)] = 1;
        rows << row;
    }
    QStringList found;
    const int base = rank(rows);
    for (qsizetype first = 0; first < raters.size(); ++first) {
        for (qsizetype second = first; second < raters.size(); ++second) {
            Vector set(raters.size(), 0.0);
            set[first] = 1;
            set[second] = 1;
            if (rank(rows + QList<Vector> { set }) == base)
                found << u"{%1,%2}"_s.arg(first).arg(second);
        }
    }
    return found;
}

} // namespace

// Pages drawn as an adversary would have them drawn, each released to the
// practitioner's log before the next: what they show together gives away the
// mean or the marks of no set of one or two subordinates and colleagues. A
// script is a list of steps: "s", "c", "b" a careful subordinate, colleague
// or boss (capital: one whose data-quality flag is raised), "S" a
// self-assessment, "+" before a rating dates it a day ahead and "-" a year
// back, "P" a page, "X" a page with flagged ratings left out, "p" a page that
// never reached the log (drawn elsewhere). A script with an unlogged page
// concedes the rating that came after it, as any two pages around one rating
// must: `conceded` is its position among the ratings, else -1.
void tst_Reports::attacksRecoverNothing_data()
{
    QTest::addColumn<QString>("script");

    QTest::newRow("the exclusion toggle: one flagged of four colleagues") << u"S b sss cccC P X"_s;
    QTest::newRow("the exclusion toggle: two careful colleagues and a flagged one")
        << u"S b sss ccC P X X P"_s;
    QTest::newRow("the exclusion toggle, then one more colleague") << u"S b sss ccC X c X P"_s;
    QTest::newRow("a flagged subordinate among two") << u"S b sS c P X"_s;
    QTest::newRow("interim together, then the third subordinate") << u"S b ss ccc P s P"_s;
    QTest::newRow("a page after every rating") << u"S P b P s P c P s P c P s P c P s P c P"_s;
    QTest::newRow("three pages around two ratings") << u"S b sss ccc P s P c P"_s;
    QTest::newRow("a self-assessment dated ahead, the interim page elsewhere")
        << u"+S b ss ccc p s P"_s;
    QTest::newRow("a late import, the interim page elsewhere") << u"S b ss ccc p -s P"_s;
    QTest::newRow("a page per rating, flagged ones among them")
        << u"S b P s P C P s P c P S P c P s X P"_s;
}

void tst_Reports::attacksRecoverNothing()
{
    QFETCH(QString, script);
    QList<Record> records;
    PageHistory history;
    QList<QStringList> scaleSets;
    QList<QStringList> markSets;
    QStringList raters; // subordinates and colleagues, in their order of arrival
    QString conceded;
    bool unloggedBefore = false;
    const QDateTime start(QDate(2026, 12, 1), QTime(9, 0), QTimeZone(3 * 3600));
    QDateTime clock = start; // the practitioner's side
    int shift = 0;
    QString error;
    for (const QChar step : script) {
        if (step == u' ')
            continue;
        if (step == u'+' || step == u'-') {
            shift = step == u'+' ? 86400 : -365 * 86400;
            continue;
        }
        clock = clock.addSecs(60);
        if (step.toLower() == u'p' || step == u'X') {
            const bool leftOut = step == u'X';
            const Comparison::Result page
                = Comparison::compare(records, Subject, { leftOut, &history });
            const Shown shown = shownBy(page, leftOut);
            scaleSets += shown.scale;
            markSets += shown.marks;
            if (step == u'p')
                unloggedBefore = true;
            else
                QVERIFY(history.release(page, u"compare"_s, clock, error));
            continue;
        }
        // "S" is the self-assessment the first time, a flagged subordinate after.
        const bool self = step == u'S'
            && std::none_of(records.begin(), records.end(),
                [](const Record &record) { return record.form == Comparison::Self; });
        const bool raised = step.isUpper() && !self;
        int chosen = Comparison::Self;
        switch (step.toLower().unicode()) {
        case u's':
            chosen = self ? Comparison::Self : Comparison::Subordinates;
            break;
        case u'c':
            chosen = Comparison::Colleagues;
            break;
        case u'b':
            chosen = Comparison::Boss;
            break;
        default:
            QFAIL(qPrintable(u"unknown step "_s + step));
        }
        Record record = raised ? rushed(chosen, 2 + int(records.size() % 5))
                               : careful(chosen, 2 + int(records.size() % 5));
        record.finished = clock.addSecs(shift);
        shift = 0;
        records << record;
        QVERIFY(history.see({ record.id }, clock, error));
        if (chosen == Comparison::Subordinates || chosen == Comparison::Colleagues) {
            raters << record.id;
            if (unloggedBefore && conceded.isEmpty())
                conceded = record.id;
        }
    }

    QStringList expected;
    if (!conceded.isEmpty()) {
        const qsizetype at = raters.indexOf(conceded);
        expected << u"{%1,%1}"_s.arg(at);
    }
    QCOMPARE(recovered(scaleSets, raters), expected);
    // The marks were never on a page that was not logged in these scripts
    // without also being on a logged one.
    const QStringList marks = recovered(markSets, raters);
    QVERIFY2(marks.isEmpty() || marks == expected, qPrintable(marks.join(u' ')));

    // The program's own test agrees over the logged pages.
    Disclosure logged = history.released(Comparison::normalizedName(Subject), ScaleA);
    QVERIFY(logged.revealed().isEmpty());
    QVERIFY(history.released(Comparison::normalizedName(Subject), Comparison::History::Marks)
                .revealed()
                .isEmpty());
}

// Eleven managers, each rated by 3 subordinates who answer one score, so that
// "all others" is 1, 1,5, 2, ... 6: the manager at 3 has 4 below and one level.
void tst_Reports::norms()
{
    QList<Record> records;
    for (int manager = 0; manager < 11; ++manager) {
        const QString name = u"Руководитель %1"_s.arg(manager);
        for (int rating = 0; rating < 3; ++rating) {
            // Two of the three apart by one point, so that half points are met.
            const int score = 1 + manager / 2 + (manager % 2 == 1 && rating < 2 ? 1 : 0);
            records << rater(Comparison::Subordinates, name, score);
        }
    }
    // Somebody whose others stay hidden does not make the norm.
    records << rater(Comparison::Boss, Subject, 4) << rater(Comparison::Subordinates, Subject, 4);

    const Norms::Norm norm = Norms::build(records);
    QCOMPARE(norm.managers, 11);
    const auto result = Comparison::compare(records, u"Руководитель 4"_s);
    QCOMPARE(*result.rows[ScaleA].others.mean, 3.0);
    // The percentile counts those below plus half of those level. For 3.0 that is managers 0 to 3
    // and half of manager 4: 4.5 of 11, or about 40.9.
    QCOMPARE(Norms::percentile(norm, ScaleA, 3.0), 100.0 * 4.5 / 11);
    QCOMPARE(Norms::percentile(norm, ScaleA, 0.5), 0.0);
    QCOMPARE(Norms::percentile(norm, ScaleA, 9.0), 100.0);
    const auto placement = Norms::placement(norm, result);
    QCOMPARE(*placement[Scoring::ScaleCount - 1], 100.0 * 4.5 / 11);
    // Without a mean of all others there is nothing to place, so the entry is empty rather than 0,
    // which would read as the lowest rank.
    QVERIFY(!Norms::placement(norm, Comparison::compare(records, Subject))[ScaleA]);
}

namespace {

// Everything a comparison tells, as text: two comparisons that read alike
// here show alike on every page, table and norm.
QString everythingShown(const Comparison::Result &result)
{
    QStringList parts { result.subject, result.subjectName, result.subjectJob,
        result.firstFinished.toString(Qt::ISODateWithMs),
        result.lastFinished.toString(Qt::ISODateWithMs), QString::number(result.unsealed),
        QString::number(result.incompleteLeftOut), QString::number(int(result.marksTold)),
        QString::number(result.flaggedTogether), QString::number(result.flaggedLeftOutTogether) };
    for (int group = 0; group < Comparison::GroupCount; ++group) {
        parts << QString::number(result.records[std::size_t(group)])
              << QString::number(result.flagged[std::size_t(group)])
              << QString::number(result.flaggedLeftOut[std::size_t(group)])
              << result.anonymousIds[std::size_t(group)].join(u',');
    }
    for (const Comparison::Row &row : result.rows) {
        for (const Comparison::Cell &cell : row.groups)
            parts << terminal(cell);
        parts << terminal(row.together) << terminal(row.others)
              << (row.gap ? QString::number(*row.gap, 'g', 17) : u"-"_s);
        for (const QStringList &raters : row.raters)
            parts << raters.join(u',');
    }
    return parts.join(u'|');
}

QString flagsShown(const ScaleProfile::QualityFlags &flags)
{
    return u"%1 %2 %3 %4 %5 %6 %7 %8"_s.arg(flags.timed)
        .arg(flags.fast)
        .arg(flags.scored)
        .arg(flags.unscored)
        .arg(flags.extreme)
        .arg(flags.longestRun)
        .arg(flags.runScore)
        .arg(flags.runFirstItem);
}

} // namespace

void tst_Reports::packedRecordComparesAsTheRecord_data()
{
    QTest::addColumn<QList<Record>>("records");

    const QList<Record> threeSixty = threeSixtyFixture();
    QTest::newRow("every group, one spelling each") << threeSixty;

    // Item times either side of a fast answer, and unknown ones: the
    // flags count them, and a flagged rating may be left out.
    QList<Record> timed = threeSixty;
    for (qsizetype at = 1; at < timed.size(); ++at) {
        Record &record = timed[at];
        for (int item = 0; item < Scoring::ItemCount; ++item) {
            const qint64 times[] = { ScaleProfile::FastAnswerMs - 1, ScaleProfile::FastAnswerMs, 0,
                -1, 400, 86'400'000 };
            record.itemMs[std::size_t(item)] = times[(item + at) % 6];
        }
        if (at % 2 == 0) {
            for (int item = 0; item < 140; ++item)
                record.itemMs[std::size_t(item)] = ScaleProfile::FastAnswerMs - 1;
        }
    }
    QTest::newRow("fast, slow and unknown item times") << timed;

    // Finish times as they are read: with an offset, in UTC, in local time,
    // in a zone; the pages print the first and the last as they were.
    QList<Record> times = threeSixty;
    times[0].finished = QDateTime(QDate(2026, 11, 2), QTime(8, 15, 30, 250), QTimeZone::utc());
    times[1].finished = QDateTime(QDate(2026, 11, 3), QTime(18, 5), QTimeZone(-5 * 3600));
    times[2].finished = QDateTime(QDate(2026, 11, 4), QTime(12, 0), Qt::LocalTime);
    times[3].finished = QDateTime(
        QDate(2026, 11, 5), QTime(7, 45), QTimeZone(QByteArrayLiteral("Europe/Moscow")));
    QTest::newRow("finish times of every kind") << times;

    // Unfinished, unsealed, unanswered and taken-back items, an empty job,
    // a name spelled with "ё" and odd spaces.
    QList<Record> odd = threeSixty;
    odd[1].complete = false;
    odd[1].finished = {};
    odd[2].unsealed = true;
    odd[3].answers[0] = 0;
    odd[3].answers[1] = -1;
    odd[4].subjectJob.clear();
    odd[5].subjectName = u"  "_s + odd[5].subjectName.toUpper() + u" "_s;
    odd[0].subjectName = odd[0].subjectName.replace(u'е', u'ё');
    QTest::newRow("unfinished, unsealed, unanswered") << odd;
}

void tst_Reports::packedRecordComparesAsTheRecord()
{
    QFETCH(QList<Record>, records);

    QList<Record> unpacked;
    for (const Record &record : records) {
        const Record again = Comparison::unpacked(Comparison::packed(record));
        QCOMPARE(again.id, record.id);
        QCOMPARE(again.form, record.form);
        QCOMPARE(again.complete, record.complete);
        QCOMPARE(again.unsealed, record.unsealed);
        QCOMPARE(again.subjectName, record.subjectName);
        QCOMPARE(again.subjectJob, record.subjectJob);
        QCOMPARE(again.finished, record.finished);
        QCOMPARE(again.finished.timeSpec(), record.finished.timeSpec());
        QCOMPARE(again.finished.toString(Qt::ISODateWithMs),
            record.finished.toString(Qt::ISODateWithMs));
        QCOMPARE(again.answers, record.answers);
        QCOMPARE(flagsShown(ScaleProfile::qualityFlags(again)),
            flagsShown(ScaleProfile::qualityFlags(record)));
        unpacked << again;
    }
    QCOMPARE(Comparison::subjects(unpacked), Comparison::subjects(records));
    for (bool excludeFlagged : { false, true }) {
        Comparison::Options options;
        options.excludeFlagged = excludeFlagged;
        QCOMPARE(everythingShown(Comparison::compare(unpacked, Subject, options)),
            everythingShown(Comparison::compare(records, Subject, options)));
        const NormScores::Reference fromUnpacked = NormScores::reference(unpacked, options);
        const NormScores::Reference fromRecords = NormScores::reference(records, options);
        QCOMPARE(fromUnpacked.norm.managers, fromRecords.norm.managers);
        QCOMPARE(fromUnpacked.norm.means, fromRecords.norm.means);
        QCOMPARE(fromUnpacked.firstFinished.toString(Qt::ISODateWithMs),
            fromRecords.firstFinished.toString(Qt::ISODateWithMs));
        QCOMPARE(fromUnpacked.lastFinished.toString(Qt::ISODateWithMs),
            fromRecords.lastFinished.toString(Qt::ISODateWithMs));
    }
}

// The overview and the norm leave the agreement out, and nothing else: what
// they show is what the whole comparison shows.
void tst_Reports::teamOverviewWithoutAgreement()
{
    QList<Record> records = threeSixtyFixture();
    for (int score : { 2, 6, 4 })
        records << rater(Comparison::Subordinates, u"Руководитель 2"_s, score);
    records << rater(Comparison::Self, u"Руководитель 2"_s, 5);
    const QStringList names { Subject, u"Руководитель 2"_s };
    QStringList unknown;
    const QList<Comparison::Result> overview = TeamOverview::build(records, names, {}, unknown);
    QVERIFY(unknown.isEmpty());
    QCOMPARE(overview.size(), 2);
    for (const Comparison::Result &shown : overview) {
        const Comparison::Result whole = Comparison::compare(records, shown.subject);
        QCOMPARE(everythingShown(shown), everythingShown(whole));
        bool agreementTold = false;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const Comparison::Row &row = whole.rows[std::size_t(scale)];
            agreementTold |= row.others.rwg.has_value() || row.groups[Comparison::Boss].lowest;
            QVERIFY(!shown.rows[std::size_t(scale)].others.rwg);
        }
        QVERIFY(agreementTold);
        // What the overview keeps of it shows the same.
        const TeamOverview::Manager kept = TeamOverview::summary(shown);
        QCOMPARE(kept.recordCount(), whole.recordCount());
        QCOMPARE(kept.flaggedCount(), whole.flaggedCount());
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const Comparison::Row &row = whole.rows[std::size_t(scale)];
            QCOMPARE(terminal(kept.others[std::size_t(scale)].cell()), terminal(row.others));
            QCOMPARE(terminal(kept.self[std::size_t(scale)].cell()),
                terminal(row.groups[Comparison::Self]));
        }
    }
    QCOMPARE(TeamOverview::table(TeamOverview::summaries(overview)).toCsv(),
        TeamOverview::table(TeamOverview::summaries({ Comparison::compare(records, Subject),
                                Comparison::compare(records, u"Руководитель 2"_s) }))
            .toCsv());
}

void tst_Reports::reportPdfCarriesScalesAndValues()
{
    QTemporaryDir dir;
    const Record self = threeSixtyFixture().first();
    const QString pdf = dir.filePath(u"profile.pdf"_s);
    QVERIFY(writeProfile(self, pdf, PageWriter::Format::Pdf));

    QString skip;
    const QStringList lines = pdfLines(pdf, skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QString text = lines.join(u'\n');
    QVERIFY(text.contains(u"Самооценка"_s));
    QVERIFY(text.contains(u"Петров Пётр Петрович, Начальник отдела"_s));
    QVERIFY(text.contains(self.finished.toString(u"dd.MM.yyyy HH:mm"_s)));
    QVERIFY(text.contains(
        u"Ответы быстрее 1 с (от показа пункта до нажатия «Продолжение»): 0 из 145 пунктов"_s));
    QVERIFY(text.contains(u"Пункты без оценки (0 — нет ответа, −1 — выбор снят): 1"_s));
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const int items = Scoring::scaleItemCount(scale);
        QString mean = u"5,00"_s;
        // The total column reads as the sum of the answers over the number of items; with one
        // score throughout, the sum is score times items.
        QString total = u"%1 / %2"_s.arg(5 * items).arg(items);
        if (scale == ScaleA || scale == ScaleB) {
            const int score = scale == ScaleA ? 3 : 4;
            mean = u"%1,00"_s.arg(score);
            total = u"%1 / %2"_s.arg(score * items).arg(items);
        } else if (scale == ScaleC) {
            // The two columns differ on purpose. The mean drops the item taken back, 29 / 6 =
            // 4.83, while the total adds its -1 and keeps all 7 items, 28 / 7.
            mean = u"4,83"_s;
            total = u"28 / 7*"_s; // the program's total counts the -1
        }
        const QString line = lineOfScale(lines, scale);
        QVERIFY2(!line.isEmpty(), qPrintable(ReportText::scaleName(scale) + u" missing"_s));
        // Matching the end of the line ties the numbers to their columns; a search anywhere in the
        // line could be met by another column.
        QVERIFY2(line.endsWith(mean + u' ' + total), qPrintable(line));
    }
}

// A page of someone else's rating goes back to the person rated: without
// --show-assessor it neither names the assessor nor gives the minute it was
// finished.
// Whom each profile page is for: a boss's rating and a self-assessment go back
// to the person rated, without the assessor, the minute or the record id; one
// subordinate's or colleague's rating is the practitioner's page alone, and
// says so. The practitioner's copy (--show-assessor) has everything.
void tst_Reports::reportLeavesTheAssessorOut_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("showAssessor");
    QTest::addColumn<bool>("practitionersOnly");

    QTest::newRow("a subordinate's rating") << 1 << false << true;
    QTest::newRow("a colleague's rating") << 3 << false << true;
    QTest::newRow("a subordinate's rating, the assessor shown") << 1 << true << true;
    QTest::newRow("the boss's rating, handed back") << 2 << false << false;
    QTest::newRow("the boss's rating, the practitioner's copy") << 2 << true << false;
    QTest::newRow("a self-assessment") << 0 << false << false;
}

void tst_Reports::reportLeavesTheAssessorOut()
{
    QFETCH(int, form);
    QFETCH(bool, showAssessor);
    QFETCH(bool, practitionersOnly);
    QTemporaryDir dir;
    const Record rating = rater(form, Subject, 4);
    const QString pdf = dir.filePath(u"rating.pdf"_s);
    QVERIFY(writeProfile(rating, pdf, PageWriter::Format::Pdf, { showAssessor, nullptr }));
    QString skip;
    const QString text = pdfLines(pdf, skip).join(u'\n');
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const bool someoneElses = form != 0;
    QVERIFY(text.contains(rating.finished.toString(u"dd.MM.yyyy"_s)));
    QCOMPARE(text.contains(u"только для практика"_s), practitionersOnly);
    QCOMPARE(text.contains(rating.id), practitionersOnly || showAssessor);
    if (!someoneElses)
        return;
    QCOMPARE(text.contains(rating.assessorName), showAssessor);
    QCOMPARE(text.contains(u"Инженер"_s), showAssessor);
    QCOMPARE(text.contains(rating.finished.toString(u"dd.MM.yyyy HH:mm"_s)), showAssessor);
    QCOMPARE(text.contains(u"не указан (страница для оцениваемого)"_s),
        !showAssessor && !practitionersOnly);
}

void tst_Reports::secondPageExplainsTheScales_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("pages");
    QTest::newRow("profile") << u"report"_s << ReportPainter::PagesPerReport;
    QTest::newRow("comparison") << u"compare"_s << ReportPainter::PagesPerComparison;
}

// Page 1 stays what it was; page 2 gives every scale's meaning, and T is
// marked as the scale whose high end is unfavourable on both.
void tst_Reports::secondPageExplainsTheScales()
{
    QFETCH(QString, command);
    QFETCH(int, pages);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"report.pdf"_s);
    const QList<Record> records = threeSixtyFixture();
    QVERIFY(command == u"report"_s
            ? writeProfile(records.first(), pdf, PageWriter::Format::Pdf)
            : writeComparison(records, Subject, pdf, PageWriter::Format::Pdf));
    QString skip;
    const QStringList first = pdfLines(pdf, skip, 1);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QStringList second = pdfLines(pdf, skip, 2);
    QVERIFY(pdfLines(pdf, skip, pages + 1).isEmpty());
    QVERIFY(first.join(u' ').contains(u"страница 1 из %1"_s.arg(pages)));
    QVERIFY(second.join(u' ').contains(u"Что означают шкалы"_s));
    QVERIFY(second.join(u' ').contains(u"страница 2 из %1"_s.arg(pages)));
    QVERIFY(lineOfScale(first, ScaleMeanings::TensionScale).contains(u"выше — хуже"_s));

    const QString page = second.join(u' ');
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const QString meaning = ScaleMeanings::meaning(scale);
        const QString opening = meaning.section(u' ', 0, 4);
        QVERIFY2(meaning.size() > 120, qPrintable(ReportText::scaleName(scale)));
        QVERIFY2(page.contains(opening), qPrintable(opening));
        QVERIFY2(!first.join(u' ').contains(opening), qPrintable(opening));
        const QString name = ReportText::scaleName(scale).section(u' ', 0, 1);
        QVERIFY2(page.contains(name), qPrintable(name));
    }
    QVERIFY(page.contains(u"выше — хуже"_s));
    // The answer scale in the questionnaire's own words, not as agreement.
    QVERIFY2(page.contains(u"от 1 («совершенно неверно»: высказывание совсем не характеризует "_s)
            && page.contains(u"до 7 («совершенно верно»: характеризует его полностью)"_s),
        qPrintable(page));
    QVERIFY(!page.contains(u"согласен"_s));
    QVERIFY(ScaleMeanings::meaning(ScaleMeanings::TensionScale)
                .startsWith(u"Высокие оценки здесь неблагоприятны"_s));
}

// The third page names the statements of each list with the groups' means as
// the rule lets them show; with "all others" withheld it names none.
void tst_Reports::itemsPageNamesTheStatements()
{
    constexpr int Standout = 42;
    constexpr int Apart = 7;
    QList<Record> records = mix(1, 3, 3, -1, Comparison::Boss);
    for (Record &record : records) {
        if (record.form != Comparison::Self)
            record.answers[Standout - 1] = 7;
        else
            record.answers[Apart - 1] = 1;
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"compare.pdf"_s);
    PageHistory history;
    seenAsFinished(history, records);
    QVERIFY(writeComparison(records, Subject, pdf, PageWriter::Format::Pdf, { false, &history }));
    QString skip;
    const QStringList third = pdfLines(pdf, skip, 3);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QString page = third.join(u' ');
    QVERIFY(page.contains(u"страница 3 из 3"_s));
    const qsizetype best = third.indexOf(QRegularExpression(u".*Выше всего оценены.*"_s));
    const qsizetype worst = third.indexOf(QRegularExpression(u".*Ниже всего оценены.*"_s));
    const qsizetype widest = third.indexOf(QRegularExpression(u".*Наибольшая разница.*"_s));
    QVERIFY(best >= 0 && worst > best && widest > worst);
    // The statement opens its list, its number and its cells on its line.
    const QString opening = Resource::itemText(Standout)
                                .simplified()
                                .remove(QRegularExpression(u"^\\d+\\.\\s*"_s))
                                .section(u' ', 0, 3);
    const qsizetype standout = third.indexOf(
        QRegularExpression(u".*"_s + QRegularExpression::escape(opening) + u".*"_s), best);
    QVERIFY2(standout > best && standout < worst, qPrintable(page));
    QVERIFY2(third.at(standout).contains(u"7,00 (3)"_s), qPrintable(third.at(standout)));
    QVERIFY2(third.at(standout).contains(u"7,00 (7)"_s), qPrintable(third.at(standout)));
    const QString apart = Resource::itemText(Apart)
                              .simplified()
                              .remove(QRegularExpression(u"^\\d+\\.\\s*"_s))
                              .section(u' ', 0, 3);
    const qsizetype shownApart = third.indexOf(
        QRegularExpression(u".*"_s + QRegularExpression::escape(apart) + u".*"_s), widest);
    QVERIFY2(shownApart > widest && third.at(shownApart).contains(u"▼"_s), qPrintable(page));

    // One boss and two subordinates: "all others" would give the pair away.
    const QList<Record> few = mix(1, 2, 0);
    PageHistory fewHistory;
    seenAsFinished(fewHistory, few);
    const QString fewPdf = dir.filePath(u"few.pdf"_s);
    QVERIFY(writeComparison(few, Subject, fewPdf, PageWriter::Format::Pdf, { false, &fewHistory }));
    const QString fewPage = pdfLines(fewPdf, skip, 3).join(u' ');
    QCOMPARE(fewPage.count(u"нет пунктов, по которым можно показать"_s), 3);
}

// The top of the comparison names the scale the rule placed, with its figure,
// and a mean of raters who disagree carries the mark the notes explain.
void tst_Reports::summaryAndDisagreementOnThePage()
{
    QList<Record> records { rater(0, Subject, 4, { { ScaleA, repeated(7, 7) } }) };
    for (int score : { 1, 4, 7 })
        records << rater(Comparison::Subordinates, Subject, score);
    records << rater(Comparison::Boss, Subject, 6);
    PageHistory history;
    seenAsFinished(history, records);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"compare.pdf"_s);
    QVERIFY(writeComparison(records, Subject, pdf, PageWriter::Format::Pdf, { false, &history }));
    QString skip;
    const QStringList first = pdfLines(pdf, skip, 1);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const qsizetype blind = first.indexOf(QRegularExpression(u"^\\s*Слепые зоны.*"_s));
    QVERIFY2(blind >= 0, qPrintable(first.join(u'\n')));
    QVERIFY2(first.at(blind).contains(ReportText::scaleName(ScaleA).chopped(1) + u" (+2,50)"_s),
        qPrintable(first.at(blind)));
    const QString strengths
        = first.at(first.indexOf(QRegularExpression(u"^\\s*Сильные стороны.*"_s)));
    QVERIFY2(strengths.contains(u"нет"_s), qPrintable(strengths));
    QVERIFY2(lineOfScale(first, ScaleB).contains(u"4,00 (3) ≠"_s),
        qPrintable(lineOfScale(first, ScaleB)));
    QVERIFY(first.join(u' ').contains(u"≠ — оценщики расходятся"_s));
}

void tst_Reports::comparePdfCarriesGroupsAndGaps()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"compare.pdf"_s);
    QVERIFY(writeComparison(
        threeSixtyFixture(), u"петров петр петрович"_s, pdf, PageWriter::Format::Pdf));

    QString skip;
    const QStringList lines = pdfLines(pdf, skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY(lines.contains(u"Сравнение оценок: Петров Пётр Петрович KVIR.QEL"_s));
    const QString rowD = lineOfScale(lines, ScaleD);
    QVERIFY2(rowD.endsWith(u"5,00 4,00 (3) 6,00 (1) 3,33 (3) 3,67 (6) 4,00 (7) +1,00 ▲"_s),
        qPrintable(rowD));
    const QString rowA = lineOfScale(lines, ScaleA);
    QVERIFY2(rowA.endsWith(u"3,00 4,00 (3) 6,00 (1) 3,33 (3) 3,67 (6) 4,00 (7) −1,00 ▼"_s),
        qPrintable(rowA));
    const QString rowB = lineOfScale(lines, ScaleB);
    QVERIFY2(rowB.endsWith(u"4,00 (7) 0,00"_s), qPrintable(rowB));
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        QVERIFY2(!lineOfScale(lines, scale).isEmpty(), qPrintable(ReportText::scaleName(scale)));
}

// Each mark has one meaning on every page, and each page that shows a mark
// says what it means: ⚑ a rating whose data-quality flags are raised, ▲ and ▼
// a gap of a point or more, and T's reversed reading in words wherever gaps or
// percentiles are shown. The legends are read back from the PDF.
enum class Page { Profile, ProfileWithNorms, Comparison, ComparisonWithNorms, Meanings, Team };
Q_DECLARE_METATYPE(Page)

namespace {

// The subject rates themself 6 and 7, but 1 and 2 on A, and is rated 3 and 4
// by three subordinates (one of them in a hurry), a boss and three colleagues:
// gaps of about +2,5 on every scale but A. Around them, eleven managers rated
// by three subordinates each, for a norm.
QList<Record> markedRecords()
{
    Record self = careful(Comparison::Self, 6);
    for (int index = 0; index < Scoring::scaleItemCount(ScaleA); ++index) {
        const int item = Scoring::ScaleItems[ScaleA][std::size_t(index)];
        self.answers[std::size_t(item - 1)] = 1 + item % 2;
    }
    Scoring::ComputeScaleTotals(self.answers, self.totals);
    QList<Record> records { self, rushed(Comparison::Subordinates, 3) };
    for (int form : { 1, 1, 2, 3, 3, 3 })
        records << careful(form, 3);
    for (int manager = 0; manager < 11; ++manager) {
        for (int rating = 0; rating < 3; ++rating)
            records << rater(Comparison::Subordinates, u"Руководитель %1"_s.arg(manager),
                1 + (manager + rating) % 7);
    }
    return records;
}

QString pageText(Page page, const QString &pdf, QString &skip)
{
    const QList<Record> records = markedRecords();
    const NormScores::Reference norm = NormScores::reference(records);
    const Comparison::Result result = Comparison::compare(records, Subject);
    PageWriter::Painting painting;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    Record self = rushed(Comparison::Self, 5);
    switch (page) {
    case Page::Profile:
    case Page::ProfileWithNorms:
        orientation = QPageLayout::Portrait;
        painting = [&](QPainter &painter, double dpi) {
            ReportPainter::paintProfile(
                painter, dpi, self, { false, page == Page::Profile ? nullptr : &norm });
        };
        break;
    case Page::Comparison:
    case Page::ComparisonWithNorms:
        painting = [&](QPainter &painter, double dpi) {
            ReportPainter::paintComparison(
                painter, dpi, result, { page == Page::Comparison ? nullptr : &norm });
        };
        break;
    case Page::Meanings:
        painting = [](QPainter &painter, double dpi) {
            ReportPainter::paintScaleMeanings(painter, dpi, QPageLayout::Landscape, u"x"_s);
        };
        break;
    case Page::Team: {
        QStringList unknown;
        const QList<TeamOverview::Manager> managers = TeamOverview::summaries(
            TeamOverview::build(records, { Subject, u"Руководитель 3"_s }, {}, unknown));
        painting = [managers](QPainter &painter, double dpi) {
            ReportPainter::paintTeam(painter, dpi, managers, 0, 1, 1);
        };
        break;
    }
    }
    QString error;
    if (!PageWriter::write(
            pdf, PageWriter::Format::Pdf, orientation, u"marks"_s, { painting }, error))
        return error;
    return pdfLines(pdf, skip).join(u' ');
}

} // namespace

void tst_Reports::marksExplainedOnEveryPage_data()
{
    QTest::addColumn<Page>("page");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("unused");

    const QString flagLegend = u"⚑ — признак для проверки: от 10 ответов быстрее 1 с"_s;
    const QString gapLegend = u"▲ ▼ разница от 1,00: самооценка выше / ниже других"_s;
    const QString tension = u"На шкале T «Уровень напряженности» выше — хуже"_s;
    const QString tensionGaps = u"разница читается наоборот: ▲ значит, что сам оцениваемый видит "
                                u"в коллективе больше напряженности, чем другие, ▼ — меньше"_s;
    const QString tensionNorms
        = u"высокий процентиль на ней значит, что напряженность выше, чем у большинства"_s;
    const QString countLegend = u"⚑ у числа записей — сколько из них с признаками для проверки"_s;

    QTest::newRow("profile") << Page::Profile
                             << QStringList { u"⚑ Ответы быстрее 1 с"_s, flagLegend, tension }
                             << QStringList { u"▲"_s, u"▼"_s, tensionNorms };
    QTest::newRow("profile with norms")
        << Page::ProfileWithNorms << QStringList { flagLegend, tension + u": "_s + tensionNorms }
        << QStringList { u"▲"_s, u"▼"_s };
    QTest::newRow("comparison") << Page::Comparison
                                << QStringList { u"подчиненные — 3 (⚑ 1)"_s, u"+3,00 ▲"_s,
                                       u"−1,57 ▼"_s, gapLegend, countLegend,
                                       tension + u", и "_s + tensionGaps + u'.' }
                                << QStringList { u"(▲"_s, tensionNorms };
    QTest::newRow("comparison with norms")
        << Page::ComparisonWithNorms
        << QStringList { gapLegend, countLegend, tensionGaps + u"; "_s + tensionNorms }
        << QStringList { u"(▲"_s };
    QTest::newRow("what the scales mean") << Page::Meanings << QStringList { u"выше — хуже"_s }
                                          << QStringList { u"▲"_s, u"▼"_s, u"⚑"_s };
    QTest::newRow("team") << Page::Team
                          << QStringList { u"Начальник отдела ⚑ 1"_s,
                                 u"⚑ — оценок с признаками для проверки"_s,
                                 u"(выше — хуже) наоборот"_s }
                          << QStringList { u"▲"_s, u"▼"_s };
}

void tst_Reports::marksExplainedOnEveryPage()
{
    QFETCH(Page, page);
    QFETCH(QStringList, said);
    QFETCH(QStringList, unused);

    QTemporaryDir dir;
    QString skip;
    const QString text = pageText(page, dir.filePath(u"page.pdf"_s), skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    // The text as laid out spaces a mark from its neighbours as it pleases.
    const auto squeezed = [](QString words) { return words.remove(u' '); };
    for (const QString &words : std::as_const(said))
        QVERIFY2(squeezed(text).contains(squeezed(words)), qPrintable(words + u"\n\n"_s + text));
    for (const QString &words : std::as_const(unused))
        QVERIFY2(!squeezed(text).contains(squeezed(words)), qPrintable(words + u"\n\n"_s + text));
}

void tst_Reports::pngPages_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QSize>("size");

    // A4 is 210 by 297 mm. At 150 dots per inch, 210 / 25.4 * 150 gives 1240 and 297 / 25.4 * 150
    // gives 1754; landscape swaps the two.
    QTest::newRow("profile, A4 portrait at 150 dpi") << u"report"_s << QSize(1240, 1754);
    QTest::newRow("comparison, A4 landscape at 150 dpi") << u"compare"_s << QSize(1754, 1240);
}

void tst_Reports::pngPages()
{
    QFETCH(QString, command);
    QFETCH(QSize, size);

    QTemporaryDir dir;
    const QList<Record> records = threeSixtyFixture();
    const QString png = dir.filePath(u"page.png"_s);
    QVERIFY(command == u"report"_s
            ? writeProfile(records.first(), png, PageWriter::Format::Png)
            : writeComparison(records, Subject, png, PageWriter::Format::Png));
    // The page names people and shows their ratings: for its owner's eyes only.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The mask drops the owner's bits, so the test demands only that group and others have no
    // access at all. It runs only where the platform has such modes.
    if (TestPlatform::hasFileModes())
        QCOMPARE(QFile::permissions(png) & others, QFile::Permissions());

    const QImage image(png);
    // A PNG holds a single page, so the first page keeps the given name and the second goes to a
    // sibling file with -2 before the extension.
    QCOMPARE(image.size(), size);
    // The second page, the scales' meanings, beside it.
    QCOMPARE(PageWriter::pngPagePath(png, 2), dir.filePath(u"page-2.png"_s));
    QCOMPARE(QImage(dir.filePath(u"page-2.png"_s)).size(), size);
    QCOMPARE(PageWriter::pngSize(
                 size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait),
        size);
    qsizetype dark = 0;
    qsizetype marked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            // Two thresholds on one grey value from 0 to 255: below 250 is anything not nearly
            // white, below 80 is dark text or lines. Dark pixels therefore count in both sums.
            marked += grey < 250 ? 1 : 0;
            dark += grey < 80 ? 1 : 0;
        }
    }
    // Kept as a double so that the divisions below give fractions; between integers they would
    // round down to 0. Of about 2.17 million pixels, more than 21,700 must be dark and fewer than
    // half may be coloured, which catches a blank page as well as a flooded one.
    const double pixels = double(image.width()) * image.height();
    QVERIFY2(dark / pixels > 0.01, "hardly any text or lines on the page");
    QVERIFY2(marked / pixels < 0.5, "the page is mostly ink");
}

// Supplies main(), which creates the application object before running the slots. The moc output
// is included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_Reports)
#include "tst_reports.moc"
