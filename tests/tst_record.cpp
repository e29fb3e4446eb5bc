// SPDX-License-Identifier: GPL-3.0-or-later
#include "Record.h"
#include "RecordStore.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

class tst_Record : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordRoundTrip();
    void journalKeepsEveryWholeLine_data();
    void journalKeepsEveryWholeLine();
    void storeSkipsDamagedFilesAndPrefersRecords();
};

namespace {

Record sampleRecord()
{
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.id = RecordFormat::newId();
    record.form = 1;
    record.formText = u"Оценка руководителя"_s;
    record.subjectName = u"Петров П.П."_s;
    record.subjectJob = u"Директор"_s;
    record.assessorName = u"Сидорова \"А\"; =1+2"_s;
    record.assessorJob = u"Инженер\nстрока"_s;
    record.started = QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 250), QTimeZone(3 * 3600));
    record.finished = record.started.addSecs(1200);
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        record.answers[std::size_t(item - 1)] = item % 9 - 1;
        record.itemMs[std::size_t(item - 1)] = item * 100;
    }
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

void tst_Record::recordRoundTrip()
{
    const Record written = sampleRecord();
    Record read;
    QString error;
    QVERIFY2(RecordFormat::fromJson(written.toJson(), read, error), qPrintable(error));
    QCOMPARE(read.id, written.id);
    QCOMPARE(read.assessorName, written.assessorName);
    QCOMPARE(read.assessorJob, written.assessorJob);
    QCOMPARE(read.started, written.started);
    QCOMPARE(read.started.offsetFromUtc(), 3 * 3600);
    QCOMPARE(read.finished, written.finished);
    QCOMPARE(read.answers, written.answers);
    QCOMPARE(read.itemMs, written.itemMs);
    QCOMPARE(read.totals, written.totals);
    QVERIFY(read.complete);
    QVERIFY(written.toJson().contains("+03:00"));

    // A local time, as the clock gives it, must still be written with its offset.
    Record local = written;
    local.started = QDateTime::currentDateTime();
    const QString started = local.headerJson().value(u"started"_s).toString();
    QVERIFY2(QRegularExpression(u"(Z|[+-]\\d\\d:\\d\\d)$"_s).match(started).hasMatch(),
        qPrintable(started));
    QCOMPARE(QDateTime::fromString(started, Qt::ISODateWithMs), local.started);
}

void tst_Record::journalKeepsEveryWholeLine_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("answer3");
    QTest::addColumn<bool>("readable");

    QTest::newRow("clean end") << QByteArray() << 0 << true;
    QTest::newRow("torn last line ignored")
        << QByteArray("{\"type\":\"answer\",\"item\":3,\"ans") << 0 << true;
    QTest::newRow("whole last line kept") << RecordFormat::journalAnswerLine(3, 6, 10) << 6 << true;
    QTest::newRow("damaged middle line")
        << QByteArray("garbage\n") + RecordFormat::journalAnswerLine(3, 6, 10) << 0 << false;
    QTest::newRow("answer out of range") << RecordFormat::journalAnswerLine(3, 9, 10) << 0 << false;
}

void tst_Record::journalKeepsEveryWholeLine()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, answer3);
    QFETCH(bool, readable);

    const Record header = sampleRecord();
    const QByteArray journal = RecordFormat::journalHeaderLine(header)
        + RecordFormat::journalAnswerLine(1, 5, 900) + RecordFormat::journalAnswerLine(1, 7, 1500)
        + RecordFormat::journalContinueLine(1, 2100) + RecordFormat::journalAnswerLine(2, -1, 300)
        + tail;
    Record read;
    QString error;
    QCOMPARE(RecordFormat::fromJournal(journal, read, error), readable);
    if (!readable)
        return;
    QVERIFY(!read.complete);
    QCOMPARE(read.id, header.id);
    QCOMPARE(read.answers[0], 7);
    QCOMPARE(read.answers[1], -1);
    QCOMPARE(read.answers[2], answer3);
    QCOMPARE(read.itemMs[0], 2100);
    QCOMPARE(read.itemMs[1], -1);
}

void tst_Record::storeSkipsDamagedFilesAndPrefersRecords()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Record finished = sampleRecord();
    const QString stem = RecordFormat::fileStem(finished.started, finished.id);
    QVERIFY(!stem.contains(finished.subjectName));
    writeFile(dir.filePath(stem + u".json"_s), finished.toJson());
    // The journal of the same assessment, left by a crash after the record.
    writeFile(dir.filePath(stem + u".journal"_s), RecordFormat::journalHeaderLine(finished));

    Record unfinished = sampleRecord();
    unfinished.started = finished.started.addDays(-1);
    writeFile(
        dir.filePath(RecordFormat::fileStem(unfinished.started, unfinished.id) + u".journal"_s),
        RecordFormat::journalHeaderLine(unfinished) + RecordFormat::journalAnswerLine(1, 4, 10));
    writeFile(dir.filePath(u"20261201-000000-broken.json"_s), "{ not json");

    const RecordStore::Loaded loaded = RecordStore(dir.path()).load();
    QCOMPARE(loaded.records.size(), 2);
    QCOMPARE(loaded.records.at(0).id, unfinished.id);
    QVERIFY(!loaded.records.at(0).complete);
    QCOMPARE(loaded.records.at(1).id, finished.id);
    QVERIFY(loaded.records.at(1).complete);
    QCOMPARE(loaded.errors.size(), 1);
    QVERIFY(loaded.errors.at(0).startsWith(u"20261201-000000-broken.json: "_s));

    QString error;
    QCOMPARE(RecordStore::find(loaded.records, finished.id.left(8).toUpper(), error),
        &loaded.records.at(1));
    QCOMPARE(RecordStore::find(loaded.records, finished.id.left(3), error), nullptr);
    QVERIFY(!error.isEmpty());
    QCOMPARE(RecordStore::find(loaded.records, u"ffffffffffff"_s, error), nullptr);
}

QTEST_GUILESS_MAIN(tst_Record)
#include "tst_record.moc"
