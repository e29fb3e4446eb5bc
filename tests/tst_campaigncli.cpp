// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportFixtures.h"

#include "cli/ReportCommands.h"
#include "cli/ResultsCli.h"
#include "reports/Comparison.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using ReportFixtures::rater;

namespace {

// What one command line call gave back. The code starts at -1, a value no test here expects, so a
// call that never set it can't pass for a success or for one of the refusals, 1 or 2.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Calls the command line entry point inside the test process, putting --dir and the folder ahead
// of the given arguments. Both streams write into strings of the result, so tests can check the
// exit code, the answer and the complaint separately.
Run run(const QString &folder, const QStringList &arguments)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.code
        = runResultsCli(QStringList { u"--dir"_s, folder } + arguments, out, err, pageCommands());
    // The streams outlive the return statement, so whatever they may still hold is pushed into the
    // strings before the result is handed over.
    out.flush();
    err.flush();
    return result;
}

const QString Ivanova = u"Иванова Ольга Николаевна"_s;
const QString Sidorov = u"Сидоров Игорь Павлович"_s;
const QString Petrov = u"Петров Петр Петрович"_s;

// A row with an empty last cell is an expected assessor whose name isn't known. For Ivanova this
// plans 1 boss, 3 subordinates (one named, two not) and 1 colleague, the totals behind "из 1", "из
// 3" and "из 1" in the status checks. Her position stands only in her first row.
const QByteArray RosterCsv
    = u"Руководитель;Должность;Роль;Оценивающий\n"
      u"Иванова Ольга Николаевна;начальник отдела;руководитель;"
      u"Сидоров Игорь Павлович\n"
      u"Иванова Ольга Николаевна;;подчиненный;Оценщик Первый\n"
      u"Иванова Ольга Николаевна;;подчиненный;\n"
      u"Иванова Ольга Николаевна;;подчиненный;\n"
      u"Иванова Ольга Николаевна;;коллега;\n"
      u"Петров Петр Петрович;инженер;подчиненный;Оценщик Второй\n"_s.toUtf8();

// Takes the record by value, so the caller's fixture keeps its own assessor.
Record by(Record record, const QString &assessor)
{
    record.assessorName = assessor;
    return record;
}

// The line of `text` that begins with `start`.
QString lineStarting(const QString &text, const QString &start)
{
    // The first match wins. With no match the result is a null string, so a later contains() check
    // on it fails instead of passing by accident.
    for (const QString &line : text.split(u'\n')) {
        if (line.startsWith(start))
            return line;
    }
    return QString();
}

} // namespace

// Drives the campaign commands and the reports that depend on them through run(). One long
// scenario follows a campaign from roster to corrected reports, a table of cases covers refused
// commands, and the last test covers a campaign file that can't be read.
class TestCampaignCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void fromRosterToComparison();
    void refusals_data();
    void refusals();
    void damagedCampaignStopsTheReports();

private:
    std::unique_ptr<QTemporaryDir> m_practitioner;
};

void TestCampaignCli::init()
{
    // Each test its own practitioner's folder: campaigns of one never reach another.
    m_practitioner = std::make_unique<QTemporaryDir>();
    // Must be set before any run(): the commands execute in this same process and so see this
    // environment.
    qputenv("KVIR_PRACTITIONER_DIR", QFile::encodeName(m_practitioner->path()));
}

// The steps build on each other. Corrections are numbered in the order they are made: two assigns
// are 1 and 2, the exclusion is 3, the rename is 4. The later undo and log checks rely on these
// numbers, so a new correction inserted earlier would shift them.
void TestCampaignCli::fromRosterToComparison()
{
    QTemporaryDir dir;
    const Record typo = rater(1, u"Иванва Ольг Николаевна"_s, 4);
    const Record wrongForm = by(rater(1, Ivanova, 6), Sidorov); // the boss picked form 1
    const Record test = rater(1, Petrov, 1);
    // The third record spells the name in lower case with a leading and a doubled space. It gets
    // no correction below, yet has to count as Ivanova's from the start.
    const QList<Record> records { rater(0, Ivanova, 5), typo,
        by(rater(1, u" иванова  ольга николаевна"_s, 4), u"Оценщик Первый"_s), wrongForm,
        rater(3, Ivanova, 3), test };
    const QString folder = ReportFixtures::writeFolder(dir, records);
    const QString roster = dir.filePath(u"roster.csv"_s);
    {
        // The inner block closes the file, and so writes it out, before the campaign command reads
        // it.
        QFile file(roster);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(RosterCsv);
    }

    Run made
        = run(folder, { u"campaign"_s, u"new"_s, u"Осень"_s, u"2026"_s, u"--roster"_s, roster });
    QCOMPARE(made.code, 0);
    QVERIFY2(made.out.contains(u"руководителей 2"_s), qPrintable(made.out));

    // Before any correction: the typo and the wrong form are shown, not moved.
    Run status = run(folder, { u"campaign"_s, u"status"_s });
    QCOMPARE(status.code, 0);
    QString line = lineStarting(status.out, Ivanova);
    QVERIFY2(line.contains(u"✓"_s), qPrintable(status.out));
    // Own rating present, then boss 0 of 1, subordinates 2 of 3, colleagues 1 of 1. The 2 are the
    // oddly spaced record and the boss's rating sent on the subordinates' form; the misspelled one
    // is not among them.
    const QRegularExpression before(u"✓ +0 из 1 +2 из 3 +1 из 1 +можно$"_s);
    QVERIFY2(before.match(line).hasMatch(), qPrintable(line));
    QVERIFY2(lineStarting(status.out, Petrov).contains(u"нельзя"_s), qPrintable(status.out));
    QVERIFY2(
        status.out.contains(u"руководитель: Сидоров Игорь Павлович"_s), qPrintable(status.out));
    QVERIFY2(status.out.contains(typo.id + u"  "_s), qPrintable(status.out));
    QVERIFY2(status.out.contains(u"похоже на Иванова Ольга Николаевна"_s), qPrintable(status.out));
    QVERIFY2(
        status.out.contains(u"группа «руководитель» (так в списке)"_s), qPrintable(status.out));

    // The practitioner confirms: the typo is hers, the boss's rating is the
    // boss's, the test record goes; and spells Petrov anew.
    QCOMPARE(run(folder,
                 { u"campaign"_s, u"assign"_s, typo.id.left(8), u"--to"_s,
                     u"иванова ольга николаевна"_s })
                 .code,
        0);
    QCOMPARE(run(folder,
                 { u"campaign"_s, u"assign"_s, wrongForm.id, u"--to"_s, Ivanova, u"--group"_s,
                     u"руководитель"_s })
                 .code,
        0);
    QCOMPARE(
        run(folder, { u"campaign"_s, u"exclude"_s, test.id, u"--reason"_s, u"проба"_s }).code, 0);
    // The old name comes as separate words and with "ё", while the roster has "Петр"; it still has
    // to find him.
    QCOMPARE(run(folder,
                 { u"campaign"_s, u"rename"_s, u"Петров"_s, u"Пётр"_s, u"Петрович"_s, u"--to"_s,
                     u"Петров Пётр Петрович"_s })
                 .code,
        0);

    status = run(folder, { u"campaign"_s, u"status"_s });
    line = lineStarting(status.out, Ivanova);
    // Subordinates stay at 2 of 3 because two changes cancel out: the misspelled record joins them
    // (+1) and the boss's rating leaves (-1), taking the boss from 0 to 1.
    const QRegularExpression after(u"✓ +1 из 1 +2 из 3 +1 из 1 +можно$"_s);
    QVERIFY2(after.match(line).hasMatch(), qPrintable(status.out));
    QVERIFY2(!status.out.contains(u"Не отнесены"_s), qPrintable(status.out));
    QVERIFY2(status.out.contains(u"проба (исправление 3)"_s), qPrintable(status.out));
    QVERIFY2(status.out.contains(u"Петров Пётр Петрович"_s), qPrintable(status.out));

    // The comparison and the export count the records corrected.
    const Run compared = run(folder, { u"compare"_s, Ivanova });
    QCOMPARE(compared.code, 0);
    QVERIFY2(compared.out.contains(u"подчиненные 2, руководитель 1"_s), qPrintable(compared.out));
    // The overview of everyone groups the records as they count: the typo's
    // rating is hers, no row for its spelling, none for the test record left out.
    const Run team = run(folder, { u"team"_s, u"--all"_s });
    QCOMPARE(team.code, 0);
    // Keeps the text before the first blank line and drops its heading, leaving one line per
    // manager.
    const QStringList teamRows = team.out.section(u"\n\n"_s, 0, 0).split(u'\n').mid(1);
    QCOMPARE(teamRows.size(), 1);
    // The name is 24 characters long, so padding to 30 puts six spaces before the next column.
    QVERIFY2(
        teamRows.first().startsWith(Ivanova.leftJustified(30) + u"4 "_s), qPrintable(team.out));
    const QString csv = dir.filePath(u"all.csv"_s);
    QCOMPARE(run(folder, { u"export"_s, u"--csv"_s, csv }).code, 0);
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(exported.readAll()).split(u"\r\n"_s);
    const QStringList header = rows.first().split(u';');
    const qsizetype manager = header.indexOf(u"Руководитель"_s);
    const qsizetype group = header.indexOf(u"Группа"_s);
    const qsizetype typed = header.indexOf(u"Оцениваемый"_s);
    const qsizetype left = header.indexOf(u"Не учитывается"_s);
    for (const QString &row : rows) {
        const QStringList cells = row.split(u';');
        if (row.startsWith(wrongForm.id))
            QCOMPARE(cells.at(group), u"руководитель"_s);
        if (row.startsWith(typo.id)) {
            QCOMPARE(cells.at(manager), Ivanova);
            // The correction changes only the manager column; the name as the assessor typed it is
            // exported unchanged.
            QCOMPARE(cells.at(typed), u"Иванва Ольг Николаевна"_s);
        }
        if (row.startsWith(test.id))
            QCOMPARE(cells.at(left), u"проба"_s);
    }

    // Every correction with who made it, and one undone stays in the log.
    QCOMPARE(run(folder, { u"campaign"_s, u"undo"_s, u"3"_s }).code, 0);
    // Undoing the same correction twice is refused.
    QCOMPARE(run(folder, { u"campaign"_s, u"undo"_s, u"3"_s }).code, 1);
    const Run log = run(folder, { u"campaign"_s, u"log"_s });
    QCOMPARE(log.code, 0);
    // Multiline mode lets ^ match at each line start, so this counts numbered entries: all four
    // remain, the undone one included.
    QCOMPARE(
        log.out.count(QRegularExpression(u"^\\d\\. "_s, QRegularExpression::MultilineOption)), 4);
    QVERIFY2(lineStarting(log.out, u"3. "_s).contains(u"— отменено"_s), qPrintable(log.out));
    QVERIFY2(lineStarting(log.out, u"2. "_s)
                 .contains(wrongForm.id + u" → "_s + Ivanova + u", руководитель"_s),
        qPrintable(log.out));

    // The status as a table for a spreadsheet; the test record counts again.
    const QString statusCsv = dir.filePath(u"status.csv"_s);
    QCOMPARE(run(folder, { u"campaign"_s, u"status"_s, u"--csv"_s, statusCsv }).code, 0);
    QFile table(statusCsv);
    QVERIFY(table.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(table.readAll());
    // Petrov's one planned subordinate rating is matched by one received, since undoing correction
    // 3 brought his record back. The new spelling shows that correction 4 survived that undo.
    QVERIFY2(text.contains(u"Петров Пётр Петрович;инженер;нет;0;0;1;1;0;0;нет;Оценщик Второй "
                           u"(подчиненные);0"_s),
        qPrintable(text));
}

// Code 2 goes with a command that is malformed in itself: a missing or unknown word, group, reason
// or date format. Code 1 goes with a well-formed one that doesn't fit the data, such as an unknown
// manager or a name already taken.
void TestCampaignCli::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");

    QTest::newRow("no word") << QStringList { u"campaign"_s } << 2 << u"укажите команду"_s;
    QTest::newRow("unknown word") << QStringList { u"campaign"_s, u"merge"_s } << 2
                                  << u"нет команды merge"_s;
    // No record abcdef exists either, but the complaint has to be about the manager and list those
    // there are.
    QTest::newRow("unknown manager")
        << QStringList { u"campaign"_s, u"assign"_s, u"abcdef"_s, u"--to"_s, u"Кто-то"_s } << 1
        << u"нет руководителя «Кто-то» (есть: Иванова Ольга Николаевна, Петров Петр Петрович)"_s;
    QTest::newRow("unknown group") << QStringList { u"campaign"_s, u"assign"_s, u"abcdef"_s,
        u"--to"_s, Ivanova, u"--group"_s, u"стажер"_s }
                                   << 2 << u"--group — самооценка"_s;
    QTest::newRow("no reason") << QStringList { u"campaign"_s, u"exclude"_s, u"abcdef"_s } << 2
                               << u"--reason"_s;
    QTest::newRow("unknown record") << QStringList { u"campaign"_s, u"exclude"_s, u"abcdef"_s,
        u"--reason"_s, u"x"_s } << 1 << u"abcdef"_s;
    QTest::newRow("rename onto another manager") << QStringList { u"campaign"_s, u"rename"_s,
        Petrov, u"--to"_s, Ivanova } << 1 << u"уже другой руководитель"_s;
    // "осень" collides with the existing "Осень", so campaign names are compared without regard to
    // case. ROSTER stands for a path that exists only once the test body runs.
    QTest::newRow("a name taken") << QStringList { u"campaign"_s, u"new"_s, u"осень"_s,
        u"--roster"_s, u"ROSTER"_s }
                                  << 1 << u"уже есть"_s;
    QTest::newRow("a bad date") << QStringList { u"campaign"_s, u"new"_s, u"Зима"_s, u"--roster"_s,
        u"ROSTER"_s, u"--start"_s, u"1.12.2026"_s }
                                << 2 << u"ГГГГ-ММ-ДД"_s;
    QTest::newRow("no such campaign") << QStringList { u"campaign"_s, u"status"_s, u"--campaign"_s,
        u"Весна"_s } << 1 << u"нет кампании «Весна»"_s;
    QTest::newRow("undo what is not")
        << QStringList { u"campaign"_s, u"undo"_s, u"7"_s } << 1 << u"нет исправления 7"_s;
}

// Qt Test calls init() before each data row, so every row starts without campaigns and can create
// "Осень" afresh.
void TestCampaignCli::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString folder = ReportFixtures::writeFolder(dir, { rater(0, Ivanova, 5) });
    const QString roster = dir.filePath(u"roster.csv"_s);
    QFile file(roster);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(RosterCsv);
    // Closed explicitly so the roster is on disk before the next command reads it.
    file.close();
    QCOMPARE(run(folder, { u"campaign"_s, u"new"_s, u"Осень"_s, u"--roster"_s, roster }).code, 0);
    // The replacement is case-sensitive, so the --roster option itself is left alone.
    arguments.replaceInStrings(u"ROSTER"_s, roster);
    const Run refused = run(folder, arguments);
    QCOMPARE(refused.code, code);
    QVERIFY2(refused.err.contains(said), qPrintable(refused.err));
    // A refusal speaks only through the error stream.
    QVERIFY(refused.out.isEmpty());
}

void TestCampaignCli::damagedCampaignStopsTheReports()
{
    QTemporaryDir dir;
    const QString folder = ReportFixtures::writeFolder(dir, { rater(0, Ivanova, 5) });
    const QString campaigns = QDir(m_practitioner->path()).filePath(u"campaigns"_s);
    // No campaign command has run in this test, so the folder has to be made by hand.
    QDir().mkpath(campaigns);
    QFile file(QDir(campaigns).filePath(u"broken.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // JSON cut off where the name's value should be, so it can't be parsed.
    file.write("{\"format\": 1, \"name\": ");
    file.close();
    // Each report has to stop and name the damaged file rather than carry on as if there were no
    // campaign and print uncorrected numbers.
    for (const QStringList &arguments : { QStringList { u"compare"_s, Ivanova },
             QStringList { u"export"_s, u"--csv"_s, dir.filePath(u"x.csv"_s) },
             QStringList { u"team"_s, u"--all"_s } }) {
        const Run refused = run(folder, arguments);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(u"broken.json"_s), qPrintable(refused.err));
    }
    // The export has to refuse before it creates its output file.
    QVERIFY(!QFile::exists(dir.filePath(u"x.csv"_s)));
}

QTEST_MAIN(TestCampaignCli)
#include "tst_campaigncli.moc"
