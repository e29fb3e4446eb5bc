// SPDX-License-Identifier: GPL-3.0-or-later
// The sort that keeps within its memory by putting items aside in files: what
// comes back is every item once, in the order of its key as the key's own
// types order it, whatever the budget; items that cannot be put aside are
// held instead; and a file that cannot be read back is a failure, never a
// shorter result.
#include "results/ExternalSort.h"

#include <QtTest/QtTest>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

class tst_ExternalSort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortsAsItsKeysOrder_data();
    void sortsAsItsKeysOrder();
    void filesPutAsideAreTheOwnersAndGoWithTheSort();
    void whereNoFileCanBeMadeItemsAreHeld_data();
    void whereNoFileCanBeMadeItemsAreHeld();
    void fileCutShortIsAFailure();
};

namespace {

struct Entry
{
    QString text;
    qint64 number;
    int index; // which item it was, as its value

    bool operator<(const Entry &other) const
    {
        return text != other.text ? text < other.text : number < other.number;
    }
};

// Texts that share beginnings, one empty, Cyrillic, a character beyond the
// first 65,536 (two UTF-16 units) and the last one below it, and numbers on
// both sides of zero and at their ends.
QList<Entry> entries(int count, quint32 seed)
{
    static const QStringList Texts { QString(), u"a"_s, u"ab"_s, u"abc"_s, u"b"_s, u"Петров"_s,
        u"Петрова"_s, u"петров"_s, u"\U0001F600"_s, u"\uFFFD"_s, u"z\u0000z"_s };
    static const QList<qint64> Numbers { std::numeric_limits<qint64>::min(), -1000, -1, 0, 1, 255,
        256, 1'700'000'000'000, std::numeric_limits<qint64>::max() };
    QRandomGenerator random(seed);
    QList<Entry> list;
    for (int index = 0; index < count; ++index) {
        list << Entry { Texts.at(random.bounded(Texts.size())),
            Numbers.at(random.bounded(Numbers.size())), index };
    }
    return list;
}

QByteArray itemOf(const Entry &entry)
{
    QByteArray item;
    ExternalSort::appendField(item, ExternalSort::orderedText(entry.text));
    ExternalSort::appendField(item, ExternalSort::orderedNumber(entry.number));
    // A value of some length, so that a small budget holds few items.
    ExternalSort::appendField(
        item, QByteArray::number(entry.index) + QByteArray(entry.index % 50, '#'));
    return item;
}

Entry entryOf(const QByteArray &item)
{
    const QByteArray value = ExternalSort::field(item, 2).toByteArray();
    return Entry { ExternalSort::fromOrderedText(ExternalSort::field(item, 0)),
        ExternalSort::fromOrderedNumber(ExternalSort::field(item, 1)),
        value.left(value.contains('#') ? value.indexOf('#') : value.size()).toInt() };
}

// What is wrong with the items `sort` gives back, against those it was
// given; empty when each came back once, with its key, in order.
QString readBack(ExternalSort &sort, const QList<Entry> &given)
{
    QList<Entry> back;
    QByteArray item;
    while (sort.next(item))
        back << entryOf(item);
    if (!sort.error().isEmpty())
        return sort.error();
    if (back.size() != given.size())
        return u"%1 items back of %2"_s.arg(back.size()).arg(given.size());
    QList<bool> seen(given.size(), false);
    for (qsizetype at = 0; at < back.size(); ++at) {
        const Entry &entry = back.at(at);
        if (at > 0 && entry < back.at(at - 1))
            return u"item %1 out of order"_s.arg(at);
        if (entry.index < 0 || entry.index >= given.size() || seen.at(entry.index))
            return u"item %1 is not one given, or came twice"_s.arg(at);
        seen[entry.index] = true;
        const Entry &original = given.at(entry.index);
        if (entry.text != original.text || entry.number != original.number)
            return u"item %1 came back with another key"_s.arg(at);
    }
    return QString();
}

QStringList sortFiles(const QString &folder)
{
    return QDir(folder).entryList({ u".kvir-sort.*"_s }, QDir::Files | QDir::Hidden);
}

} // namespace

void tst_ExternalSort::sortsAsItsKeysOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qsizetype>("budget");
    QTest::addColumn<bool>("spilled");

    QTest::newRow("nothing") << 0 << qsizetype(1024) << false;
    QTest::newRow("all held") << 2000 << ExternalSort::DefaultBudget << false;
    QTest::newRow("never put aside") << 2000 << ExternalSort::Unbounded << false;
    QTest::newRow("one item per file") << 40 << qsizetype(1) << true;
    QTest::newRow("a few files") << 2000 << qsizetype(16 * 1024) << true;
    // Enough files that some are merged into one before the end, and those
    // merged again.
    QTest::newRow("files merged on the way") << 8000 << qsizetype(400) << true;
}

void tst_ExternalSort::sortsAsItsKeysOrder()
{
    QFETCH(int, count);
    QFETCH(qsizetype, budget);
    QFETCH(bool, spilled);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QList<Entry> given = entries(count, quint32(count + budget));
    ExternalSort sort(2, folder.path(), budget);
    for (const Entry &entry : given)
        QVERIFY(sort.add(itemOf(entry)));
    QVERIFY(sort.finish());
    QCOMPARE(sort.spills() > 0, spilled);
    QCOMPARE(sort.count(), count);

    QCOMPARE(readBack(sort, given), QString());
}

void tst_ExternalSort::filesPutAsideAreTheOwnersAndGoWithTheSort()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    {
        ExternalSort sort(2, folder.path(), 1024);
        for (const Entry &entry : entries(500, 7))
            QVERIFY(sort.add(itemOf(entry)));
        QVERIFY(sort.finish());
        const QStringList files = sort.files();
        QVERIFY(!files.isEmpty());
        QCOMPARE(sortFiles(folder.path()).size(), files.size());
#ifdef Q_OS_UNIX
        for (const QString &file : files) {
            QCOMPARE(QFile::permissions(file),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        }
#endif
    }
    QCOMPARE(sortFiles(folder.path()), QStringList());
}

void tst_ExternalSort::whereNoFileCanBeMadeItemsAreHeld_data()
{
    // -1: the folder is given as an empty path, which names no folder (not
    // the current one).
    QTest::addColumn<int>("putAsideFirst");
    QTest::newRow("no folder named") << -1;
    QTest::newRow("from the start") << 0;
    QTest::newRow("after a few files") << 300;
    QTest::newRow("after files merged") << 3000;
}

// A temporary folder that is gone (or full) costs memory, not the command.
void tst_ExternalSort::whereNoFileCanBeMadeItemsAreHeld()
{
    QFETCH(int, putAsideFirst);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString spillFolder = folder.filePath(u"spill"_s);
    QVERIFY(QDir().mkpath(spillFolder));
    const QList<Entry> given = entries(4000, 5);
    // Where a file would go if the empty path were taken for the current
    // folder: the test's own.
    const QString current = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(current); });
    if (putAsideFirst < 0)
        QVERIFY(QDir::setCurrent(spillFolder));
    ExternalSort sort(2, putAsideFirst < 0 ? QString() : spillFolder, 512);
    for (const Entry &entry : given) {
        if (entry.index == putAsideFirst && !QDir(spillFolder).removeRecursively())
            QSKIP("a folder with open files in it cannot be removed here");
        QVERIFY(sort.add(itemOf(entry)));
    }
    QVERIFY(sort.finish());
    QCOMPARE(sort.spills() > 0, false);
    if (putAsideFirst < 0)
        QCOMPARE(sort.files(), QStringList());
    QCOMPARE(readBack(sort, given), QString());
}

void tst_ExternalSort::fileCutShortIsAFailure()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Files larger than the piece read at the start of the merge, so that
    // the cut is met while items come back.
    ExternalSort sort(2, folder.path(), 512 * 1024);
    for (const Entry &entry : entries(40'000, 11))
        QVERIFY(sort.add(itemOf(entry)));
    QVERIFY(sort.finish());
    const QStringList files = sort.files();
    QVERIFY(files.size() > 1);
    QFile cut(files.first());
    QVERIFY(cut.size() > 256 * 1024);
    QVERIFY(cut.resize(cut.size() / 2 + 1));

    qsizetype read = 0;
    QByteArray item;
    while (sort.next(item))
        ++read;
    QVERIFY(read < 40'000);
    QVERIFY2(!sort.error().isEmpty(), "a file cut short read as a shorter result");
}

QTEST_GUILESS_MAIN(tst_ExternalSort)
#include "tst_externalsort.moc"
