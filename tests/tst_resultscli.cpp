// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ReportCommands.h"
#include "cli/ResultsCli.h"
#include "content/Resource.h"
#include "platform/system/FileSystem.h"
#include "reports/XlsxExport.h"
#include "results/FolderStore.h"
#include "results/Record.h"
#include "tests/FileSystemFaults.h"
#include "tests/platform/TestPlatform.h"

#include <QXmlStreamReader>
#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The table of `list`, without the commands that resume incomplete assessments
// after it.
QString tableOf(const QString &listOutput)
{
    // The cut falls after the first of the two line breaks, so the table keeps the break that ends
    // its last row. Counting '\n' in the result then gives the number of table lines, heading
    // included. A list with no blank line in it is returned whole.
    const qsizetype end = listOutput.indexOf(u"\n\n"_s);
    return end < 0 ? listOutput : listOutput.left(end + 1);
}

// What one run of kvir-results gave, whether it ran inside this process through run() or on its
// own through runBinary(). Tests compare all three parts, so both functions pass the texts through
// the same portableOutput() first.
struct Result
{
    // Stays -1 when runBinary() gives up waiting, which is how a test tells a run without an end
    // from one that ended with an error.
    int exitCode = -1;
    QString out;
    QString err;
};

Result run(const QStringList &arguments)
{
    Result result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    // Every command, as kvir-results and the pages program it starts take them.
    result.exitCode = runResultsCli(arguments, out, err, pageCommands());
    out.flush();
    err.flush();
    result.out = TestPlatform::portableOutput(result.out);
    result.err = TestPlatform::portableOutput(result.err);
    return result;
}

Record makeRecord(const QString &subjectName, int minutesAgo)
{
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.form = 1;
    record.formText = u"Оценка руководителя"_s;
    record.subjectName = subjectName;
    record.subjectJob = u"Директор"_s;
    record.assessorName = u"Сидорова А.А."_s;
    record.assessorJob = u"Инженер"_s;
    record.started = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    record.id = RecordFormat::newId(record.started);
    record.finished = record.started.addSecs(1200);
    record.answers.fill(1);
    record.answers[12] = 7; // item 13, scale M
    record.itemMs.fill(1500);
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

// QVERIFY and QCOMPARE leave only the function they stand in, so a failure here marks the test as
// failed but the caller carries on. They also need a function that returns nothing, which is why
// this one has no result. The file is closed when `file` goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// The name is made from the start time and the id, so a record and an altered copy of it that
// keeps both get the same file name in any folder. The conflict tests rely on this to predict the
// paths in the messages.
QString recordPath(const QString &folder, const Record &record)
{
    return folder + u'/' + RecordFormat::fileStem(record.started, record.id) + u".json"_s;
}

void writeRecord(const QString &folder, const Record &record)
{
    writeFile(recordPath(folder, record), record.toJson());
}

// A fresh folder of `count` assessments of one manager, all answered alike.
void writeCopies(const QString &folder, Record record, int count)
{
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    for (int index = 0; index < count; ++index) {
        record.id = RecordFormat::newId(record.started);
        writeRecord(folder, record);
    }
}

// The journal of a test answered to its end whose record was never written.
QByteArray completeJournal(const Record &record)
{
    // The header line comes first, then for each item its answer line followed by its continue
    // line. Items are numbered from 1 in the journal and from 0 in the arrays, hence the `item -
    // 1`: item 13 takes answers[12].
    QByteArray journal = RecordFormat::journalHeaderLine(record);
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        journal += RecordFormat::journalAnswerLine(item, record.answers[std::size_t(item - 1)], 5);
        journal += RecordFormat::journalContinueLine(item, record.itemMs[std::size_t(item - 1)]);
    }
    return journal;
}

// kvir-results as a separate process, with the test's data home, given at most
// `seconds` to finish: a command that hangs on a file fails the test, never
// hangs it.
Result runBinary(const QStringList &arguments, const QString &dataHome, int seconds)
{
    // The variables of the test's own environment are kept and one is replaced, so the child still
    // finds what it needs to start but looks for its data in the scratch folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KVIR_RESULTS_BINARY), arguments);
    Result result;
    // False is returned both when the time runs out and when the program could not be started;
    // either way the caller gets exit code -1 and empty texts. After kill() a second wait lets the
    // process really end before its QProcess object is destroyed.
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash has no meaningful exit code, so it is turned into -2. That differs from the -1 of a
    // run that did not finish and from the codes 0, 1 and 2 that the tests expect.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = TestPlatform::portableOutput(QString::fromUtf8(process.readAllStandardOutput()));
    result.err = TestPlatform::portableOutput(QString::fromUtf8(process.readAllStandardError()));
    return result;
}

// Whether `text` could drive a terminal: any control character but the line
// break, or a bidirectional control that reorders what follows it.
bool hasControlCharacters(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar character) {
        const char16_t unit = character.unicode();
        const bool bidi = unit == 0x061c || unit == 0x200e || unit == 0x200f
            || (unit >= 0x202a && unit <= 0x202e) || (unit >= 0x2066 && unit <= 0x2069);
        return bidi || (character != u'\n' && character.category() == QChar::Other_Control);
    });
}

// RFC 4180 with ';' between cells: quoted cells may hold ';', line breaks and
// doubled quotes. A quote inside an unquoted cell is an error.
bool parseCsv(const QString &text, QList<QStringList> &rows)
{
    // `row` and `cell` gather what is not yet finished. `quoted` is true between an opening and
    // its closing quote; `wasQuoted` stays true until the cell ends, so that text after the
    // closing quote can be refused. For example a;"b;""c""" and a line break give one row with the
    // cells a and b;"c".
    QStringList row;
    QString cell;
    bool quoted = false;
    bool wasQuoted = false;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        if (quoted) {
            if (character != u'"') {
                cell += character;
            } else if (index + 1 < text.size() && text.at(index + 1) == u'"') {
                // Two quotes in a row inside a quoted cell stand for one. The index moves past the
                // second, which would otherwise be taken for the closing quote.
                cell += u'"';
                ++index;
            } else {
                quoted = false;
            }
        } else if (character == u'"') {
            // A quote may open a cell only at its very start, so ab"c is refused rather than read
            // as text.
            if (!cell.isEmpty() || wasQuoted)
                return false;
            quoted = wasQuoted = true;
        } else if (character == u';' || character == u'\n') {
            row << cell;
            cell.clear();
            wasQuoted = false;
            // A line break ends both the cell and the row. The exchange hands the finished row
            // over and leaves an empty one for the next line, so cells do not pile up from row to
            // row.
            if (character == u'\n')
                rows << std::exchange(row, {});
        } else if (character == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n') {
            // The first half of a CR LF line end is dropped and the LF then closes the row. A
            // carriage return that no LF follows is ordinary text of the cell.
            continue;
        } else {
            if (wasQuoted)
                return false;
            cell += character;
        }
    }
    // The text must end with a line break after its last row. An open quote, a started cell or a
    // started row at the end means that it was cut short. The rows found so far stay in `rows`
    // even then, so the result has to be checked first.
    return !quoted && cell.isEmpty() && row.isEmpty();
}

} // namespace

class tst_ResultsCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void commands_data();
    void commands();
    void exportRoundTripsHostileText();
    void xlsxExportKeepsNumbersAndText();
    void xlsxExportKeepsWithinItsMemory();
    void workbookCellsAsGiven_data();
    void workbookCellsAsGiven();
    void workbookUpToTheSheetsLastRow_data();
    void workbookUpToTheSheetsLastRow();
    void longWorkbookBeyondASheetRefused();
    void longExportRowByRow();
    void copiesAreCountedOnce();
    void listShowsHowToResume();
    void listColumnsLineUp();
    void conflictingCopiesAreNamedAndLeftOut();
    void largeFolderReadInOrder();
    void showFindsARecordUnderAnyName();
    void specialFilesNeverHang_data();
    void specialFilesNeverHang();
    void outputIsPrintable_data();
    void outputIsPrintable();
    void import_data();
    void import();
    void folderAccessErrorsFail_data();
    void folderAccessErrorsFail();
    void runningTestIsListedAndSkipped();
    void importKeepsWithinItsMemory();
    void sharedFolderWithoutStickyBitWarned_data();
    void sharedFolderWithoutStickyBitWarned();

private:
    // The folder is deleted with everything in it when the test object goes. It is the root given
    // to useScratchDataHome() for all that the tests write by way of m_dataHome.
    QTemporaryDir m_scratch;
    QDir m_dataHome;
    QString m_good; // the default folder: one finished and one unfinished assessment
    QString m_damaged; // the same two and a damaged file
    // Made anew by init(), with new ids. The data functions run before that, so their rows cannot
    // hold an id and use placeholders such as %ID, which the test function fills in.
    Record m_finished;
    Record m_unfinished;
    QString m_unsealedOnly; // a folder holding m_unsealed alone
    Record m_unsealed; // answered to its end, its record never written
};

void tst_ResultsCli::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // The default folder must be under our own data home, never the real one,
    // and no settings of the machine may name another (on Windows the tests'
    // own Wine prefix holds no settings of ours).
    QString skip;
    const QString dataHome = TestPlatform::useScratchDataHome(m_scratch.path(), nullptr, skip);
    if (dataHome.isEmpty())
        QSKIP(qPrintable(skip));
    m_dataHome.setPath(dataHome);
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, m_dataHome.filePath(u"user"_s));
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::SystemScope, m_dataHome.filePath(u"system"_s));
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    m_good = m_dataHome.filePath(u"kvirqel/results"_s);
    m_damaged = m_dataHome.filePath(u"damaged"_s);
    QCOMPARE(FolderStore::defaultDirectory(), m_good);
}

void tst_ResultsCli::init()
{
    // Both folders start empty for each row, since tests such as import() leave files in them that
    // would change the counts of the next.
    for (const QString &folder : { m_good, m_damaged }) {
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
    }
    // The finished assessment began 60 minutes ago and the unfinished one 30, which fixes their
    // order in a list: finished first. The line break in the second name is deliberate; the list
    // must show it as a space to keep one assessment on one line.
    m_finished = makeRecord(u"Петров П.П."_s, 60);
    m_unfinished = makeRecord(u"Иванов\nИ.И."_s, 30);
    // makeRecord() filled in all the answers of m_unfinished, but this journal holds only the
    // first three: 5, 6 and 7. That is where the "3 из 145" of the expected texts comes from. Item
    // 3 has an answer line without a continue line after it and still counts as answered.
    const QByteArray journal = RecordFormat::journalHeaderLine(m_unfinished)
        + RecordFormat::journalAnswerLine(1, 5, 900) + RecordFormat::journalContinueLine(1, 1000)
        + RecordFormat::journalAnswerLine(2, 6, 800) + RecordFormat::journalContinueLine(2, 900)
        + RecordFormat::journalAnswerLine(3, 7, 700);
    for (const QString &folder : { m_good, m_damaged }) {
        writeRecord(folder, m_finished);
        writeFile(folder + u'/' + RecordFormat::fileStem(m_unfinished.started, m_unfinished.id)
                + u".journal"_s,
            journal);
    }
    // The JSON text breaks off after a key, so it cannot be parsed. The name has the form of the
    // program's own record files.
    writeFile(m_damaged + u"/20261201-000000-broken.json"_s, "{ \"format\": 1, \"id\": ");
    m_unsealed = makeRecord(u"Сидоров С.С."_s, 90);
    m_unsealedOnly = m_dataHome.filePath(u"unsealed"_s);
    QDir(m_unsealedOnly).removeRecursively();
    QVERIFY(QDir().mkpath(m_unsealedOnly));
    // A journal with an answer to each item and no .json file beside it: the commands must report
    // this assessment as finished according to its journal.
    writeFile(m_unsealedOnly + u'/' + RecordFormat::fileStem(m_unsealed.started, m_unsealed.id)
            + u".journal"_s,
        completeJournal(m_unsealed));
}

void tst_ResultsCli::commands_data()
{
    // %GOOD, %DAMAGED, %MISSING stand for folders, %ID for the finished
    // assessment's id (%SHORTID its first three characters, %PREFIX its first
    // eight in upper case) and %OTHER for the unfinished one's. The patterns are
    // matched line by line; an empty error pattern means nothing on stderr.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outPattern");
    QTest::addColumn<QString>("errPattern");

    const QString usage = u"\\(см. kvir-results --help\\)$"_s;
    QTest::newRow("help") << QStringList { u"--help"_s } << 0
                          << u"^Вызов: kvir-results \\[--dir DIR\\] list$"_s << QString();
    QTest::newRow("no command") << QStringList() << 2 << QString()
                                << u"не указана команда "_s + usage;
    QTest::newRow("unknown command") << QStringList { u"frobnicate"_s } << 2 << QString()
                                     << u"неизвестная команда frobnicate "_s + usage;
    QTest::newRow("unknown option") << QStringList { u"--verbose"_s, u"list"_s } << 2 << QString()
                                    << u"неизвестный параметр --verbose "_s + usage;
    QTest::newRow("--dir without folder") << QStringList { u"list"_s, u"--dir"_s } << 2 << QString()
                                          << u"после --dir укажите папку"_s;
    QTest::newRow("--dir with an empty name") << QStringList { u"--dir"_s, QString(),
        u"list"_s } << 2 << QString() << u"^kvir-results: после --dir укажите папку "_s + usage;
    QTest::newRow("import into two folders") << QStringList {
        u"--dir"_s, u"%GOOD"_s, u"--dir"_s, u"%DAMAGED"_s, u"import"_s, u"%GOOD"_s
    } << 2 << QString() << u"import копирует в одну папку результатов: укажите --dir один раз"_s;
    QTest::newRow("import from nowhere")
        << QStringList { u"import"_s } << 2 << QString() << u"import: укажите папку"_s;
    QTest::newRow("import from a missing folder") << QStringList { u"import"_s,
        u"%MISSING"_s } << 1 << QString() << u"^kvir-results: нет папки результатов %MISSING$"_s;
    QTest::newRow("list with an argument")
        << QStringList { u"list"_s, u"all"_s } << 2 << QString() << u"у list нет аргументов"_s;
    QTest::newRow("show without id")
        << QStringList { u"show"_s } << 2 << QString() << u"show: укажите один ID"_s;
    QTest::newRow("export without file")
        << QStringList { u"export"_s } << 2 << QString() << u"export: укажите --csv FILE"_s;
    QTest::newRow("usage before folder") << QStringList { u"--dir"_s, u"%MISSING"_s, u"show"_s }
                                         << 2 << QString() << u"show: укажите один ID"_s;
    // Each command refuses what it does not take, in its own words.
    QTest::newRow("unknown option of list") << QStringList { u"list"_s, u"--all"_s } << 2
                                            << QString() << u"у list нет аргументов "_s + usage;
    QTest::newRow("unknown option of show")
        << QStringList { u"show"_s, u"%ID"_s, u"--verbose"_s } << 2 << QString()
        << u"^kvir-results: у show нет параметра --verbose "_s + usage;
    QTest::newRow("unknown option of export, --opt=value form")
        << QStringList { u"export"_s, u"--tsv=%HOME/out.tsv"_s } << 2 << QString()
        << u"у export нет параметра --tsv=%HOME/out.tsv "_s + usage;
    QTest::newRow("unknown option of import") << QStringList { u"import"_s, u"--move"_s,
        u"%GOOD"_s } << 2 << QString() << u"у import нет параметра --move "_s + usage;
    QTest::newRow("a switch given a value") << QStringList { u"--help=yes"_s,
        u"list"_s } << 2 << QString() << u"неизвестный параметр --help=yes "_s + usage;
    QTest::newRow("export file missing at the end")
        << QStringList { u"export"_s, u"--csv=%HOME/a.csv"_s, u"--xlsx"_s } << 2 << QString()
        << u"^kvir-results: после --xlsx укажите файл "_s + usage;
    QTest::newRow("export file name empty after =") << QStringList { u"export"_s,
        u"--csv="_s } << 2 << QString() << u"^kvir-results: после --csv укажите файл "_s + usage;
    QTest::newRow("--dir missing after a page command's options")
        << QStringList { u"report"_s, u"%ID"_s, u"--pdf=%HOME/a.pdf"_s, u"--dir"_s } << 2
        << QString() << u"^kvir-results: после --dir укажите папку "_s + usage;
    QTest::newRow("--help after the command word")
        << QStringList { u"list"_s, u"--help"_s } << 0
        << u"^Вызов: kvir-results \\[--dir DIR\\] list$"_s << QString();
    QTest::newRow("missing folder")
        << QStringList { u"--dir"_s, u"%MISSING"_s, u"list"_s } << 1 << QString()
        << u"^kvir-results: нет папки результатов %MISSING$"_s;
    QTest::newRow("file for a folder") << QStringList {
        u"--dir"_s, u"%DAMAGED/20261201-000000-broken.json"_s, u"show"_s, u"%ID"_s
    } << 1 << QString() << u"^kvir-results: %DAMAGED/20261201-000000-broken.json — не папка$"_s;
    QTest::newRow("unknown id") << QStringList { u"show"_s, u"ffffffffffff"_s } << 1 << QString()
                                << u"^kvir-results: нет оценки с id ffffffffffff$"_s;
    QTest::newRow("prefix too short")
        << QStringList { u"show"_s, u"%SHORTID"_s } << 1 << QString() << u"нет оценки с id"_s;

    QTest::newRow("list, default folder")
        << QStringList { u"list"_s } << 0
        << u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d  -\\s+Оценка руководителя  Иванов И.И.\\s+не завершена \\(3\u00A0из\u00A0145\\)  %OTHER$"_s
        << QString();
    QTest::newRow("list, --dir= form") << QStringList { u"--dir=%GOOD"_s, u"list"_s } << 0
                                       << u"Петров П.П.\\s+завершена\\s+%ID$"_s << QString();
    QTest::newRow("export, --csv=FILE form")
        << QStringList { u"--dir=%GOOD"_s, u"export"_s, u"--csv=%HOME/form.csv"_s } << 0
        << u"^Экспортировано оценок: \\d+ в "_s << QString();
    QTest::newRow("list marks an unsealed record")
        << QStringList { u"--dir"_s, u"%UNSEALEDONLY"_s, u"list"_s } << 0
        << u"Сидоров С.С.\\s+завершена \\(по журналу\\)  %UNSEALED$"_s << QString();
    QTest::newRow("show an unsealed record")
        << QStringList { u"--dir"_s, u"%UNSEALEDONLY"_s, u"show"_s, u"%UNSEALED"_s } << 0
        << u"^Состояние:    завершена \\(по журналу\\): ответы даны на все пункты, но запись не была сохранена"_s
        << QString();
    QTest::newRow("two folders read as one, files named by path")
        << QStringList { u"--dir"_s, u"%GOOD"_s, u"--dir"_s, u"%DAMAGED"_s, u"list"_s } << 1
        << u"\\sзавершена\\s+%ID$"_s
        << u"^kvir-results: поврежден файл %DAMAGED/20261201-000000-broken.json: "_s;
    QTest::newRow("damaged file named, the rest listed")
        << QStringList { u"list"_s, u"--dir"_s, u"%DAMAGED"_s } << 1
        << u"\\sзавершена\\s+%ID$[\\s\\S]*не завершена \\(3\u00A0из\u00A0145\\)  %OTHER$"_s
        << u"^kvir-results: поврежден файл 20261201-000000-broken.json: "_s;
    QTest::newRow("show by id prefix, upper case")
        << QStringList { u"show"_s, u"%PREFIX"_s } << 0
        << u"^M\\s+Создание команды\\.\\s+12\\s+6\\s+6\\s+2,00$"_s << QString();
    QTest::newRow("show keeps other scales apart")
        << QStringList { u"show"_s, u"%ID"_s } << 0
        << u"^L\\s+Ориентация на людей\\.\\s+5\\s+5\\s+5\\s+1,00$"_s << QString();
    QTest::newRow("show unfinished")
        << QStringList { u"show"_s, u"%OTHER"_s } << 0
        << u"^Состояние:    не завершена, отвечено 3\u00A0из\u00A0145 пунктов"_s << QString();
    QTest::newRow("show unfinished: means of the answered items only")
        << QStringList { u"show"_s, u"%OTHER"_s } << 0
        << u"^В\\s+Взаимоотношения с подчиненными\\.\\s+5\\s+8\\s+1\\s+5,00$[\\s\\S]*^D\\s+Компетенция менеджера\\.\\s+0\\s+7\\s+0\\s+-$"_s
        << QString();
}

void tst_ResultsCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, outPattern);
    QFETCH(QString, errPattern);

    const QString missing = m_dataHome.filePath(u"missing"_s);
    auto substitute = [&](QString text) {
        return text.replace(u"%UNSEALEDONLY"_s, m_unsealedOnly)
            .replace(u"%HOME"_s, m_dataHome.path())
            .replace(u"%GOOD"_s, m_good)
            .replace(u"%DAMAGED"_s, m_damaged)
            .replace(u"%MISSING"_s, missing)
            .replace(u"%SHORTID"_s, m_finished.id.left(3))
            .replace(u"%PREFIX"_s, m_finished.id.left(8).toUpper())
            .replace(u"%ID"_s, m_finished.id)
            .replace(u"%OTHER"_s, m_unfinished.id)
            .replace(u"%UNSEALED"_s, m_unsealed.id);
    };
    for (QString &argument : arguments)
        argument = substitute(argument);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);

    const auto matches = [&](const QString &pattern, const QString &text) {
        return QRegularExpression(substitute(pattern), QRegularExpression::MultilineOption)
            .match(text)
            .hasMatch();
    };
    if (!outPattern.isEmpty())
        QVERIFY2(matches(outPattern, result.out), qPrintable(result.out));
    if (errPattern.isEmpty()) {
        QCOMPARE(result.err, QString());
    } else {
        QVERIFY2(matches(errPattern, result.err), qPrintable(result.err));
        QCOMPARE(result.err.count(u'\n'), 1);
    }
}

void tst_ResultsCli::exportRoundTripsHostileText()
{
    const QStringList hostile { u"Иванов \"Ваня\" Иван"_s, u"Петров; Пётр"_s, u"Козлов, Игорь"_s,
        u"Сидоров\nСидор\r\nСидорович"_s, u"=HYPERLINK(\"http://example.com\";\"x\")"_s,
        u"+79001234567"_s, u"-2+3"_s, u"@SUM(A1:A2)"_s, u"\tТабуляция"_s, u"\rВозврат"_s,
        u"'уже с апострофом"_s, QString(10000, u'Щ') };
    QDir(m_good).removeRecursively();
    QVERIFY(QDir().mkpath(m_good));
    QList<Record> written;
    for (qsizetype index = 0; index < hostile.size(); ++index) {
        Record record = makeRecord(hostile.at(index), int(index));
        record.subjectJob = hostile.at(hostile.size() - 1 - index);
        record.assessorName = hostile.at((index + 3) % hostile.size());
        record.answers[0] = -1;
        record.answers[144] = qint32(index % 7 + 1);
        Scoring::ComputeScaleTotals(record.answers, record.totals);
        writeRecord(m_good, record);
        written << record;
    }

    const QString csv = m_dataHome.filePath(u"export.csv"_s);
    const Result result = run({ u"export"_s, u"--csv"_s, csv });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, u"Экспортировано оценок: %1 в %2\n"_s.arg(written.size()).arg(csv));
    if (TestPlatform::hasFileModes())
        QCOMPARE(TestPlatform::modeOf(csv), 0600);

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QList<QStringList> rows;
    QVERIFY(parseCsv(QString::fromUtf8(bytes.mid(3)), rows));
    QCOMPARE(rows.size(), written.size() + 1);
    // A spreadsheet that also splits at commas keeps a name with one whole.
    QVERIFY(QString::fromUtf8(bytes).contains(u";\"Козлов, Игорь\";"_s));

    const QStringList header = rows.takeFirst();
    // The details, the manager and group counted and whether left out, the
    // answers, the totals, the means, four data-quality figures and the time.
    constexpr qsizetype Cells
        = 15 + Scoring::ItemCount + Scoring::ScaleCount + Scoring::ScaleCount + 5;
    QCOMPARE(header.size(), Cells);
    const qsizetype idColumn = header.indexOf(u"Запись"_s);
    const qsizetype firstItem = header.indexOf(u"Пункт 1"_s);
    const qsizetype firstScale = header.indexOf(QString::fromUtf8(Resource::ScaleNames[0]));
    QVERIFY(idColumn >= 0 && firstItem >= 0 && firstScale == firstItem + Scoring::ItemCount);

    auto neutralised = [](const QString &text) {
        return !text.isEmpty() && u"=+-@\t\r"_s.contains(text.front()) ? u'\'' + text : text;
    };
    for (const Record &record : std::as_const(written)) {
        const auto row = std::find_if(rows.cbegin(), rows.cend(),
            [&](const QStringList &cells) { return cells.value(idColumn) == record.id; });
        QVERIFY2(row != rows.cend(), qPrintable(record.id));
        QCOMPARE(row->size(), Cells);
        QCOMPARE(row->at(header.indexOf(u"Оцениваемый"_s)), neutralised(record.subjectName));
        QCOMPARE(
            row->at(header.indexOf(u"Должность оцениваемого"_s)), neutralised(record.subjectJob));
        QCOMPARE(row->at(header.indexOf(u"Оценивающий"_s)), neutralised(record.assessorName));
        QCOMPARE(row->at(header.indexOf(u"Состояние"_s)), u"завершена"_s);
        QCOMPARE(row->at(firstItem), u"-1"_s);
        QCOMPARE(row->at(firstItem + 144), QString::number(record.answers[144]));
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
            QCOMPARE(
                row->at(firstScale + scale), QString::number(record.totals[std::size_t(scale)]));
        QCOMPARE(row->at(header.indexOf(u"Группа"_s)), u"подчиненный"_s);
        // All ones, but item 13 (M) a 7 and item 145 (W) the record's own.
        QCOMPARE(row->at(header.indexOf(u"А среднее"_s)), u"1"_s);
        QCOMPARE(row->at(header.indexOf(u"С признаками для проверки"_s)), u"1"_s);
        QCOMPARE(row->at(header.indexOf(u"Общее время, с"_s)), u"217,50"_s); // 145 × 1,5 s
    }
}

namespace {

// One file of an .xlsx (a zip archive), or empty when unzip cannot give it.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One file of an .xlsx (a zip archive), or empty when unzip cannot give it.
QByteArray unzipped(const QString &archive, const QString &member)
{
    // With -p unzip writes the member to its standard output and creates no file. A missing
    // program, a timeout and a missing member look the same to the caller, which has to find out
    // for itself whether unzip is installed.
    QProcess unzip;
    unzip.start(u"unzip"_s, { u"-p"_s, archive, member });
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

struct SheetCell
{
    QString type; // "s" for a shared string, "inlineStr" for a text in the cell, empty for a number
    QString style;
    QString value;
};

// The cells of a worksheet by reference ("A1"), and whether its first row is frozen.
QMap<QString, SheetCell> sheetCells(const QByteArray &xml, bool &headerFrozen)
{
    QMap<QString, SheetCell> cells;
    QXmlStreamReader reader(xml);
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == u"pane"_s) {
            headerFrozen = attributes.value(u"ySplit"_s) == u"1"_s
                && attributes.value(u"state"_s) == u"frozen"_s;
        } else if (reader.name() == u"c"_s) {
            current = attributes.value(u"r"_s).toString();
            cells[current] = { attributes.value(u"t"_s).toString(),
                attributes.value(u"s"_s).toString(), QString() };
        } else if (reader.name() == u"v"_s) {
            cells[current].value = reader.readElementText();
        } else if (reader.name() == u"t"_s) {
            // A text written in its cell ("inlineStr"), as a workbook made
            // in constant memory has them.
            cells[current].value += reader.readElementText();
        } else if (reader.name() == u"f"_s) {
            cells[current].type = u"formula"_s;
        }
    }
    return cells;
}

QStringList sharedStrings(const QByteArray &xml)
{
    // A cell refers to its text by position, so there must be one entry for each si element, even
    // an empty one. A text in several formats is split over several t elements, which are joined
    // here into the same entry.
    QStringList strings;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si"_s)
            strings << QString();
        else if (reader.isStartElement() && reader.name() == u"t"_s)
            strings.last() += reader.readElementText();
    }
    return strings;
}

QString columnName(qsizetype column)
{
    // Column letters have no zero, hence the "- 1" at each step: 0 gives A, 25 gives Z and 26
    // gives AA. For 26, `left` is 27: (27 - 1) % 26 = 0 adds an A, then `left` becomes 26 / 26 = 1
    // and adds another.
    QString name;
    for (qsizetype left = column + 1; left > 0; left = (left - 1) / 26)
        name.prepend(QChar(u'A' + char16_t((left - 1) % 26)));
    return name;
}

} // namespace

// The .xlsx holds the CSV's columns with numbers as numbers and typed text,
// formula-like or Cyrillic, as plain text; its header row stays in view.
void tst_ResultsCli::xlsxExportKeepsNumbersAndText()
{
    QDir(m_good).removeRecursively();
    QVERIFY(QDir().mkpath(m_good));
    QList<Record> written;
    for (const QString &name :
        { u"Петрова Анна"_s, u"=HYPERLINK(\"http://example.com\";\"x\")"_s, u"-2+3"_s }) {
        Record record = makeRecord(name, int(written.size()));
        record.answers[0] = -1;
        Scoring::ComputeScaleTotals(record.answers, record.totals);
        writeRecord(m_good, record);
        written << record;
    }
    const QString xlsx = m_dataHome.filePath(u"export.xlsx"_s);
    const Result result = run({ u"export"_s, u"--xlsx"_s, xlsx });
    if (!XlsxExport::available()) {
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(u"недоступен в этой сборке"_s), qPrintable(result.err));
        QVERIFY(!QFile::exists(xlsx));
        return;
    }
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, u"Экспортировано оценок: 3 в %1\n"_s.arg(xlsx));
    if (TestPlatform::hasFileModes())
        QCOMPARE(TestPlatform::modeOf(xlsx), 0600);

    const QByteArray sheet = unzipped(xlsx, u"xl/worksheets/sheet1.xml"_s);
    if (sheet.isEmpty() && QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip is not installed");
    QVERIFY(!sheet.isEmpty());
    bool frozen = false;
    const QMap<QString, SheetCell> cells = sheetCells(sheet, frozen);
    QVERIFY(frozen);
    const QStringList strings = sharedStrings(unzipped(xlsx, u"xl/sharedStrings.xml"_s));
    auto text = [&](const QString &reference) {
        const SheetCell cell = cells.value(reference);
        if (cell.type == u"inlineStr"_s)
            return cell.value;
        return cell.type == u"s"_s ? strings.value(cell.value.toInt()) : QString();
    };

    // The header row: the CSV's columns, in Russian, scale names as stored.
    // The details, the manager and group counted and whether left out, the
    // answers, the totals, the means, four data-quality figures and the time.
    constexpr qsizetype Cells
        = 15 + Scoring::ItemCount + Scoring::ScaleCount + Scoring::ScaleCount + 5;
    QStringList header;
    for (qsizetype column = 0; column < Cells; ++column)
        header << text(columnName(column) + u'1');
    QCOMPARE(header.first(), u"Запись"_s);
    QVERIFY(
        cells.contains(columnName(Cells - 1) + u'1') && !cells.contains(columnName(Cells) + u'1'));
    const qsizetype firstItem = header.indexOf(u"Пункт 1"_s);
    const qsizetype subject = header.indexOf(u"Оцениваемый"_s);
    const qsizetype finished = header.indexOf(u"Окончание"_s);
    const qsizetype firstScale = header.indexOf(QString::fromUtf8(Resource::ScaleNames[0]));
    QVERIFY(firstItem > 0 && subject > 0 && finished > 0);
    QCOMPARE(firstScale, firstItem + Scoring::ItemCount);

    QStringList names;
    for (int row = 2; row <= 4; ++row) {
        const QString number = QString::number(row);
        const auto record = std::find_if(written.cbegin(), written.cend(),
            [&](const Record &candidate) { return candidate.id == text(u"A"_s + number); });
        QVERIFY(record != written.cend());
        names << text(columnName(subject) + number);
        QCOMPARE(names.last(), record->subjectName); // no apostrophe: a text cell never computes
        const SheetCell answer = cells.value(columnName(firstItem) + number);
        QCOMPARE(answer.type, QString());
        QCOMPARE(answer.value, u"-1"_s);
        const SheetCell total = cells.value(columnName(firstScale + 19) + number);
        QCOMPARE(total.type, QString());
        QCOMPARE(total.value.toDouble(), record->totals[19]);
        // A time is a number of days with a date format.
        const SheetCell time = cells.value(columnName(finished) + number);
        QVERIFY(time.type.isEmpty() && !time.style.isEmpty() && time.value.toDouble() > 40000);
    }
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 3);
    for (const SheetCell &cell : cells)
        QVERIFY(cell.type != u"formula"_s);
}

// Each kind of cell as the workbook holds it, built in memory or written as
// it comes in constant memory: texts as text (cut to what a cell holds, ended
// at a NUL), numbers and times as numbers, nothing for an empty text or time.
void tst_ResultsCli::workbookCellsAsGiven_data()
{
    QTest::addColumn<ExportTable::Cell>("cell");
    QTest::addColumn<QString>("type"); // "text", "number", "time" or empty: no cell
    QTest::addColumn<QString>("value");
    const auto text = [](const QString &value) { return ExportTable::Cell(value); };
    const auto number = [](double value) { return ExportTable::Cell(value); };
    const QString longest(ExportTable::LongestText, u'ж');
    QTest::newRow("cyrillic") << text(u"Петрова Анна"_s) << u"text"_s << u"Петрова Анна"_s;
    QTest::newRow("formula-like") << text(u"=1+2"_s) << u"text"_s << u"=1+2"_s;
    QTest::newRow("empty text") << text(QString()) << QString() << QString();
    QTest::newRow("nul inside") << text(u"ab"_s + QChar(0) + u"cd"_s) << u"text"_s << u"ab"_s;
    QTest::newRow("longest text") << text(longest) << u"text"_s << longest;
    QTest::newRow("too long") << text(longest + u'ж') << u"text"_s
                              << longest.left(ExportTable::LongestText - 1) + u'…';
    QTest::newRow("zero") << number(0) << u"number"_s << u"0"_s;
    QTest::newRow("answer") << number(7) << u"number"_s << u"7"_s;
    QTest::newRow("255") << number(255) << u"number"_s << u"255"_s;
    QTest::newRow("256") << number(256) << u"number"_s << u"256"_s;
    QTest::newRow("not answered") << number(-1) << u"number"_s << u"-1"_s;
    QTest::newRow("minus zero") << number(-0.0) << u"number"_s << u"-0"_s;
    QTest::newRow("mean") << number(40.0 / 7) << u"number"_s << u"5.714285714285714"_s;
    QTest::newRow("half") << number(254.5) << u"number"_s << u"254.5"_s;
    QTest::newRow("large") << number(1e20) << u"number"_s << u"1E+20"_s;
    QTest::newRow("time") << ExportTable::Cell(QDateTime(QDate(2024, 1, 9), QTime(9, 4, 45)))
                          << u"time"_s << u"45300.37829861111"_s;
    QTest::newRow("no time") << ExportTable::Cell(QDateTime()) << QString() << QString();
}

void tst_ResultsCli::workbookCellsAsGiven()
{
    QFETCH(ExportTable::Cell, cell);
    QFETCH(QString, type);
    QFETCH(QString, value);
    if (!XlsxExport::available())
        QSKIP("a build without libxlsxwriter");
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip is not installed");
    // The cell between two others, so that a cell read wrongly shifts what follows.
    const QList<ExportTable::Cell> row { 1.0, cell, u"после"_s };
    ExportTable table({ u"до"_s, u"ячейка"_s, u"после"_s });
    table.addRow(row);
    table.addRow(row);
    QString error;
    const QByteArray inMemory = XlsxExport::workbook(table, u"Лист"_s, error);
    QVERIFY2(!inMemory.isEmpty(), qPrintable(error));
    QByteArray asItComes;
    int given = 0;
    QVERIFY2(XlsxExport::writeWorkbook(
                 table.header(),
                 [&](QByteArray &packed) {
                     // The two rows in two pieces.
                     packed.clear();
                     if (given == 2)
                         return false;
                     ExportTable::appendPacked(packed, table.rows().at(given++));
                     return true;
                 },
                 u"Лист"_s,
                 [&](const QByteArray &piece) {
                     asItComes += piece;
                     return true;
                 },
                 error),
        qPrintable(error));

    for (const QByteArray &content : { inMemory, asItComes }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cells.xlsx"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        bool frozen = false;
        const QMap<QString, SheetCell> cells
            = sheetCells(unzipped(path, u"xl/worksheets/sheet1.xml"_s), frozen);
        const QStringList strings = sharedStrings(unzipped(path, u"xl/sharedStrings.xml"_s));
        const auto shown = [&](const SheetCell &sheetCell) {
            if (sheetCell.type == u"s"_s)
                return strings.value(sheetCell.value.toInt());
            return sheetCell.value;
        };
        QVERIFY(frozen);
        QCOMPARE(shown(cells.value(u"B1"_s)), u"ячейка"_s);
        for (const QString &number : { u"2"_s, u"3"_s }) {
            QCOMPARE(cells.value(u"A"_s + number).value, u"1"_s);
            QCOMPARE(shown(cells.value(u"C"_s + number)), u"после"_s);
            const QString reference = u"B"_s + number;
            QCOMPARE(cells.contains(reference), !type.isEmpty());
            if (type.isEmpty())
                continue;
            const SheetCell got = cells.value(reference);
            const bool isText = got.type == u"s"_s || got.type == u"inlineStr"_s;
            QCOMPARE(isText, type == u"text"_s);
            // A time carries its date format; nothing else has a style.
            QCOMPARE(!got.style.isEmpty(), type == u"time"_s);
            QCOMPARE(shown(got), value);
        }
        QCOMPARE(cells.size(), 9 - (type.isEmpty() ? 2 : 0));
    }
}

// A sheet holds 1,048,576 rows, the header's among them: a table of more is
// refused in words that say what to do, and the rows past the last are not
// made only to be refused one cell at a time.
void tst_ResultsCli::workbookUpToTheSheetsLastRow_data()
{
    QTest::addColumn<qsizetype>("rows");
    QTest::addColumn<bool>("made");
    QTest::newRow("the sheet full") << ExportTable::MostSheetRows - 1 << true;
    QTest::newRow("a row more") << ExportTable::MostSheetRows << false;
}

void tst_ResultsCli::workbookUpToTheSheetsLastRow()
{
    QFETCH(qsizetype, rows);
    QFETCH(bool, made);
    if (!XlsxExport::available())
        QSKIP("a build without libxlsxwriter");
    QByteArray block;
    for (int row = 0; row < 4096; ++row)
        ExportTable::appendPacked(block, { 1.0 });
    qsizetype given = 0;
    qsizetype asked = 0;
    qint64 size = 0;
    QString error;
    const bool written = XlsxExport::writeWorkbook(
        { u"Пункт"_s },
        [&](QByteArray &packed) {
            ++asked;
            if (given == rows)
                return false;
            const qsizetype now = std::min<qsizetype>(4096, rows - given);
            packed = now == 4096 ? block : block.left(block.size() / 4096 * now);
            given += now;
            return true;
        },
        u"Лист"_s,
        [&](const QByteArray &piece) {
            size += piece.size();
            return true;
        },
        error);
    QCOMPARE(written, made);
    if (made) {
        QCOMPARE(error, QString());
        QVERIFY(size > 0);
        return;
    }
    QCOMPARE(size, 0);
    QVERIFY2(error.contains(u"не больше 1048576 строк"_s) && error.contains(u"CSV"_s),
        qPrintable(error));
    // Taken no further than the block that went past the last row.
    QCOMPARE(given, rows);
    QCOMPARE(asked, (rows + 4095) / 4096);
}

// export --long --xlsx of more records than a sheet has rows for (145 rows
// each): refused before anything is written, the CSV file asked for beside it
// included, as when any workbook cannot be made.
void tst_ResultsCli::longWorkbookBeyondASheetRefused()
{
    if (!XlsxExport::available())
        QSKIP("a build without libxlsxwriter");
#ifdef Q_OS_WIN
    // The same code on every platform; the sheet's limit itself is checked
    // there by workbookUpToTheSheetsLastRow.
    QSKIP("7,232 records take Wine some two minutes to write and read, more than this suite has");
#endif
    const int count = int(ExportTable::MostSheetRows - 1) / Scoring::ItemCount + 1;
    const QString source = m_dataHome.filePath(u"long-rows"_s);
    writeCopies(source, makeRecord(u"Новиков Н.Н."_s, 5), count);
    if (QTest::currentTestFailed())
        return;
    const QString xlsx = m_dataHome.filePath(u"long.xlsx"_s);
    const QString csv = m_dataHome.filePath(u"long.csv"_s);
    const Result result
        = run({ u"--dir"_s, source, u"export"_s, u"--long"_s, u"--csv"_s, csv, u"--xlsx"_s, xlsx });
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err,
        u"kvir-results: не удалось создать книгу Excel: "_s + ExportTable::tooManyRows() + u'\n');
    QVERIFY(!QFile::exists(xlsx));
    QVERIFY(!QFile::exists(csv));
    QDir(source).removeRecursively();
}

// export --xlsx takes its rows through the bounded sort and writes them in
// libxlsxwriter's constant-memory mode: its memory does not grow with the
// number of records, as a workbook built in memory does (about 30 KB a record).
void tst_ResultsCli::xlsxExportKeepsWithinItsMemory()
{
    QString why;
    if (TestPlatform::peakMemoryKiB(why) < 0)
        QSKIP(qPrintable(why));
    if (!XlsxExport::available())
        QSKIP("a build without libxlsxwriter");
    constexpr int Count = 3000;
    const QString source = m_dataHome.filePath(u"many-rows"_s);
    writeCopies(source, makeRecord(u"Новиков Н.Н."_s, 5), Count);
    if (QTest::currentTestFailed())
        return;
    const QString xlsx = m_dataHome.filePath(u"many.xlsx"_s);
    const QString csv = m_dataHome.filePath(u"many.csv"_s);
    TestPlatform::resetPeakMemory();
    const qint64 before = TestPlatform::memoryNowKiB();
    const Result result
        = run({ u"--dir"_s, source, u"export"_s, u"--xlsx"_s, xlsx, u"--csv"_s, csv });
    const qint64 grown = TestPlatform::peakMemoryKiB(why) - before;
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
        u"Экспортировано оценок: %1 в %2\nЭкспортировано оценок: %1 в %3\n"_s.arg(Count).arg(
            xlsx, csv));
    qInfo("export --xlsx of %d records: %lld KiB more at its peak", Count, grown);
    // The workbook built in memory would be some 90 MiB.
    QVERIFY2(grown < 48 * 1024, qPrintable(QString::number(grown)));
    // The CSV file written alongside is the one written alone.
    const QString alone = m_dataHome.filePath(u"alone.csv"_s);
    QCOMPARE(run({ u"--dir"_s, source, u"export"_s, u"--csv"_s, alone }).exitCode, 0);
    QCOMPARE(contentOf(csv), contentOf(alone));
    QDir(source).removeRecursively();
    for (const QString &file : { xlsx, csv, alone })
        QFile::remove(file);
}

// The long table, a row per record and item, read back row by row: each row's
// item, scale, answer and time are the record's; a time never taken is empty,
// not a number. The workbook holds the same rows with numbers as numbers.
void tst_ResultsCli::longExportRowByRow()
{
    QDir(m_good).removeRecursively();
    QVERIFY(QDir().mkpath(m_good));
    QList<Record> written;
    for (int index = 0; index < 2; ++index) {
        Record record = makeRecord(u"Петрова Анна"_s, index);
        record.form = index == 0 ? 3 : 0;
        record.formText = index == 0 ? u"Оценка коллеги"_s : u"Самооценка"_s;
        if (record.form == 0) {
            record.assessorName.clear();
            record.assessorJob.clear();
        }
        for (int item = 1; item <= Scoring::ItemCount; ++item) {
            record.answers[std::size_t(item - 1)] = (item * (index + 2)) % 7 + 1;
            record.itemMs[std::size_t(item - 1)] = 1000 + 10 * item + index;
        }
        record.answers[40] = 0;
        record.itemMs[40] = -1;
        Scoring::ComputeScaleTotals(record.answers, record.totals);
        writeRecord(m_good, record);
        written << record;
    }
    const QString csv = m_dataHome.filePath(u"long.csv"_s);
    const Result result = run({ u"export"_s, u"--long"_s, u"--csv"_s, csv });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, u"Экспортировано оценок: 2 в %1\n"_s.arg(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QList<QStringList> rows;
    QVERIFY(parseCsv(QString::fromUtf8(file.readAll().mid(3)), rows));
    const QStringList header = rows.takeFirst();
    QCOMPARE(header,
        (QStringList { u"Запись"_s, u"Состояние"_s, u"Окончание"_s, u"Форма"_s, u"Группа"_s,
            u"Оцениваемый"_s, u"Руководитель"_s, u"Пункт"_s, u"Шкала"_s, u"Ответ"_s,
            u"Время, мс"_s }));
    QCOMPARE(rows.size(), 2 * Scoring::ItemCount);
    QMap<QString, int> seen;
    for (const QStringList &row : std::as_const(rows)) {
        QCOMPARE(row.size(), header.size());
        const auto record = std::find_if(written.cbegin(), written.cend(),
            [&](const Record &candidate) { return candidate.id == row.at(0); });
        QVERIFY(record != written.cend());
        const int item = row.at(7).toInt();
        QCOMPARE(item, ++seen[record->id]); // in the items' order
        QCOMPARE(row.at(3), QString::number(record->form));
        QCOMPARE(row.at(4), record->form == 0 ? u"самооценка"_s : u"коллега"_s);
        QCOMPARE(row.at(6), u"Петрова Анна"_s);
        QCOMPARE(
            row.at(8), QString(Scoring::scaleLetter(Scoring::ScaleOfItem[std::size_t(item - 1)])));
        QCOMPARE(row.at(9), QString::number(record->answers[std::size_t(item - 1)]));
        QCOMPARE(row.at(10),
            item == 41 ? QString() : QString::number(record->itemMs[std::size_t(item - 1)]));
    }
    QCOMPARE(seen.size(), 2);

    const QString xlsx = m_dataHome.filePath(u"long.xlsx"_s);
    const Result workbook = run({ u"export"_s, u"--long"_s, u"--xlsx"_s, xlsx });
    if (!XlsxExport::available())
        return;
    QCOMPARE(workbook.exitCode, 0);
    const QByteArray sheet = unzipped(xlsx, u"xl/worksheets/sheet1.xml"_s);
    if (sheet.isEmpty() && QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        QSKIP("unzip is not installed");
    bool frozen = false;
    const QMap<QString, SheetCell> cells = sheetCells(sheet, frozen);
    const qsizetype last = 1 + 2 * Scoring::ItemCount;
    QVERIFY(cells.contains(u"H%1"_s.arg(last)) && !cells.contains(u"H%1"_s.arg(last + 1)));
    for (const QString &column : { u"D"_s, u"H"_s, u"J"_s, u"K"_s }) {
        const SheetCell number = cells.value(column + u'2');
        QCOMPARE(number.type, QString()); // a number, not text
    }
}

// A record copied from computer to computer lies in several folders, or twice
// in one: it is one assessment all the same.
void tst_ResultsCli::copiesAreCountedOnce()
{
    const QString copies = m_dataHome.filePath(u"copies"_s);
    QDir(copies).removeRecursively();
    QVERIFY(QDir().mkpath(copies));
    QVERIFY(QFile::copy(recordPath(m_good, m_finished), recordPath(copies, m_finished)));
    QVERIFY(QFile::copy(recordPath(m_good, m_finished), copies + u"/copy of a record.json"_s));

    // The finished record is met four times: once in each of the two readings of m_good and twice
    // in `copies`, where one file has a name that tells nothing. Identical copies are no error, so
    // the exit code stays 0.
    const Result list
        = run({ u"--dir"_s, m_good, u"--dir"_s, copies, u"--dir"_s, m_good, u"list"_s });
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.err, QString());
    QCOMPARE(list.out.count(m_finished.id), 1);
    // Once in the table, once in the command that resumes it.
    QCOMPARE(list.out.count(m_unfinished.id), 2);
    // The heading, the finished and the unfinished assessment.
    QCOMPARE(tableOf(list.out).count(u'\n'), 3);

    const QString csv = m_dataHome.filePath(u"copies.csv"_s);
    const Result exported = run({ u"--dir"_s, copies, u"--dir"_s, m_good, u"--dir"_s,
        m_unsealedOnly, u"export"_s, u"--csv"_s, csv });
    // Three distinct assessments come from the three folders: the finished, the unfinished and the
    // one that exists only as a journal. The last is recognised below by its state cell, which
    // must appear once.
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(exported.out, u"Экспортировано оценок: 3 в %1\n"_s.arg(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    QCOMPARE(content.count(m_finished.id), 1);
    QCOMPARE(content.count(u";завершена (по журналу);"_s), 1);
}

// Two different records under one id: which is the assessment? Neither; both
// files are named, so that someone can look.
void tst_ResultsCli::conflictingCopiesAreNamedAndLeftOut()
{
    const QString other = m_dataHome.filePath(u"other"_s);
    QDir(other).removeRecursively();
    QVERIFY(QDir().mkpath(other));
    // The copy keeps the id and the start time, so it gets the same file name in the other folder.
    // The totals are recomputed to match the changed answer: the record is valid in itself and the
    // conflict is the only thing to report.
    Record changed = m_finished;
    changed.answers[0] = 7;
    Scoring::ComputeScaleTotals(changed.answers, changed.totals);
    writeRecord(other, changed);

    // The three values go in with a single arg() call, so a % sign in a path cannot be taken for a
    // further placeholder. The paths appear in the order of the --dir options.
    const QString conflict
        = u"kvir-results: разные копии оценки %1 (%2, %3): они различаются, ни одна не учтена\n"_s
              .arg(m_finished.id, recordPath(m_good, m_finished), recordPath(other, changed));
    const Result list = run({ u"--dir"_s, m_good, u"--dir"_s, other, u"list"_s });
    QCOMPARE(list.exitCode, 1);
    QCOMPARE(list.err, conflict);
    // The conflict removes only the disputed assessment; the other one in the folder is still
    // listed.
    QVERIFY(!list.out.contains(m_finished.id));
    QVERIFY(list.out.contains(m_unfinished.id));

    const Result show = run({ u"--dir"_s, m_good, u"--dir"_s, other, u"show"_s, m_finished.id });
    QCOMPARE(show.exitCode, 1);
    // For show the disputed id counts as not found, and the conflict line after that explains why.
    // Both lines are compared exactly, so their order matters.
    QCOMPARE(show.err, u"kvir-results: нет оценки с id %1\n"_s.arg(m_finished.id) + conflict);
}

// A folder is read on several threads: what is listed, and the damage named,
// must come in the order a reading one file after another gives.
void tst_ResultsCli::largeFolderReadInOrder()
{
    const QString many = m_dataHome.filePath(u"many"_s);
    QDir(many).removeRecursively();
    QVERIFY(QDir().mkpath(many));
    QStringList expectedIds;
    QStringList expectedErrors;
    constexpr int Count = 600;
    const QDateTime start = QDateTime::currentDateTime();
    for (int index = 0; index < Count; ++index) {
        // File names run against the start times: the list must follow the
        // times. Two by two they start at once: the one found first (the
        // lower name) comes first.
        Record record = makeRecord(u"Subject %1"_s.arg(index), 0);
        record.started = start.addSecs(-60 * (index / 2 + 1));
        record.finished = record.started.addSecs(1200);
        const QString name = u"%1-%2.json"_s.arg(Count - index, 4, 10, QChar(u'0')).arg(record.id);
        if (index % 97 == 5) {
            writeFile(many + u'/' + name, "{ \"format\": 1");
            expectedErrors.prepend(u"kvir-results: поврежден файл "_s + name + u": "_s);
            continue;
        }
        writeFile(many + u'/' + name, record.toJson());
        expectedIds.prepend(record.id);
    }
    const Result list = run({ u"--dir"_s, many, u"list"_s });
    QCOMPARE(list.exitCode, 1);
    QStringList listedIds;
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype line = 1; line < lines.size(); ++line)
        listedIds << lines.at(line).section(u' ', -1);
    QCOMPARE(listedIds, expectedIds);
    QStringList errors = list.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(errors.size(), expectedErrors.size());
    for (qsizetype line = 0; line < errors.size(); ++line)
        QVERIFY2(errors.at(line).startsWith(expectedErrors.at(line)), qPrintable(errors.at(line)));
}

// show and report read only the files that may hold the id asked for; a record
// under a name of its own (a copy, renamed by hand) may hold any, and an id
// prefix shared with a record of the program's naming is still ambiguous.
void tst_ResultsCli::showFindsARecordUnderAnyName()
{
    const QString renamed = m_dataHome.filePath(u"renamed"_s);
    QDir(renamed).removeRecursively();
    QVERIFY(QDir().mkpath(renamed));
    Record twin = makeRecord(u"Кузнецов К.К."_s, 10);
    // The twin shares its first eight characters with the finished record and is filled with zeros
    // to the full 32. Should the finished id happen to be exactly that, the last character is
    // changed to keep the two apart.
    twin.id = m_finished.id.left(8) + u"0"_s.repeated(24);
    if (twin.id == m_finished.id)
        twin.id.back() = u'1';
    // Neither the id nor a start time can be read from this name, so the record is found only if
    // the file is opened.
    writeFile(renamed + u"/Кузнецов.json"_s, twin.toJson());
    writeRecord(renamed, m_finished);
    // This damaged file carries another id in its name, so show has no need to read it. The exit
    // code 0 below confirms that it does not count against the command.
    writeFile(renamed + u"/20261201-000000-ffffffffffffffffffffffffffffffff.json"_s, "{");

    const Result shown = run({ u"--dir"_s, renamed, u"show"_s, twin.id });
    QCOMPARE(shown.exitCode, 0);
    QVERIFY2(
        shown.out.contains(u"Оцениваемый:  Кузнецов К.К., Директор\n"_s), qPrintable(shown.out));
    QVERIFY2(shown.out.contains(u"Файл:         Кузнецов.json\n"_s), qPrintable(shown.out));

    const QString pdf = m_dataHome.filePath(u"renamed.pdf"_s);
    const Result report = runBinary(
        { u"--dir"_s, renamed, u"report"_s, twin.id, u"--pdf"_s, pdf }, m_dataHome.path(), 60);
    QCOMPARE(report.exitCode, 0);
    QVERIFY(QFileInfo(pdf).size() > 0);

    // Eight characters are long enough for a prefix but fit both records here, one found by its
    // file name and one by its content. The command must refuse to choose.
    const Result ambiguous = run({ u"--dir"_s, renamed, u"show"_s, m_finished.id.left(8) });
    QCOMPARE(ambiguous.exitCode, 1);
    QVERIFY2(ambiguous.err.startsWith(
                 u"kvir-results: id %1 подходит к нескольким оценкам"_s.arg(m_finished.id.left(8))),
        qPrintable(ambiguous.err));
}

void tst_ResultsCli::specialFilesNeverHang_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("named");

    QTest::newRow("list") << QStringList { u"list"_s } << 1 << u"завершена  %ID"_s << true;
    QTest::newRow("show") << QStringList { u"show"_s, u"%ID"_s } << 0 << u"Оценка %ID"_s << false;
    QTest::newRow("export") << QStringList { u"export"_s, u"--csv"_s, u"%CSV"_s } << 1
                            << u"Экспортировано оценок: 1 в"_s << true;
    QTest::newRow("compare") << QStringList { u"compare"_s, u"Петров П.П."_s } << 1
                             << u"Сравнение оценок: Петров П.П."_s << true;
    QTest::newRow("report") << QStringList { u"report"_s, u"%ID"_s, u"--pdf"_s, u"%PDF"_s } << 0
                            << QString() << false;
    QTest::newRow("import") << QStringList { u"import"_s, u"%SPECIAL"_s } << 1
                            << u": добавлено 0, уже были 1, поврежденных 7"_s << true;
}

// A FIFO, a device, a folder or a huge file named like a record, or a link to
// one: each is named as not read, and every command still ends at once. The
// limit here is only there to catch a hang.
void tst_ResultsCli::specialFilesNeverHang()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(bool, named);

    QString why;
    if (!TestPlatform::hasSpecialFiles(why))
        QSKIP(qPrintable(why));
    const QString special = m_dataHome.filePath(u"special"_s);
    QDir(special).removeRecursively();
    QVERIFY(QDir().mkpath(special));
    writeRecord(special, m_finished);
    const QString fifo = m_dataHome.filePath(u"fifo"_s);
    QFile::remove(fifo);
    QVERIFY(TestPlatform::makeFifo(fifo));
    QVERIFY(TestPlatform::makeFifo(special + u"/20261201-000000-fifo.json"_s));
    QVERIFY(QFile::link(fifo, special + u"/20261201-000000-link-to-fifo.journal"_s));
    QVERIFY(QFile::link(u"/dev/zero"_s, special + u"/20261201-000000-zero.json"_s));
    QVERIFY(QFile::link(m_good, special + u"/20261201-000000-folder-link.json"_s));
    QVERIFY(QDir().mkdir(special + u"/20261201-000000-folder.journal"_s));
    QVERIFY(QFile::link(fifo + u"-gone"_s, special + u"/20261201-000000-dangling.json"_s));
    QFile large(special + u"/20261201-000000-large.json"_s);
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(200 * 1024 * 1024));
    large.close();

    for (QString &argument : arguments) {
        argument.replace(u"%ID"_s, m_finished.id)
            .replace(u"%CSV"_s, m_dataHome.filePath(u"special.csv"_s))
            .replace(u"%PDF"_s, m_dataHome.filePath(u"special.pdf"_s))
            .replace(u"%SPECIAL"_s, special);
    }
    if (arguments.first() != u"import"_s)
        arguments = QStringList { u"--dir"_s, special } + arguments;
    QElapsedTimer timer;
    timer.start();
    const Result result = runBinary(arguments, m_dataHome.path(), 30);
    QVERIFY2(result.exitCode != -1, "kvir-results hung on a special file");
    qInfo("%s took %lld ms", qPrintable(arguments.join(u' ')), timer.elapsed());
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.contains(out.replace(u"%ID"_s, m_finished.id)), qPrintable(result.out));
    if (!named) {
        QVERIFY2(!result.err.contains(u"не прочитан"_s), qPrintable(result.err));
        return;
    }
    QCOMPARE(result.err.count(u" не прочитан: "_s), 7);
    for (const QString &line :
        { u"fifo.json не прочитан: FIFO (именованный канал), а не обычный файл"_s,
            u"link-to-fifo.journal не прочитан: FIFO"_s, u"zero.json не прочитан: устройство"_s,
            u"folder-link.json не прочитан: папка"_s, u"folder.journal не прочитан: папка"_s,
            u"dangling.json не прочитан: ссылка на несуществующий файл"_s,
            u"large.json не прочитан: 209715200\u00A0Б"_s }) {
        QVERIFY2(result.err.contains(line), qPrintable(result.err));
    }
}

void tst_ResultsCli::outputIsPrintable_data()
{
    // %HOSTILE is a folder with a file whose name holds an escape sequence, a
    // record whose format is one, and a record whose texts are full of them.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("visible");

    const QString esc = u"\x1b"_s;
    QTest::newRow("list") << QStringList { u"list"_s } << u"Петров [2J Пётр"_s;
    QTest::newRow("show") << QStringList { u"show"_s, u"%ID"_s } << u"Оцениваемый:  Петров"_s;
    QTest::newRow("show of a typed id")
        << QStringList { u"show"_s, esc + u"[2Jabcdef"_s } << u"нет оценки с id  [2Jabcdef"_s;
    QTest::newRow("compare table")
        << QStringList { u"compare"_s, u"Петров"_s + esc + u"[2J Пётр\x07"_s }
        << u"Сравнение оценок: Петров [2J Пётр"_s;
    QTest::newRow("compare hint") << QStringList { u"compare"_s, u"Петров"_s }
                                  << u"имена, в которых оно есть: «Петров [2J Пётр»"_s;
    QTest::newRow("unknown command")
        << QStringList { esc + u"]0;title\x07"_s } << u"неизвестная команда  ]0;title"_s;
    QTest::newRow("unknown option of report") << QStringList { u"report"_s, u"%ID"_s,
        u"--"_s + esc + u"[31m"_s } << u"неизвестный параметр -- [31m"_s;
    QTest::newRow("export to a name with an escape") << QStringList { u"export"_s, u"--csv"_s,
        u"%HOME/"_s + esc + u"[31m.csv"_s } << u"Экспортировано оценок: 2"_s;
    QTest::newRow("list of a name that turns the line round")
        << QStringList { u"list"_s } << u"Сидоров .С.С"_s;
    QTest::newRow("show of a typed id that turns the line round")
        << QStringList { u"show"_s, u"\u202eabcdef\u2066"_s } << u"нет оценки с id  abcdef "_s;
    QTest::newRow("compare of a name with isolates")
        << QStringList { u"compare"_s, u"\u2068Петров\u2069"_s } << u"Петров"_s;
    QTest::newRow("missing folder with an escape")
        << QStringList { u"--dir"_s, u"%HOME/"_s + esc + u"]0;x\x07"_s, u"list"_s }
        << u"нет папки результатов"_s;
}

// Whatever a file or an argument holds, nothing reaches the terminal that
// could drive it: every message and field comes out printable.
void tst_ResultsCli::outputIsPrintable()
{
    QString why;
    if (!TestPlatform::namesMayHoldControls(why))
        QSKIP(qPrintable(why));
    QFETCH(QStringList, arguments);
    QFETCH(QString, visible);

    const QString hostile = m_dataHome.filePath(u"hostile"_s);
    QDir(hostile).removeRecursively();
    QVERIFY(QDir().mkpath(hostile));
    writeFile(hostile + u"/20261201-000000-\x1b]0;title\x07\r.json"_s, "{");
    Record format = makeRecord(u"Кто-то"_s, 10);
    QJsonObject object = QJsonDocument::fromJson(format.toJson()).object();
    object.insert(u"format"_s, u"\x1b[31m\x07"_s);
    writeFile(hostile + u"/20261201-000000-format.json"_s, QJsonDocument(object).toJson());
    Record record = makeRecord(u"Петров\x1b[2J Пётр\x07"_s, 20);
    record.subjectJob = u"\r\x1b[31mДиректор\u202eроткериД"_s;
    record.assessorName = u"\u009b31mИванов\u2066\u200f\u061c\u2069"_s;
    record.assessorJob = u"\u202aИнженер\u202c \u2067\u200e"_s;
    Record bidi = makeRecord(u"Сидоров\u202e.С.С"_s, 25);
    writeRecord(hostile, bidi);
    writeRecord(hostile, record);

    for (QString &argument : arguments)
        argument.replace(u"%ID"_s, record.id).replace(u"%HOME"_s, m_dataHome.path());
    const Result result = run(QStringList { u"--dir"_s, hostile } + arguments);
    QVERIFY2(result.out.contains(visible) || result.err.contains(visible),
        qPrintable(result.out + result.err));
    QVERIFY2(
        !hasControlCharacters(result.out), result.out.toUtf8().toPercentEncoding().constData());
    QVERIFY2(
        !hasControlCharacters(result.err), result.err.toUtf8().toPercentEncoding().constData());
}

void tst_ResultsCli::import_data()
{
    // Source files as "N:what", N the source folder: "new" a record the results
    // folder lacks (as "renamed" under another name), "present" a copy of one it
    // has, "conflict" a different record under that one's id, "journal of
    // present" its journal, "new journal" the journal of a test it lacks,
    // "damaged" a file that is no record.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("errPattern");
    QTest::addColumn<int>("listed"); // assessments in the results folder afterwards

    QTest::newRow("a new record, a duplicate and a damaged file")
        << QStringList { u"1:new"_s, u"1:present"_s, u"1:damaged"_s } << 1
        << u"добавлено 1, уже были 1, поврежденных 1"_s
        << u"^kvir-results: поврежден файл %SRC1/20261201-000000-broken.json: "_s << 3;
    QTest::newRow("new ones only")
        << QStringList { u"1:new"_s, u"1:new journal"_s } << 0
        << u"добавлено 2, уже были 0, поврежденных 0"_s << QString() << 4;
    QTest::newRow("a conflicting copy")
        << QStringList { u"1:conflict"_s } << 1
        << u"добавлено 0, уже были 0, поврежденных 0, различаются 1"_s
        << u"^kvir-results: разные копии оценки %ID \\(%GOOD/\\S+\\.json, %SRC1/\\S+\\.json\\): они различаются, ни одна не скопирована$"_s
        << 2;
    QTest::newRow("a journal whose record is present")
        << QStringList { u"1:journal of present"_s } << 0
        << u"добавлено 0, уже были 1, поврежденных 0"_s << QString() << 2;
    QTest::newRow("one new record in two sources")
        << QStringList { u"1:new"_s, u"2:new"_s } << 0
        << u"добавлено 1, уже были 1, поврежденных 0"_s << QString() << 3;
    QTest::newRow("a renamed copy")
        << QStringList { u"1:renamed"_s } << 0 << u"добавлено 1, уже были 0, поврежденных 0"_s
        << QString() << 3;
}

// import brings other computers' folders into the results folder: checked
// first, copied whole, each assessment once; doing it again adds nothing.
void tst_ResultsCli::import()
{
    QFETCH(QStringList, sources);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);
    QFETCH(QString, errPattern);
    QFETCH(int, listed);

    const QStringList folders { m_dataHome.filePath(u"source1"_s),
        m_dataHome.filePath(u"source2"_s) };
    for (const QString &folder : folders) {
        // The sources of the previous row are cleared away, as init() does not know these folders.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
    }
    const Record fresh = makeRecord(u"Новиков Н.Н."_s, 5);
    Record changed = m_finished;
    changed.answers[0] = 7;
    Scoring::ComputeScaleTotals(changed.answers, changed.totals);
    const Record freshJournal = makeRecord(u"Новиков Н.Н."_s, 3);
    for (const QString &source : std::as_const(sources)) {
        // "2:new" is split at the colon: the part before it, less one, is the index of the folder,
        // here 1, and the part after it says what to write.
        const QString folder = folders.at(source.section(u':', 0, 0).toInt() - 1);
        const QString what = source.section(u':', 1);
        if (what == u"new"_s)
            writeRecord(folder, fresh);
        else if (what == u"renamed"_s)
            writeFile(folder + u"/from the stick.json"_s, fresh.toJson());
        else if (what == u"present"_s)
            writeRecord(folder, m_finished);
        else if (what == u"conflict"_s)
            writeRecord(folder, changed);
        else if (what == u"journal of present"_s)
            writeFile(folder + u'/' + RecordFormat::fileStem(m_finished.started, m_finished.id)
                    + u".journal"_s,
                RecordFormat::journalHeaderLine(m_finished));
        else if (what == u"new journal"_s)
            writeFile(folder + u'/' + RecordFormat::fileStem(freshJournal.started, freshJournal.id)
                    + u".journal"_s,
                RecordFormat::journalHeaderLine(freshJournal));
        else if (what == u"damaged"_s)
            writeFile(folder + u"/20261201-000000-broken.json"_s, "{ \"format\": 1");
    }
    // The bytes of the existing record before the import, to be compared with those after it. A
    // conflicting copy must not replace the file.
    const QByteArray before = [&] {
        QFile file(recordPath(m_good, m_finished));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    QStringList arguments { u"import"_s };
    // A source that this row does not use is left out of the command, so the summary speaks only
    // of folders with something in them.
    for (const QString &folder : folders) {
        if (!QDir(folder).isEmpty())
            arguments << folder;
    }
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, u"Импорт в папку %1: %2\n"_s.arg(m_good, summary));
    if (errPattern.isEmpty()) {
        QCOMPARE(result.err, QString());
    } else {
        errPattern.replace(u"%SRC1"_s, folders.first())
            .replace(u"%GOOD"_s, m_good)
            .replace(u"%ID"_s, m_finished.id);
        QVERIFY2(QRegularExpression(errPattern, QRegularExpression::MultilineOption)
                     .match(result.err)
                     .hasMatch(),
            qPrintable(result.err));
        QCOMPARE(result.err.count(u'\n'), 1);
    }

    // What is there was left as it was; what came is whole, private, and named
    // as the program names it; no temporary file stayed behind.
    QFile kept(recordPath(m_good, m_finished));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), before);
    // Hidden entries are included because the check below looks for names that begin with a dot,
    // which a plain listing would leave out.
    const QFileInfoList entries
        = QDir(m_good).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        QVERIFY2(!entry.fileName().startsWith(u'.'), qPrintable(entry.fileName()));
        if (entry.fileName().contains(fresh.id) || entry.fileName().contains(freshJournal.id)) {
            if (TestPlatform::hasFileModes())
                QCOMPARE(TestPlatform::modeOf(entry.filePath()), 0600);
            // Holds for the renamed copy too: "from the stick.json" must arrive under the name
            // made from its start time and id.
            QVERIFY(entry.fileName().startsWith(RecordFormat::fileStem(
                entry.fileName().contains(fresh.id) ? fresh.started : freshJournal.started,
                entry.fileName().contains(fresh.id) ? fresh.id : freshJournal.id)));
        }
    }
    const Result list = run({ u"list"_s });
    // Damaged and conflicting sources were not copied, so the results folder itself reads without
    // an error even when the import ended with 1.
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(tableOf(list.out).count(u'\n'), listed + 1);

    const Result again = run(arguments);
    QVERIFY2(again.out.contains(u": добавлено 0, "_s), qPrintable(again.out));
    // The source folders are unchanged, so whatever was damaged or in conflict the first time is
    // so again and gives the same exit code.
    QCOMPARE(again.exitCode, exitCode);
}

void tst_ResultsCli::folderAccessErrorsFail_data()
{
    // As root no mode bit stops a read: the file-system layer refuses the
    // listing of the folder, or the reading of the finished record, instead;
    // "loop" is a folder that is a link to itself, which no one can list.
    QTest::addColumn<QStringList>("arguments"); // %ID the finished record
    QTest::addColumn<QString>("refused"); // "folder", "record", "loop"

    const QList<std::pair<const char *, QStringList>> commands {
        { "list", { u"list"_s } },
        { "show", { u"show"_s, u"%ID"_s } },
        { "export", { u"export"_s, u"--csv"_s, u"%CSV"_s } },
        { "compare", { u"compare"_s, u"Петров П.П."_s } },
        { "team", { u"team"_s, u"--all"_s } },
        { "report", { u"report"_s, u"%ID"_s, u"--pdf"_s, u"%PDF"_s } },
        { "import from it", { u"--dir"_s, u"%TARGET"_s, u"import"_s, u"%FOLDER"_s } },
    };
    for (const auto &[name, arguments] : commands) {
        for (const QString &refused : { u"folder"_s, u"record"_s, u"loop"_s })
            QTest::addRow("%s, %s cannot be read", name, qPrintable(refused))
                << arguments << refused;
    }
}

// A folder that cannot be read is no empty folder, and a file that cannot be
// read is no missing one: each is named with the system's reason, and the
// command fails; nothing says there are no assessments, or no such one.
void tst_ResultsCli::folderAccessErrorsFail()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, refused);

    QString why;
    if (refused == u"loop"_s && !TestPlatform::hasSpecialFiles(why))
        QSKIP(qPrintable(why));
    QString folder = m_good;
    const QString loop = m_dataHome.filePath(u"loop"_s);
    QFile::remove(loop);
    const QString record = recordPath(m_good, m_finished);
    QString reason;
    if (refused == u"folder"_s) {
        FileSystemFaults::inject(FileSystemFaults::Step::List, m_good, EACCES);
        reason = u"папка %1 не прочитана: %2"_s.arg(m_good, qt_error_string(EACCES));
    } else if (refused == u"record"_s) {
        FileSystemFaults::inject(FileSystemFaults::Step::Read, record, EIO);
        reason = QFileInfo(record).fileName() + u" не прочитан: "_s + qt_error_string(EIO);
    } else {
        QVERIFY(QFile::link(loop, loop));
        folder = loop;
        reason = u"папка %1 не прочитана: %2"_s.arg(loop, qt_error_string(ELOOP));
    }
    const QString target = m_dataHome.filePath(u"target"_s);
    QDir(target).removeRecursively();
    const bool importing = arguments.contains(u"import"_s);
    for (QString &argument : arguments) {
        argument.replace(u"%ID"_s, m_finished.id)
            .replace(u"%CSV"_s, m_dataHome.filePath(u"out.csv"_s))
            .replace(u"%PDF"_s, m_dataHome.filePath(u"out.pdf"_s))
            .replace(u"%TARGET"_s, target)
            .replace(u"%FOLDER"_s, folder);
    }
    if (!importing)
        arguments = QStringList { u"--dir"_s, folder } + arguments;
    const Result result = run(arguments);
    FileSystemFaults::clear();

    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    QVERIFY2(!result.out.contains(u"Нет оценок"_s), qPrintable(result.out));
    if (refused != u"record"_s) {
        QVERIFY2(
            !result.err.contains(u"нет оценки"_s) && !result.err.contains(u"нет завершенных"_s),
            qPrintable(result.err));
        QVERIFY2(!QFileInfo::exists(m_dataHome.filePath(u"out.csv"_s)), "an export of nothing");
    }
    if (importing && refused != u"record"_s)
        QCOMPARE(QDir(target).entryList(QDir::Files), QStringList());
    QFile::remove(m_dataHome.filePath(u"out.csv"_s));
    QFile::remove(loop);
}

// A journal that a window holds is a test going on: listed as such, with no
// command to resume it, and left out of an import without a word of damage,
// however often it is imported while it grows; once it ends, it is imported.
void tst_ResultsCli::runningTestIsListedAndSkipped()
{
    const QString journal = m_good + u'/'
        + RecordFormat::fileStem(m_unfinished.started, m_unfinished.id) + u".journal"_s;
    auto window = std::make_unique<QFile>(journal);
    QVERIFY(window->open(QIODevice::WriteOnly | QIODevice::Append));
    FileError error;
    QCOMPARE(FileSystem::lockFile(*window, error), FileSystem::Lock::Taken);

    const Result list = run({ u"list"_s });
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.err, QString());
    QVERIFY2(list.out.contains(u"идет оценка (3\u00A0из\u00A0145)  "_s + m_unfinished.id),
        qPrintable(list.out));
    QVERIFY2(!list.out.contains(u"--resume"_s), qPrintable(list.out));
    const Result show = run({ u"show"_s, m_unfinished.id });
    QVERIFY2(show.out.contains(u"Состояние:    идет оценка"_s), qPrintable(show.out));

    const QString other = m_dataHome.filePath(u"practitioner"_s);
    QDir(other).removeRecursively();
    const Result first = run({ u"--dir"_s, other, u"import"_s, m_good });
    QCOMPARE(first.exitCode, 0);
    QCOMPARE(first.err, QString());
    QCOMPARE(first.out,
        u"Импорт в папку %1: добавлено 1, уже были 0, поврежденных 0, "
        u"пропущено (идет оценка) 1\n"_s.arg(other));
    // The participant answers on.
    QVERIFY(window->write(RecordFormat::journalContinueLine(3, 500)) > 0);
    const Result again = run({ u"--dir"_s, other, u"import"_s, m_good });
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.err, QString());
    QVERIFY2(
        again.out.contains(u"поврежденных 0, пропущено (идет оценка) 1"_s), qPrintable(again.out));

    window.reset();
    const Result ended = run({ u"--dir"_s, other, u"import"_s, m_good });
    QCOMPARE(ended.exitCode, 0);
    QVERIFY2(
        ended.out.contains(u"добавлено 1, уже были 1, поврежденных 0\n"_s), qPrintable(ended.out));
}

// import holds only where each file lies while it decides, and one record
// while it copies: its memory does not grow with the number of records, as
// holding every record would (about 22 KB each).
void tst_ResultsCli::importKeepsWithinItsMemory()
{
    QString why;
    if (TestPlatform::peakMemoryKiB(why) < 0)
        QSKIP(qPrintable(why));
    constexpr int Count = 3000;
    const QString source = m_dataHome.filePath(u"many"_s);
    const QString target = m_dataHome.filePath(u"many-target"_s);
    for (const QString &folder : { source, target })
        QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(source));
    Record record = makeRecord(u"Новиков Н.Н."_s, 5);
    for (int index = 0; index < Count; ++index) {
        record.id = RecordFormat::newId(record.started);
        writeRecord(source, record);
    }
    TestPlatform::resetPeakMemory();
    const qint64 before = TestPlatform::memoryNowKiB();
    const Result result = run({ u"--dir"_s, target, u"import"_s, source });
    const qint64 grown = TestPlatform::peakMemoryKiB(why) - before;
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out,
        u"Импорт в папку %1: добавлено %2, уже были 0, поврежденных 0\n"_s.arg(target).arg(Count));
    qInfo("import of %d records: %lld KiB more at its peak", Count, grown);
    // Every record held would be some 65 MiB.
    QVERIFY2(grown < 24 * 1024, qPrintable(QString::number(grown)));
    QDir(source).removeRecursively();
    QDir(target).removeRecursively();
}

// Each incomplete assessment, and only those, comes with the command that goes
// on with it; the folder is named when kvirqel would not find it by itself.
void tst_ResultsCli::listShowsHowToResume()
{
    const Result here = run({ u"list"_s });
    QCOMPARE(here.exitCode, 0);
    QVERIFY2(here.out.contains(u"\nЧтобы продолжить незавершенную оценку:\n  kvirqel --resume "_s
                 + m_unfinished.id + u'\n'),
        qPrintable(here.out));
    QVERIFY(!here.out.contains(u"--resume "_s + m_finished.id));
    QVERIFY(!here.out.contains(u"--results"_s));

    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString stick = other.filePath(u"USB stick"_s);
    QVERIFY(QDir().mkpath(stick));
    const QString name
        = RecordFormat::fileStem(m_unfinished.started, m_unfinished.id) + u".journal"_s;
    QVERIFY(QFile::copy(m_good + u'/' + name, stick + u'/' + name));
    const Result there = run({ u"--dir"_s, stick, u"list"_s });
    QCOMPARE(there.exitCode, 0);
    QVERIFY2(there.out.contains(
                 u"kvirqel --resume "_s + m_unfinished.id + u" --results '"_s + stick + u"'\n"_s),
        qPrintable(there.out));

    // With nothing incomplete, nothing more than the table.
    const Result finishedOnly = run({ u"--dir"_s, m_unsealedOnly, u"list"_s });
    QVERIFY(!finishedOnly.out.contains(u"--resume"_s));
}

void tst_ResultsCli::sharedFolderWithoutStickyBitWarned_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("warned");
    QTest::newRow("the team recipe, 3770") << 03770 << false;
    QTest::newRow("setgid, group-writable, 2770") << 02770 << true;
    QTest::newRow("writable by everyone, 0777") << 0777 << true;
    QTest::newRow("everyone, with the sticky bit, 1777") << 01777 << false;
    QTest::newRow("the owner's alone, 0700") << 0700 << false;
}

// A folder where participants may delete one another's results is named
// before anything else is said, whatever the command; the output is as ever.
void tst_ResultsCli::sharedFolderWithoutStickyBitWarned()
{
    QFETCH(int, mode);
    QFETCH(bool, warned);
    if (!TestPlatform::hasFileModes())
        QSKIP("Windows keeps access lists, which the installer sets");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString team = dir.filePath(u"team"_s);
    QVERIFY(QDir().mkpath(team));
    QVERIFY(TestPlatform::setMode(team, mode));
    const Result listed = run({ u"--dir"_s, team, u"list"_s });
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(
        listed.err.contains(u"участники могут удалять и подменять файлы друг друга"_s), warned);
    if (warned)
        QVERIFY2(listed.err.contains(u"chmod +t "_s + team), qPrintable(listed.err));
    QVERIFY(listed.out.startsWith(u"Нет оценок в "_s));
}

// Names, forms and states are Cyrillic: a column that counted bytes instead of
// characters would start further right on every row than its heading.
void tst_ResultsCli::listColumnsLineUp()
{
    const Result list = run({ u"list"_s });
    QCOMPARE(list.exitCode, 0);
    const QStringList lines = tableOf(list.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QString &header = lines.first();
    QVERIFY2(header.startsWith(u"Начало"_s), qPrintable(header));
    for (const QString &heading :
        { u"Окончание"_s, u"Форма"_s, u"Оцениваемый"_s, u"Состояние"_s, u"Запись"_s }) {
        const qsizetype column = header.indexOf(heading);
        QVERIFY2(column > 0, qPrintable(heading));
        for (const QString &line : lines.mid(1)) {
            QVERIFY2(line.size() > column && line.at(column - 1) == u' ' && line.at(column) != u' ',
                qPrintable(heading + u": "_s + line));
        }
    }
    QVERIFY2(lines.at(2).contains(u"не завершена (3\u00A0из\u00A0145)  "_s + m_unfinished.id),
        qPrintable(lines.at(2)));
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The include after
// it brings in the meta-object code that a Q_OBJECT class defined in a .cpp file needs.
QTEST_GUILESS_MAIN(tst_ResultsCli)
#include "tst_resultscli.moc"
