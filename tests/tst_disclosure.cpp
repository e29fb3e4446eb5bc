// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Disclosure.h"
#include "reports/PageHistory.h"
#include "tests/ReportFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

class tst_Disclosure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void revealed_data();
    void revealed();
    void wouldRevealLeavesTheReleasedAsTheyWere();
    void agreesWithAnIndependentRankTest();
    void historyKeptAcrossPrograms();
    void pagesReleasedOneByOneLogTheSame();
    void damagedHistoryDrawsNothing();
};

namespace {

// "ab,bc" is two sets, {a, b} and {b, c}; each letter a rater.
QList<QStringList> setsOf(const QString &text)
{
    QList<QStringList> sets;
    for (const QString &set : text.split(u',', Qt::SkipEmptyParts)) {
        QStringList raters;
        for (const QChar letter : set)
            raters << QString(letter);
        sets << raters;
    }
    return sets;
}

QString textOf(QList<QStringList> sets)
{
    QStringList joined;
    for (const QStringList &set : sets)
        joined << set.join(QString());
    joined.sort();
    return joined.join(u',');
}

// Rank by fraction-free elimination over the integers (Bareiss): exact for the
// small systems below, and no code shared with the class under test.
int rankOf(QList<QList<qint64>> rows)
{
    if (rows.isEmpty())
        return 0;
    const qsizetype columns = rows.first().size();
    int rank = 0;
    qint64 previous = 1;
    for (qsizetype column = 0; column < columns && rank < rows.size(); ++column) {
        qsizetype chosen = -1;
        for (qsizetype row = rank; row < rows.size(); ++row) {
            if (rows[row][column] != 0) {
                chosen = row;
                break;
            }
        }
        if (chosen < 0)
            continue;
        rows.swapItemsAt(rank, chosen);
        for (qsizetype row = rank + 1; row < rows.size(); ++row) {
            for (qsizetype at = column + 1; at < columns; ++at)
                rows[row][at]
                    = (rows[rank][column] * rows[row][at] - rows[row][column] * rows[rank][at])
                    / previous;
            rows[row][column] = 0;
        }
        previous = rows[rank][column];
        ++rank;
    }
    return rank;
}

} // namespace

void tst_Disclosure::revealed_data()
{
    QTest::addColumn<QString>("released");
    QTest::addColumn<QString>("revealed");

    QTest::newRow("nothing released") << u""_s << u""_s;
    QTest::newRow("one set of three") << u"abc"_s << u""_s;
    QTest::newRow("one rater alone") << u"a"_s << u"a"_s;
    QTest::newRow("a pair alone") << u"ab"_s << u"ab"_s;
    QTest::newRow("the same set twice") << u"abc,abc"_s << u""_s;
    QTest::newRow("a set and the same with one more") << u"abc,abcd"_s << u"d"_s;
    QTest::newRow("a set and the same with two more") << u"abc,abcde"_s << u"de"_s;
    QTest::newRow("a set and the same with three more") << u"abc,abcdef"_s << u""_s;
    QTest::newRow("together, then both groups apart")
        << u"abcde,abc,cde"_s << u"ab,c,de"_s; // overlapping at c
    QTest::newRow("interim together, final with a third subordinate")
        << u"abxyz,abcxyz,abc,xyz"_s << u"ab,c"_s;
    QTest::newRow("groups shown apart only") << u"abc,xyz"_s << u""_s;
    QTest::newRow("with and without the flagged one") << u"abcd,abc"_s << u"d"_s;
    QTest::newRow("three overlapping triples")
        << u"abc,bcd,cde"_s << u""_s; // a-d and b-e follow, no set of one or two
    QTest::newRow("a chain that closes on a pair")
        << u"abc,bcd,acd"_s << u""_s; // three equations, four raters: a-d, b-d, c-d free
    QTest::newRow("the four triples of four raters") << u"abc,abd,acd,bcd"_s << u"a,b,c,d"_s;
    QTest::newRow("a difference that is a pair") << u"abcde,cde"_s << u"ab"_s;
}

void tst_Disclosure::revealed()
{
    QFETCH(QString, released);
    QFETCH(QString, revealed);
    Disclosure disclosure;
    disclosure.release(setsOf(released));
    QCOMPARE(textOf(disclosure.revealed()), revealed);
    QCOMPARE(disclosure.wouldReveal({}), !revealed.isEmpty());
}

void tst_Disclosure::wouldRevealLeavesTheReleasedAsTheyWere()
{
    Disclosure disclosure;
    disclosure.release(setsOf(u"abcxy"_s));
    QVERIFY(disclosure.wouldReveal(setsOf(u"abc"_s)));
    QVERIFY(!disclosure.wouldReveal(setsOf(u"abcxyzuvw"_s)));
    QVERIFY(disclosure.revealed().isEmpty());
    // Raters first named by the question are not kept either.
    QVERIFY(!disclosure.wouldReveal(setsOf(u"pqr"_s)));
    disclosure.release(setsOf(u"abcxyzuvw"_s));
    QVERIFY(disclosure.revealed().isEmpty());
}

// Random systems of up to eight raters: a set S of one or two follows from
// the released sets exactly when adding S's indicator leaves the rank as it
// was (a rater never named adds a column of its own, and so rank).
void tst_Disclosure::agreesWithAnIndependentRankTest()
{
    QRandomGenerator random(20270102);
    const QStringList people { u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s };
    int revealing = 0;
    for (int round = 0; round < 1500; ++round) {
        const int raters = 3 + int(random.bounded(6));
        const int count = 1 + int(random.bounded(6));
        QList<QStringList> sets;
        QList<QList<qint64>> rows;
        for (int index = 0; index < count; ++index) {
            QStringList set;
            QList<qint64> row(raters, 0);
            // Mostly sets of three or more, as pages release them.
            while (set.size() < 3 || random.bounded(3) != 0) {
                const int rater = int(random.bounded(raters));
                if (!set.contains(people[rater]))
                    set << people[rater];
                row[rater] = 1;
                if (set.size() == raters)
                    break;
            }
            sets << set;
            rows << row;
        }
        Disclosure disclosure;
        disclosure.release(sets);
        const int rank = rankOf(rows);

        QStringList expected;
        for (int first = 0; first < raters; ++first) {
            for (int second = first; second < raters; ++second) {
                QList<qint64> indicator(raters, 0);
                indicator[first] = 1;
                indicator[second] = 1;
                if (rankOf(rows + QList<QList<qint64>> { indicator }) != rank)
                    continue;
                expected << (first == second ? people[first] : people[first] + people[second]);
            }
        }
        // A pair of which one alone is known is not listed again.
        QStringList singles;
        for (const QString &set : std::as_const(expected)) {
            if (set.size() == 1)
                singles << set;
        }
        QStringList listed;
        for (const QString &set : std::as_const(expected)) {
            if (set.size() == 1 || !(singles.contains(set.left(1)) || singles.contains(set.mid(1))))
                listed << set;
        }
        listed.sort();
        QCOMPARE(textOf(disclosure.revealed()), listed.join(u','));
        revealing += listed.isEmpty() ? 0 : 1;
    }
    // The random systems are a mix of both answers.
    QVERIFY(revealing > 100);
    QVERIFY(revealing < 1400);
}

namespace {

// A comparison with three subordinates and three colleagues apart.
Comparison::Result pageOf(const QList<Record> &records, const PageHistory *history)
{
    return Comparison::compare(records, ReportFixtures::Subject, { false, history });
}

QList<Record> threeAndThree()
{
    using namespace ReportFixtures;
    QList<Record> records { rater(0, Subject, 4) };
    for (int score : { 2, 3, 4 })
        records << rater(Comparison::Subordinates, Subject, score);
    for (int score : { 5, 6, 7 })
        records << rater(Comparison::Colleagues, Subject, score);
    return records;
}

} // namespace

// What one program released, another (the window beside kvir-results) finds
// under the lock, and both find it again after a restart; a line torn by a
// crash is passed over and written over.
void tst_Disclosure::historyKeptAcrossPrograms()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"practitioner"_s);
    QList<Record> records = threeAndThree();
    const QDateTime at = QDateTime::currentDateTimeUtc();
    QString error;
    {
        PageHistory first;
        QVERIFY2(first.open(folder, error), qPrintable(error));
        PageHistory second;
        QVERIFY2(second.open(folder, error), qPrintable(error));
        QVERIFY2(first.lock(error), qPrintable(error));
        QVERIFY(first.release(pageOf(records, &first), u"compare"_s, at, error));
        first.unlock();

        records << ReportFixtures::rater(Comparison::Colleagues, ReportFixtures::Subject, 1);
        QVERIFY2(second.lock(error), qPrintable(error));
        const Comparison::Result page = pageOf(records, &second);
        // The newest colleague cannot show beside the page released before.
        QVERIFY(!page.rows[0].others.mean);
        QVERIFY(page.rows[0].heldForEarlierPages);
        QVERIFY(second.release(page, u"compare"_s, at.addSecs(60), error));
    }
    QFile log(folder + u"/pages.log"_s);
    QVERIFY(log.open(QIODevice::Append));
    log.write(R"({"at":"2026-12-01T09:00:00Z","seen":["tor)");
    log.close();
#ifndef Q_OS_WIN
    // On Windows the folder's access list, made for its owner, keeps it.
    QCOMPARE(QFile::permissions(log.fileName()) & (QFile::ReadOther | QFile::ReadGroup),
        QFile::Permissions());
#endif

    PageHistory again;
    QVERIFY2(again.open(folder, error), qPrintable(error));
    QVERIFY(again.firstSeen(records.last().id).isValid());
    QVERIFY(!pageOf(records, &again).rows[0].others.mean);
    QVERIFY(again.lock(error));
    QVERIFY(again.see({ u"another"_s }, at, error));
    again.unlock();
    PageHistory last;
    QVERIFY2(last.open(folder, error), qPrintable(error));
    QVERIFY(last.firstSeen(u"another"_s).isValid());
}

// A command that makes each page's lines as it decides it, and closes the
// history as it logs them, leaves the log that releasing them all at once
// leaves: the same bytes, and read again, the same history. A rater named by
// two of the pages is seen once.
void tst_Disclosure::pagesReleasedOneByOneLogTheSame()
{
    using namespace ReportFixtures;
    QList<Record> records = threeAndThree();
    QList<Record> other;
    for (int score : { 3, 4, 6 })
        other << rater(Comparison::Subordinates, u"Руководитель 2"_s, score);
    // A name as people type it, with what JSON escapes.
    PageHistory::Release typed;
    typed.manager = u"o'\"брайен\\ \t\u0001\u007f\u2028 ё"_s;
    typed.raters = { u"a1"_s, u"b2"_s, u"c3"_s };
    typed.scalesOf.insert(typed.raters, { 0, 5, Comparison::History::Marks });
    PageHistory::Release plain = typed;
    plain.manager = u"o\\ brien"_s;
    const QString page = u"team \"all\""_s;
    const QList<PageHistory::Release> releases { PageHistory::releaseOf(pageOf(records, nullptr)),
        PageHistory::releaseOf(Comparison::compare(other, u"Руководитель 2"_s)),
        PageHistory::releaseOf(pageOf(records, nullptr)), typed, plain };
    QVERIFY(!releases.first().scalesOf.isEmpty());
    const QDateTime at = QDateTime::currentDateTimeUtc();
    QTemporaryDir dir;
    const QString together = dir.filePath(u"together"_s);
    const QString oneByOne = dir.filePath(u"one by one"_s);
    QString error;
    {
        PageHistory history;
        QVERIFY2(history.open(together, error) && history.lock(error), qPrintable(error));
        QVERIFY2(history.release(releases, page, at, error), qPrintable(error));
    }
    {
        PageHistory history;
        QVERIFY2(history.open(oneByOne, error) && history.lock(error), qPrintable(error));
        PageHistory::Lines lines;
        for (const PageHistory::Release &release : releases)
            history.addRelease(lines, release, page, at);
        QVERIFY2(history.releaseAndClose(std::move(lines), error), qPrintable(error));
        QVERIFY(!history.isOpen());
        QVERIFY(!history.firstSeen(records.last().id).isValid());
    }
    QFile first(together + u"/pages.log"_s);
    QFile second(oneByOne + u"/pages.log"_s);
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    const QByteArray logged = first.readAll();
    QCOMPARE(second.readAll(), logged);
    QCOMPARE(logged.count("\"seen\""), 3);
    // Each line as QJsonDocument itself writes it.
    for (const QByteArray &line : logged.split('\n')) {
        if (!line.isEmpty())
            QCOMPARE(QJsonDocument::fromJson(line).toJson(QJsonDocument::Compact), line);
    }

    PageHistory again;
    QVERIFY2(again.open(oneByOne, error), qPrintable(error));
    PageHistory whole;
    QVERIFY2(whole.open(together, error), qPrintable(error));
    for (const Record &record : records + other)
        QCOMPARE(again.firstSeen(record.id), at);
    for (const QString &manager : { Comparison::normalizedName(Subject), u"руководитель 2"_s }) {
        for (int key = 0; key < Comparison::History::Keys; ++key) {
            QCOMPARE(again.released(manager, key).sets(), whole.released(manager, key).sets());
        }
    }
    QVERIFY(!again.released(Comparison::normalizedName(Subject), 0).isEmpty());
    QCOMPARE(again.released(typed.manager, 5).sets(), QList<QStringList> { typed.raters });
    // The next page is decided against them.
    QVERIFY(!pageOf(records + QList<Record> { rater(Comparison::Colleagues, Subject, 1) }, &again)
                 .rows[0]
                 .others.mean);
}

void tst_Disclosure::damagedHistoryDrawsNothing()
{
    QTemporaryDir dir;
    QFile log(dir.filePath(u"pages.log"_s));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("{\"at\":\"2026-12-01T09:00:00Z\",\"seen\":[\"a\"]}\nnot json\n");
    log.close();
    PageHistory history;
    QString error;
    QVERIFY(!history.open(dir.path(), error));
    QVERIFY2(error.contains(u"строка 2 повреждена"_s), qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_Disclosure)
#include "tst_disclosure.moc"
