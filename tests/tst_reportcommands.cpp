// SPDX-License-Identifier: GPL-3.0-or-later
#include "Comparison.h"
#include "PageWriter.h"
#include "Record.h"
#include "RecordStore.h"
#include "ReportCommands.h"
#include "ReportFixtures.h"

#include <QImage>
#include <QProcess>
#include "TestPlatform.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

class tst_ReportCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textTableShowsNoHiddenMeans();
    void compareNamesDamagedFilesAndFails();
    void errors_data();
    void errors();
    void pagesThroughKvirResults();
    void kvirResultsCommandLine_data();
    void kvirResultsCommandLine();
    void copiesCountOnce();
    void unsealedRecordCountsAndIsMarked();
};

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString &command, const QString &folder, const QStringList &arguments)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    const RecordStore store(folder);
    result.code = command == u"report"_s ? runReportCommand(store, arguments, out, err)
                                         : runCompareCommand(store, arguments, out, err);
    out.flush();
    err.flush();
    return result;
}

// kvir-results as a practitioner runs it, on a machine with no display: no
// platform chosen, no X or Wayland server to find.
Run runKvirResults(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : { u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s })
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KVIR_RESULTS_BINARY), arguments);
    Run result;
    if (!process.waitForFinished(60000))
        return result;
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = TestPlatform::portableOutput(QString::fromUtf8(process.readAllStandardOutput()));
    result.err = TestPlatform::portableOutput(QString::fromUtf8(process.readAllStandardError()));
    return result;
}

} // namespace

// With two subordinates and the boss on the page, neither the subordinates'
// mean nor an "others" that would reveal it may appear anywhere in the table.
void tst_ReportCommands::textTableShowsNoHiddenMeans()
{
    QTemporaryDir dir;
    const QString folder = writeFolder(dir,
        { rater(0, Subject, 4), rater(1, Subject, 2), rater(1, Subject, 2), rater(2, Subject, 6) });
    const Run result = run(u"compare"_s, folder, { u"ПЕТРОВ"_s, u"петр"_s, u"Петрович"_s });
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err, QString());
    const QStringList lines = result.out.split(u'\n');
    const auto rowD = std::find_if(
        lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(u"D "_s); });
    QVERIFY(rowD != lines.end());
    QCOMPARE(rowD->simplified(), u"D 4.00 <3 6.00 (1) - hidden - Компетенция менеджера."_s);
    QVERIFY(!result.out.contains(u"2.00"_s));
    QVERIFY(!result.out.contains(u"4.67"_s)); // (2 + 2 + 6) / 3
    QVERIFY(result.out.contains(u"self 1, subordinates 2, boss 1, colleagues 0 (4 in all)"_s));
}

// A damaged file may have been one of the manager's ratings: the comparison is
// still shown, the file is named, and the exit code says that something is amiss.
void tst_ReportCommands::compareNamesDamagedFilesAndFails()
{
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, threeSixtyFixture());
    QFile damaged(folder + u"/20261201-000000-broken.json"_s);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ \"format\": 1, ");
    damaged.close();

    const Run result = run(u"compare"_s, folder, { Subject });
    QCOMPARE(result.code, 1);
    QVERIFY2(result.out.startsWith(u"Comparison for "_s + Subject), qPrintable(result.out));
    QVERIFY2(result.err.contains(u"damaged record 20261201-000000-broken.json"_s),
        qPrintable(result.err));
}

void tst_ReportCommands::errors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("folderMissing");

    // $COMPLETE and $INCOMPLETE stand for record ids, $OUT for a free path,
    // $BLOCKED for a path under a plain file.
    QTest::newRow("unknown id") << u"report"_s
                                << QStringList { u"abcdef123456"_s, u"--pdf"_s, u"$OUT"_s } << 1
                                << u"kvir-results: no record with id abcdef123456"_s << false;
    QTest::newRow("incomplete record")
        << u"report"_s << QStringList { u"$INCOMPLETE"_s, u"--png"_s, u"$OUT"_s } << 1
        << u"is incomplete (0 of 145 items answered)"_s << false;
    QTest::newRow("report without a file") << u"report"_s << QStringList { u"$COMPLETE"_s } << 2
                                           << u"report needs --pdf FILE or --png FILE"_s << false;
    QTest::newRow("report of two ids")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"$INCOMPLETE"_s, u"--pdf"_s, u"$OUT"_s }
        << 2 << u"exactly one record id"_s << false;
    QTest::newRow("file name missing") << u"report"_s << QStringList { u"$COMPLETE"_s, u"--pdf"_s }
                                       << 2 << u"--pdf needs a file name"_s << false;
    QTest::newRow("unknown option")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--svg"_s, u"$OUT"_s } << 2
        << u"unknown option --svg"_s << false;
    QTest::newRow("unwritable report")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--pdf"_s, u"$BLOCKED"_s } << 1
        << u"cannot write "_s << false;
    QTest::newRow("missing folder")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--pdf"_s, u"$OUT"_s } << 1
        << u"no results folder at "_s << true;
    QTest::newRow("subject without records")
        << u"compare"_s << QStringList { u"Сидоров"_s, u"--pdf"_s, u"$OUT"_s } << 1
        << u"kvir-results: no finished records about \"Сидоров\"\n"_s << false;
    QTest::newRow("surname alone")
        << u"compare"_s << QStringList { u"петров"_s } << 1
        << u"no finished records about \"петров\"; names that contain it: \"Петров Пётр\""_s
        << false;
    QTest::newRow("subject with only an unfinished record")
        << u"compare"_s << QStringList { u"Иванов"_s, u"И."_s } << 1 << u"(1 incomplete)"_s
        << false;
    QTest::newRow("compare without a subject")
        << u"compare"_s << QStringList { u"--png"_s, u"$OUT"_s } << 2 << u"compare needs the name"_s
        << false;
    QTest::newRow("unwritable comparison")
        << u"compare"_s << QStringList { u"петров"_s, u"пётр"_s, u"--png"_s, u"$BLOCKED"_s } << 1
        << u"cannot write "_s << false;
}

void tst_ReportCommands::errors()
{
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, folderMissing);

    QTemporaryDir dir;
    const Record complete = rater(0, u"Петров  Пётр"_s, 4);
    Record incomplete = rater(1, u"Иванов И."_s, 4);
    incomplete.complete = false;
    const QString folder
        = folderMissing ? dir.filePath(u"nowhere"_s) : writeFolder(dir, { complete, incomplete });
    const QString out = dir.filePath(u"page.out"_s);
    QFile blocker(dir.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    for (QString &argument : arguments) {
        argument.replace(u"$COMPLETE"_s, complete.id)
            .replace(u"$INCOMPLETE"_s, incomplete.id)
            .replace(u"$OUT"_s, out)
            .replace(u"$BLOCKED"_s, blocker.fileName() + u"/page.out"_s);
    }
    const Run result = run(command, folder, arguments);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY2(result.err.startsWith(u"kvir-results: "_s), qPrintable(result.err));
    QCOMPARE(result.err.count(u'\n'), 1);
    QCOMPARE(result.out, QString());
    QVERIFY(!QFile::exists(out));
}

void tst_ReportCommands::pagesThroughKvirResults()
{
    QTemporaryDir dir;
    const QList<Record> records = threeSixtyFixture();
    const QString folder = writeFolder(dir, records);
    const QString pdf = dir.filePath(u"profile.pdf"_s);
    const QString png = dir.filePath(u"compare.png"_s);

    const Run report = runKvirResults(
        { u"--dir"_s, folder, u"report"_s, records.first().id.left(8), u"--pdf"_s, pdf });
    QVERIFY2(report.code == 0, qPrintable(report.err));
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.read(5) == "%PDF-");

    const Run compare = runKvirResults({ u"compare"_s, u"Петров"_s, u"Петр"_s, u"Петрович"_s,
        u"--png"_s, png, u"--dir"_s, folder });
    QVERIFY2(compare.code == 0, qPrintable(compare.err));
    QCOMPARE(QImage(png).size(), PageWriter::pngSize(QPageLayout::Landscape));
}

void tst_ReportCommands::kvirResultsCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    QTest::newRow("comparison table")
        << QStringList { u"compare"_s, u"петров пётр петрович"_s } << 0
        << u"D      5.00   4.00 (3)      6.00 (1)  3.33 (3)    4.00 (7)  +1.00 *  Компетенция менеджера.\n"_s
        << QString();
    QTest::newRow("help") << QStringList { u"report"_s, u"--help"_s } << 0
                          << u"usage: kvir-results [--dir DIR] report ID"_s << QString();
    QTest::newRow("incomplete record") << QStringList { u"report"_s, u"$INCOMPLETE"_s, u"--png"_s,
        u"x.png"_s } << 1 << QString() << u"is incomplete"_s;
    QTest::newRow("nobody of that name")
        << QStringList { u"compare"_s, u"Сидоров"_s } << 1 << QString()
        << u"kvir-results: no finished records about \"Сидоров\"\n"_s;
    QTest::newRow("report of nothing")
        << QStringList { u"report"_s } << 2 << QString() << u"report needs exactly one record id"_s;
}

void tst_ReportCommands::kvirResultsCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QTemporaryDir dir;
    QList<Record> records = threeSixtyFixture();
    Record incomplete = rater(1, Subject, 4);
    incomplete.complete = false;
    records << incomplete;
    arguments.replaceInStrings(u"$INCOMPLETE"_s, incomplete.id);
    arguments.replaceInStrings(u"x.png"_s, dir.filePath(u"x.png"_s));
    const Run result
        = runKvirResults(QStringList { u"--dir"_s, writeFolder(dir, records) } + arguments);
    QCOMPARE(result.code, code);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    if (err.isEmpty())
        QCOMPARE(result.err, QString());
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    QVERIFY(!QFile::exists(dir.filePath(u"x.png"_s)));
}

// A rating copied twice (to a second folder, or under another name in the
// same one) is still one rater: three colleagues stay three.
void tst_ReportCommands::copiesCountOnce()
{
    QTemporaryDir dir;
    const QList<Record> records = threeSixtyFixture();
    const QString folder = writeFolder(dir, records);
    const QString second = dir.filePath(u"second"_s);
    QVERIFY(QDir().mkpath(second));
    const Record &colleague = records.at(5);
    QCOMPARE(colleague.form, int(Comparison::Colleagues));
    const QString stem = RecordFormat::fileStem(colleague.started, colleague.id) + u".json"_s;
    QVERIFY(QFile::copy(folder + u'/' + stem, second + u'/' + stem));
    QVERIFY(QFile::copy(folder + u'/' + stem, folder + u"/copy.json"_s));

    const Run result = runKvirResults(
        { u"--dir"_s, folder, u"compare"_s, Subject, u"--dir"_s, second, u"--dir"_s, folder });
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err, QString());
    QVERIFY2(result.out.contains(u"self 1, subordinates 3, boss 1, colleagues 3 (8 in all)\n"_s),
        qPrintable(result.out));
    QVERIFY(result.out.contains(
        u"D      5.00   4.00 (3)      6.00 (1)  3.33 (3)    4.00 (7)  +1.00 *  Компетенция менеджера.\n"_s));
}

// A test answered to its end whose record was never written counts as
// finished, and says where it came from.
void tst_ReportCommands::unsealedRecordCountsAndIsMarked()
{
    QTemporaryDir dir;
    QList<Record> records = threeSixtyFixture();
    const Record unsealed = records.takeAt(1);
    const QString folder = writeFolder(dir, records);
    QByteArray journal = RecordFormat::journalHeaderLine(unsealed);
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        journal
            += RecordFormat::journalAnswerLine(item, unsealed.answers[std::size_t(item - 1)], 5);
        journal += RecordFormat::journalContinueLine(item, 3000);
    }
    QFile file(
        folder + u'/' + RecordFormat::fileStem(unsealed.started, unsealed.id) + u".journal"_s);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(journal) == journal.size());
    file.close();

    const Run table = run(u"compare"_s, folder, { Subject });
    QCOMPARE(table.code, 0);
    QVERIFY2(
        table.out.contains(
            u"subordinates 3, boss 1, colleagues 3 (8 in all); 1 of them unsealed (read from their journals)\n"_s),
        qPrintable(table.out));

    const QString pdf = dir.filePath(u"unsealed.pdf"_s);
    const Run report = run(u"report"_s, folder, { unsealed.id, u"--pdf"_s, pdf });
    QVERIFY2(report.code == 0, qPrintable(report.err));
    QString skip;
    const QStringList lines = pdfLines(pdf, skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY2(
        lines.join(u'\n').contains(u"(восстановлено по журналу)"_s), qPrintable(lines.join(u'\n')));
}

QTEST_MAIN(tst_ReportCommands)
#include "tst_reportcommands.moc"
