// SPDX-License-Identifier: GPL-3.0-or-later
#include "assessment/AssessmentForm.h"
#include "results/PractitionerKey.h"
#include "results/Record.h"
#include "results/ResultsLocation.h"
#include "results/Sealing.h"
#include "tests/platform/TestPlatform.h"

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QtTest/QtTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

// The practitioner's key as the programs use it: kvir-results key new and
// show, the participant's program (the results driver, which opens its store
// as the window program does) sealing for a key it is given, and kvir-results
// reading sealed and plain results with the passphrase typed on its input.
class tst_SealedCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void keyMadeOnce();
    void keyRefused_data();
    void keyRefused();
    void participantSeals_data();
    void participantSeals();
    void garbledKeyWritesNothing();
    void folderSealedOnLinuxReads();
    void passphraseAskedOnlyForWhatIsRead_data();
    void passphraseAskedOnlyForWhatIsRead();
    void terminalNeverEchoesThePassphrase();

private:
    // Each test works in a subfolder of its own here, so keys and results of one are not met by
    // another; the whole folder goes with the test object.
    QTemporaryDir m_scratch;
    // Given to every program started and set for this process too, so that both sides look for the
    // user's settings in the same place.
    QString m_configHome;
};

namespace {

// Kept as UTF-8 bytes because it is written to the program's input as it stands and searched for
// in raw file content.
const QByteArray Passphrase = "длинная фраза практика 7";

struct Result
{
    // -1 stays when the program did not start or ran out of time, and -2 stands for a crash;
    // neither can pass for the 0 or 1 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

QProcessEnvironment environmentFor(const QString &practitioner, const QString &configHome)
{
    // The rest of the environment is inherited; the two variables set here decide whose key folder
    // and whose settings the program sees.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KVIR_PRACTITIONER_DIR"_s, practitioner);
    environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
    return environment;
}

// kvir-results with `input` on its standard input (closed after it).
Result run(const QStringList &arguments, const QByteArray &input, const QString &practitioner,
    const QString &configHome)
{
    QProcess process;
    process.setProcessEnvironment(environmentFor(practitioner, configHome));
    process.start(QStringLiteral(KVIR_RESULTS_BINARY), arguments);
    Result result;
    if (!process.waitForStarted(30000))
        return result;
    process.write(input);
    // The end of input lets a program waiting for a passphrase go on: with an empty `input` it
    // finds nothing typed instead of waiting for the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = TestPlatform::portableOutput(QString::fromUtf8(process.readAllStandardOutput()));
    result.err = TestPlatform::portableOutput(QString::fromUtf8(process.readAllStandardError()));
    return result;
}

// The results driver: `count` answers, then the finish (145) or a kill.
bool drive(int count, const QString &folder, const QString &practitioner, const QString &configHome,
    QByteArray &output)
{
    QProcess driver;
    driver.setProcessEnvironment(environmentFor(practitioner, configHome));
    // Error messages land in `output` as well, which is where garbledKeyWritesNothing() looks for
    // the name of the bad key file.
    driver.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments { QString::number(count), u"--results"_s, folder };
    if (count == 145)
        arguments << u"--finish"_s;
    // Text mode turns Windows line ends into '\n', so that the line looked for below matches there
    // too.
    driver.start(
        QStringLiteral(KVIR_RESULTS_DRIVER), arguments, QIODevice::ReadWrite | QIODevice::Text);
    if (!driver.waitForStarted(30000))
        return false;
    // The line end is part of what is looked for: without it "answered 3" would be found in
    // "answered 30".
    const QByteArray last
        = count == 145 ? "finished" : "answered " + QByteArray::number(count) + '\n';
    // The whole of `output` is searched each time, since a read may end in the middle of a line.
    // For the same reason the caller has to pass an empty buffer: an earlier drive's text could
    // satisfy the search at once.
    while (!output.contains(last) && driver.state() == QProcess::Running) {
        // False comes after 30 seconds of silence or when the driver has ended; the search at the
        // end then decides the outcome.
        if (!driver.waitForReadyRead(30000))
            break;
        output += driver.readAll();
    }
    // A kill leaves the folder as a sudden end of the program would, with an assessment begun and
    // not finished. With 145 answers the driver is left to end by itself.
    if (count != 145)
        driver.kill();
    driver.waitForFinished(30000);
    // Output that came between the last read and the exit is still taken in before the final
    // search.
    output += driver.readAll();
    return output.contains(last);
}

QStringList filesIn(const QString &folder)
{
    QStringList files;
    // Hidden files and subfolders are included, so that a leftover under a dotted name also counts
    // as something written.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty array, so a test that relies on the
    // content has to check that it is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A short write counts as failure. The file is closed when the function returns, so a program
    // started next finds the full content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

// A practitioner's folder with a key made by kvir-results itself.
bool makeKey(const QString &practitioner, const QString &configHome, Sealing::PublicKey &made)
{
    // The passphrase goes in twice, a line each, because the program asks for it again to confirm
    // it.
    const Result result = run(
        { u"key"_s, u"new"_s }, Passphrase + '\n' + Passphrase + '\n', practitioner, configHome);
    if (result.exitCode != 0)
        return false;
    // The public key is taken from the file that the program wrote, not from its output, so the
    // tests seal for what a participant would be given.
    const auto key = Sealing::PublicKey::fromText(
        QString::fromLatin1(contentOf(practitioner + u"/kvirqel-key.pub"_s)));
    if (!key)
        return false;
    made = *key;
    return true;
}

// A finished record of `subject`, started `minute` minutes into a day.
Record finishedRecord(const QString &subject, int minute)
{
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.form = 1;
    record.formText = assessmentFormText(1);
    record.subjectName = subject;
    record.subjectJob = u"Директор"_s;
    record.assessorName = u"Сидорова А.А."_s;
    // A fixed offset of three hours keeps the start independent of the time zone of the machine
    // running the test. Minute 30 gives 09:30.
    record.started
        = QDateTime(QDate(2026, 12, 1), QTime(9, 0), QTimeZone(3 * 3600)).addSecs(minute * 60);
    // The id is made from the start time, so `started` has to be set before it.
    record.id = RecordFormat::newId(record.started);
    record.finished = record.started.addSecs(1200);
    record.answers.fill(4);
    record.itemMs.fill(3000);
    // Totals are computed from the answers just filled in, so that the record agrees with itself;
    // filling the answers later would leave them stale.
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

} // namespace

void tst_SealedCli::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    m_configHome = m_scratch.filePath(u"config"_s);
    // The user's settings that this process writes are the programs' too.
    qputenv("XDG_CONFIG_HOME", m_configHome.toLocal8Bit());
    // The same names as the programs use, so that settings opened by default in this process would
    // be theirs.
    QCoreApplication::setOrganizationName(QString::fromLatin1(ResultsLocation::Organisation));
    QCoreApplication::setApplicationName(QString::fromLatin1(ResultsLocation::Application));
}

// Runs after each test function and each data row. The key that participantSeals() puts in the
// settings would otherwise be picked up by later drives, and on Windows the native settings are
// the registry, which does not vanish with the scratch folder.
void tst_SealedCli::cleanup()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(ResultsLocation::Organisation),
        QString::fromLatin1(ResultsLocation::Application));
    settings.remove(QString::fromLatin1(PractitionerKey::PublicKeySetting));
}

// The key is made once, under the passphrase typed twice, and never replaced;
// the key file holds the private key only under it.
void tst_SealedCli::keyMadeOnce()
{
    const QString practitioner = m_scratch.filePath(u"made-once"_s);
    Sealing::PublicKey made;
    QVERIFY(makeKey(practitioner, m_configHome, made));
    const QString keyFile = practitioner + u"/kvirqel-key"_s;
    const QByteArray content = contentOf(keyFile);
    QVERIFY(!content.isEmpty());
    QVERIFY(!content.contains(Passphrase));
    // The public key can be read out of the key file with no passphrase given, and has to be the
    // one in kvirqel-key.pub.
    QCOMPARE(Sealing::PublicKey::ofKeyFile(content), std::optional(made));
    // 0600 lets only the owner read and write the key; the check is left out where the platform
    // has no such modes.
    if (TestPlatform::hasFileModes())
        QCOMPARE(TestPlatform::modeOf(keyFile), 0600);

    // Nothing is typed here: showing the public key has to work without the passphrase.
    const Result shown = run({ u"key"_s, u"show"_s }, {}, practitioner, m_configHome);
    QCOMPARE(shown.exitCode, 0);
    QVERIFY2(shown.out.contains(made.toText()), qPrintable(shown.out));
    QVERIFY(shown.out.contains(made.fingerprint()));

    const Result again = run(
        { u"key"_s, u"new"_s }, Passphrase + '\n' + Passphrase + '\n', practitioner, m_configHome);
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.contains(u"уже есть"_s), qPrintable(again.err));
    // The refusal alone is not enough: the key file has to be the same byte for byte, or results
    // sealed earlier could no longer be opened.
    QCOMPARE(contentOf(keyFile), content);
}

void tst_SealedCli::keyRefused_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("said");
    // A piece of the message expected on the standard error, enough to tell one reason for refusal
    // from another.
    QTest::newRow("no passphrase") << QByteArray() << u"не введена"_s;
    // Five Cyrillic letters take ten bytes in UTF-8, so this row also shows that the limit of 8
    // counts characters: counted in bytes, the phrase would be long enough.
    QTest::newRow("too short") << QByteArray("корот\nкорот\n") << u"короче 8"_s;
    QTest::newRow("typed differently")
        << QByteArray(Passphrase + '\n' + Passphrase + "x\n") << u"не совпали"_s;
    // Input that ends after the first line is reported as a mismatch, not as a passphrase that was
    // not typed.
    QTest::newRow("second one missing") << QByteArray(Passphrase + '\n') << u"не совпали"_s;
}

void tst_SealedCli::keyRefused()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, said);
    // The row's name makes the folder its own, so no row can be refused merely because a key is
    // already there.
    const QString practitioner
        = m_scratch.filePath(u"refused-"_s + QString::fromLatin1(QTest::currentDataTag()));
    const Result result = run({ u"key"_s, u"new"_s }, input, practitioner, m_configHome);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(said), qPrintable(result.err));
    // A refused passphrase may not leave a key file behind, even an empty one, since a key that
    // exists is not replaced.
    QVERIFY(!QFileInfo::exists(practitioner + u"/kvirqel-key"_s));
}

void tst_SealedCli::participantSeals_data()
{
    QTest::addColumn<bool>("inSettings");
    QTest::newRow("kvirqel-key.pub beside the results folder") << false;
    QTest::newRow("the user's setting results/publicKey") << true;
}

// Given the public key, the participant's program leaves nothing readable:
// no typed name, answer or total in any file. kvir-results reads it all back
// with the passphrase, and names each sealed file without it.
void tst_SealedCli::participantSeals()
{
    QFETCH(bool, inSettings);
    const QString base = m_scratch.filePath(inSettings ? u"settings"_s : u"beside"_s);
    const QString practitioner = base + u"/practitioner"_s;
    const QString results = base + u"/share/results"_s;
    Sealing::PublicKey key;
    QVERIFY(makeKey(practitioner, m_configHome, key));
    QVERIFY(QDir().mkpath(results));
    if (inSettings) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromLatin1(ResultsLocation::Organisation),
            QString::fromLatin1(ResultsLocation::Application));
        settings.setValue(QString::fromLatin1(PractitionerKey::PublicKeySetting), key.toText());
        // The driver is another process and reads the settings from where they are stored, so they
        // have to be written out before it starts.
        settings.sync();
    } else {
        // The copy lies next to `results`, not in it. The folder `share` exists already, made by
        // mkpath() above, as QFile::copy() makes no folders.
        QVERIFY(
            QFile::copy(practitioner + u"/kvirqel-key.pub"_s, base + u"/share/kvirqel-key.pub"_s));
    }
    // The participant's PC has no practitioner's folder of its own.
    const QString participant = base + u"/participant"_s;
    QByteArray output;
    QVERIFY2(drive(145, results, participant, m_configHome, output), output.constData());
    // Emptied because drive() searches everything in the buffer, the first run's lines included.
    output.clear();
    QVERIFY2(drive(30, results, participant, m_configHome, output), output.constData());

    const QStringList files = filesIn(results);
    // One file for the finished assessment and one for the one killed after 30 answers.
    QCOMPARE(files.size(), 2);
    // What the driver types and answers: its names, and the record's fields.
    const QList<QByteArray> clear { "Ковалёва", "Орлов", "Инженер", "subjectName", "answers",
        "totals", "\"answer\"", "assessorName" };
    for (const QString &path : files) {
        const QByteArray content = contentOf(path);
        QVERIFY2(Sealing::isSealed(content), qPrintable(path));
        // Names are searched for as UTF-8 bytes, the rest as JSON field names: finding either
        // would mean that part of a record was written unsealed.
        for (const QByteArray &word : clear)
            QVERIFY2(!content.contains(word), qPrintable(path + u": "_s + QString::fromUtf8(word)));
    }

    const Result listed
        = run({ u"--dir"_s, results, u"list"_s }, Passphrase + '\n', practitioner, m_configHome);
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.err.isEmpty(), qPrintable(listed.err));
    QVERIFY(listed.out.contains(u"Ковалёва Н. Н."_s));
    QVERIFY(listed.out.contains(u"завершена"_s));
    // The count is accepted with no-break spaces or with plain ones.
    QVERIFY(listed.out.contains(u"не завершена (30\u00A0из\u00A0145)"_s)
        || listed.out.contains(u"не завершена (30 из 145)"_s));

    // A wrong passphrase and none at all: both fail, each with its own message.
    for (const QByteArray &input : { QByteArray("не та фраза\n"), QByteArray() }) {
        const Result refused
            = run({ u"--dir"_s, results, u"list"_s }, input, practitioner, m_configHome);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(input.isEmpty() ? u"парольная фраза не введена"_s
                                                      : u"неверная парольная фраза"_s),
            qPrintable(refused.err));
        // Two, because each sealed file gets its own line naming the key it needs, which has to be
        // possible without opening it.
        QCOMPARE(refused.err.count(u"запечатана для ключа "_s + key.fingerprint()), 2);
        QVERIFY(!refused.out.contains(u"Ковалёва"_s));
    }
}

// A key given that is not one stops the participant's program before a
// single answer is asked for: nothing is written in the clear instead.
void tst_SealedCli::garbledKeyWritesNothing()
{
    const QString base = m_scratch.filePath(u"garbled"_s);
    const QString results = base + u"/results"_s;
    QVERIFY(QDir().mkpath(results));
    // The beginning looks like a public key and the rest is not one, so the file is found and then
    // fails to be read as a key.
    QVERIFY(writeContent(base + u"/kvirqel-key.pub"_s, "kvirqel-public-key-1:not-a-key\n"));
    QByteArray output;
    // Failure is what is wanted: the line "answered 3" may not appear.
    QVERIFY(!drive(3, results, base + u"/practitioner"_s, m_configHome, output));
    QVERIFY2(output.contains("kvirqel-key.pub"), output.constData());
    QVERIFY(filesIn(results).isEmpty());
}

// A folder sealed by the Linux build, with its key file, read by this build
// (on Windows: the cross-built one under Wine) as it was written there.
void tst_SealedCli::folderSealedOnLinuxReads()
{
    const QString base = m_scratch.filePath(u"from-linux"_s);
    const QString practitioner = base + u"/practitioner"_s;
    const QString results = base + u"/results"_s;
    QVERIFY(QDir().mkpath(practitioner) && QDir().mkpath(results));
    QDirIterator fixture(u":/sealed-linux"_s, QDir::Files, QDirIterator::Subdirectories);
    while (fixture.hasNext()) {
        const QString from = fixture.next();
        const QString name = QFileInfo(from).fileName();
        // Files are sorted by name alone: the key goes to the practitioner's folder, expected
        // texts beside it, and everything else is taken for results.
        const QString to = name == u"kvirqel-key"_s ? practitioner + u'/' + name
            : name.endsWith(u".txt"_s)              ? base + u'/' + name
                                                    : results + u'/' + name;
        // Written anew instead of copied: QFile::copy() from a resource leaves a read-only file,
        // and one of these is changed further down.
        QVERIFY(writeContent(to, contentOf(from)));
    }
    const QByteArray passphrase = "фикстура ключа практика\n";
    const Result listed
        = run({ u"--dir"_s, results, u"list"_s }, passphrase, practitioner, m_configHome);
    QCOMPARE(listed.exitCode, 0);
    QVERIFY2(listed.err.isEmpty(), qPrintable(listed.err));
    QVERIFY(listed.out.contains(u"398c3e5f3c6e46aa8273e000b39c09b7"_s));
    QVERIFY(listed.out.contains(u"c2778b65f6c04985a85e33b714f07fe5"_s));
    QCOMPARE(listed.out.count(u"Ковалёва Н. Н."_s), 2);

    // Six characters are enough to name the record, as the other id begins differently.
    const Result shown = run(
        { u"--dir"_s, results, u"show"_s, u"398c3e"_s }, passphrase, practitioner, m_configHome);
    QCOMPARE(shown.exitCode, 0);
    // What stands above the table is left out of the comparison; from the heading "Шкала" on, the
    // text has to match the expected one exactly.
    const QString table = shown.out.mid(shown.out.indexOf(u"Шкала"_s));
    QCOMPARE(table, QString::fromUtf8(contentOf(base + u"/show-totals.txt"_s)));

    // A byte changed: that record alone is refused, the journal still read.
    const QString record = results + u"/20270102-233054-398c3e5f3c6e46aa8273e000b39c09b7.json"_s;
    QByteArray content = contentOf(record);
    // Twenty bytes past the first line end, so that the first line stays whole and the damage
    // falls in what follows it.
    const qsizetype at = content.indexOf('\n') + 20;
    // Whatever was there, the byte does change: 'A' becomes 'B' and anything else becomes 'A'.
    content[at] = content.at(at) == 'A' ? 'B' : 'A';
    QVERIFY(writeContent(record, content));
    const Result damaged
        = run({ u"--dir"_s, results, u"list"_s }, passphrase, practitioner, m_configHome);
    // One unreadable record is enough for exit code 1, even though the other one is still listed.
    QCOMPARE(damaged.exitCode, 1);
    QVERIFY2(
        damaged.err.contains(u"398c3e5f3c6e46aa8273e000b39c09b7.json"_s), qPrintable(damaged.err));
    QVERIFY2(damaged.err.contains(u"изменен или обрезан"_s), qPrintable(damaged.err));
    QVERIFY(damaged.out.contains(u"c2778b65f6c04985a85e33b714f07fe5"_s));
}

// On a terminal the passphrase is typed without echo, and the terminal's echo
// is back once it has been read: nothing of it ever reaches the screen.
void tst_SealedCli::passphraseAskedOnlyForWhatIsRead_data()
{
    QTest::addColumn<QStringList>("command"); // the id typed after the first word
    QTest::addColumn<bool>("sealed"); // the record asked for is the sealed one
    QTest::addColumn<qsizetype>("typed"); // how much of its id; 0: all
    // Whether the program is expected to want the passphrase, seen from its complaint when none is
    // typed.
    QTest::addColumn<bool>("asked");
    QTest::newRow("show, a plain record's whole id")
        << QStringList { u"show"_s } << false << qsizetype(0) << false;
    // %PDF stands for a path that is known only once the row's folder is; the test puts it in.
    QTest::newRow("report, a plain record's whole id")
        << QStringList { u"report"_s, u"--pdf"_s, u"%PDF"_s } << false << qsizetype(0) << false;
    QTest::newRow("show, a sealed record's whole id")
        << QStringList { u"show"_s } << true << qsizetype(0) << true;
    // Only a whole id spares the question: with eight characters of it, even a plain record leads
    // to the passphrase.
    QTest::newRow("show, the beginning of a plain record's id")
        << QStringList { u"show"_s } << false << qsizetype(8) << true;
    // The norm is taken from all records in the folder, the sealed one among them, so the plain
    // record's whole id does not help here.
    QTest::newRow("report with a norm of the whole folder")
        << QStringList { u"report"_s, u"--norms"_s, u"--pdf"_s, u"%PDF"_s } << false << qsizetype(0)
        << true;
}

// With the practitioner's key here, the passphrase is asked for when what a
// command reads is sealed: for one assessment named by its whole id, only its
// own files are looked at, as they are read, and a plain one among sealed
// ones is shown with nothing asked.
void tst_SealedCli::passphraseAskedOnlyForWhatIsRead()
{
    QFETCH(QStringList, command);
    QFETCH(bool, sealed);
    QFETCH(qsizetype, typed);
    QFETCH(bool, asked);
    const QString base
        = m_scratch.filePath(u"asked-"_s + QString::fromLatin1(QTest::currentDataTag()));
    const QString practitioner = base + u"/practitioner"_s;
    const QString results = base + u"/results"_s;
    Sealing::PublicKey key;
    QVERIFY(makeKey(practitioner, m_configHome, key));
    QVERIFY(QDir().mkpath(results));
    // Starts half an hour apart, at 09:00 and 09:30, keep the two records apart in their file
    // names.
    const Record plain = finishedRecord(u"Петров П.П."_s, 0);
    const Record closed = finishedRecord(u"Орлов О.О."_s, 30);
    // The name is built from the start and the id by the programs' own function, so that a record
    // can be found by its id.
    const auto fileOf = [&](const Record &record) {
        return results + u'/' + RecordFormat::fileStem(record.started, record.id) + u".json"_s;
    };
    QVERIFY(writeContent(fileOf(plain), plain.toJson()));
    // A record is sealed in one piece: the header, then a single closing part that holds all of
    // its JSON.
    Sealing::Sealer sealer(key, Sealing::Kind::Record);
    QVERIFY(writeContent(fileOf(closed), sealer.header() + sealer.last(closed.toJson())));

    const Record &wanted = sealed ? closed : plain;
    // The id goes right after the command word and the options after it, as in: report, id, --pdf,
    // path.
    QStringList arguments { u"--dir"_s, results, command.first(),
        typed == 0 ? wanted.id : wanted.id.first(typed) };
    for (const QString &more : command.sliced(1))
        arguments << QString(more).replace(u"%PDF"_s, base + u"/profile.pdf"_s);
    // With nothing on the input, a program that wants the passphrase has to complain. The
    // complaint therefore shows whether it asked, and it has to be there in exactly the rows
    // marked `asked`.
    const Result unasked = run(arguments, {}, practitioner, m_configHome);
    QVERIFY2(
        unasked.err.contains(u"парольная фраза не введена"_s) == asked, qPrintable(unasked.err));
    // Where nothing is asked, the command has to succeed outright and leave the standard error
    // empty.
    if (!asked) {
        QCOMPARE(unasked.exitCode, 0);
        QCOMPARE(unasked.err, QString());
    }
    // Only `show` prints the record to compare with, so report rows rest on the first run. The
    // passphrase is supplied for plain records as well and has to make no difference to them.
    if (command.first() == u"show"_s) {
        const Result given = run(arguments, Passphrase + '\n', practitioner, m_configHome);
        QCOMPARE(given.exitCode, 0);
        QVERIFY2(given.out.startsWith(u"Оценка "_s + wanted.id), qPrintable(given.out));
        QVERIFY2(
            given.out.contains(u"Оцениваемый:  "_s + wanted.subjectName), qPrintable(given.out));
    }
}

void tst_SealedCli::terminalNeverEchoesThePassphrase()
{
#ifndef Q_OS_UNIX
    QSKIP("a pseudo-terminal is POSIX's; the console's own echo is switched off on Windows");
#else
    const QString base = m_scratch.filePath(u"terminal"_s);
    const QString practitioner = base + u"/practitioner"_s;
    Sealing::PublicKey key;
    QVERIFY(makeKey(practitioner, m_configHome, key));
    // The folder `base` exists by now, as makeKey() had the practitioner's folder made inside it.
    QVERIFY(QFile::copy(practitioner + u"/kvirqel-key.pub"_s, base + u"/kvirqel-key.pub"_s));
    QByteArray output;
    QVERIFY(drive(145, base + u"/results"_s, base + u"/participant"_s, m_configHome, output));

    // O_NOCTTY keeps the new terminal from becoming the controlling one of the test itself.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    // A failed QVERIFY returns from the function, so the closing is left to a guard. Being
    // declared before `process`, it runs after the process object is gone.
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    // Both calls have to succeed before the other end of the pseudo-terminal can be opened, which
    // starting the program does.
    QVERIFY(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    QProcess process;
    process.setProcessEnvironment(environmentFor(practitioner, m_configHome));
    // Only the input is the terminal; output and errors stay on pipes. What is typed therefore has
    // to go through `master`, not through process.write().
    process.setStandardInputFile(terminal);
    process.start(
        QStringLiteral(KVIR_RESULTS_BINARY), { u"--dir"_s, base + u"/results"_s, u"list"_s });
    QVERIFY(process.waitForStarted(30000));
    // What the terminal shows: the echo of what is typed, if any.
    QByteArray shown;
    // Collects what has come to the master end, waiting up to `ms` for each further piece, and
    // stops when nothing more comes or the other end is closed.
    const auto readShown = [&](int ms) {
        pollfd polled { master, POLLIN, 0 };
        while (::poll(&polled, 1, ms) > 0 && (polled.revents & POLLIN)) {
            char buffer[256];
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            shown.append(buffer, got);
        }
    };
    // The prompt goes to the standard error; the echo would be on the terminal.
    QByteArray said;
    // The pieces of the prompt are added up until it is complete. Typing waits for it, since a
    // line sent before the program has reached its question would be echoed by the terminal
    // itself.
    QTRY_VERIFY_WITH_TIMEOUT(
        (said += process.readAllStandardError()).contains("Парольная фраза"), 30000);
    const QByteArray typed = Passphrase + '\n';
    // Bytes written to the master end arrive as if typed on a keyboard; the line end completes the
    // line for the reader.
    QCOMPARE(::write(master, typed.constData(), std::size_t(typed.size())), ssize_t(typed.size()));
    QVERIFY(process.waitForFinished(120000));
    // An echo would have waited in the pseudo-terminal until now, so reading once after the
    // program's end misses nothing.
    readShown(200);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(QString::fromUtf8(process.readAllStandardOutput()).contains(u"Ковалёва Н. Н."_s),
        "the record was not read with the passphrase typed on the terminal");
    // This word is in the prompt too, but the prompt went to the error pipe, so finding it here
    // could only mean an echo.
    QVERIFY2(!shown.contains("фраза"), shown.constData());
    termios modes {};
    // The echo setting belongs to the terminal and not to the descriptor that changed it, so
    // opening the terminal again shows how the program left it. The master end is still open,
    // which keeps the terminal in being.
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    QVERIFY(slave >= 0);
    QVERIFY(::tcgetattr(slave, &modes) == 0);
    ::close(slave);
    QVERIFY2(modes.c_lflag & ECHO, "the terminal was left without its echo");
#endif
}

// Settings and child processes need only a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_SealedCli)
#include "tst_sealedcli.moc"
