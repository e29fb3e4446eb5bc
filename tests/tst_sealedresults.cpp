// SPDX-License-Identifier: GPL-3.0-or-later
#include "assessment/AssessmentState.h"
#include "results/Record.h"
#include "results/ResultsKeeper.h"
#include "results/ResultsStore.h"
#include "results/Sealing.h"
#include "tests/FileSystemFaults.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

// The results store with a practitioner's key: what a participant's program
// writes sealed, and what the practitioner's side reads back, refuses or copies.
class tst_SealedResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void folderHoldsNothingInClear();
    void sealedAndPlainReadAlike();
    void unopenedNamedNotDamaged_data();
    void unopenedNamedNotDamaged();
    void sealedOpenedByWholeId_data();
    void sealedOpenedByWholeId();
    void sealedLookedForWhereTheReadingLooks_data();
    void sealedLookedForWhereTheReadingLooks();
    void damagedFileRefusedAlone_data();
    void damagedFileRefusedAlone();
    void sealedJournalResumes();
    void importCopiesUnopenedAsTheyAre();
    void anotherFolderSealedToo_data();
    void anotherFolderSealedToo();

private:
    std::shared_ptr<Sealing::SecretKey> m_key;
    std::shared_ptr<Sealing::SecretKey> m_other;
};

namespace {

Record sampleRecord(int shift = 0)
{
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.form = 2;
    record.formText = u"Оценка подчиненного"_s;
    record.subjectName = u"Петров П.П."_s;
    record.subjectJob = u"Директор завода"_s;
    record.assessorName = u"Сидорова А.А."_s;
    record.assessorJob = u"нач. отдела (вечно кричит)"_s;
    record.started = QDateTime(QDate(2026, 12, 22), QTime(10, 0, shift, 250), QTimeZone(3 * 3600));
    record.id = RecordFormat::newId(record.started);
    record.finished = record.started.addSecs(1200);
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        record.answers[std::size_t(item - 1)] = (item + shift) % 7 + 1;
        record.itemMs[std::size_t(item - 1)] = item * 100;
    }
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

// The journal of `record` up to item `last`, through the store's journal.
bool writeJournal(ResultsStore &store, const Record &record, int last,
    std::unique_ptr<ResultsStore::Journal> &journal)
{
    ResultsError error;
    Record started = record;
    started.complete = false;
    started.finished = {};
    journal = store.startJournal(started, error);
    if (!journal)
        return false;
    for (int item = 1; item <= last; ++item) {
        const auto index = std::size_t(item - 1);
        if (!journal->append(RecordFormat::journalAnswerLine(item, record.answers[index], 10)
                    + RecordFormat::journalContinueLine(item, record.itemMs[index]),
                error))
            return false;
    }
    return true;
}

QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QString onlyFile(const QString &folder, const QString &suffix)
{
    const QStringList files = QDir(folder).entryList({ u"*"_s + suffix }, QDir::Files);
    return files.size() == 1 ? QDir(folder).filePath(files.first()) : QString();
}

} // namespace

void tst_SealedResults::initTestCase()
{
    m_key = Sealing::SecretKey::generate();
    m_other = Sealing::SecretKey::generate();
    QVERIFY(m_key && m_other);
}

// Everything typed, every answer and every total is in the sealed lines
// only: the grep a lost stick or a teammate would run finds none of it.
void tst_SealedResults::folderHoldsNothingInClear()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::unique_ptr<ResultsStore> store = ResultsStore::open(dir.path());
    store->setKeys({ m_key->publicKey(), nullptr });

    const Record finished = sampleRecord();
    std::unique_ptr<ResultsStore::Journal> journal;
    QVERIFY(writeJournal(*store, finished, Scoring::ItemCount, journal));
    ResultsError error;
    QVERIFY2(store->writeRecord(finished, error), qPrintable(error.detail));
    journal->close();
    const Record running = sampleRecord(7);
    std::unique_ptr<ResultsStore::Journal> unfinished;
    QVERIFY(writeJournal(*store, running, 40, unfinished));
    unfinished->close();

    const QStringList files = filesIn(dir.path());
    QCOMPARE(files.size(), 3); // the record, its journal (closed, not removed), the running journal
    QStringList totals;
    for (int total : finished.totals)
        totals << QString::number(total);
    QList<QByteArray> clear { "subjectName", "assessorName", "answers", "totals", "answer", "item",
        "format", finished.formText.toUtf8(), totals.join(u',').toUtf8() };
    for (const QString &typed :
        { finished.subjectName, finished.subjectJob, finished.assessorName, finished.assessorJob })
        clear << typed.toUtf8() << typed.split(u' ').first().toUtf8();
    for (const QString &path : files) {
        const QByteArray content = contentOf(path);
        QVERIFY2(Sealing::isSealed(content), qPrintable(path));
        for (const QByteArray &word : std::as_const(clear))
            QVERIFY2(!content.contains(word), qPrintable(path + u": "_s + QString::fromUtf8(word)));
        // A name carries no more than a plain one's: its start and its id.
        const QString name = QFileInfo(path).fileName();
        QVERIFY2(name.contains(finished.id) || name.contains(running.id), qPrintable(name));
    }
}

// With the practitioner's key the sealed record and journal read as the
// plain ones beside them do, every field as it was written.
void tst_SealedResults::sealedAndPlainReadAlike()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Record plain = sampleRecord(1);
    const Record sealed = sampleRecord(2);
    const Record journalled = sampleRecord(3);
    ResultsError error;
    QVERIFY(ResultsStore::open(dir.path())->writeRecord(plain, error));
    const std::unique_ptr<ResultsStore> writing = ResultsStore::open(dir.path());
    writing->setKeys({ m_key->publicKey(), nullptr });
    QVERIFY(writing->writeRecord(sealed, error));
    std::unique_ptr<ResultsStore::Journal> journal;
    QVERIFY(writeJournal(*writing, journalled, 30, journal));
    journal->close();

    const std::unique_ptr<ResultsStore> reading = ResultsStore::open(dir.path());
    reading->setKeys({ std::nullopt, m_key });
    const ResultsStore::Reading read = reading->read();
    QVERIFY(read.errors.isEmpty());
    QCOMPARE(read.records.size(), 3);
    QCOMPARE(read.records.at(0).id, plain.id);
    QVERIFY(read.records.at(0).sameContent(plain));
    QCOMPARE(read.records.at(1).id, sealed.id);
    QVERIFY(read.records.at(1).sameContent(sealed));
    const Record &fromJournal = read.records.at(2);
    QCOMPARE(fromJournal.id, journalled.id);
    QVERIFY(!fromJournal.complete);
    QCOMPARE(fromJournal.answeredCount(), 30);
    QCOMPARE(fromJournal.assessorJob, journalled.assessorJob);
    QCOMPARE(fromJournal.answers[29], journalled.answers[29]);
}

void tst_SealedResults::unopenedNamedNotDamaged_data()
{
    QTest::addColumn<bool>("otherKey");
    QTest::addColumn<int>("kind");
    QTest::newRow("no key opened") << false << int(ResultsError::Kind::SealedWithoutKey);
    QTest::newRow("another practitioner's key")
        << true << int(ResultsError::Kind::SealedForAnotherKey);
}

// Without the key the sealed files are named, for which key, and the plain
// ones still read; nothing is taken for damage.
void tst_SealedResults::unopenedNamedNotDamaged()
{
    QFETCH(bool, otherKey);
    QFETCH(int, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Record plain = sampleRecord(1);
    ResultsError error;
    QVERIFY(ResultsStore::open(dir.path())->writeRecord(plain, error));
    const std::unique_ptr<ResultsStore> writing = ResultsStore::open(dir.path());
    writing->setKeys({ m_key->publicKey(), nullptr });
    QVERIFY(writing->writeRecord(sampleRecord(2), error));
    std::unique_ptr<ResultsStore::Journal> journal;
    QVERIFY(writeJournal(*writing, sampleRecord(3), 5, journal));
    journal->close();

    const std::unique_ptr<ResultsStore> reading = ResultsStore::open(dir.path());
    if (otherKey)
        reading->setKeys({ std::nullopt, m_other });
    const ResultsStore::Reading read = reading->read();
    QCOMPARE(read.records.size(), 1);
    QCOMPARE(read.records.first().id, plain.id);
    QCOMPARE(read.errors.size(), 2);
    for (const ResultsError &unopened : read.errors) {
        QCOMPARE(int(unopened.kind), kind);
        QCOMPARE(unopened.detail, m_key->publicKey().fingerprint());
    }
}

void tst_SealedResults::sealedOpenedByWholeId_data()
{
    QTest::addColumn<bool>("journalled");
    QTest::addColumn<bool>("running"); // the journal still held by its window
    QTest::addColumn<bool>("key"); // the reading has the key
    QTest::newRow("sealed record") << false << false << true;
    QTest::newRow("sealed journal") << true << false << true;
    QTest::newRow("sealed journal of a running test") << true << true << true;
    QTest::newRow("sealed record, no key here") << false << false << false;
}

// A whole id opens its sealed files in place, as a listing reads them; a file
// no key here opens is named as the listing names it, which then tells it.
void tst_SealedResults::sealedOpenedByWholeId()
{
    QFETCH(bool, journalled);
    QFETCH(bool, running);
    QFETCH(bool, key);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Record sealed = sampleRecord(4);
    const std::unique_ptr<ResultsStore> writing = ResultsStore::open(dir.path());
    writing->setKeys({ m_key->publicKey(), nullptr });
    ResultsError error;
    QVERIFY(writing->writeRecord(sampleRecord(5), error));
    std::unique_ptr<ResultsStore::Journal> journal;
    if (journalled) {
        QVERIFY(writeJournal(*writing, sealed, 12, journal));
        if (!running)
            journal->close();
    } else {
        QVERIFY(writing->writeRecord(sealed, error));
    }

    const std::unique_ptr<ResultsStore> reading = ResultsStore::open(dir.path());
    if (key)
        reading->setKeys({ std::nullopt, m_key });
    FileSystemFaults::delay(FileSystemFaults::Step::List, dir.path(), 0);
    ResultsStore::ReadRequest request;
    request.idPrefix = sealed.id;
    const ResultsStore::Reading read = reading->read(request);
    const int listings = FileSystemFaults::taken(FileSystemFaults::Step::List);
    FileSystemFaults::clear();
    QCOMPARE(listings, key ? 0 : 1);
    if (!key) {
        QCOMPARE(read.records.size(), 0);
        QCOMPARE(read.errors.size(), 1);
        QCOMPARE(int(read.errors.first().kind), int(ResultsError::Kind::SealedWithoutKey));
        QCOMPARE(read.errors.first().id, sealed.id);
        return;
    }
    QVERIFY(read.errors.isEmpty());
    QCOMPARE(read.records.size(), 1);
    const Record &found = read.records.first();
    QCOMPARE(found.id, sealed.id);
    QCOMPARE(found.complete, !journalled);
    QCOMPARE(found.running, running);
    QCOMPARE(found.answeredCount(), journalled ? 12 : Scoring::ItemCount);
    QCOMPARE(found.assessorJob, sealed.assessorJob);
}

void tst_SealedResults::sealedLookedForWhereTheReadingLooks_data()
{
    QTest::addColumn<QString>("asked"); // "plain", "sealed", "missing" or "damaged"
    QTest::addColumn<qsizetype>("typed"); // how much of its id; 0: all
    QTest::addColumn<bool>("holds");
    QTest::newRow("a plain record's whole id") << u"plain"_s << qsizetype(0) << false;
    QTest::newRow("a sealed record's whole id") << u"sealed"_s << qsizetype(0) << true;
    QTest::newRow("the beginning of a plain record's id") << u"plain"_s << qsizetype(8) << true;
    QTest::newRow("a whole id with no file") << u"missing"_s << qsizetype(0) << true;
    QTest::newRow("a whole id whose file is damaged") << u"damaged"_s << qsizetype(0) << true;
}

// Whether a reading of one id meets a sealed file, so that the passphrase is
// asked for: its own files when the reading opens only them, and the whole
// folder wherever the reading lists it. Beside what is asked for lies a
// sealed record of another.
void tst_SealedResults::sealedLookedForWhereTheReadingLooks()
{
    QFETCH(QString, asked);
    QFETCH(qsizetype, typed);
    QFETCH(bool, holds);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::unique_ptr<ResultsStore> writing = ResultsStore::open(dir.path());
    writing->setKeys({ m_key->publicKey(), nullptr });
    ResultsError error;
    QVERIFY(writing->writeRecord(sampleRecord(6), error));
    const Record wanted = sampleRecord(7);
    const QString path
        = dir.filePath(RecordFormat::fileStem(wanted.started, wanted.id) + u".json"_s);
    if (asked == u"sealed"_s)
        QVERIFY(writing->writeRecord(wanted, error));
    else if (asked == u"plain"_s)
        writeContent(path, wanted.toJson());
    else if (asked == u"damaged"_s)
        writeContent(path, wanted.toJson().first(50));
    const std::unique_ptr<ResultsStore> reading = ResultsStore::open(dir.path());
    QCOMPARE(reading->holdsSealedOf(typed == 0 ? wanted.id : wanted.id.first(typed)), holds);
}

void tst_SealedResults::damagedFileRefusedAlone_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("change"); // 0 a flipped byte, 1 cut short, 2 a line added
    for (const QString &suffix : { u".json"_s, u".journal"_s }) {
        QTest::addRow("%s, a byte flipped", qPrintable(suffix)) << suffix << 0;
        QTest::addRow("%s, cut short", qPrintable(suffix)) << suffix << 1;
        QTest::addRow("%s, a line added", qPrintable(suffix)) << suffix << 2;
    }
}

// A changed or cut sealed file is damage, said so, whether or not the key is
// here (without it, whatever its form gives away); the others still read.
void tst_SealedResults::damagedFileRefusedAlone()
{
    QFETCH(QString, suffix);
    QFETCH(int, change);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString victim = dir.filePath(u"victim"_s);
    const QString others = dir.filePath(u"others"_s);
    const std::unique_ptr<ResultsStore> writing = ResultsStore::open(victim);
    writing->setKeys({ m_key->publicKey(), nullptr });
    const Record record = sampleRecord(1);
    ResultsError error;
    if (suffix == u".json"_s) {
        QVERIFY(writing->writeRecord(record, error));
    } else {
        std::unique_ptr<ResultsStore::Journal> journal;
        QVERIFY(writeJournal(*writing, record, 20, journal));
        journal->close();
    }
    const std::unique_ptr<ResultsStore> neighbour = ResultsStore::open(others);
    neighbour->setKeys({ m_key->publicKey(), nullptr });
    QVERIFY(neighbour->writeRecord(sampleRecord(2), error));

    const QString path = onlyFile(victim, suffix);
    QVERIFY(!path.isEmpty());
    QByteArray content = contentOf(path);
    const qsizetype secondLine = content.indexOf('\n') + 1;
    switch (change) {
    case 0:
        // Within the first sealed line's text, a base64 letter for another.
        content[secondLine + 10] = content.at(secondLine + 10) == 'A' ? 'B' : 'A';
        break;
    case 1:
        content.chop(suffix == u".json"_s ? 20 : content.size() - content.lastIndexOf('\n', -2));
        break;
    default:
        content += content.mid(secondLine, content.indexOf('\n', secondLine) + 1 - secondLine);
        break;
    }
    writeContent(path, content);

    const bool isRecord = suffix == u".json"_s;
    for (bool withKey : { true, false }) {
        const std::unique_ptr<ResultsStore> reading = ResultsStore::open({ victim, others });
        if (withKey)
            reading->setKeys({ std::nullopt, m_key });
        const ResultsStore::Reading read = reading->read();
        if (!isRecord && change == 1 && withKey) {
            // A journal cut at a line's end is a journal with fewer answers,
            // as a plain one is: only a sealed stream's end could tell, and a
            // journal has none until it is closed for good.
            QCOMPARE(read.records.size(), 2);
            QVERIFY(read.errors.isEmpty());
            continue;
        }
        QCOMPARE(read.records.size(), withKey ? 1 : 0);
        QCOMPARE(read.errors.size(), withKey ? 1 : 2);
        const auto victimError = std::find_if(read.errors.begin(), read.errors.end(),
            [](const ResultsError &e) { return e.path.contains(u"victim"_s); });
        QVERIFY(victimError != read.errors.end());
        // Without the key only the file's form can be judged: a record cut
        // or grown is found out, a changed letter or a journal's line is not,
        // and the file is named as sealed for a key not here.
        const bool damaged = withKey || (isRecord && change != 0);
        QCOMPARE(int(victimError->kind),
            int(damaged ? ResultsError::Kind::Damaged : ResultsError::Kind::SealedWithoutKey));
    }
}

// A sealed journal goes on with the key that opens it, sealed for it still,
// and every answer from before and after the break is read back.
void tst_SealedResults::sealedJournalResumes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Record record = sampleRecord(4);
    {
        const std::unique_ptr<ResultsStore> writing = ResultsStore::open(dir.path());
        writing->setKeys({ m_key->publicKey(), nullptr });
        std::unique_ptr<ResultsStore::Journal> journal;
        QVERIFY(writeJournal(*writing, record, 12, journal));
        journal->close();
    }
    const QString shortId = record.id.left(8);

    ResultsStore::Resumable found;
    ResultsStore::ResumeRefusal refusal;
    const std::unique_ptr<ResultsStore> locked = ResultsStore::open(dir.path());
    QVERIFY(!locked->findResumable(shortId, found, refusal));
    QCOMPARE(refusal.reason, ResultsStore::ResumeRefusal::Reason::Sealed);

    const std::unique_ptr<ResultsStore> store = ResultsStore::open(dir.path());
    store->setKeys({ std::nullopt, m_key });
    refusal = {};
    QVERIFY(store->findResumable(shortId, found, refusal));
    QCOMPARE(found.record.answeredCount(), 12);
    Record resumed;
    std::unique_ptr<ResultsStore::Journal> journal
        = store->resumeJournal(found, record.started.addSecs(600), resumed, refusal);
    QVERIFY(journal);
    QCOMPARE(resumed.nextItem(), 13);
    ResultsError error;
    for (int item = 13; item <= 20; ++item) {
        const auto index = std::size_t(item - 1);
        QVERIFY(journal->append(RecordFormat::journalAnswerLine(item, record.answers[index], 10)
                + RecordFormat::journalContinueLine(item, record.itemMs[index]),
            error));
    }
    journal->close();

    const QString path = onlyFile(dir.path(), u".journal"_s);
    const QByteArray content = contentOf(path);
    QVERIFY(Sealing::isSealed(content));
    QVERIFY(!content.contains(record.subjectName.toUtf8()));
    QVERIFY(!content.contains("resumed"));
    QCOMPARE(content.count(Sealing::Magic.toByteArray()), 2); // a part of its own since the break

    const ResultsStore::Reading read = store->read();
    QVERIFY(read.errors.isEmpty());
    QCOMPARE(read.records.size(), 1);
    QCOMPARE(read.records.first().answeredCount(), 20);
    QCOMPARE(read.records.first().resumed.size(), 1);
    QCOMPARE(read.records.first().answers[19], record.answers[19]);
}

// A stick read on a PC without the practitioner's key is still copied in
// whole: the sealed files byte for byte, counted as unchecked.
void tst_SealedResults::importCopiesUnopenedAsTheyAre()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stick = dir.filePath(u"stick"_s);
    const QString here = dir.filePath(u"here"_s);
    const std::unique_ptr<ResultsStore> writing = ResultsStore::open(stick);
    writing->setKeys({ m_key->publicKey(), nullptr });
    ResultsError error;
    QVERIFY(writing->writeRecord(sampleRecord(1), error));
    std::unique_ptr<ResultsStore::Journal> journal;
    QVERIFY(writeJournal(*writing, sampleRecord(2), 9, journal));
    journal->close();

    const std::unique_ptr<ResultsStore> target = ResultsStore::open(here);
    ResultsStore::ImportSummary summary;
    QList<ResultsError> failure;
    QVERIFY(target->importFrom({ stick }, summary, failure));
    QCOMPARE(summary.added, 2);
    QCOMPARE(summary.unchecked, 2);
    QVERIFY(summary.clean());
    QStringList copied;
    for (const QString &path : filesIn(here))
        copied << QFileInfo(path).fileName();
    QStringList original;
    for (const QString &path : filesIn(stick)) {
        original << QFileInfo(path).fileName();
        QCOMPARE(contentOf(QDir(here).filePath(original.last())), contentOf(path));
    }
    QCOMPARE(copied, original);

    // Again: nothing new, and with the key the copies read whole.
    QVERIFY(target->importFrom({ stick }, summary = {}, failure));
    QCOMPARE(summary.added, 0);
    QCOMPARE(summary.present, 2);
    target->setKeys({ std::nullopt, m_key });
    const ResultsStore::Reading read = target->read();
    QVERIFY(read.errors.isEmpty());
    QCOMPARE(read.records.size(), 2);
}

void tst_SealedResults::anotherFolderSealedToo_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::newRow("the journal moved on") << false;
    QTest::newRow("the test started there") << true;
}

// The folder the save dialogs offer when the configured one fails (a stick)
// is sealed for the same key: nothing written there is plain.
void tst_SealedResults::anotherFolderSealedToo()
{
    QFETCH(bool, atStart);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder under a file can never be made: the start fails there.
    writeContent(dir.filePath(u"file"_s), "x");
    const QString first = dir.filePath(u"file/results"_s);
    const QString stick = dir.filePath(u"stick"_s);
    std::unique_ptr<ResultsStore> configured = ResultsStore::open(first);
    configured->setKeys({ m_key->publicKey(), nullptr });
    ResultsKeeper keeper(std::move(configured));
    AssessmentState state;
    state.form = 1;
    state.formText = u"Оценка руководителя"_s;
    state.subjectName = u"Петров П.П."_s;
    state.subjectJob = u"Директор завода"_s;
    state.assessorName = u"Сидорова А.А."_s;
    state.assessorJob = u"Инженер-технолог"_s;
    if (atStart) {
        QVERIFY(!keeper.start(state));
        QVERIFY(keeper.startIn(ResultsStore::open(stick)));
    } else {
        QVERIFY(!keeper.start(state));
        QVERIFY(keeper.startIn(ResultsStore::open(dir.filePath(u"plain"_s))));
        keeper.answer(1, 6);
        keeper.continued(1);
        keeper.waitForWrites();
        QVERIFY(keeper.saveTo(ResultsStore::open(stick)));
    }
    keeper.answer(2, 3);
    keeper.waitForWrites();
    const QStringList files = filesIn(stick);
    QCOMPARE(files.size(), 1);
    const QByteArray content = contentOf(files.first());
    QVERIFY(Sealing::isSealed(content));
    QVERIFY(!content.contains(state.subjectName.toUtf8()));
    QVERIFY(!content.contains(state.assessorJob.toUtf8()));
}

QTEST_GUILESS_MAIN(tst_SealedResults)
#include "tst_sealedresults.moc"
