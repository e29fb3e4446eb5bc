// SPDX-License-Identifier: GPL-3.0-or-later
#include "assessment/AssessmentForm.h"
#include "platform/system/FileSystem.h"
#include "reports/ErrorText.h"
#include "results/FolderStore.h"
#include "results/Record.h"
#include "tests/FileSystemFaults.h"
#include "tests/platform/TestPlatform.h"

#include <QtTest/QtTest>

#include <atomic>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The store's errors as kvir-results prints them.
QStringList lines(const QList<ResultsError> &errors)
{
    // Order and count follow the input, one text per error, so tests may compare the list by index
    // or against a whole expected list.
    QStringList lines;
    for (const ResultsError &error : errors)
        lines << ErrorText::line(error);
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared. Where a slot has a twin ending in _data,
// the twin runs first and its rows are then fed to the test one by one through QFETCH. The class
// holds no members: what the tests have in common are the helpers of the anonymous namespaces, and
// the files a test writes go into a temporary folder of its own.
class tst_Record : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordRoundTrip();
    void journalKeepsEveryWholeLine_data();
    void journalKeepsEveryWholeLine();
    void stepLinesAreTheJsonOfTheirObject_data();
    void stepLinesAreTheJsonOfTheirObject();
    void storeSkipsDamagedFilesAndPrefersRecords();
    void strictValidation_data();
    void strictValidation();
    void recordsFromEveryPlatform_data();
    void recordsFromEveryPlatform();
    void storeRefusesWhatIsNotARecord_data();
    void storeRefusesWhatIsNotARecord();
    void harmlessStatesAreNotDamaged_data();
    void harmlessStatesAreNotDamaged();
    void journalRemovedWhileReadIsPassedOver();
    void unlistedFolderIsNamed();
    void folderListedAsQtListsIt();
    void copiesAreCountedOnce_data();
    void copiesAreCountedOnce();
    void newIdsNameTheirFiles_data();
    void newIdsNameTheirFiles();
    void newIdsStayRandomWhereTyped();
    void wholeIdOpenedWithoutListing_data();
    void wholeIdOpenedWithoutListing();
    void keptInOrderWhateverTheBudget_data();
    void keptInOrderWhateverTheBudget();
    void importedWhateverTheBudget_data();
    void importedWhateverTheBudget();
    void fuzzedFilesAreRefusedOrConsistent();
};

namespace {

// A finished assessment with hard cases built in: Cyrillic text, quotes, a leading formula sign, a
// line break and a start with both milliseconds and an offset. Everything but the id is the same
// on each call; two calls give two assessments with different ids, so tests that need copies of
// one assessment copy the Record instead.
Record sampleRecord()
{
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.form = 1;
    record.formText = u"Оценка руководителя"_s;
    record.subjectName = u"Петров П.П."_s;
    record.subjectJob = u"Директор"_s;
    record.assessorName = u"Сидорова \"А\"; =1+2"_s;
    record.assessorJob = u"Инженер\nстрока"_s;
    record.started = QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 250), QTimeZone(3 * 3600));
    // The id is derived from the start, so the start has to be set first. Tests that move the
    // start afterwards either make a new id or do not rely on the id naming the file.
    record.id = RecordFormat::newId(record.started);
    record.finished = record.started.addSecs(1200);
    // Items count from 1, the arrays from 0. The answers run through the whole permitted range:
    // item 1 gives 1 % 9 - 1 = 0, item 8 gives 7, item 9 gives -1, and then it starts again. The
    // times differ for each item (item 3 has 300 ms), so a value stored under the wrong index
    // shows.
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        record.answers[std::size_t(item - 1)] = item % 9 - 1;
        record.itemMs[std::size_t(item - 1)] = item * 100;
    }
    // The totals are computed once the answers are filled in: a record whose totals do not follow
    // from its answers is refused on reading.
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

// Replaces whatever the file held. The QVERIFY here leaves only this helper: a file that cannot be
// opened marks the test as failed, but the caller carries on. The file is closed, and so flushed,
// when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Thirty-two lower-case hex digits, the form the reader demands. Used where the bytes must be the
// same on each run, since newId() draws random digits.
const QString FixedId = u"0123456789abcdef0123456789abcdef"_s;

// Two results folders side by side, "a" and "b", as from two PCs.
struct TwoFolders
{
    // Declared before the two paths because members are initialised in the order of declaration
    // and both paths are built from it. The folder and all in it are removed when the struct goes.
    QTemporaryDir dir;
    const QString a = dir.filePath(u"a"_s);
    const QString b = dir.filePath(u"b"_s);

    // To be checked before the paths are used: construction only makes the names "a" and "b", and
    // the folders themselves are created here.
    bool made() const { return dir.isValid() && QDir().mkpath(a) && QDir().mkpath(b); }
};

// The journal of `record` up to item `last`: each item answered as the record
// has it and left with Continue after its own time.
QByteArray journalOf(const Record &record, int last)
{
    // The header comes first, as it carries the id, the start and the people; the lines after it
    // hold only item numbers, answers and times. With `last` 0 the result is the header alone,
    // with 2 it is five lines.
    QByteArray journal = RecordFormat::journalHeaderLine(record);
    for (int item = 1; item <= last; ++item) {
        const auto index = std::size_t(item - 1);
        // The 10 ms of the answer line differ from the item's own time in the Continue line, so a
        // reader that took the time from the wrong line would be caught.
        journal += RecordFormat::journalAnswerLine(item, record.answers[index], 10);
        journal += RecordFormat::journalContinueLine(item, record.itemMs[index]);
    }
    return journal;
}

// The record's file after `change` to its JSON object.
QByteArray changedJson(const std::function<void(QJsonObject &)> &change)
{
    // The change is made on parsed JSON, so the result is always well-formed text with a wrong or
    // unusual value in it. Faults in the text itself, such as raw control characters or keys given
    // twice, have to be put into the bytes afterwards.
    Record record = sampleRecord();
    record.id = FixedId;
    QJsonObject object = QJsonDocument::fromJson(record.toJson()).object();
    change(object);
    return QJsonDocument(object).toJson();
}

// toArray() gives a copy, so the changed array has to be inserted back under its key. The index
// counts from 0 while messages count items from 1: index 4 is item 5.
void setArrayValue(QJsonObject &object, const QString &key, int index, const QJsonValue &value)
{
    QJsonArray array = object.value(key).toArray();
    array[index] = value;
    object.insert(key, array);
}

// Why an accepted record could give a wrong result; empty when it cannot.
QString inconsistency(const Record &record)
{
    // The whole string must match: thirty-two digits, no capitals. An anchored pattern is needed
    // because match() alone would accept a longer text that contains such a run.
    static const QRegularExpression Id(QRegularExpression::anchoredPattern(u"[0-9a-f]{32}"_s));
    if (!Id.match(record.id).hasMatch())
        return u"id "_s + record.id;
    // The form number and its text are stored side by side, so both the range 0 to 3 and their
    // agreement are checked.
    if (record.form < 0 || record.form > 3 || record.formText != assessmentFormText(record.form))
        return u"form %1 %2"_s.arg(record.form).arg(record.formText);
    // A finish is asked for only of a complete record; a journal broken off midway has none to
    // give.
    if (!record.started.isValid() || (record.complete && !record.finished.isValid()))
        return u"times"_s;
    for (int index = 0; index < Scoring::ItemCount; ++index) {
        const qint32 answer = record.answers[std::size_t(index)];
        const qint64 ms = record.itemMs[std::size_t(index)];
        // -1 is a permitted answer, not an error, so the range is -1 to 7. The same holds for
        // times, where -1 is what an item without a Continue line keeps.
        if (answer < -1 || answer > 7)
            return u"answer %1 to item %2"_s.arg(answer).arg(index + 1);
        if (ms < -1 || ms >= Record::LongestItemMs)
            return u"time %1 of item %2"_s.arg(ms).arg(index + 1);
    }
    // The totals are worked out afresh from the answers and compared with those stored. This comes
    // last, when each answer is known to be in range.
    Scoring::ScaleTotals totals {};
    Scoring::ComputeScaleTotals(record.answers, totals);
    if (totals != record.totals)
        return u"totals"_s;
    return {};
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
    // QDateTime compares moments, so 10:00+03:00 equals 07:00Z and the comparison above would not
    // notice a lost offset. It is checked on its own.
    QCOMPARE(read.started.offsetFromUtc(), 3 * 3600);
    QCOMPARE(read.finished, written.finished);
    QCOMPARE(read.answers, written.answers);
    QCOMPARE(read.itemMs, written.itemMs);
    QCOMPARE(read.totals, written.totals);
    QVERIFY(read.complete);
    QVERIFY(written.toJson().contains("+03:00"));

    // A local time, as the clock gives it, must still be written with its offset.
    Record local = written;
    // currentDateTime() has the local time specification, for which toString() with an ISO format
    // adds no offset by itself. The header must therefore convert it first, or the moment could
    // not be told on a computer in another zone.
    local.started = QDateTime::currentDateTime();
    const QString started = local.headerJson().value(u"started"_s).toString();
    QVERIFY2(QRegularExpression(u"(Z|[+-]\\d\\d:\\d\\d)$"_s).match(started).hasMatch(),
        qPrintable(started));
    // Reading the text back must give the same moment to the millisecond, which also shows that
    // the offset written is the right one and not merely present.
    QCOMPARE(QDateTime::fromString(started, Qt::ISODateWithMs), local.started);
}

// The lines of each step are written without a JSON object, and must stay
// byte for byte what one would give: readers of journals written before, and
// elsewhere, compare them.
void tst_Record::stepLinesAreTheJsonOfTheirObject_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("answer");
    QTest::addColumn<qint64>("ms");

    // The columns hold qint64, and Qt Test checks the type of each value put in a row, so plain
    // int literals have to be cast.
    QTest::newRow("first item, quick") << 1 << 4 << qint64(0);
    QTest::newRow("last item") << 145 << 7 << qint64(86399999);
    QTest::newRow("no answer") << 12 << -1 << qint64(300);
    // 5,000,000,000 does not fit 32 bits, signed or unsigned (at most 4,294,967,295), so a writer
    // that narrowed the time would print another number.
    QTest::newRow("a time past 32 bits") << 3 << 1 << qint64(5'000'000'000);
    // The writer puts down what it is given. That such a line is refused on reading is checked
    // among the journal rows below.
    QTest::newRow("negative time") << 3 << 2 << qint64(-5);
    // The extremes need the longest digit strings, and the largest qint64, 9223372036854775807,
    // has no exact double: a detour through floating point would print it rounded.
    QTest::newRow("largest integers")
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::min()
        << std::numeric_limits<qint64>::max();
}

void tst_Record::stepLinesAreTheJsonOfTheirObject()
{
    QFETCH(int, item);
    QFETCH(int, answer);
    QFETCH(qint64, ms);

    // QJsonObject keeps its keys sorted, whatever the order in the braces below. For item 1,
    // answer 4 and 0 ms the expected line is {"answer":4,"item":1,"ms":0,"type":"answer"} and a
    // line feed, so the hand-written line must use that order and no spaces.
    const auto json = [](const QJsonObject &object) {
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    };
    QCOMPARE(RecordFormat::journalAnswerLine(item, answer, ms),
        json({ { u"type"_s, u"answer"_s }, { u"item"_s, item }, { u"answer"_s, answer },
            { u"ms"_s, ms } }));
    QCOMPARE(RecordFormat::journalContinueLine(item, ms),
        json({ { u"type"_s, u"continue"_s }, { u"item"_s, item }, { u"ms"_s, ms } }));
}

void tst_Record::journalKeepsEveryWholeLine_data()
{
    // Each tail is put after the same sound journal and concerns item 3. `answer3` is what item 3
    // must then hold, 0 when nothing whole was said of it; for tails that make the journal
    // unreadable it is not looked at.
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("answer3");
    QTest::addColumn<bool>("readable");

    QTest::newRow("clean end") << QByteArray() << 0 << true;
    // What marks this line as torn is the missing line feed: the program stopped while writing it.
    // Everything before it still counts.
    QTest::newRow("torn last line ignored")
        << QByteArray("{\"type\":\"answer\",\"item\":3,\"ans") << 0 << true;
    QTest::newRow("whole last line kept") << RecordFormat::journalAnswerLine(3, 6, 10) << 6 << true;
    // Damage with a whole line after it cannot come from a torn end, so the journal is refused
    // outright instead of being read up to the damage.
    QTest::newRow("damaged middle line")
        << QByteArray("garbage\n") + RecordFormat::journalAnswerLine(3, 6, 10) << 0 << false;
    QTest::newRow("answer out of range") << RecordFormat::journalAnswerLine(3, 9, 10) << 0 << false;
    // Correct JSON, but far beyond any 64-bit integer, so the value has to be checked as a number
    // before it is converted.
    QTest::newRow("item time 1e300")
        << QByteArray("{\"type\":\"continue\",\"item\":3,\"ms\":1e300}\n") << 0 << false;
    QTest::newRow("negative item time") << RecordFormat::journalContinueLine(3, -5) << 0 << false;
    QTest::newRow("item time of days")
        << RecordFormat::journalContinueLine(3, 86400000) << 0 << false;
    // Were one of the two values picked, 6 or 1, the result would depend on the parser, so the
    // line is refused.
    QTest::newRow("a key given twice")
        << QByteArray("{\"type\":\"answer\",\"item\":3,\"answer\":6,\"answer\":1,\"ms\":10}\n") << 0
        << false;
    QTest::newRow("item number not whole")
        << QByteArray("{\"type\":\"answer\",\"item\":3.5,\"answer\":6,\"ms\":10}\n") << 0 << false;
    // JSON wants digits on both sides of the decimal point. "3." and ".5e3" below have whole
    // values, 3 and 500, so only a check of how the number is written can refuse them.
    QTest::newRow("item number written 3.")
        << QByteArray("{\"type\":\"answer\",\"item\":3.,\"answer\":6,\"ms\":10}\n") << 0 << false;
    QTest::newRow("item time written .5e3")
        << QByteArray("{\"type\":\"continue\",\"item\":3,\"ms\":.5e3}\n") << 0 << false;
    QTest::newRow("a raw control character in a line")
        << QByteArray("{\"type\":\"answer\",\"item\":3,\"answer\":6,\"ms\":10,\"x\":\"\x07\"}\n")
        << 0 << false;
}

void tst_Record::journalKeepsEveryWholeLine()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, answer3);
    QFETCH(bool, readable);

    const Record header = sampleRecord();
    // Item 1 is answered twice and then left, item 2 is answered with -1 and not left. This gives
    // each rule of replaying a journal a case of its own before the tail is added.
    const QByteArray journal = RecordFormat::journalHeaderLine(header)
        + RecordFormat::journalAnswerLine(1, 5, 900) + RecordFormat::journalAnswerLine(1, 7, 1500)
        + RecordFormat::journalContinueLine(1, 2100) + RecordFormat::journalAnswerLine(2, -1, 300)
        + tail;
    Record read;
    QString error;
    QCOMPARE(RecordFormat::fromJournal(journal, read, error), readable);
    // After a refusal the contents of `read` are not part of the agreement, so nothing more is
    // compared.
    if (!readable)
        return;
    QVERIFY(!read.complete);
    QCOMPARE(read.id, header.id);
    // The later answer wins, 7 over 5.
    QCOMPARE(read.answers[0], 7);
    QCOMPARE(read.answers[1], -1);
    QCOMPARE(read.answers[2], answer3);
    // The time comes from the Continue line (2100), not from the answers at 900 and 1500 ms. Item
    // 2 has no Continue line, so its time below stays -1.
    QCOMPARE(read.itemMs[0], 2100);
    QCOMPARE(read.itemMs[1], -1);
}

// One folder holds a finished record with its leftover journal, an unfinished journal and a
// damaged file. The reading must give two records and one error: the journal of the finished one
// is not counted a second time, and the damaged file does not stop the rest.
void tst_Record::storeSkipsDamagedFilesAndPrefersRecords()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Record finished = sampleRecord();
    const QString stem = RecordFormat::fileStem(finished.started, finished.id);
    // The file name is made from the start and the id alone, so a listing of the folder does not
    // show who was assessed.
    QVERIFY(!stem.contains(finished.subjectName));
    writeFile(dir.filePath(stem + u".json"_s), finished.toJson());
    // The journal of the same assessment, left by a crash after the record.
    writeFile(dir.filePath(stem + u".journal"_s), RecordFormat::journalHeaderLine(finished));

    Record unfinished = sampleRecord();
    // A day earlier, so that it must come first although it is written later: the records are
    // returned by start. Its id is its own, from the second call of sampleRecord().
    unfinished.started = finished.started.addDays(-1);
    writeFile(
        dir.filePath(RecordFormat::fileStem(unfinished.started, unfinished.id) + u".journal"_s),
        RecordFormat::journalHeaderLine(unfinished) + RecordFormat::journalAnswerLine(1, 4, 10));
    writeFile(dir.filePath(u"20261201-000000-broken.json"_s), "{ not json");

    const ResultsStore::Reading loaded = FolderStore(dir.path()).read();
    QCOMPARE(loaded.records.size(), 2);
    QCOMPARE(loaded.records.at(0).id, unfinished.id);
    QVERIFY(!loaded.records.at(0).complete);
    QCOMPARE(loaded.records.at(1).id, finished.id);
    QVERIFY(loaded.records.at(1).complete);
    QCOMPARE(loaded.errors.size(), 1);
    // The reason after the colon is the parser's own wording and is left out of the comparison.
    QVERIFY(
        lines(loaded.errors).at(0).startsWith(u"поврежден файл 20261201-000000-broken.json: "_s));

    ResultsError error;
    // A beginning of eight digits is enough, and capitals are accepted. The result points into the
    // list handed in, hence the comparison with the address of the element; it is good only as
    // long as that list is.
    QCOMPARE(ResultsStore::find(loaded.records, finished.id.left(8).toUpper(), error),
        &loaded.records.at(1));
    // Three digits must give no record but an error to show the user. The last case is a beginning
    // long enough that belongs to no record.
    QCOMPARE(ResultsStore::find(loaded.records, finished.id.left(3), error), nullptr);
    QVERIFY(error.failed());
    QCOMPARE(ResultsStore::find(loaded.records, u"ffffffffffff"_s, error), nullptr);
}

void tst_Record::strictValidation_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    // Puts one field into an otherwise good record, adding it or replacing what was there. The
    // inner lambda may capture by reference because changedJson() calls it before returning.
    auto set = [](const QString &key, const QJsonValue &value) {
        return changedJson([&](QJsonObject &object) { object.insert(key, value); });
    };
    auto setItem = [](const QString &key, int index, const QJsonValue &value) {
        return changedJson([&](QJsonObject &object) { setArrayValue(object, key, index, value); });
    };
    // The untouched text, as the start for changes to the raw bytes and, in a row further down, as
    // proof that the unchanged record is accepted.
    const QByteArray good = changedJson([](QJsonObject &) {});

    QTest::newRow("id in upper case") << set(u"id"_s, FixedId.toUpper()) << u"id — не 32"_s;
    QTest::newRow("id too short") << set(u"id"_s, FixedId.left(31)) << u"id — не 32"_s;
    // Thirty-one digits and an escape character make the right length, so only a check of each
    // character can refuse it.
    QTest::newRow("id with a control character")
        << set(u"id"_s, FixedId.left(31) + u'\x1b') << u"id — не 32"_s;
    // Five ways for one time to be wrong: too large for an integer, negative, too long, not whole,
    // and text that merely looks like a number. The last must not be converted quietly.
    QTest::newRow("item time 1e300") << setItem(u"itemMs"_s, 4, 1e300) << u"время пункта 5"_s;
    QTest::newRow("item time -5") << setItem(u"itemMs"_s, 4, -5) << u"время пункта 5"_s;
    QTest::newRow("item time 1e12") << setItem(u"itemMs"_s, 4, 1e12) << u"время пункта 5"_s;
    QTest::newRow("item time not whole") << setItem(u"itemMs"_s, 4, 1.5) << u"время пункта 5"_s;
    QTest::newRow("item time as text") << setItem(u"itemMs"_s, 4, u"100"_s) << u"время пункта 5"_s;
    QTest::newRow("answer 8") << setItem(u"answers"_s, 0, 8) << u"ответ на пункт 1"_s;
    QTest::newRow("answer not whole") << setItem(u"answers"_s, 0, 2.5) << u"ответ на пункт 1"_s;
    // A changed answer with the old totals: the totals no longer follow.
    QTest::newRow("totals that do not match the answers")
        << setItem(u"answers"_s, 0, 7) << u"не сходится с ответами"_s;
    QTest::newRow("form 4") << set(u"form"_s, 4) << u"нет id, формы"_s;
    QTest::newRow("form not whole") << set(u"form"_s, 1.5) << u"нет id, формы"_s;
    // Both the number and the text are good by themselves; it is their disagreement that is
    // refused, with the number named in the message.
    QTest::newRow("form text of another form")
        << set(u"formText"_s, u"Оценка коллеги"_s) << u"текст формы не совпадает с формой 1"_s;
    QTest::newRow("format 2") << set(u"format"_s, 2) << u"неизвестный формат записи 2"_s;
    QTest::newRow("format as text")
        << set(u"format"_s, u"1\x1b[31m"_s) << u"неизвестный формат записи 1\x1b[31m"_s;
    QTest::newRow("control character in the start time")
        << set(u"started"_s, u"2026-12-22T10:00:00.250+03:00\x07"_s) << u"времени начала"_s;
    QTest::newRow("start time with a word after it")
        << set(u"started"_s, u"2026-12-22T10:00:00.250+03:00 later"_s) << u"времени начала"_s;
    // .2500 is the same moment as .250, yet it is refused: the form of the time is checked, not
    // only whether it can be understood. One decimal, three, or none are accepted in rows below.
    QTest::newRow("start time with four decimals")
        << set(u"started"_s, u"2026-12-22T10:00:00.2500+03:00"_s) << u"времени начала"_s;
    // These digits are decimal digits to Unicode, so a pattern or conversion that accepts digits
    // of any script would let them through.
    QTest::newRow("start time in other digits")
        << set(u"started"_s, u"٢٠٢٦-12-22T10:00:00+03:00"_s) << u"времени начала"_s;
    QTest::newRow("start time with a short offset")
        << set(u"started"_s, u"2026-12-22T10:00:00+03"_s) << u"времени начала"_s;
    QTest::newRow("start time without the seconds")
        << set(u"started"_s, u"2026-12-22T10:00+03:00"_s) << u"времени начала"_s;
    QTest::newRow("start time in UTC")
        << set(u"started"_s, u"2026-12-22T07:00:00.250Z"_s) << QString();
    // As the first records were written: local times without their offset.
    QTest::newRow("start and finish as local time") << changedJson([](QJsonObject &object) {
        // Both times lose their offset together. If only one did, their order would depend on the
        // time zone of the computer running the test; this way the finish is 20 minutes and 125 ms
        // later wherever both are read.
        object.insert(u"started"_s, u"2026-12-22T10:00:00"_s);
        object.insert(u"finished"_s, u"2026-12-22T10:20:00.125"_s);
    }) << QString();
    QTest::newRow("start time with an offset without colon")
        << set(u"started"_s, u"2026-12-22T10:00:00.5+0300"_s) << QString();
    // replace() acts on each opening brace, so the outermost object gets form 2 ahead of its own
    // form 1. A QJsonObject can hold only one value for a key, so the second one has to be noticed
    // in the text itself.
    QTest::newRow("a key given twice")
        << QByteArray(good).replace("{", "{\n    \"form\": 2,") << u"одно поле указано дважды"_s;
    QTest::newRow("a key given twice, once escaped") << QByteArray(good).replace(
        "{", "{\n    \"\\u0066orm\": 2,") << u"одно поле указано дважды"_s;
    // The second value follows at once in the same object, so this also covers keys below the top
    // level.
    QTest::newRow("a total given twice") << QByteArray(good).replace("\"total\":",
        "\"total\": 99, \"total\":") << u"одно поле указано дважды"_s;
    QTest::newRow("the same key in two objects is fine") << good << QString();
    // Every file the program has written holds each text field, as a string.
    for (const QString &key :
        { u"program"_s, u"subjectName"_s, u"subjectJob"_s, u"assessorName"_s, u"assessorJob"_s }) {
        // Removed one at a time, so each field is shown to be required by itself and the message
        // must name the very field that is missing.
        QTest::addRow("%s missing", qPrintable(key))
            << changedJson([&](QJsonObject &object) { object.remove(key); })
            << u"поле %1 отсутствует или не строка"_s.arg(key);
    }
    QTest::newRow("subject's position a number")
        << set(u"subjectJob"_s, 5) << u"поле subjectJob отсутствует или не строка"_s;
    QTest::newRow("assessor's name null")
        << set(u"assessorName"_s, QJsonValue::Null) << u"поле assessorName отсутствует"_s;
    QTest::newRow("assessor's position a list")
        << set(u"assessorJob"_s, QJsonArray { u"Инженер"_s }) << u"поле assessorJob"_s;
    // Put into the bytes, because QJsonDocument would write a tab as \t and the text would be good
    // again. The search finds the name since Cyrillic letters are written as plain UTF-8, not as
    // escapes.
    QTest::newRow("a raw tab inside a name") << QByteArray(good).replace(
        "Петров П.П.", "Петров\tП.П.") << u"управляющий символ внутри строки"_s;
    QTest::newRow("a raw escape inside a name") << QByteArray(good).replace(
        "Петров П.П.", "Петров\x1b[2JП.П.") << u"управляющий символ внутри строки"_s;
    // The length has to be given: taken as a C string, the literal would end at the NUL and the
    // name would merely be cut short. sizeof counts the closing NUL too, hence the -1.
    QTest::newRow("a raw NUL inside a name") << QByteArray(good).replace(
        "Петров П.П.", QByteArray("Петров\0П.П.", sizeof("Петров\0П.П.") - 1))
                                             << u"символ NUL"_s;
    // Escaped, a NUL is correct JSON, unlike the raw one above, but it is refused all the same.
    // The next row shows that an escaped line break is allowed.
    QTest::newRow("an escaped NUL inside a name")
        << set(u"subjectName"_s, u"Петров\u0000П.П."_s) << u"символ NUL внутри строки"_s;
    QTest::newRow("a line break typed into a name, escaped as written")
        << set(u"subjectName"_s, u"Петров\nП.П."_s) << QString();
    // The number is replaced in the text, as QJsonValue holds only a value and not how it was
    // written. The value of "1." would be the right form, so the refusal can come only from the
    // spelling.
    QTest::newRow("a number written 1.") << QByteArray(good).replace(
        "\"form\": 1,", "\"form\": 1.,") << u"число «1.» записано не по правилам JSON"_s;
    QTest::newRow("a number written .5") << QByteArray(good).replace(
        "\"form\": 1,", "\"form\": .5,") << u"число «.5» записано не по правилам JSON"_s;
    QTest::newRow("a number written -.5e1")
        << QByteArray(good).replace("\"form\": 1,", "\"form\": -.5e1,") << u"число «-.5e1»"_s;
    QTest::newRow("a number written 1.e0")
        << QByteArray(good).replace("\"form\": 1,", "\"form\": 1.e0,") << u"число «1.e0»"_s;
    // The counterpart to the rows above: digits on both sides of the point, and the value is the
    // whole number 1, so it is accepted as form 1.
    QTest::newRow("a number written 1.0e0, as JSON has it")
        << QByteArray(good).replace("\"form\": 1,", "\"form\": 1.0e0,") << QString();
    // The sample starts at 10:00:00.250, so this finish is 1.25 seconds too early.
    QTest::newRow("finished before it started") << set(u"finished"_s,
        u"2026-12-22T09:59:59.000+03:00"_s) << u"время окончания раньше времени начала"_s;
    // 07:00:00.250Z is 10:00:00.250+03:00, the very moment of the start. An assessment of no
    // length is allowed, and the comparison is of moments, not of texts.
    QTest::newRow("finished as it started")
        << set(u"finished"_s, u"2026-12-22T07:00:00.250Z"_s) << QString();
}

// Every value that a result depends on is checked when a record is read.
void tst_Record::strictValidation()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);

    Record record;
    QString error;
    // An empty reason stands for a record that must be accepted. The check after it then passes by
    // itself, since any text contains the empty string; for a refusal it demands the right reason
    // and not just some failure.
    QCOMPARE(RecordFormat::fromJson(json, record, error), reason.isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void tst_Record::recordsFromEveryPlatform_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("journal");
    QTest::addColumn<QDateTime>("started");
    QTest::addColumn<int>("offset");

    Record record = sampleRecord();
    record.id = FixedId;
    // One moment for all rows: 10:00:00.250+03:00, which is 07:00:00.250Z and 12:00:00.250+05:00.
    // A row differs in how it is written and in the offset that must come back.
    const QDateTime instant = record.started;
    const QByteArray json = record.toJson();

    Record eastern = record;
    eastern.started = instant.toOffsetFromUtc(5 * 3600);
    // Counted from the shifted start, so it is the same moment as the finish of the sample and the
    // test can compare it with the sample's own.
    eastern.finished = eastern.started.addSecs(1200);
    QTest::newRow("record with offset +05:00") << eastern.toJson() << false << instant << 5 * 3600;
    const QByteArray utc = changedJson([&](QJsonObject &object) {
        object.insert(u"started"_s, instant.toUTC().toString(Qt::ISODateWithMs));
    });
    // Makes sure that the row really holds a time with Z and does not repeat the +03:00 case under
    // another name.
    QVERIFY(utc.contains("T07:00:00.250Z"));
    QTest::newRow("record with Z") << utc << false << instant << 0;
    QTest::newRow("record with CRLF line ends")
        << QByteArray(json).replace("\n", "\r\n") << false << instant << 3 * 3600;
    QTest::newRow("journal with CRLF line ends")
        << journalOf(record, 3).replace("\n", "\r\n") << true << instant << 3 * 3600;
    // The torn line is added after the line ends are changed, so it has neither a carriage return
    // nor a line feed. The three items before it must survive.
    QTest::newRow("journal with CRLF line ends, last line torn")
        << journalOf(record, 3).replace("\n", "\r\n") + "{\"type\":\"ans" << true << instant
        << 3 * 3600;
}

// A record written on Windows (CRLF line ends, any time zone) reads the same.
void tst_Record::recordsFromEveryPlatform()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, journal);
    QFETCH(QDateTime, started);
    QFETCH(int, offset);

    Record read;
    QString error;
    QVERIFY2(journal ? RecordFormat::fromJournal(content, read, error)
                     : RecordFormat::fromJson(content, read, error),
        qPrintable(error));
    // The moment and the offset are compared apart, because equality of QDateTime ignores the
    // offset.
    QCOMPARE(read.started, started);
    QCOMPARE(read.started.offsetFromUtc(), offset);
    const Record written = sampleRecord();
    QCOMPARE(read.answers[2], written.answers[2]);
    if (journal) {
        // The journals stop at item 3, so item 4 keeps the 0 of a fresh record, where the sample
        // has 3. For a full record the finish and totals are compared instead, which a journal of
        // three items does not have.
        QCOMPARE(read.answers[3], 0);
        QCOMPARE(read.itemMs[2], written.itemMs[2]);
    } else {
        QCOMPARE(read.finished, written.finished);
        QCOMPARE(read.totals, written.totals);
    }
}

void tst_Record::storeRefusesWhatIsNotARecord_data()
{
    // `kind` says what to make, `name` is its name in the results folder, always one that passes
    // for a record or a journal, and `reason` is the text that must follow the name in the error.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");

    QTest::newRow("FIFO") << u"fifo"_s << u"20261201-000000-a.journal"_s
                          << u"FIFO (именованный канал), а не обычный файл"_s;
    QTest::newRow("link to a FIFO") << u"link to fifo"_s << u"20261201-000000-a.json"_s
                                    << u"FIFO (именованный канал), а не обычный файл"_s;
    QTest::newRow("link to /dev/zero")
        << u"link to device"_s << u"20261201-000000-a.json"_s << u"устройство, а не обычный файл"_s;
    QTest::newRow("link to a folder")
        << u"link to folder"_s << u"20261201-000000-a.json"_s << u"папка, а не обычный файл"_s;
    QTest::newRow("folder so named")
        << u"folder"_s << u"20261201-000000-a.journal"_s << u"папка, а не обычный файл"_s;
    // 200 * 1024 * 1024 = 209,715,200 bytes, shown without grouping and with a no-break space
    // before the unit.
    QTest::newRow("200 MB file") << u"large"_s << u"20261201-000000-a.json"_s
                                 << u"209715200\u00A0Б, больше, чем может занимать запись"_s;
    // A link whose target is missing is still an entry of the folder and is reported. It must not
    // be mistaken for a file removed while the folder was being read, which is passed over in
    // silence.
    QTest::newRow("link to nothing")
        << u"dangling link"_s << u"20261201-000000-a.json"_s << u"ссылка на несуществующий файл"_s;
}

// A results folder can come from anywhere: what is not a plain file of a
// sensible size is named, never opened for reading or read whole.
void tst_Record::storeRefusesWhatIsNotARecord()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"results"_s);
    QVERIFY(QDir().mkpath(folder));
    // A good record beside the odd entry: refusing the one must not cost the other.
    const Record good = sampleRecord();
    writeFile(
        folder + u'/' + RecordFormat::fileStem(good.started, good.id) + u".json"_s, good.toJson());

    const QString path = folder + u'/' + name;
    // The target of the links lies outside the results folder, so that it is not found a second
    // time under its own name.
    const QString elsewhere = dir.filePath(u"elsewhere"_s);
    QString why;
    // Folders and large files can be made on every system; FIFOs and links cannot, and those rows
    // are skipped with the reason the platform gives.
    if (kind != u"folder"_s && kind != u"large"_s && !TestPlatform::hasSpecialFiles(why))
        QSKIP(qPrintable(why));
    // Opening a FIFO for reading waits until someone writes to it. If the store did open it, this
    // test would hang instead of failing.
    if (kind.endsWith(u"fifo"_s))
        QVERIFY(TestPlatform::makeFifo(kind == u"fifo"_s ? path : elsewhere));
    // The first argument is the target, the second the name of the link. For the dangling link
    // nothing is ever created at the target.
    if (kind == u"link to fifo"_s || kind == u"dangling link"_s)
        QVERIFY(QFile::link(elsewhere, path));
    if (kind == u"link to device"_s) {
        if (!QFile::exists(u"/dev/zero"_s))
            QSKIP("no /dev/zero here");
        // Reading /dev/zero has no end, so a limit that trusted only the size reported beforehand
        // would not be enough to come back from it.
        QVERIFY(QFile::link(u"/dev/zero"_s, path));
    }
    if (kind == u"link to folder"_s)
        QVERIFY(QFile::link(dir.path(), path));
    if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(path));
    if (kind == u"large"_s) {
        QFile large(path);
        // Sparse: no disk is used, but the size is real.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(200 * 1024 * 1024));
    }

    const ResultsStore::Reading loaded = FolderStore(folder).read();
    QCOMPARE(loaded.errors.size(), 1);
    QVERIFY2(lines(loaded.errors).first().startsWith(name + u" не прочитан: "_s + reason),
        qPrintable(lines(loaded.errors).first()));
    QCOMPARE(loaded.records.size(), 1);
    QCOMPARE(loaded.records.first().id, good.id);
}

void tst_Record::harmlessStatesAreNotDamaged_data()
{
    // `records` is how many records the journal must give, and `complete` whether that one counts
    // as finished. None of the rows may produce an error.
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("complete");

    const Record record = sampleRecord();
    const QByteArray header = RecordFormat::journalHeaderLine(record);
    QTest::newRow("empty journal: a test just starting") << QByteArray() << 0 << false;
    // Forty bytes without a line feed: the header itself is the torn line. There is no id yet to
    // show, so the file gives neither a record nor an error.
    QTest::newRow("journal with its header torn") << header.left(40) << 0 << false;
    QTest::newRow("journal up to item 144") << journalOf(record, 144) << 1 << false;
    // All items are answered but the record file was not written, as after a crash at the last
    // step. One item fewer, in the row above, and it is merely unfinished.
    QTest::newRow("journal complete to item 145: unsealed")
        << journalOf(record, Scoring::ItemCount) << 1 << true;
}

void tst_Record::harmlessStatesAreNotDamaged()
{
    QFETCH(QByteArray, journal);
    QFETCH(int, records);
    QFETCH(bool, complete);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Record written = sampleRecord();
    writeFile(
        dir.filePath(RecordFormat::fileStem(written.started, written.id) + u".journal"_s), journal);
    const ResultsStore::Reading loaded = FolderStore(dir.path()).read();
    // Whole lists are compared, not their sizes, so a failure shows the unexpected message.
    QCOMPARE(lines(loaded.errors), QStringList());
    QCOMPARE(loaded.records.size(), records);
    if (records == 0)
        return;
    const Record &read = loaded.records.first();
    QCOMPARE(read.complete, complete);
    // With only a journal in the folder, a complete record can be nothing but unsealed, so one
    // expectation serves both fields.
    QCOMPARE(read.unsealed, complete);
    if (!complete)
        return;
    // The totals come from the answers, the finish from the start and the item times.
    QCOMPARE(read.answers, written.answers);
    QCOMPARE(read.totals, written.totals);
    // The times are 100 ms to 14,500 ms, 1,058,500 ms together, so the finish is 10:17:38.750. The
    // sample itself says 10:20:00.250, which the journal has no way of knowing; hence the sum and
    // not written.finished.
    qint64 elapsed = 0;
    for (qint64 ms : written.itemMs)
        elapsed += ms;
    QCOMPARE(read.finished, written.started.addMSecs(elapsed));
}

// The folder is listed by the platform's own calls, not Qt's: the names must
// be the ones Qt gives, whatever lies in the folder, hidden entries left out
// and names beyond ASCII decoded the same.
void tst_Record::folderListedAsQtListsIt()
{
    // Where there are no FIFOs and links, the folder is listed through Qt.
    QString why;
    if (!TestPlatform::hasSpecialFiles(why))
        QSKIP(qPrintable(why));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(u"results"_s);
    // One entry of each kind: a folder, plain files, a FIFO, links to nothing and to a folder, and
    // hidden ones. Listing goes by name alone, so the kind of an entry must neither drop it nor
    // stop the listing.
    QVERIFY(QDir().mkpath(folder + u"/sub folder.json"_s));
    for (const QString &name : { u"20261201-000000-a.json"_s, u"Иванов И.И. 2026.journal"_s,
             u".hidden.json"_s, u"notes.txt"_s, u"no suffix"_s })
        writeFile(folder + u'/' + name, "{}");
    QVERIFY(TestPlatform::makeFifo(folder + u"/pipe.json"_s));
    QVERIFY(QFile::link(dir.filePath(u"nowhere"_s), folder + u"/dangling.journal"_s));
    QVERIFY(QFile::link(dir.path(), folder + u"/up"_s));
    QVERIFY(QFile::link(folder + u"/notes.txt"_s, folder + u"/.hidden link"_s));

    // A folder is listed in whatever order the file system has, so both sides are sorted before
    // they are compared.
    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    const FileSystem::KeepName all = [](const QString &) { return true; };
    // In the order of QString's comparison by code unit: a space comes before a letter ("no
    // suffix" before "notes.txt"), and Cyrillic after all of ASCII. The two hidden names are
    // missing.
    const QStringList expected { u"20261201-000000-a.json"_s, u"dangling.journal"_s, u"no suffix"_s,
        u"notes.txt"_s, u"pipe.json"_s, u"sub folder.json"_s, u"up"_s,
        u"Иванов И.И. 2026.journal"_s };
    QCOMPARE(sorted(FileSystem::entryNames(folder, all)), expected);
    QCOMPARE(sorted(FileSystem::entryNamesThroughQt(folder, all)), expected);

    const FileSystem::KeepName journals
        = [](const QString &name) { return name.endsWith(u".journal"_s); };
    const QStringList expectedJournals { u"dangling.journal"_s, u"Иванов И.И. 2026.journal"_s };
    QCOMPARE(sorted(FileSystem::entryNames(folder, journals)), expectedJournals);
    QCOMPARE(sorted(FileSystem::entryNamesThroughQt(folder, journals)), expectedJournals);

    // Passed over from the bytes listed: the rest are kept as before.
    const FileSystem::PassOverBytes dated = [](const char *name, std::size_t length) {
        return length > 4 && !qstrncmp(name, "2026", 4);
    };
    QStringList undated = expected;
    // The dated name is the first in sorted order, so removing it gives the list expected.
    undated.removeFirst();
    QCOMPARE(sorted(FileSystem::entryNames(folder, all, dated)), undated);

    // A missing folder, or a plain file given as one, yields an empty list from these calls.
    QCOMPARE(FileSystem::entryNames(dir.filePath(u"missing"_s), all), QStringList());
    QCOMPARE(FileSystem::entryNames(folder + u"/notes.txt"_s, all), QStringList());
    QCOMPARE(FileSystem::entryNamesThroughQt(dir.filePath(u"missing"_s), all), QStringList());
}

// A test that finishes removes its journal, and `list` may be reading the
// folder just then: a file gone between the listing and its reading is no error.
void tst_Record::journalRemovedWhileReadIsPassedOver()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray content;
    FileError reason;
    // The simple case first, without any race: a file that is not there is reported as vanished,
    // an outcome of its own and not a failure.
    QCOMPARE(FileSystem::readRegularFile(dir.filePath(u"gone.journal"_s), 1024, content, reason),
        FileSystem::ReadOutcome::Vanished);

    const Record record = sampleRecord();
    const QString journal
        = dir.filePath(RecordFormat::fileStem(record.started, record.id) + u".journal"_s);
    // Hides the helper of the same name for the rest of this function, which is why it is called
    // as ::lines below.
    const QByteArray lines = journalOf(record, 10);
    std::atomic<bool> stop = false;
    // The thread works on locals by reference and must end before they do. So there is no check
    // that could return between start() and wait(); errors are gathered and looked at afterwards.
    std::unique_ptr<QThread> churn(QThread::create([&] {
        while (!stop) {
            // The reader can find the journal missing, empty, partly written or whole, as the file
            // is created, filled and removed over and over. None of these states may count as an
            // error.
            QFile file(journal);
            if (file.open(QIODevice::WriteOnly))
                file.write(lines);
            file.close();
            QFile::remove(journal);
        }
    }));
    churn->start();
    QStringList errors;
    // A race cannot be forced, only made likely, hence 300 readings. The first error ends the loop
    // so that its text is kept.
    for (int round = 0; round < 300 && errors.isEmpty(); ++round)
        errors = ::lines(FolderStore(dir.path()).read().errors);
    // First the flag, then the wait: the other way round the thread would not end and wait() would
    // not return.
    stop = true;
    churn->wait();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
}

// A folder whose listing is refused (or breaks off) is named among the
// errors, and what was read is marked as not all there is; the other folders
// are still read. The caller that decides for itself is handed nothing.
void tst_Record::unlistedFolderIsNamed()
{
    const TwoFolders folders;
    QVERIFY(folders.made());
    const Record record = sampleRecord();
    writeFile(
        QDir(folders.a).filePath(RecordFormat::fileStem(record.started, record.id) + u".json"_s),
        record.toJson());
    writeFile(QDir(folders.b).filePath(u"other.json"_s), sampleRecord().toJson());
    // The fault is tied to folder b and stays in force until clear(), through both readings and
    // the import below. Folder a is listed as usual.
    FileSystemFaults::inject(FileSystemFaults::Step::List, folders.b, EIO);
    const FolderStore store(QStringList { folders.a, folders.b });
    const ResultsStore::Reading loaded = store.read();
    const QStringList expected { u"папка %1 не прочитана: %2"_s.arg(
        QDir::toNativeSeparators(folders.b), qt_error_string(EIO)) };
    // The record in b is known to nobody but this test. The flag and the error are what tells a
    // caller that the single record found may not be all.
    QVERIFY(loaded.incomplete);
    QCOMPARE(lines(loaded.errors), expected);
    QCOMPARE(loaded.records.size(), 1);
    QCOMPARE(loaded.records.first().id, record.id);

    ResultsStore::ReadRequest keeping;
    // The reading that keeps only part of each record must report the same gap as the one that
    // returns whole records.
    keeping.keep = [](Record &&) { return QByteArray("kept"); };
    ResultsStore::Reading kept = store.read(keeping);
    QVERIFY(kept.incomplete);
    QCOMPARE(lines(kept.errors), expected);
    // The import decides for itself which copy counts: it is handed nothing,
    // and copies nothing.
    QTemporaryDir target;
    QVERIFY(target.isValid());
    ResultsStore::ImportSummary summary;
    QList<ResultsError> failure;
    QVERIFY(!FolderStore(target.path()).importFrom({ folders.a, folders.b }, summary, failure));
    FileSystemFaults::clear();
    QCOMPARE(lines(failure), expected);
    // All counters are still zero: the import gave up before it judged a single file. Listing
    // hidden files too shows that no temporary copy is left in the target.
    QCOMPARE(summary.added + summary.present + summary.damaged + summary.differing, 0);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The flag belongs to a reading, not to the store or the folder: folder a by itself is
    // complete.
    QVERIFY(!FolderStore(folders.a).read().incomplete);
}

void tst_Record::copiesAreCountedOnce_data()
{
    // "a/name" is a file in folder a. The record and its copies: "record" is
    // the finished record, "changed" the same id with another answer,
    // "journal" and "longer journal" two stages of its journal.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("error");

    QTest::newRow("one record in two folders")
        << QStringList { u"a/record.json"_s, u"b/record.json"_s } << 1 << QString();
    QTest::newRow("one record twice in one folder")
        << QStringList { u"a/record.json"_s, u"a/record (copy).json"_s } << 1 << QString();
    QTest::newRow("record and its journal in two folders")
        << QStringList { u"a/journal.journal"_s, u"b/record.json"_s } << 1 << QString();
    // Nothing tells which of two finished records is the true one, so neither is counted and the
    // error names both files.
    QTest::newRow("copies that differ")
        << QStringList { u"a/record.json"_s, u"b/changed.json"_s } << 0
        << u"разные копии оценки %ID (%A/record.json, %B/changed.json): они различаются, ни одна не учтена"_s;
    QTest::newRow("journals that differ")
        << QStringList { u"a/journal.journal"_s, u"b/longer journal.journal"_s } << 0
        << u"разные копии оценки %ID"_s;
    // Journals that disagree are no matter once the finished record exists: it is what counts, and
    // no error is given.
    QTest::newRow("the record wins over journals that differ")
        << QStringList { u"a/journal.journal"_s, u"b/longer journal.journal"_s, u"b/record.json"_s }
        << 1 << QString();
}

void tst_Record::copiesAreCountedOnce()
{
    QFETCH(QStringList, files);
    QFETCH(int, records);
    QFETCH(QString, error);

    const TwoFolders folders;
    QVERIFY(folders.made());
    const QString &a = folders.a;
    const QString &b = folders.b;
    const Record record = sampleRecord();
    Record changed = record;
    // The sample has 0 here, so 7 is a real difference. The totals are recomputed, or the copy
    // would be refused as damaged and not reported as differing.
    changed.answers[0] = 7;
    Scoring::ComputeScaleTotals(changed.answers, changed.totals);
    const QHash<QString, QByteArray> contents {
        { u"record"_s, record.toJson() },
        { u"changed"_s, changed.toJson() },
        { u"journal"_s, journalOf(record, 2) },
        { u"longer journal"_s, journalOf(record, 3) },
    };
    for (const QString &file : std::as_const(files)) {
        // Takes the key of the contents from the file name: "a/record (copy).json" loses its
        // folder, then its suffix, then the part from " (", and leaves "record". "b/longer
        // journal.journal" leaves "longer journal".
        const QString base = file.section(u'/', 1).section(u'.', 0, 0).section(u" ("_s, 0, 0);
        writeFile(folders.dir.filePath(file), contents.value(base));
    }

    const ResultsStore::Reading loaded = FolderStore(QStringList { a, b }).read();
    QCOMPARE(loaded.records.size(), records);
    if (records == 1) {
        QCOMPARE(loaded.records.first().id, record.id);
        // A finished record anywhere among the files makes the result complete; from journals
        // alone, which stop early here, it would not be.
        QCOMPARE(loaded.records.first().complete, files.join(u' ').contains(u".json"_s));
    }
    if (error.isEmpty()) {
        QCOMPARE(lines(loaded.errors), QStringList());
    } else {
        QCOMPARE(loaded.errors.size(), 1);
        error.replace(u"%ID"_s, record.id).replace(u"%A"_s, a).replace(u"%B"_s, b);
        // The errors show paths in the platform's own form, so they are brought to one form before
        // comparing with the text built above. Only the start is compared.
        const QString shown = TestPlatform::portableOutput(lines(loaded.errors).first());
        QVERIFY2(shown.startsWith(error), qPrintable(shown));
    }
}

void tst_Record::newIdsNameTheirFiles_data()
{
    QTest::addColumn<QDateTime>("started");
    QTest::newRow("three hours east")
        << QDateTime(QDate(2026, 12, 22), QTime(10, 0, 7, 250), QTimeZone(3 * 3600));
    QTest::newRow("UTC") << QDateTime(QDate(2027, 1, 3), QTime(23, 59, 59), QTimeZone::utc());
    // In UTC this moment already lies in the year 2000. If the stamp were taken in one zone for
    // the id and in another for the file name, the two would differ even in the year.
    QTest::newRow("west, the last second of a year")
        << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), QTimeZone(-5 * 3600));
    // An offset with a quarter of an hour in it, so that counting in whole hours would not do.
    QTest::newRow("the first second of a leap day")
        << QDateTime(QDate(2028, 2, 29), QTime(0, 0), QTimeZone(5 * 3600 + 45 * 60));
    QTest::newRow("local time now") << QDateTime::currentDateTime();
    // The test adds 1200 seconds for the finish: 23:39:59 becomes 23:59:59, still in the year
    // 9999. A later start would push the finish into a year of five digits.
    QTest::newRow("in the last year of four digits")
        << QDateTime(QDate(9999, 12, 31), QTime(23, 39, 59), QTimeZone::utc());
}

// A whole id tells the stem of its files as the program names them, also once
// the record has been written and read back, as an import names its copies.
void tst_Record::newIdsNameTheirFiles()
{
    QFETCH(QDateTime, started);
    Record record = sampleRecord();
    record.started = started;
    record.finished = started.addSecs(1200);
    record.id = RecordFormat::newId(started);
    static const QRegularExpression Id(QRegularExpression::anchoredPattern(u"[0-9a-f]{32}"_s));
    QVERIFY2(Id.match(record.id).hasMatch(), qPrintable(record.id));
    // The left side knows only the id, the right side also the start. That they agree is what lets
    // a file be opened by its id without listing the folder.
    QCOMPARE(RecordFormat::stemNamedBy(record.id), RecordFormat::fileStem(started, record.id));

    Record read;
    QString error;
    QVERIFY2(RecordFormat::fromJson(record.toJson(), read, error), qPrintable(error));
    QCOMPARE(RecordFormat::stemNamedBy(read.id), RecordFormat::fileStem(read.started, read.id));

    // Neither part of it, nor the ids of older versions (random UUIDs), nor
    // one typed in capitals, names a file: those are listed.
    QCOMPARE(RecordFormat::stemNamedBy(record.id.first(31)), QString());
    QCOMPARE(RecordFormat::stemNamedBy(record.id.toUpper()), QString());
    for (int older = 0; older < 200; ++older)
        QCOMPARE(RecordFormat::stemNamedBy(QUuid::createUuid().toString(QUuid::Id128)), QString());
    // Nor is a start with no stamp to tell taken for one.
    const QString unstamped = RecordFormat::newId(QDateTime());
    QVERIFY(Id.match(unstamped).hasMatch());
    QCOMPARE(RecordFormat::stemNamedBy(unstamped), QString());
}

// What a person types of an id is its beginning: ids made in one second must
// differ there as the random ones did.
void tst_Record::newIdsStayRandomWhereTyped()
{
    const QDateTime started = sampleRecord().started;
    QSet<QString> beginnings;
    constexpr int Count = 2000;
    // The start is the same for all, so any difference in the first 12 digits must come from the
    // random part. Random throughout, they hold 48 bits, and among the two million or so pairs a
    // chance repeat is less likely than one in a hundred million. The set drops repeats, so its
    // size tells.
    for (int made = 0; made < Count; ++made)
        beginnings.insert(RecordFormat::newId(started).first(12));
    QCOMPARE(beginnings.size(), Count);
    // And the same random bits give the same id, for what must repeat itself.
    QCOMPARE(RecordFormat::idOf(started, 1, 2), RecordFormat::idOf(started, 1, 2));
    QVERIFY(RecordFormat::idOf(started, 1, 2) != RecordFormat::idOf(started, 3, 2));
}

void tst_Record::wholeIdOpenedWithoutListing_data()
{
    // "a/%S.json=record" is a file of folder a named for the id and holding
    // the record: "record", "changed" (the same id, another answer),
    // "journal", "damaged" or "another" (an assessment of another id).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("older"); // the id is a random one of an older version
    QTest::addColumn<qsizetype>("typed"); // how much of the id is asked for; 0: all
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("complete"); // -1: no record found
    QTest::addColumn<QString>("error");

    // The last columns read: whole id asked for, no folder listed, a complete record found, no
    // error.
    QTest::newRow("its record") << QStringList { u"a/%S.json=record"_s } << false << qsizetype(0)
                                << false << 1 << QString();
    QTest::newRow("its record and its journal beside it")
        << QStringList { u"a/%S.journal=journal"_s, u"a/%S.json=record"_s } << false << qsizetype(0)
        << false << 1 << QString();
    QTest::newRow("its journal alone") << QStringList { u"b/%S.journal=journal"_s } << false
                                       << qsizetype(0) << false << 0 << QString();
    QTest::newRow("the same record in both folders")
        << QStringList { u"a/%S.json=record"_s, u"b/%S.json=record"_s } << false << qsizetype(0)
        << false << 1 << QString();
    // Opening by name must still look into both folders. Had it stopped at the first file found,
    // the contradiction would go unnoticed and a record would be shown.
    QTest::newRow("copies that differ in the two folders")
        << QStringList { u"a/%S.json=record"_s, u"b/%S.json=changed"_s } << false << qsizetype(0)
        << false << -1
        << u"разные копии оценки %ID (%A/%S.json, %B/%S.json): они различаются, ни одна не учтена"_s;
    // The file named for the id gives no record, so the folders are listed in search of another
    // copy. The damaged file is met on both ways but may be named only once.
    QTest::newRow("its record damaged, a copy in the other folder")
        << QStringList { u"a/%S.json=damaged"_s, u"b/%S.json=record"_s } << false << qsizetype(0)
        << true << 1 << u"поврежден файл %A/%S.json: "_s;
    QTest::newRow("its file renamed by hand") << QStringList { u"a/moved.json=record"_s } << false
                                              << qsizetype(0) << true << 1 << QString();
    // The id inside the file decides, not its name. The wrong one is no error; the record is found
    // by listing, under a name that tells nothing.
    QTest::newRow("the file named for it holds another")
        << QStringList { u"a/%S.json=another"_s, u"b/moved.json=record"_s } << false << qsizetype(0)
        << true << 1 << QString();
    QTest::newRow("no file of it") << QStringList { u"a/other.json=another"_s } << false
                                   << qsizetype(0) << true << -1 << QString();
    // A random id leads to no stem, so the folders are listed at once, even though the files
    // happen to be named in the usual way.
    QTest::newRow("an id of an older version")
        << QStringList { u"a/%S.json=record"_s, u"b/%S.json=changed"_s } << true << qsizetype(0)
        << true << -1 << u"разные копии оценки %ID"_s;
    QTest::newRow("its beginning")
        << QStringList { u"a/%S.json=record"_s } << false << qsizetype(8) << true << 1 << QString();
}

// `show` and `report` read the one assessment asked for. Its whole id names
// the files the program makes for it, so those are opened in each folder and
// none is listed, with what a listing would have made of them; wherever that
// could differ, the folders are listed as ever.
void tst_Record::wholeIdOpenedWithoutListing()
{
    QFETCH(QStringList, files);
    QFETCH(bool, older);
    QFETCH(qsizetype, typed);
    QFETCH(bool, listed);
    QFETCH(int, complete);
    QFETCH(QString, error);

    const TwoFolders folders;
    QVERIFY(folders.made());
    Record record = sampleRecord();
    if (older)
        record.id = QUuid::createUuid().toString(QUuid::Id128);
    Record changed = record;
    changed.answers[0] = 7;
    Scoring::ComputeScaleTotals(changed.answers, changed.totals);
    // The same start but another id, and so an assessment that must not be returned in place of
    // the one asked for.
    Record another = sampleRecord();
    const QString stem = RecordFormat::fileStem(record.started, record.id);
    const QHash<QString, QByteArray> contents {
        { u"record"_s, record.toJson() },
        { u"changed"_s, changed.toJson() },
        { u"journal"_s, journalOf(record, 2) },
        { u"damaged"_s, record.toJson().first(40) },
        { u"another"_s, another.toJson() },
    };
    for (const QString &file : std::as_const(files)) {
        // "a/%S.json=record" is split at the equals sign: on the left the path, with the stem put
        // in, and on the right the key of the contents.
        const QString name = file.section(u'=', 0, 0).replace(u"%S"_s, stem);
        writeFile(folders.dir.filePath(name), contents.value(file.section(u'=', 1)));
    }

    // Each listing of the folders is counted.
    FileSystemFaults::delay(FileSystemFaults::Step::List, folders.dir.path(), 0);
    ResultsStore::ReadRequest request;
    request.idPrefix = typed == 0 ? record.id : record.id.first(typed);
    const ResultsStore::Reading loaded
        = FolderStore(QStringList { folders.a, folders.b }).read(request);
    const int listings = FileSystemFaults::taken(FileSystemFaults::Step::List);
    // Done before the first check, since a failing check leaves the function at once and would
    // hand the hook on to the next test.
    FileSystemFaults::clear();

    // When listing is needed, each of the two folders is listed exactly once; trying the names
    // first may not add a round.
    QCOMPARE(listings, listed ? 2 : 0);
    QVERIFY(!loaded.incomplete);
    ResultsError unknown;
    const Record *found = ResultsStore::find(loaded.records, request.idPrefix, unknown);
    // Three outcomes in one number: -1 for no record, 0 for an unfinished one, 1 for a finished
    // one.
    QCOMPARE(found ? int(found->complete) : -1, complete);
    if (found)
        QCOMPARE(found->id, record.id);
    if (error.isEmpty()) {
        QCOMPARE(lines(loaded.errors), QStringList());
    } else {
        QCOMPARE(loaded.errors.size(), 1);
        error.replace(u"%ID"_s, record.id)
            .replace(u"%A"_s, folders.a)
            .replace(u"%B"_s, folders.b)
            .replace(u"%S"_s, stem);
        const QString shown = TestPlatform::portableOutput(lines(loaded.errors).first());
        QVERIFY2(shown.startsWith(error), qPrintable(shown));
    }
}

void tst_Record::keptInOrderWhateverTheBudget_data()
{
    // From everything in memory down to 600 bytes, where hardly any records fit at once and the
    // sort has to go through files. The results must not depend on which it is.
    QTest::addColumn<qsizetype>("budget");
    QTest::newRow("all held") << ExternalSort::DefaultBudget;
    QTest::newRow("a few files") << qsizetype(64 * 1024);
    QTest::newRow("a file for every few records") << qsizetype(600);
}

// A command that keeps only part of each record, whatever its memory allows,
// is given the records a whole reading counts, in its order, with its errors:
// copies across the folders and within one, a journal and its record,
// copies that differ, damaged files, and many records started at once.
void tst_Record::keptInOrderWhateverTheBudget()
{
    QFETCH(qsizetype, budget);

    const TwoFolders folders;
    QVERIFY(folders.made());
    const QString &a = folders.a;
    const QString &b = folders.b;
    // A fixed seed gives the same starts on each run. The ids still come from newId() and differ,
    // so nothing below may rely on the ids themselves.
    QRandomGenerator random(2026);
    const QDateTime first = sampleRecord().started;
    for (int index = 0; index < 400; ++index) {
        Record record = sampleRecord();
        // 400 records share 25 possible starts, about 16 to each, so the order among equal starts
        // is put to the test as well.
        record.started = first.addSecs(60 * random.bounded(25));
        record.id = RecordFormat::newId(record.started);
        record.subjectName = u"Руководитель %1"_s.arg(index);
        const QString stem = RecordFormat::fileStem(record.started, record.id);
        // Every third file has a name that tells nothing of its record, so the order must come
        // from the contents and not from the names.
        const QString name = index % 3 == 0 ? u"copy %1.json"_s.arg(index) : stem + u".json"_s;
        // Forty records fall to each digit. Cases that break also write the record into folder a
        // after the switch; those that continue have written all there is to write. Digits 5 to 9
        // are plain single records.
        switch (index % 10) {
        case 0: // and the same in the other folder
            writeFile(QDir(b).filePath(name), record.toJson());
            break;
        case 1: // its journal beside it
            writeFile(QDir(b).filePath(stem + u".journal"_s), journalOf(record, 50));
            break;
        case 2: { // a copy that differs
            Record changed = record;
            // 7 - x differs from any whole x, so the copy is sure to disagree: item 4 has 3 and
            // gets 4. The new value is within range as well.
            changed.answers[3] = 7 - changed.answers[3];
            Scoring::ComputeScaleTotals(changed.answers, changed.totals);
            writeFile(QDir(b).filePath(u"other "_s + name), changed.toJson());
            break;
        }
        case 3: // only a journal
            writeFile(QDir(a).filePath(stem + u".journal"_s), journalOf(record, 20));
            continue;
        case 4: // damaged
            // The last nine bytes hold the end of the outermost object, so what is left is no
            // longer JSON.
            writeFile(QDir(a).filePath(name), record.toJson().chopped(9));
            continue;
        }
        writeFile(QDir(a).filePath(name), record.toJson());
    }

    const FolderStore store(QStringList { a, b });
    const ResultsStore::Reading loaded = store.read();
    // There are 40 damaged files and 40 pairs that differ. More than 40 errors means that both
    // kinds are there, and the comparison below is not one of empty lists.
    QVERIFY(loaded.errors.size() > 40);
    QStringList expected;
    for (const Record &record : loaded.records)
        expected << record.id + (record.complete ? u" complete"_s : u" incomplete"_s);

    QTemporaryDir spill;
    QVERIFY(spill.isValid());
    QStringList counted;
    ResultsStore::ReadRequest request;
    request.keep = [](Record &&record) {
        // What is kept says which record it was and whether it is complete. The second part shows
        // when a journal was chosen over its finished record.
        return (record.id + (record.complete ? u" complete"_s : u" incomplete"_s)).toUtf8();
    };
    request.spillFolder = spill.path();
    // Only a view is handed over, so the text is copied before the call returns.
    request.counted = [&](QByteArrayView value) { counted << QString::fromUtf8(value); };
    request.budget = budget;
    ResultsStore::Reading kept = store.read(request);
    // Checked before anything is taken out: a sort that failed could otherwise pass for a short
    // list.
    QCOMPARE(ErrorText::line(kept.failure()), QString());
    QCOMPARE(lines(kept.errors), lines(loaded.errors));
    QCOMPARE(kept.count(), loaded.records.size());
    QStringList ids;
    QByteArray id;
    while (kept.next(id))
        ids << QString::fromUtf8(id);
    // next() says false both at the end and when it cannot go on, so the failure has to be asked
    // for once more after the loop.
    QCOMPARE(ErrorText::line(kept.failure()), QString());
    QCOMPARE(ids, expected);
    // The values reported through `counted` must be the same ones, but their order is not part of
    // the agreement, so both lists are sorted. This has to wait until `expected` has served for
    // the comparison in order.
    counted.sort();
    expected.sort();
    QCOMPARE(counted, expected);
}

void tst_Record::importedWhateverTheBudget_data()
{
    QTest::addColumn<qsizetype>("budget");
    QTest::newRow("all held") << ExternalSort::DefaultBudget;
    QTest::newRow("a few files") << qsizetype(16 * 1024);
    QTest::newRow("a file for every few records") << qsizetype(600);
}

// import decides through the same bounded sort as the listing: whatever it
// may hold, it copies what it would copy holding everything, says the same,
// and a second import adds nothing.
void tst_Record::importedWhateverTheBudget()
{
    QFETCH(qsizetype, budget);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Two targets with the same contents at the start: `held` is imported into with no limit and
    // gives the expectation, `bounded` with the budget of the row.
    const QString held = dir.filePath(u"held"_s);
    const QString bounded = dir.filePath(u"bounded"_s);
    const QString first = dir.filePath(u"first"_s);
    const QString second = dir.filePath(u"second"_s);
    for (const QString &folder : { held, bounded, first, second })
        QVERIFY(QDir().mkpath(folder));
    for (int index = 0; index < 300; ++index) {
        Record record = sampleRecord();
        // The number in base 16, filled up to 32 digits with zeros: index 299 gives 300, which is
        // 12c after 29 zeros. Fixed ids make names and errors the same in both targets, and
        // counting from 1 avoids an id of nothing but zeros.
        record.id = u"%1"_s.arg(index + 1, 32, 16, QChar(u'0'));
        // A second apart, so that each record has its own start. The finish moves along, or it
        // would fall out of step with the start.
        record.started = record.started.addSecs(index);
        record.finished = record.started.addSecs(600);
        const QString name = RecordFormat::fileStem(record.started, record.id) + u".json"_s;
        const auto into = [&](const QString &folder, const QString &file, const QByteArray &bytes) {
            writeFile(QDir(folder).filePath(file), bytes);
        };
        Record changed = record;
        changed.answers[3] = 7 - changed.answers[3];
        Scoring::ComputeScaleTotals(changed.answers, changed.totals);
        // Fifty records fall to each case. What is in a target beforehand is written into both, so
        // that they start out equal.
        switch (index % 6) {
        case 0: // there already
            into(held, name, record.toJson());
            into(bounded, name, record.toJson());
            into(first, name, record.toJson());
            break;
        case 1: // new, renamed on the way
            into(first, u"copy %1.json"_s.arg(index), record.toJson());
            break;
        case 2: // new, in both sources
            into(first, name, record.toJson());
            into(second, name, record.toJson());
            break;
        case 3: // a different copy of one there
            into(held, name, record.toJson());
            into(bounded, name, record.toJson());
            into(second, name, changed.toJson());
            break;
        case 4: // a journal only
            into(second, RecordFormat::fileStem(record.started, record.id) + u".journal"_s,
                journalOf(record, 40));
            break;
        case 5: // damaged
            into(first, name, record.toJson().chopped(20));
            break;
        }
    }
    ResultsStore::ImportSummary expected;
    ResultsStore::ImportSummary summary;
    QList<ResultsError> error;
    QVERIFY2(
        FolderStore(held).importFrom({ first, second }, expected, error, ExternalSort::Unbounded),
        qPrintable(ErrorText::lines(error, u"; "_s)));
    QVERIFY2(FolderStore(bounded).importFrom({ first, second }, summary, error, budget),
        qPrintable(ErrorText::lines(error, u"; "_s)));
    // Three of the six cases bring something new: the renamed file, the record in both sources
    // (counted once) and the lone journal, 3 * 50 = 150.
    QCOMPARE(summary.added, 150);
    QCOMPARE(summary.added, expected.added);
    QCOMPARE(summary.present, expected.present);
    QCOMPARE(summary.damaged, expected.damaged);
    QCOMPARE(summary.failed, 0);
    // The conflicts name the target's copy too.
    QStringList expectedErrors = lines(expected.errors);
    // The two targets lie in different folders, and that is the only difference allowed between
    // the messages.
    expectedErrors.replaceInStrings(
        QDir::toNativeSeparators(held), QDir::toNativeSeparators(bounded));
    QCOMPARE(lines(summary.errors), expectedErrors);
    // The names must agree, hidden files included, so neither a missing copy nor a leftover
    // temporary file goes unseen.
    QCOMPARE(QDir(bounded).entryList(QDir::Files | QDir::Hidden),
        QDir(held).entryList(QDir::Files | QDir::Hidden));

    // Into the target just filled, with the same summary. Its counts must be those of this run
    // alone, so the 150 from before may not linger.
    QVERIFY2(FolderStore(bounded).importFrom({ first, second }, summary, error, budget),
        qPrintable(ErrorText::lines(error, u"; "_s)));
    QCOMPARE(summary.added, 0);
    // Conflicts and damaged files are not settled by an import, so the second one reports them
    // again, word for word.
    QCOMPARE(lines(summary.errors), expectedErrors);
}

namespace {

// One random change of the kinds that damage a file: a byte changed, a span
// cut, doubled or moved, a number swapped for one out of range, a control
// character let in, the end torn off.
void mutate(QByteArray &data, QRandomGenerator &random)
{
    // Values on both sides of the limits: 7 and 8 for answers, 145 and 146 for items, numbers too
    // large for an integer, and things that are no number at all.
    static const QList<QByteArray> Numbers { "1e300", "-1e300", "-5", "1e12", "2.5", "-0", "8",
        "-1", "0", "7", "145", "146", "99999999999999999999", "null", "\"7\"", "true", "[]" };
    // The NUL needs the constructor with a count; as a literal it would be an empty string and
    // nothing would be put in.
    static const QList<QByteArray> Controls { "\x1b", "\x07", "\r", QByteArray(1, '\0'), "\x9b" };
    // An earlier change may have cut everything away, and the choices below need at least one byte
    // to pick from.
    if (data.isEmpty())
        return;
    // Gives 0 to size - 1, so always the index of an existing byte. The size has to be above 0.
    const auto at = [&](qsizetype size) { return qsizetype(random.bounded(quint64(size))); };
    switch (random.bounded(7)) {
    case 0:
        data[at(data.size())] = char(random.bounded(256));
        break;
    case 1: {
        const qsizetype from = at(data.size());
        // Removes 1 to 20 bytes, or as many as are left.
        data.remove(from, 1 + at(20));
        break;
    }
    case 2: {
        const qsizetype from = at(data.size());
        // Taken out before it is inserted, as the place of insertion may lie before it or inside
        // it.
        const QByteArray span = data.mid(from, 1 + at(60));
        data.insert(at(data.size()), span);
        break;
    }
    case 3: {
        // A number where a number stands, so that the file stays well formed.
        qsizetype from = at(data.size());
        // Looks onwards from a random place for the next digit. If there is none, both ends stay
        // at the end of the data and nothing is replaced. The cast to uchar is needed because
        // isdigit() is undefined for negative values, which the bytes of Cyrillic letters can be.
        while (from < data.size() && !std::isdigit(uchar(data.at(from))))
            ++from;
        qsizetype to = from;
        // The minus sign counts as part of the run, so in "2026-12-22T10" the whole date can be
        // swapped for one number, not only the year.
        while (to < data.size() && (std::isdigit(uchar(data.at(to))) || data.at(to) == '-'))
            ++to;
        if (to > from)
            data.replace(from, to - from, Numbers.at(at(Numbers.size())));
        break;
    }
    case 4:
        data.insert(at(data.size()), Controls.at(at(Controls.size())));
        break;
    case 5:
        // The new length is below the old one, so at least one byte goes, and possibly all.
        data.truncate(at(data.size()));
        break;
    case 6: {
        // A whole line doubled: a journal answering one item twice, a record
        // naming a field twice.
        const qsizetype from = data.lastIndexOf('\n', at(data.size()));
        // Without a line feed before it, `from` is -1 and the line starts at 0; without one after
        // it, `to` is -1 and nothing happens. In "A\nB\n" with `from` 1 and `to` 3, the two bytes
        // "B\n" are inserted at 4, right after themselves.
        const qsizetype to = data.indexOf('\n', from + 1);
        if (to > from)
            data.insert(to + 1, data.mid(from + 1, to - from));
        break;
    }
    }
}

} // namespace

// Damaged files read as damaged, or as records that make sense: none may
// crash the reader (the sanitizer build runs this too), and none that is read
// may hold a value a report would go wrong on. KVIR_FUZZ_SEED picks other
// mutations; a failure names the seed and the case to run again.
void tst_Record::fuzzedFilesAreRefusedOrConsistent()
{
    bool seeded = false;
    // When the variable is not set or is no number, `seeded` stays false and the fixed seed is
    // used, so an ordinary run is the same each time.
    const quint32 chosen = qEnvironmentVariable("KVIR_FUZZ_SEED").toUInt(&seeded);
    const quint32 seed = seeded ? chosen : 20261222;
    constexpr int Cases = 4000;

    Record base = sampleRecord();
    // A random id would change the bytes from run to run, and the seed alone would no longer bring
    // a failure back.
    base.id = FixedId;
    const QByteArray json = base.toJson();
    const QByteArray journal = journalOf(base, Scoring::ItemCount);
    QRandomGenerator random(seed);
    int accepted = 0;
    for (int index = 0; index < Cases; ++index) {
        // Even cases damage the record and odd ones the journal, 2000 of each.
        const bool isJournal = index % 2 == 1;
        QByteArray data = isJournal ? journal : json;
        // One to three changes on top of one another, always starting from a fresh copy of the
        // good data.
        const int mutations = 1 + int(random.bounded(3));
        for (int step = 0; step < mutations; ++step)
            mutate(data, random);
        // New for each case, so that nothing read from the case before can hide a field left
        // unset.
        Record record;
        QString error;
        const bool read = isJournal ? RecordFormat::fromJournal(data, record, error)
                                    : RecordFormat::fromJson(data, record, error);
        // Refusal is a good outcome, whatever the reason given. Only what was accepted has to be
        // consistent.
        if (!read)
            continue;
        ++accepted;
        const QString problem = inconsistency(record);
        // The generator runs on from case to case, so a failing case is brought back by running
        // the whole sequence with its seed, not by starting at its number.
        QVERIFY2(problem.isEmpty(),
            qPrintable(u"KVIR_FUZZ_SEED=%1, case %2: accepted with %3"_s.arg(seed).arg(index).arg(
                problem)));
    }
    // Some mutations leave a file good (a torn journal, a changed name): the
    // accepted ones must have been checked, not merely none read.
    qInfo("KVIR_FUZZ_SEED=%u: %d of %d damaged files read as good", seed, accepted, Cases);
    QVERIFY2(accepted > 0, qPrintable(u"KVIR_FUZZ_SEED=%1: nothing accepted"_s.arg(seed)));
}

// Makes a main() with a QCoreApplication, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_Record)
#include "tst_record.moc"
