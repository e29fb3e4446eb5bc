#include "Comparison.h"
#include "PageWriter.h"
#include "Record.h"
#include "RecordStore.h"
#include "ReportCommands.h"
#include "ReportText.h"
#include "ScaleProfile.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeZone>
#include <QtTest/QtTest>

#include <map>

using namespace Qt::Literals::StringLiterals;

class tst_Reports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesMatch_data();
    void namesMatch();
    void comparisonNumbersAndGapMarks();
    void smallGroupsStayAnonymous_data();
    void smallGroupsStayAnonymous();
    void qualityFlags();
    void textTableShowsNoHiddenMeans();
    void reportPdfCarriesScalesAndValues();
    void comparePdfCarriesGroupsAndGaps();
    void pngPages_data();
    void pngPages();
    void errors_data();
    void errors();
    void pagesThroughKvirResults();
    void kvirResultsCommandLine_data();
    void kvirResultsCommandLine();
};

namespace {

constexpr int ScaleA = 0;
constexpr int ScaleB = 1;
constexpr int ScaleC = 2;
constexpr int ScaleD = 3;

const QString Subject = u"Петров Пётр Петрович"_s;

// A finished record whose every item is answered `score`, but for the scales
// given their own list of answers, item by item in the key's order.
Record rater(
    int form, const QString &subject, int score, const std::map<int, QList<int>> &scaleAnswers = {})
{
    static int made = 0;
    ++made;
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.id = RecordFormat::newId();
    record.form = form;
    record.formText = form == 0 ? u"Самооценка"_s : u"Оценка коллеги"_s;
    record.subjectName = subject;
    record.subjectJob = u"Начальник отдела"_s;
    if (form != 0) {
        record.assessorName = u"Оценщик %1"_s.arg(made);
        record.assessorJob = u"Инженер"_s;
    }
    record.started
        = QDateTime(QDate(2026, 11, 1), QTime(9, 0), QTimeZone(3 * 3600)).addSecs(made * 3600);
    record.finished = record.started.addSecs(1800);
    record.answers.fill(score);
    record.itemMs.fill(3000);
    for (const auto &[scale, answers] : scaleAnswers) {
        for (int index = 0; index < int(answers.size()); ++index)
            record.answers[std::size_t(
                Scoring::ScaleItems[std::size_t(scale)][std::size_t(index)] - 1)]
                = answers.at(index);
    }
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

QList<int> repeated(int score, int count)
{
    return QList<int>(count, score);
}

// The 360-degree fixture. Everybody answers one score throughout, so every
// scale's mean is known: subordinates 3, 4, 5 (mean 4), the boss 6,
// colleagues 2, 3, 5 (mean 3,33), all seven others 28 / 7 = 4. The subject
// rates themself 5 (gap +1,00), but 3 on A (-1,00), 4 on B (0,00), and on C
// 5, 5, 5, 5, 5, 4 and a choice taken back: 29 / 6 = 4,83 (+0,83). The names
// are spelled as people type them.
QList<Record> threeSixtyFixture()
{
    return {
        rater(0, Subject, 5,
            { { ScaleA, repeated(3, 7) }, { ScaleB, repeated(4, 8) },
                { ScaleC, { 5, 5, 5, 5, 5, 4, -1 } } }),
        rater(1, u"  петров  пётр петрович "_s, 3),
        rater(1, u"ПЕТРОВ ПЕТР ПЕТРОВИЧ"_s, 4),
        rater(1, u"Петров Петр\tПетрович"_s, 5),
        rater(2, u"Петров Пе\u0308тр Петрович"_s, 6),
        rater(3, u"петров петр петрович"_s, 2),
        rater(3, Subject, 3),
        rater(3, Subject, 5),
        // Somebody else, who must not be counted.
        rater(1, u"Петрова Пётр Петрович"_s, 1),
    };
}

QString writeFolder(const QTemporaryDir &dir, const QList<Record> &records)
{
    const QString folder = dir.filePath(u"results"_s);
    QDir().mkpath(folder);
    for (const Record &record : records) {
        const QString stem = RecordFormat::fileStem(record.started, record.id);
        QFile file(folder + u'/' + stem + (record.complete ? u".json"_s : u".journal"_s));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(record.complete ? record.toJson() : RecordFormat::journalHeaderLine(record));
    }
    return folder;
}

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

// The page's text, line by line as laid out, or an empty list with the reason
// in `skip` when poppler's pdftotext is not installed.
QStringList pdfLines(const QString &pdf, QString &skip)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty()) {
        skip = u"pdftotext (poppler-utils) is not installed; cannot read the PDF back"_s;
        return {};
    }
    QProcess process;
    process.start(tool, { u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QStringList lines;
    for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'))
        lines << line.simplified();
    return lines;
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
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString lineOfScale(const QStringList &lines, int scale)
{
    const QString name = ReportText::scaleName(scale);
    for (const QString &line : lines) {
        if (line.startsWith(name))
            return line;
    }
    return {};
}

} // namespace

void tst_Reports::namesMatch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("same");

    QTest::newRow("outer and doubled spaces") << u"  Петров   Пётр\tПетрович "_s << Subject << true;
    QTest::newRow("case") << u"ПЕТРОВ пётр ПЕТРОВИЧ"_s << Subject << true;
    QTest::newRow("е for ё") << u"Петров Петр Петрович"_s << Subject << true;
    QTest::newRow("capital Ё") << u"ПЁТР"_s << u"петр"_s << true;
    QTest::newRow("combining diaeresis") << u"Петров Пе\u0308тр Петрович"_s << Subject << true;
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
    QCOMPARE(d.othersShown, Comparison::OthersShown::Yes);
    QCOMPARE(d.others.raters, 7);
    QCOMPARE(*d.others.mean, 4.0);

    struct Gap
    {
        int scale;
        QString printed;
        bool marked;
    };
    for (const Gap &expected : { Gap { ScaleD, u"+1,00"_s, true }, Gap { ScaleA, u"-1,00"_s, true },
             Gap { ScaleB, u"0,00"_s, false }, Gap { ScaleC, u"+0,83"_s, false } }) {
        const Comparison::Row &row = result.rows[std::size_t(expected.scale)];
        QVERIFY2(row.gap, qPrintable(ReportText::scaleName(expected.scale)));
        QCOMPARE(ReportText::signedDecimal(*row.gap), expected.printed);
        QCOMPARE(row.gapMarked, expected.marked);
    }
    // The choice taken back on C is no score: 29 / 6, not 28 / 7.
    QCOMPARE(ReportText::decimal(*result.rows[ScaleC].groups[Comparison::Self].mean), u"4,83"_s);
}

void tst_Reports::smallGroupsStayAnonymous_data()
{
    QTest::addColumn<int>("subordinates");
    QTest::addColumn<int>("bosses");
    QTest::addColumn<int>("colleagues");
    QTest::addColumn<bool>("subordinatesShown");
    QTest::addColumn<bool>("colleaguesShown");
    QTest::addColumn<int>("others");

    using Shown = Comparison::OthersShown;
    QTest::newRow("3 subordinates") << 3 << 0 << 0 << true << false << int(Shown::Yes);
    QTest::newRow("2 subordinates") << 2 << 0 << 0 << false << false << int(Shown::TooFewRaters);
    QTest::newRow("1 subordinate, boss")
        << 1 << 1 << 0 << false << false << int(Shown::TooFewRaters);
    QTest::newRow("boss alone") << 0 << 1 << 0 << false << false << int(Shown::TooFewRaters);
    // Others minus the boss would be the two subordinates' mean.
    QTest::newRow("2 subordinates, boss")
        << 2 << 1 << 0 << false << false << int(Shown::WouldExposeSmallGroup);
    QTest::newRow("5 subordinates, boss, 2 colleagues")
        << 5 << 1 << 2 << true << false << int(Shown::WouldExposeSmallGroup);
    // What others give away is three people's mean.
    QTest::newRow("2 subordinates, boss, 1 colleague")
        << 2 << 1 << 1 << false << false << int(Shown::Yes);
    QTest::newRow("3 subordinates, boss, 3 colleagues")
        << 3 << 1 << 3 << true << true << int(Shown::Yes);
}

void tst_Reports::smallGroupsStayAnonymous()
{
    QFETCH(int, subordinates);
    QFETCH(int, bosses);
    QFETCH(int, colleagues);
    QFETCH(bool, subordinatesShown);
    QFETCH(bool, colleaguesShown);
    QFETCH(int, others);

    QList<Record> records { rater(0, Subject, 4) };
    for (int index = 0; index < subordinates; ++index)
        records << rater(1, Subject, 2);
    for (int index = 0; index < bosses; ++index)
        records << rater(2, Subject, 6);
    for (int index = 0; index < colleagues; ++index)
        records << rater(3, Subject, 5);

    const Comparison::Result result = Comparison::compare(records, Subject);
    for (const Comparison::Row &row : result.rows) {
        const Comparison::Cell &subs = row.groups[Comparison::Subordinates];
        const Comparison::Cell &coll = row.groups[Comparison::Colleagues];
        QCOMPARE(bool(subs.mean), subordinatesShown);
        QCOMPARE(subs.tooFew, subordinates > 0 && !subordinatesShown);
        QCOMPARE(bool(coll.mean), colleaguesShown);
        QCOMPARE(coll.tooFew, colleagues > 0 && !colleaguesShown);
        QCOMPARE(bool(row.groups[Comparison::Boss].mean), bosses > 0);
        QCOMPARE(int(row.othersShown), others);
        QCOMPARE(bool(row.others.mean), others == int(Comparison::OthersShown::Yes));
        QCOMPARE(bool(row.gap), bool(row.others.mean));
        if (row.others.mean) {
            // Held-back raters still count in "others".
            const double expected = (2.0 * subordinates + 6.0 * bosses + 5.0 * colleagues)
                / (subordinates + bosses + colleagues);
            QCOMPARE(*row.others.mean, expected);
        }
    }
}

void tst_Reports::qualityFlags()
{
    Record record = rater(0, Subject, 3);
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        record.answers[std::size_t(item - 1)] = item % 2 == 0 ? 3 : 4;
    for (int item = 20; item <= 31; ++item)
        record.answers[std::size_t(item - 1)] = 6; // the longest run: 12
    for (int item = 40; item <= 58; item += 2)
        record.answers[std::size_t(item - 1)] = item < 50 ? 7 : 1; // 10 extremes
    // A choice taken back breaks a run of equal answers and is no score.
    record.answers[99] = -1;
    record.answers[100] = 0;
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
    QCOMPARE(flags.extremePercent(), 7);
    QVERIFY(!flags.extremeFlagged());
}

// With two subordinates and the boss on the page, neither the subordinates'
// mean nor an "others" that would reveal it may appear anywhere in the table.
void tst_Reports::textTableShowsNoHiddenMeans()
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

void tst_Reports::reportPdfCarriesScalesAndValues()
{
    QTemporaryDir dir;
    const Record self = threeSixtyFixture().first();
    const QString folder = writeFolder(dir, { self });
    const QString pdf = dir.filePath(u"profile.pdf"_s);
    const Run result = run(u"report"_s, folder, { self.id.left(8), u"--pdf"_s, pdf });
    QCOMPARE(result.code, 0);
    QCOMPARE(result.err, QString());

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
        QString total = u"%1 / %2"_s.arg(5 * items).arg(items);
        if (scale == ScaleA || scale == ScaleB) {
            const int score = scale == ScaleA ? 3 : 4;
            mean = u"%1,00"_s.arg(score);
            total = u"%1 / %2"_s.arg(score * items).arg(items);
        } else if (scale == ScaleC) {
            mean = u"4,83"_s;
            total = u"28 / 7*"_s; // the program's total counts the -1
        }
        const QString line = lineOfScale(lines, scale);
        QVERIFY2(!line.isEmpty(), qPrintable(ReportText::scaleName(scale) + u" missing"_s));
        QVERIFY2(line.endsWith(mean + u' ' + total), qPrintable(line));
    }
}

void tst_Reports::comparePdfCarriesGroupsAndGaps()
{
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, threeSixtyFixture());
    const QString pdf = dir.filePath(u"compare.pdf"_s);
    const Run result = run(u"compare"_s, folder, { u"петров петр петрович"_s, u"--pdf="_s + pdf });
    QCOMPARE(result.code, 0);

    QString skip;
    const QStringList lines = pdfLines(pdf, skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY(lines.contains(u"Сравнение оценок: Петров Пётр Петрович KVIR.QEL"_s));
    const QString rowD = lineOfScale(lines, ScaleD);
    QVERIFY2(
        rowD.endsWith(u"5,00 4,00 (3) 6,00 (1) 3,33 (3) 4,00 (7) +1,00 ▲"_s), qPrintable(rowD));
    const QString rowA = lineOfScale(lines, ScaleA);
    QVERIFY2(
        rowA.endsWith(u"3,00 4,00 (3) 6,00 (1) 3,33 (3) 4,00 (7) -1,00 ▼"_s), qPrintable(rowA));
    const QString rowB = lineOfScale(lines, ScaleB);
    QVERIFY2(rowB.endsWith(u"4,00 (7) 0,00"_s), qPrintable(rowB));
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        QVERIFY2(!lineOfScale(lines, scale).isEmpty(), qPrintable(ReportText::scaleName(scale)));
}

void tst_Reports::pngPages_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QSize>("size");

    QTest::newRow("profile, A4 portrait at 150 dpi") << u"report"_s << QSize(1240, 1754);
    QTest::newRow("comparison, A4 landscape at 150 dpi") << u"compare"_s << QSize(1754, 1240);
}

void tst_Reports::pngPages()
{
    QFETCH(QString, command);
    QFETCH(QSize, size);

    QTemporaryDir dir;
    const QList<Record> records = threeSixtyFixture();
    const QString folder = writeFolder(dir, records);
    const QString png = dir.filePath(u"page.png"_s);
    const QString what = command == u"report"_s ? records.first().id : Subject;
    const Run result = run(command, folder, { what, u"--png"_s, png });
    QCOMPARE(result.code, 0);

    const QImage image(png);
    QCOMPARE(image.size(), size);
    QCOMPARE(PageWriter::pngSize(
                 size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait),
        size);
    qsizetype dark = 0;
    qsizetype marked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            marked += grey < 250 ? 1 : 0;
            dark += grey < 80 ? 1 : 0;
        }
    }
    const double pixels = double(image.width()) * image.height();
    QVERIFY2(dark / pixels > 0.01, "hardly any text or lines on the page");
    QVERIFY2(marked / pixels < 0.5, "the page is mostly ink");
}

void tst_Reports::errors_data()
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

void tst_Reports::errors()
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

void tst_Reports::pagesThroughKvirResults()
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

void tst_Reports::kvirResultsCommandLine_data()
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

void tst_Reports::kvirResultsCommandLine()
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

QTEST_MAIN(tst_Reports)
#include "tst_reports.moc"
