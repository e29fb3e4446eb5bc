// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ReportCommands.h"
#include "reports/Comparison.h"
#include "reports/PageWriter.h"
#include "results/Record.h"
#include "tests/ReportFixtures.h"
#include "tests/platform/TestPlatform.h"

#include <QImage>
#include <QProcess>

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
    void teamPageAndCsv();
    void statsOfTheStatisticsFixture();
    void compareAndTeamTablesForAnalysis();
    void flaggedAndNormsOptions();
    void teamOfAllWithFlaggedLeftOut();
    void normsFromTheWholeFolder_data();
    void normsFromTheWholeFolder();
    void frozenNormReloadedAndApplied();
    void showAssessorOnRequest();
    void copiesCountOnce();
    void reportIsOfTheRecordChosen();
    void unsealedRecordCountsAndIsMarked();
    void pagesDecidedAgainstEarlierOnes();
};

namespace {

struct Run
{
    // Stays -1 when the program could not be started, ran too long or crashed. The tests expect 0,
    // 1 or 2, so such a run fails them and cannot pass for an ordinary error.
    int code = -1;
    QString out;
    QString err;
};

// One command on one folder, in process, as kvir-results-pages runs it.
Run run(const QString &command, const QString &folder, const QStringList &arguments)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.code = runResultsCli(
        QStringList { u"--dir"_s, folder, command } + arguments, out, err, pageCommands());
    out.flush();
    err.flush();
    return result;
}

// kvir-results as a practitioner runs it, on a machine with no display: no
// platform chosen, no X or Wayland server to find.
Run runKvirResults(const QStringList &arguments)
{
    // Start from the inherited environment and take out just the display settings: the program may
    // still need the rest, such as library paths, to start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : { u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s })
        environment.remove(name);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KVIR_RESULTS_BINARY), arguments);
    Run result;
    // False both when the program never started and when it is still running after 60 seconds. The
    // caller then gets code -1 and empty texts.
    if (!process.waitForFinished(60000))
        return result;
    // After a crash exitCode() means nothing, so -1 is reported in its place.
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
    QCOMPARE(rowD->simplified(), u"D 4,00 <3 6,00 (1) - - скрыто - Компетенция менеджера."_s);
    QVERIFY(!result.out.contains(u"2,00"_s));
    QVERIFY(!result.out.contains(u"4,67"_s)); // (2 + 2 + 6) / 3
    // Everybody answers one score throughout, which raises the run flag; the
    // two subordinates' marks are not told, or each would be known to have it.
    QVERIFY2(result.out.contains(u"самооценка 1 (с ⚑: 1), подчиненные 2, "_s
                                 u"руководитель 1 (с ⚑: 1), коллеги 0 (всего 4)"_s),
        qPrintable(result.out));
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
    QVERIFY2(result.out.startsWith(u"Сравнение оценок: "_s + Subject), qPrintable(result.out));
    QVERIFY2(result.err.contains(u"поврежден файл 20261201-000000-broken.json"_s),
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
                                << u"kvir-results: нет оценки с id abcdef123456"_s << false;
    QTest::newRow("incomplete record")
        << u"report"_s << QStringList { u"$INCOMPLETE"_s, u"--png"_s, u"$OUT"_s } << 1
        << u"не завершена (отвечено 0\u00A0из\u00A0145 пунктов)"_s << false;
    QTest::newRow("report without a file")
        << u"report"_s << QStringList { u"$COMPLETE"_s } << 2
        << u"report: укажите --pdf FILE или --png FILE"_s << false;
    QTest::newRow("report of two ids")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"$INCOMPLETE"_s, u"--pdf"_s, u"$OUT"_s }
        << 2 << u"ровно один id оценки"_s << false;
    QTest::newRow("file name missing") << u"report"_s << QStringList { u"$COMPLETE"_s, u"--pdf"_s }
                                       << 2 << u"после --pdf укажите имя файла"_s << false;
    QTest::newRow("unknown option")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--svg"_s, u"$OUT"_s } << 2
        << u"неизвестный параметр --svg"_s << false;
    QTest::newRow("unwritable report")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--pdf"_s, u"$BLOCKED"_s } << 1
        << u"не удалось записать "_s << false;
    QTest::newRow("missing folder")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--pdf"_s, u"$OUT"_s } << 1
        << u"нет папки результатов "_s << true;
    QTest::newRow("subject without records")
        << u"compare"_s << QStringList { u"Сидоров"_s, u"--pdf"_s, u"$OUT"_s } << 1
        << u"kvir-results: нет завершенных оценок оцениваемого «Сидоров»\n"_s << false;
    QTest::newRow("surname alone")
        << u"compare"_s << QStringList { u"петров"_s } << 1
        << u"нет завершенных оценок оцениваемого «петров»; имена, в которых оно есть: «Петров Пётр»"_s
        << false;
    QTest::newRow("subject with only an unfinished record")
        << u"compare"_s << QStringList { u"Иванов"_s, u"И."_s } << 1 << u"(незавершенных: 1)"_s
        << false;
    QTest::newRow("compare without a subject")
        << u"compare"_s << QStringList { u"--png"_s, u"$OUT"_s } << 2 << u"compare: укажите имя"_s
        << false;
    QTest::newRow("unwritable comparison")
        << u"compare"_s << QStringList { u"петров"_s, u"пётр"_s, u"--png"_s, u"$BLOCKED"_s } << 1
        << u"не удалось записать "_s << false;
    QTest::newRow("team of nobody") << u"team"_s << QStringList { u"--pdf"_s, u"$OUT"_s } << 2
                                    << u"team: укажите имена или --all"_s << false;
    QTest::newRow("team of names and --all")
        << u"team"_s << QStringList { u"Петров Пётр"_s, u"--all"_s, u"--csv"_s, u"$OUT"_s } << 2
        << u"team: укажите имена или --all"_s << false;
    QTest::newRow("team with an unknown name")
        << u"team"_s << QStringList { u"Петров Пётр"_s, u"Сидоров"_s, u"--csv"_s, u"$OUT"_s } << 1
        << u"нет завершенных оценок оцениваемых «Сидоров»"_s << false;
    QTest::newRow("norms from too few managers")
        << u"compare"_s << QStringList { u"Петров Пётр"_s, u"--norms"_s, u"--pdf"_s, u"$OUT"_s }
        << 1 << u"для --norms нужно не меньше\u00A010 руководителей"_s << false;
    QTest::newRow("report does not leave out flagged")
        << u"report"_s
        << QStringList { u"$COMPLETE"_s, u"--exclude-flagged"_s, u"--pdf"_s, u"$OUT"_s } << 2
        << u"неизвестный параметр --exclude-flagged"_s << false;
    QTest::newRow("file name empty after =")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--png="_s } << 2
        << u"после --png укажите имя файла"_s << false;
    QTest::newRow("unknown option, --opt=value form")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--svg=$OUT"_s } << 2
        << u"неизвестный параметр --svg="_s << false;
    QTest::newRow("a switch given a value")
        << u"compare"_s << QStringList { u"Петров Пётр"_s, u"--norms=yes"_s, u"--pdf=$OUT"_s } << 2
        << u"неизвестный параметр --norms=yes"_s << false;
    QTest::newRow("compare does not hide the assessor")
        << u"compare"_s << QStringList { u"Петров Пётр"_s, u"--show-assessor"_s } << 2
        << u"неизвестный параметр --show-assessor (вызов: kvir-results [--dir DIR] compare"_s
        << false;
    QTest::newRow("team with both norms")
        << u"team"_s << QStringList { u"--all"_s, u"--norms"_s, u"--norms-file"_s, u"$OUT"_s } << 2
        << u"team: укажите --norms или --norms-file FILE, не оба"_s << false;
    QTest::newRow("report file given twice")
        << u"report"_s << QStringList { u"$COMPLETE"_s, u"--pdf"_s, u"$OUT"_s, u"--pdf=$OUT"_s }
        << 2 << u"--pdf указан дважды"_s << false;
    QTest::newRow("team CSV given twice")
        << u"team"_s << QStringList { u"--all"_s, u"--csv=$OUT"_s, u"--csv"_s, u"$OUT"_s } << 2
        << u"--csv указан дважды"_s << false;
}

void tst_ReportCommands::errors()
{
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, folderMissing);

    QTemporaryDir dir;
    // The doubled space is deliberate: lookups typed with a single space must match it, and
    // messages must print the name with one.
    const Record complete = rater(0, u"Петров  Пётр"_s, 4);
    Record incomplete = rater(1, u"Иванов И."_s, 4);
    incomplete.complete = false;
    // For the missing-folder row the path is named but never created, and no records are written.
    const QString folder
        = folderMissing ? dir.filePath(u"nowhere"_s) : writeFolder(dir, { complete, incomplete });
    const QString out = dir.filePath(u"page.out"_s);
    // An empty plain file used as if it were a folder. Nothing can be created beneath it, whatever
    // rights the test runs with, so the write fails reliably.
    QFile blocker(dir.filePath(u"blocker"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    for (QString &argument : arguments) {
        // The order of the replacements does not matter: $INCOMPLETE does not contain $COMPLETE,
        // because the dollar sign is part of the placeholder.
        argument.replace(u"$COMPLETE"_s, complete.id)
            .replace(u"$INCOMPLETE"_s, incomplete.id)
            .replace(u"$OUT"_s, out)
            .replace(u"$BLOCKED"_s, blocker.fileName() + u"/page.out"_s);
    }
    const Run result = run(command, folder, arguments);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY2(result.err.startsWith(u"kvir-results: "_s), qPrintable(result.err));
    // Exactly one line: a failure must not be followed by usage text or a second message.
    QCOMPARE(result.err.count(u'\n'), 1);
    // Nothing may be printed before the failure is known. This holds for the unwritable comparison
    // too: its table must not appear when its file cannot be written.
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

    // The first eight characters of the id are enough to name the record. --dir stands before the
    // command here and after the command's options in the second run; both places must work.
    const Run report = runKvirResults(
        { u"--dir"_s, folder, u"report"_s, records.first().id.left(8), u"--pdf"_s, pdf });
    QVERIFY2(report.code == 0, qPrintable(report.err));
    QFile written(pdf);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The signature that opens a PDF file, which shows that a real page file was written and not
    // just an empty one.
    QVERIFY(written.read(5) == "%PDF-");

    const Run compare = runKvirResults({ u"compare"_s, u"Петров"_s, u"Петр"_s, u"Петрович"_s,
        u"--png"_s, png, u"--dir"_s, folder });
    QVERIFY2(compare.code == 0, qPrintable(compare.err));
    // An image that is missing or cannot be decoded has size 0 x 0, so this also proves that the
    // PNG is readable.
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
        << u"D      5,00        4,00 (3)     6,00 (1)      3,33 (3)   3,67 (6)   4,00 (7)    +1,00 ▲  Компетенция менеджера.\n"_s
        << QString();
    // Each mark of the table is told under it, as on the page.
    QTest::newRow("comparison table: gap marks")
        << QStringList { u"compare"_s, Subject } << 0
        << u"\nРазница: самооценка минус все другие, отмечена ▲ (самооценка выше) или ▼ (ниже), "_s
           u"если достигает 1,00."_s
        << QString();
    QTest::newRow("comparison table: T read the other way")
        << QStringList { u"compare"_s, Subject } << 0
        << u"\nНа шкале T «Уровень напряженности» выше — хуже, и разница читается наоборот: ▲ "_s
           u"значит, что сам оцениваемый видит в коллективе больше напряженности, чем другие, ▼ "_s
           u"— меньше.\n"_s
        << QString();
    QTest::newRow("comparison table: flag mark")
        << QStringList { u"compare"_s, Subject } << 0
        << u"\n⚑: оценка с признаками для проверки (как на странице ее профиля)"_s << QString();
    QTest::newRow("help") << QStringList { u"report"_s, u"--help"_s } << 0
                          << u"вызов: kvir-results [--dir DIR] report ID"_s << QString();
    QTest::newRow("incomplete record") << QStringList { u"report"_s, u"$INCOMPLETE"_s, u"--png"_s,
        u"x.png"_s } << 1 << QString() << u"не завершена"_s;
    QTest::newRow("nobody of that name")
        << QStringList { u"compare"_s, u"Сидоров"_s } << 1 << QString()
        << u"kvir-results: нет завершенных оценок оцениваемого «Сидоров»\n"_s;
    QTest::newRow("report of nothing") << QStringList { u"report"_s } << 2 << QString()
                                       << u"report: укажите ровно один id оценки"_s;
    QTest::newRow("help, -h") << QStringList { u"team"_s, u"-h"_s } << 0
                              << u"вызов: kvir-results [--dir DIR] team SUBJECT..."_s << QString();
    // A second folder, read as one with the first: that it is missing shows it was read.
    QTest::newRow("--dir after the command")
        << QStringList { u"compare"_s, u"Сидоров"_s, u"--dir=$MISSING"_s } << 1 << QString()
        << u"kvir-results: нет папки результатов "_s;
    QTest::newRow("--png without a file, at the end") << QStringList { u"compare"_s, u"Сидоров"_s,
        u"--png"_s } << 2 << QString() << u"kvir-results: после --png укажите имя файла (вызов: "_s;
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
    arguments.replaceInStrings(u"$MISSING"_s, dir.filePath(u"nowhere"_s));
    const Run result
        = runKvirResults(QStringList { u"--dir"_s, writeFolder(dir, records) } + arguments);
    QCOMPARE(result.code, code);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    if (err.isEmpty())
        QCOMPARE(result.err, QString());
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    QVERIFY(!QFile::exists(dir.filePath(u"x.png"_s)));
}

// The team overview of three managers: a page per --pdf and the same table as
// CSV, every withheld mean given as the page's word for it, never a number.
void tst_ReportCommands::teamPageAndCsv()
{
    QTemporaryDir dir;
    QList<Record> records = threeSixtyFixture();
    // One boss and two subordinates: others would give the pair away.
    const QString hidden = u"Сидоров Сидор"_s;
    records << rater(0, hidden, 5) << rater(2, hidden, 6) << rater(1, hidden, 2)
            << rater(1, hidden, 3);
    const QString few = u"Алексеев Алексей"_s;
    for (int score : { 2, 3, 4 })
        records << rater(1, few, score);
    const QString folder = writeFolder(dir, records);
    const QString csv = dir.filePath(u"team.csv"_s);
    const QString pdf = dir.filePath(u"team.pdf"_s);

    const Run result = run(u"team"_s, folder, { u"--all"_s, u"--csv"_s, csv, u"--pdf"_s, pdf });
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5); // the header, and Petrova of the fixture with one rating
    const QStringList header = lines.first().split(u';');
    QCOMPARE(header.mid(0, 3),
        (QStringList { u"Оцениваемый"_s, u"Должность"_s, u"Записей самооценки"_s }));
    const qsizetype othersD = header.indexOf(u"D все другие"_s);
    QCOMPARE(header.at(othersD + 1), u"D самооценка"_s);
    // In alphabetical order; the decimals quoted, so that a comma taken for a
    // separator cannot split them.
    const QStringList alekseev = lines.at(1).split(u';');
    QCOMPARE(alekseev.first(), few);
    QCOMPARE(alekseev.at(othersD), u"3"_s);
    QCOMPARE(alekseev.at(othersD + 1), QString());
    const QStringList petrov = lines.at(2).split(u';');
    QCOMPARE(petrov.first(), u"Петров Пётр Петрович"_s);
    QCOMPARE(petrov.mid(2, 4), (QStringList { u"1"_s, u"3"_s, u"1"_s, u"3"_s }));
    QCOMPARE(petrov.at(othersD), u"4"_s);
    QCOMPARE(petrov.at(othersD + 1), u"5"_s);
    QCOMPARE(petrov.at(header.indexOf(u"С самооценка"_s)), u"\"4,83\""_s);
    QCOMPARE(lines.at(3).split(u';').at(othersD), u"менее 3"_s);
    const QStringList sidorov = lines.at(4).split(u';');
    QCOMPARE(sidorov.first(), hidden);
    QCOMPARE(sidorov.at(othersD), u"скрыто"_s);
    QVERIFY(!lines.at(4).contains(u"2,5"_s) && !lines.at(4).contains(u"3,67"_s));

    QString skip;
    const QString page = pdfLines(pdf, skip).join(u'\n');
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    for (const QString &name : { few, u"Петров Пётр Петрович"_s, hidden })
        QVERIFY2(page.contains(name), qPrintable(page));
    QVERIFY2(page.contains(u"скрыто"_s), qPrintable(page));
    QVERIFY2(!page.contains(u"3,67"_s), qPrintable(page));
    // The shading spans the means shown, read favourably: Alekseev's 3 the
    // lowest, and his 3 on T, turned over, the highest.
    const QString flat = QString(page).replace(u'\n', u' ').simplified();
    QVERIFY2(flat.contains(u"от самого низкого на этих страницах (3,00, светлее всего) до самого "_s
                           u"высокого (5,00, темнее всего)"_s),
        qPrintable(flat));
}

// `stats` on the statistics fixture: the figures R gives (tst_statistics holds
// them to six places) as the CSV file rounds them, a row per item, too few
// records said so per form, a page per form with records, and the table here.
void tst_ReportCommands::statsOfTheStatisticsFixture()
{
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, statisticsFixture());
    const QString csv = dir.filePath(u"stats.csv"_s);
    const QString pdf = dir.filePath(u"stats.pdf"_s);
    const Run result = run(u"stats"_s, folder, { u"--csv"_s, csv, u"--pdf"_s, pdf });
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines
        = QString::fromUtf8(file.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // A header, then per grouping and scale its row and one per item.
    QCOMPARE(lines.size(), 1 + 5 * (Scoring::ScaleCount + Scoring::ItemCount));
    const QStringList header = lines.first().split(u';');
    QCOMPARE(header.mid(0, 8),
        (QStringList { u"Оценщики"_s, u"Шкала"_s, u"Название шкалы"_s, u"Пункт"_s, u"Записей"_s,
            u"Среднее"_s, u"SD"_s, u"α"_s }));
    const auto row = [&](const QString &grouping, int scale, const QString &item) {
        for (const QString &line : lines) {
            const QStringList cells = line.split(u';');
            if (cells.at(0) == grouping && cells.at(1) == QString(Scoring::scaleLetter(scale))
                && cells.at(3) == item)
                return cells;
        }
        return QStringList();
    };
    // psych::alpha: A α 0,911 (0,859 to 0,949), 36 records; O α 0,740, its
    // item 64 an item-rest r of 0,093 and α without it 0,761.
    QCOMPARE(row(u"Все формы"_s, ScaleA, QString()).mid(4, 7),
        (QStringList { u"36"_s, u"\"3,97\""_s, u"\"1,22\""_s, u"\"0,91\""_s, u"\"0,86\""_s,
            u"\"0,95\""_s, u"7"_s }));
    const QStringList o64 = row(u"Все формы"_s, 14, u"64"_s);
    QCOMPARE(o64.at(header.indexOf(u"α без пункта"_s)), u"\"0,76\""_s);
    QCOMPARE(o64.at(header.indexOf(u"Корреляция пункта с остальными"_s)), u"\"0,09\""_s);
    // Item 12 of H, answered alike by all: no variance, left out of α.
    const QStringList h12 = row(u"Все формы"_s, 7, u"12"_s);
    QCOMPARE(h12.at(header.indexOf(u"Без разброса"_s)), u"да"_s);
    QCOMPARE(row(u"Все формы"_s, 7, QString()).at(header.indexOf(u"Пунктов в α"_s)), u"4"_s);
    const QStringList self = row(u"Самооценка"_s, ScaleA, QString());
    QCOMPARE(self.at(4), u"3"_s);
    QCOMPARE(self.at(7), QString());
    QCOMPARE(self.last(), u"мало записей: 3 (нужно не меньше\u00A030 на каждую пару пунктов)"_s);

    const Run table = run(u"stats"_s, folder, {});
    QVERIFY2(table.code == 0, qPrintable(table.err));
    QVERIFY2(table.out.contains(
                 QRegularExpression(u"\\nА\\s+36\\s+3,97\\s+1,22\\s+0,91\\s+0,86 - 0,95"_s)),
        qPrintable(table.out));
    QVERIFY(table.out.contains(u"Самооценка: записей 3"_s));

    QString skip;
    const QStringList first = pdfLines(pdf, skip, 1);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY(first.join(u' ').contains(u"Надежность шкал: все формы"_s));
    QVERIFY2(
        lineOfScale(first, ScaleA).contains(u"0,91"_s), qPrintable(lineOfScale(first, ScaleA)));
    QVERIFY(lineOfScale(first, ScaleA).contains(u"0,86 – 0,95"_s));
    QVERIFY(first.join(u' ').contains(u"страница 1 из 5"_s));
    QVERIFY(pdfLines(pdf, skip, 2).join(u' ').contains(u"Надежность шкал: самооценка"_s));
    QVERIFY(pdfLines(pdf, skip, 6).isEmpty());
}

// compare --csv and --xlsx: a row per scale with each group's figures as the
// page shows them (a withheld mean is its word, its count untold), the
// agreement where the cell may tell it; team --xlsx beside its CSV. In the
// workbooks the figures are numbers, the words text.
void tst_ReportCommands::compareAndTeamTablesForAnalysis()
{
    QTemporaryDir dir;
    QList<Record> records = threeSixtyFixture();
    const QString folder = writeFolder(dir, records);
    const QString csv = dir.filePath(u"compare.csv"_s);
    const QString xlsx = dir.filePath(u"compare.xlsx"_s);
    const Run result = run(u"compare"_s, folder, { Subject, u"--csv"_s, csv, u"--xlsx"_s, xlsx });
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QCOMPARE(result.out, QString());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines
        = QString::fromUtf8(file.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + Scoring::ScaleCount);
    const QStringList header = lines.first().split(u';');
    const QStringList rowA = lines.at(1).split(u';');
    const auto at = [&](const QString &column) { return rowA.at(header.indexOf(column)); };
    QCOMPARE(rowA.at(1), QString(Scoring::scaleLetter(ScaleA)));
    QCOMPARE(at(u"Самооценка среднее"_s), u"3"_s);
    QCOMPARE(at(u"Подчиненные среднее"_s), u"4"_s);
    QCOMPARE(at(u"Подчиненные оценщиков"_s), u"3"_s);
    QVERIFY(!at(u"Подчиненные rwg"_s).isEmpty());
    QCOMPARE(at(u"Подчиненные от"_s), QString()); // one person's own mean: never told
    QCOMPARE(at(u"Руководитель среднее"_s), u"6"_s);
    QCOMPARE(at(u"Руководитель rwg"_s), QString()); // one rater has no agreement
    QCOMPARE(at(u"Подчиненные и коллеги среднее"_s), u"\"3,67\""_s);
    QCOMPARE(at(u"Все другие среднее"_s), u"4"_s);
    QCOMPARE(at(u"Разница"_s), u"-1"_s);

    // One boss and two subordinates: "all others" withheld, by its word only.
    QList<Record> hidden { rater(0, u"Сидоров Сидор"_s, 5), rater(2, u"Сидоров Сидор"_s, 6),
        rater(1, u"Сидоров Сидор"_s, 2), rater(1, u"Сидоров Сидор"_s, 3) };
    QTemporaryDir hiddenDir;
    const QString hiddenCsv = hiddenDir.filePath(u"hidden.csv"_s);
    QVERIFY(run(u"compare"_s, writeFolder(hiddenDir, hidden),
                { u"Сидоров Сидор"_s, u"--csv"_s, hiddenCsv })
                .code
        == 0);
    QFile hiddenFile(hiddenCsv);
    QVERIFY(hiddenFile.open(QIODevice::ReadOnly));
    const QStringList hiddenA
        = QString::fromUtf8(hiddenFile.readAll().mid(3)).split(u"\r\n"_s).at(1).split(u';');
    QCOMPARE(hiddenA.at(header.indexOf(u"Все другие среднее"_s)), u"скрыто"_s);
    QCOMPARE(hiddenA.at(header.indexOf(u"Все другие оценщиков"_s)), QString());
    QCOMPARE(hiddenA.at(header.indexOf(u"Подчиненные среднее"_s)), u"менее 3"_s);

    // The table here ends with the raters who disagree, the range where it
    // may be told (three bosses) and the summary.
    QList<Record> split { rater(0, u"Иванов Иван"_s, 4, { { ScaleA, repeated(7, 7) } }),
        rater(2, u"Иванов Иван"_s, 6), rater(2, u"Иванов Иван"_s, 5),
        rater(2, u"Иванов Иван"_s, 6) };
    for (int score : { 1, 4, 7 })
        split << rater(1, u"Иванов Иван"_s, score);
    QTemporaryDir splitDir;
    const Run table = run(u"compare"_s, writeFolder(splitDir, split), { u"Иванов Иван"_s });
    QVERIFY2(table.code == 0, qPrintable(table.err));
    const QString a(Scoring::scaleLetter(ScaleA));
    const QString b(Scoring::scaleLetter(ScaleB));
    QVERIFY2(table.out.contains(u"\nСлепые зоны: %1 (+2,17)\n"_s.arg(a)), qPrintable(table.out));
    QVERIFY2(
        table.out.contains(u"Разброс средних оценщиков: %1 руководитель 5,00 - 6,00; "_s.arg(a)),
        qPrintable(table.out));
    QVERIFY(!table.out.contains(u"подчиненные 1,00 - 7,00"_s));
    QVERIFY2(table.out.contains(u"\nСильные стороны: нет\n"_s), qPrintable(table.out));
    QVERIFY2(table.out.contains(u"≠ оценщики расходятся"_s)
            && table.out.contains(u"; %1 подчиненные 0,00, "_s.arg(b)),
        qPrintable(table.out));

    const QString teamXlsx = dir.filePath(u"team.xlsx"_s);
    const Run team = run(u"team"_s, folder, { u"--all"_s, u"--xlsx"_s, teamXlsx });
    QVERIFY2(team.code == 0, qPrintable(team.err));
    QProcess unzip;
    for (const auto &[workbook, cell] :
        { std::pair { xlsx, u"D2"_s }, std::pair { teamXlsx, u"G2"_s } }) {
        unzip.start(u"unzip"_s, { u"-p"_s, workbook, u"xl/worksheets/sheet1.xml"_s });
        if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
            QSKIP("unzip is not installed");
        const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
        // A number cell has no type; a text cell is a shared string (t="s").
        const QRegularExpression number(
            u"<c r=\"%1\"(?![^>]*t=\")[^>]*><v>[0-9.]+</v>"_s.arg(cell));
        QVERIFY2(number.match(sheet).hasMatch(), qPrintable(workbook + u' ' + cell));
        QVERIFY(sheet.contains(u"<c r=\"A2\" "_s) && sheet.contains(u"t=\"s\""_s));
    }
}

// With flagged ratings left out, a manager whose every rating is flagged has
// nothing left to show: the overview of everyone goes on without them, and
// says so, instead of refusing the whole team.
void tst_ReportCommands::teamOfAllWithFlaggedLeftOut()
{
    QList<Record> records = threeSixtyFixture(); // every rating flagged
    const QString careful = u"Смирнова Анна Юрьевна"_s;
    for (int index = 0; index < 4; ++index) {
        Record record = rater(index == 0 ? 0 : 1, careful, 4);
        for (int item = 0; item < Scoring::ItemCount; ++item)
            record.answers[std::size_t(item)] = 3 + (item + index) % 3;
        Scoring::ComputeScaleTotals(record.answers, record.totals);
        records << record;
    }
    QTemporaryDir dir;
    const Run result
        = run(u"team"_s, writeFolder(dir, records), { u"--all"_s, u"--exclude-flagged"_s });
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains(careful), qPrintable(result.out));
    QVERIFY2(!result.out.contains(u"Петров Петр Петрович"_s), qPrintable(result.out));
    QVERIFY2(result.err.contains(u"не показаны"_s) && result.err.contains(Subject),
        qPrintable(result.err));
}

// Flagged ratings counted with a mark, or left out and counted as such; --norms
// refuses until ten managers show all others, then gives a percentile column.
void tst_ReportCommands::flaggedAndNormsOptions()
{
    // Petrov and eight managers rated by three subordinates each make nine.
    QList<Record> records = threeSixtyFixture();
    for (int manager = 0; manager < 9; ++manager) {
        for (int score : { 3, 4, 5 })
            records << rater(1, u"Руководитель %1"_s.arg(manager), (score + manager) % 7 + 1);
    }
    QTemporaryDir dir;
    const Run refused = run(u"compare"_s, writeFolder(dir, records.mid(0, records.size() - 3)),
        { Subject, u"--norms"_s });
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains(u"не меньше\u00A010 руководителей"_s)
            && refused.err.contains(u"в этой папке результатов их 9\n"_s),
        qPrintable(refused.err));
    QCOMPARE(refused.out, QString());

    QTemporaryDir leftDir;
    const Run left
        = run(u"compare"_s, writeFolder(leftDir, records), { Subject, u"--exclude-flagged"_s });
    QVERIFY2(left.code == 0, qPrintable(left.err));
    // Everybody in the fixture answers one score throughout: every rating is flagged.
    QVERIFY2(
        left.out.contains(u"(всего 0); не учтено записей с ⚑: 8 (самооценка 1, подчиненные 3, "_s
                          u"руководитель 1, коллеги 3)"_s),
        qPrintable(left.out));

    // Others' means on D: Petrov 4, the others 5, 6, 4.67, 3.33, 2, 3, 4, 5, 6
    // and 5: three below 4 and two level with it (Petrov himself one of them).
    for (int score : { 2, 6, 7 })
        records << rater(3, u"Руководитель 9"_s, score);
    QTemporaryDir normedDir;
    const Run normed
        = run(u"compare"_s, writeFolder(normedDir, records), { Subject, u"--norms"_s });
    QVERIFY2(normed.code == 0, qPrintable(normed.err));
    QVERIFY2(normed.out.contains(u"Процентиль: доля руководителей этой папки"_s)
            && normed.out.contains(u"норма по 11 руководителям"_s),
        qPrintable(normed.out));
    const QStringList lines = normed.out.split(u'\n');
    const auto rowD = std::find_if(
        lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(u"D "_s); });
    QVERIFY(rowD != lines.end());
    QVERIFY2(rowD->contains(u"4,00 (7)    +1,00 ▲  36 "_s), qPrintable(*rowD));
    // The headings are Cyrillic and wider than most cells: each still stands
    // over its column, counted in characters.
    const auto header = std::find_if(lines.begin(), lines.end(),
        [](const QString &line) { return line.startsWith(u"Шкала "_s); });
    QVERIFY(header != lines.end());
    for (const QString &heading :
        { u"Самооценка"_s, u"Подчиненные"_s, u"Руководитель"_s, u"Коллеги"_s, u"Вместе"_s,
            u"Все другие"_s, u"Разница"_s, u"Процентиль"_s, u"Название"_s }) {
        const qsizetype column = header->indexOf(heading);
        QVERIFY2(column > 0 && rowD->size() > column && rowD->at(column - 1) == u' '
                && rowD->at(column) != u' ',
            qPrintable(heading + u'\n' + *header + u'\n' + *rowD));
    }
    QCOMPARE(rowD->indexOf(u"Компетенция менеджера."_s), header->indexOf(u"Название"_s));
}

void tst_ReportCommands::normsFromTheWholeFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("managers");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("compare, 9 managers")
        << u"compare"_s << 9 << 1 << u"в этой папке результатов их 9\n"_s;
    QTest::newRow("compare, 11 managers")
        << u"compare"_s << 11 << 0 << u"Норма по этой папке результатов: 11 руководителей"_s;
    QTest::newRow("report, 9 managers")
        << u"report"_s << 9 << 1 << u"в этой папке результатов их 9\n"_s;
    QTest::newRow("report, 11 managers")
        << u"report"_s << 11 << 0 << u"Норма по этой папке результатов: 11 руководителей"_s;
}

// The norm is the whole folder's, whichever command asks for it: a profile's
// is not made of the one record its id names.
void tst_ReportCommands::normsFromTheWholeFolder()
{
    QFETCH(QString, command);
    QFETCH(int, managers);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Petrov of the fixture, and each of the others rated by three subordinates.
    QList<Record> records = threeSixtyFixture();
    for (int manager = 1; manager < managers; ++manager) {
        for (int score : { 3, 4, 5 })
            records << rater(1, u"Руководитель %1"_s.arg(manager), (score + manager) % 7 + 1);
    }
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, records);
    const QString pdf = dir.filePath(u"page.pdf"_s);
    const QString which = command == u"report"_s ? records.first().id : Subject;
    const Run result = run(command, folder, { which, u"--norms"_s, u"--pdf"_s, pdf });
    QCOMPARE(result.code, code);
    if (code != 0) {
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QCOMPARE(result.err, QString());
    QString skip;
    const QString page = pdfLines(pdf, skip, 1).join(u' ').simplified();
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY2(page.contains(message), qPrintable(page));
}

// A norm frozen to a file is the one later pages compare against, whatever
// ratings come after; a file that is not a norm, or altered, draws nothing.
void tst_ReportCommands::frozenNormReloadedAndApplied()
{
    QList<Record> records = threeSixtyFixture();
    for (int manager = 1; manager < 11; ++manager) {
        for (int score : { 3, 4, 5 })
            records << rater(1, u"Руководитель %1"_s.arg(manager), (score + manager) % 7 + 1);
    }
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, records);
    const QString frozen = dir.filePath(u"norm.json"_s);
    const Run freeze = run(u"norms"_s, folder, { u"freeze"_s, frozen });
    QVERIFY2(freeze.code == 0, qPrintable(freeze.err));
    QVERIFY2(
        freeze.out.startsWith(u"Норма по 11 руководителям (оценки с "_s), qPrintable(freeze.out));
    const Run before = run(u"compare"_s, folder, { Subject, u"--norms"_s });
    QVERIFY2(before.code == 0, qPrintable(before.err));

    // Five more managers, all rated high: the folder's own norm moves.
    QList<Record> later = records;
    for (int manager = 11; manager < 16; ++manager) {
        for (int score : { 6, 7, 7 })
            later << rater(1, u"Руководитель %1"_s.arg(manager), score);
    }
    QTemporaryDir laterDir;
    const QString laterFolder = writeFolder(laterDir, later);
    const Run moved = run(u"compare"_s, laterFolder, { Subject, u"--norms"_s });
    const Run kept = run(u"compare"_s, laterFolder, { Subject, u"--norms-file"_s, frozen });
    QVERIFY2(kept.code == 0, qPrintable(kept.err));
    const auto rowsOf = [](const QString &table) {
        QStringList rows;
        for (const QString &line : table.split(u'\n')) {
            if (line.size() > 2 && line.at(1) == u' ' && line.at(0).isUpper())
                rows << line;
        }
        return rows;
    };
    QCOMPARE(rowsOf(kept.out).size(), Scoring::ScaleCount);
    QCOMPARE(rowsOf(kept.out), rowsOf(before.out));
    QVERIFY(rowsOf(moved.out) != rowsOf(before.out));
    QVERIFY2(
        kept.out.contains(u"норма по 11 руководителям"_s) && kept.out.contains(u", сохранена "_s),
        qPrintable(kept.out));

    // The team's table carries the same norm's scores, frozen or as it was.
    const auto teamRow
        = [](const QString &folderRead, const QStringList &norm, const QString &path) {
              const Run team
                  = run(u"team"_s, folderRead, QStringList { Subject, u"--csv"_s, path } + norm);
              QFile table(path);
              if (team.code != 0 || !table.open(QIODevice::ReadOnly))
                  return QStringList { team.err };
              const QStringList lines
                  = QString::fromUtf8(table.readAll().mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
              return lines.size() == 2 ? lines : QStringList { team.err };
          };
    const QStringList teamBefore
        = teamRow(folder, { u"--norms"_s }, dir.filePath(u"team-before.csv"_s));
    const QStringList teamKept = teamRow(
        laterFolder, { u"--norms-file"_s, frozen }, laterDir.filePath(u"team-kept.csv"_s));
    QCOMPARE(teamBefore.size(), 2);
    QVERIFY(teamBefore.first().contains(u";D процентиль;D станайн;D T-балл;"_s));
    QCOMPARE(teamKept, teamBefore);

    const QString pdf = laterDir.filePath(u"page.pdf"_s);
    const Run page = run(u"report"_s, laterFolder,
        { records.first().id, u"--norms-file"_s, frozen, u"--pdf"_s, pdf });
    QVERIFY2(page.code == 0, qPrintable(page.err));
    QString skip;
    const QString text = pdfLines(pdf, skip, 1).join(u' ').simplified();
    if (skip.isEmpty())
        QVERIFY2(text.contains(u"11 руководителей"_s) && text.contains(u"Норма сохранена"_s),
            qPrintable(text));

    // One changed figure, and the checksum no longer holds.
    QFile file(frozen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype at = bytes.indexOf("\"managers\":");
    QVERIFY(at > 0);
    bytes.replace(at, 13, "\"managers\":12");
    const QString altered = dir.filePath(u"altered.json"_s);
    QFile out(altered);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    const QString foreign = dir.filePath(u"foreign.json"_s);
    QFile foreignFile(foreign);
    QVERIFY(
        foreignFile.open(QIODevice::WriteOnly) && foreignFile.write(records.first().toJson()) > 0);
    foreignFile.close();
    const QString refusedPdf = dir.filePath(u"refused.pdf"_s);
    for (const auto &[path, words] :
        { std::pair { altered, u"поврежден"_s }, std::pair { foreign, u"не файл нормы"_s },
            std::pair { dir.filePath(u"none.json"_s), u"файла нормы нет"_s } }) {
        const Run refused = run(u"compare"_s, laterFolder,
            { Subject, u"--norms-file"_s, path, u"--pdf"_s, refusedPdf });
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(words), qPrintable(refused.err));
        QVERIFY(!QFile::exists(refusedPdf));
    }
    const Run both
        = run(u"compare"_s, laterFolder, { Subject, u"--norms"_s, u"--norms-file"_s, frozen });
    QCOMPARE(both.code, 2);
}

// A rating of someone else names its assessor on the practitioner's own copy only.
void tst_ReportCommands::showAssessorOnRequest()
{
    QTemporaryDir dir;
    const QList<Record> records = threeSixtyFixture();
    const Record &rating = records.at(1);
    const QString folder = writeFolder(dir, records);
    for (const bool show : { false, true }) {
        // Both passes write to the same path, so the second must replace the first page. A stale
        // file would lack the name and fail the check.
        const QString pdf = dir.filePath(u"rating.pdf"_s);
        QStringList arguments { rating.id, u"--pdf"_s, pdf };
        if (show)
            arguments << u"--show-assessor"_s;
        const Run result = run(u"report"_s, folder, arguments);
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QString skip;
        const QString text = pdfLines(pdf, skip, 1).join(u'\n');
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
        // Tests both directions at once: the name must be absent without the option and present
        // with it.
        QCOMPARE(text.contains(rating.assessorName.simplified()), show);
    }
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
    QVERIFY2(result.out.contains(u"самооценка 1 (с ⚑: 1), подчиненные 3 (с ⚑: 3), "_s
                                 u"руководитель 1 (с ⚑: 1), коллеги 3 (с ⚑: 3) (всего 8)\n"_s),
        qPrintable(result.out));
    QVERIFY(result.out.contains(u"D      5,00        4,00 (3)     6,00 (1)      3,33 (3)   "_s
                                u"3,67 (6)   4,00 (7)    +1,00 ▲  Компетенция менеджера.\n"_s));
}

// The report's pages are drawn ahead from the first file named for the id,
// while the folder is still read; they are written only if the reading chooses
// that same record. Here the file so named holds another manager's rating, and
// the rating asked for is in a file named otherwise.
void tst_ReportCommands::reportIsOfTheRecordChosen()
{
    QTemporaryDir dir;
    QList<Record> records = threeSixtyFixture();
    // Both records are taken out before the folder is written, so the files put there below are
    // their sole copies. The second takeAt(0) takes what was the fixture's second record.
    const Record wanted = records.takeAt(0);
    const Record other = records.takeAt(0);
    QVERIFY(wanted.subjectName.simplified() != other.subjectName.simplified()
        || wanted.assessorName != other.assessorName);
    const QString folder = writeFolder(dir, records);
    // True only if the whole record was written. The file closes when the lambda returns, so its
    // contents are on disk before the command reads them.
    const auto put = [&](const QString &name, const Record &record) {
        QFile file(folder + u'/' + name);
        const QByteArray json = record.toJson();
        return file.open(QIODevice::WriteOnly) && file.write(json) == json.size();
    };
    // The name carries the id asked for but the contents are the other record. A report that
    // trusted the file name would print the wrong person's page.
    QVERIFY(put(RecordFormat::fileStem(wanted.started, wanted.id) + u".json"_s, other));
    QVERIFY(put(u"moved.json"_s, wanted));

    const QString pdf = dir.filePath(u"profile.pdf"_s);
    const Run result
        = run(u"report"_s, folder, { wanted.id, u"--pdf"_s, pdf, u"--show-assessor"_s });
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QString skip;
    const QString text = pdfLines(pdf, skip, 1).join(u'\n');
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY2(text.contains(wanted.id), qPrintable(text));
    QVERIFY2(!text.contains(other.id), qPrintable(text));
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
            u"подчиненные 3 (с ⚑: 3), руководитель 1 (с ⚑: 1), коллеги 3 (с ⚑: 3) (всего 8); "_s
            u"из них восстановлено по журналу: 1\n"_s),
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

// The comparison drawn as ratings come in, through kvir-results as the
// practitioner runs it: each page is decided against the pages drawn before,
// which the practitioner's own folder keeps (not the results folder).
void tst_ReportCommands::pagesDecidedAgainstEarlierOnes()
{
    QTemporaryDir dir;
    QTemporaryDir practitioner;
    qputenv("KVIR_PRACTITIONER_DIR", practitioner.path().toLocal8Bit());
    QList<Record> records { rater(0, Subject, 4), rater(2, Subject, 6) };
    for (int score : { 2, 3 })
        records << rater(1, Subject, score);
    for (int score : { 5, 5, 6 })
        records << rater(3, Subject, score);
    const auto rowA = [&](const QList<Record> &shown) {
        const QString folder = writeFolder(dir, shown);
        const Run result = run(u"compare"_s, folder, { Subject });
        const QStringList lines = result.out.split(u'\n');
        const auto row = std::find_if(lines.begin(), lines.end(),
            [](const QString &line) { return line.startsWith(u"А "_s); });
        return row == lines.end() ? result.out + result.err : row->simplified();
    };
    // Two subordinates and three colleagues: together, and all others.
    QCOMPARE(rowA(records),
        u"А 4,00 <3 6,00 (1) вместе 4,20 (5) 4,50 (6) −0,50 Разъяснение целей и задач."_s);
    // A third subordinate: beside that page, any figure of the six would give
    // the newest away.
    records << rater(1, Subject, 4);
    QCOMPARE(rowA(records),
        u"А 4,00 скрыто 6,00 (1) скрыто скрыто скрыто - Разъяснение целей и задач."_s);
    // Three more since the first page: all others again, the groups still
    // together (the colleagues alone would give the first two subordinates).
    records << rater(1, Subject, 4) << rater(1, Subject, 4);
    QCOMPARE(rowA(records),
        u"А 4,00 вместе 6,00 (1) вместе 4,13 (8) 4,33 (9) −0,33 Разъяснение целей и задач."_s);

    QVERIFY(QFile::exists(practitioner.filePath(u"pages.log"_s)));
    QVERIFY(!QFile::exists(dir.filePath(u"results/pages.log"_s)));
#ifndef Q_OS_WIN
    QCOMPARE(QFile::permissions(practitioner.filePath(u"pages.log"_s))
            & (QFile::ReadGroup | QFile::ReadOther),
        QFile::Permissions());
#endif
    qunsetenv("KVIR_PRACTITIONER_DIR");
}

// Supplies main() and the application object. The moc output is included after it because the
// Q_OBJECT class is declared in this source file and not in a header; without it the test would
// not link.
QTEST_MAIN(tst_ReportCommands)
#include "tst_reportcommands.moc"
