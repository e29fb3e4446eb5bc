// SPDX-License-Identifier: GPL-3.0-or-later
#include "Record.h"
#include "RecordStore.h"
#include "Resource.h"
#include "ResultsCli.h"
#include "TestPlatform.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
};

Result run(const QStringList &arguments)
{
    Result result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.exitCode = runResultsCli(arguments, out, err);
    out.flush();
    err.flush();
    return result;
}

Record makeRecord(const QString &subjectName, int minutesAgo)
{
    Record record;
    record.programVersion = u"2.1.0"_s;
    record.id = RecordFormat::newId();
    record.form = 1;
    record.formText = u"Оценка руководителя"_s;
    record.subjectName = subjectName;
    record.subjectJob = u"Директор"_s;
    record.assessorName = u"Сидорова А.А."_s;
    record.assessorJob = u"Инженер"_s;
    record.started = QDateTime::currentDateTime().addSecs(-60 * minutesAgo);
    record.finished = record.started.addSecs(1200);
    record.answers.fill(1);
    record.answers[12] = 7; // item 13, scale M
    record.itemMs.fill(1500);
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = true;
    return record;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

void writeRecord(const QString &folder, const Record &record)
{
    writeFile(folder + u'/' + RecordFormat::fileStem(record.started, record.id) + u".json"_s,
        record.toJson());
}

// RFC 4180 with ';' between cells: quoted cells may hold ';', line breaks and
// doubled quotes. A quote inside an unquoted cell is an error.
bool parseCsv(const QString &text, QList<QStringList> &rows)
{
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
                cell += u'"';
                ++index;
            } else {
                quoted = false;
            }
        } else if (character == u'"') {
            if (!cell.isEmpty() || wasQuoted)
                return false;
            quoted = wasQuoted = true;
        } else if (character == u';' || character == u'\n') {
            row << cell;
            cell.clear();
            wasQuoted = false;
            if (character == u'\n')
                rows << std::exchange(row, {});
        } else if (character == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n') {
            continue;
        } else {
            if (wasQuoted)
                return false;
            cell += character;
        }
    }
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

private:
    QTemporaryDir m_scratch;
    QString m_dataHome;
    QString m_good; // the default folder: one finished and one unfinished assessment
    QString m_damaged; // the same two and a damaged file
    Record m_finished;
    Record m_unfinished;
};

void tst_ResultsCli::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    // The default folder must be under our own data home, never the real one.
    QString skip;
    m_dataHome = TestPlatform::useScratchDataHome(m_scratch.path(), nullptr, skip);
    if (m_dataHome.isEmpty())
        QSKIP(qPrintable(skip));
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    m_good = m_dataHome + u"/kvirqel/results"_s;
    m_damaged = m_dataHome + u"/damaged"_s;
    QCOMPARE(RecordStore::defaultDirectory(), m_good);
}

void tst_ResultsCli::init()
{
    for (const QString &folder : { m_good, m_damaged }) {
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
    }
    m_finished = makeRecord(u"Петров П.П."_s, 60);
    m_unfinished = makeRecord(u"Иванов\nИ.И."_s, 30);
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
    writeFile(m_damaged + u"/20261201-000000-broken.json"_s, "{ \"format\": 1, \"id\": ");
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

    const QString usage = u"\\(see kvir-results --help\\)$"_s;
    QTest::newRow("help") << QStringList { u"--help"_s } << 0
                          << u"^Usage: kvir-results \\[--dir DIR\\] list$"_s << QString();
    QTest::newRow("no command") << QStringList() << 2 << QString()
                                << u"no command given "_s + usage;
    QTest::newRow("unknown command") << QStringList { u"frobnicate"_s } << 2 << QString()
                                     << u"unknown command frobnicate "_s + usage;
    QTest::newRow("unknown option") << QStringList { u"--verbose"_s, u"list"_s } << 2 << QString()
                                    << u"unknown option --verbose "_s + usage;
    QTest::newRow("--dir without folder")
        << QStringList { u"list"_s, u"--dir"_s } << 2 << QString() << u"--dir needs a folder"_s;
    QTest::newRow("list with an argument")
        << QStringList { u"list"_s, u"all"_s } << 2 << QString() << u"list takes no arguments"_s;
    QTest::newRow("show without id")
        << QStringList { u"show"_s } << 2 << QString() << u"show needs one ID"_s;
    QTest::newRow("export without file")
        << QStringList { u"export"_s } << 2 << QString() << u"export needs --csv FILE"_s;
    QTest::newRow("usage before folder") << QStringList { u"--dir"_s, u"%MISSING"_s, u"show"_s }
                                         << 2 << QString() << u"show needs one ID"_s;
    QTest::newRow("missing folder")
        << QStringList { u"--dir"_s, u"%MISSING"_s, u"list"_s } << 1 << QString()
        << u"^kvir-results: no results folder at %MISSING$"_s;
    QTest::newRow("file for a folder")
        << QStringList { u"--dir"_s, u"%DAMAGED/20261201-000000-broken.json"_s, u"show"_s,
               u"%ID"_s }
        << 1 << QString()
        << u"^kvir-results: %DAMAGED/20261201-000000-broken.json is not a folder$"_s;
    QTest::newRow("unknown id") << QStringList { u"show"_s, u"ffffffffffff"_s } << 1 << QString()
                                << u"^kvir-results: no record with id ffffffffffff$"_s;
    QTest::newRow("prefix too short")
        << QStringList { u"show"_s, u"%SHORTID"_s } << 1 << QString() << u"no record with id"_s;

    QTest::newRow("list, default folder")
        << QStringList { u"list"_s } << 0
        << u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d  -\\s+Оценка руководителя  Иванов И.И.\\s+incomplete \\(3/145\\)  %OTHER$"_s
        << QString();
    QTest::newRow("list, --dir= form") << QStringList { u"--dir=%GOOD"_s, u"list"_s } << 0
                                       << u"Петров П.П.\\s+complete\\s+%ID$"_s << QString();
    QTest::newRow("damaged file named, the rest listed")
        << QStringList { u"list"_s, u"--dir"_s, u"%DAMAGED"_s } << 1
        << u"\\scomplete\\s+%ID$[\\s\\S]*incomplete \\(3/145\\)  %OTHER$"_s
        << u"^kvir-results: damaged record 20261201-000000-broken.json: "_s;
    QTest::newRow("show by id prefix, upper case")
        << QStringList { u"show"_s, u"%PREFIX"_s } << 0
        << u"^M\\s+Создание команды\\.\\s+12\\s+6\\s+6\\s+2\\.00$"_s << QString();
    QTest::newRow("show keeps other scales apart")
        << QStringList { u"show"_s, u"%ID"_s } << 0
        << u"^L\\s+Ориентация на людей\\.\\s+5\\s+5\\s+5\\s+1\\.00$"_s << QString();
    QTest::newRow("show unfinished")
        << QStringList { u"show"_s, u"%OTHER"_s } << 0
        << u"^Status:    incomplete, 3 of 145 items answered"_s << QString();
    QTest::newRow("show unfinished: means of the answered items only")
        << QStringList { u"show"_s, u"%OTHER"_s } << 0
        << u"^В\\s+Взаимоотношения с подчиненными\\.\\s+5\\s+8\\s+1\\s+5\\.00$[\\s\\S]*^D\\s+Компетенция менеджера\\.\\s+0\\s+7\\s+0\\s+-$"_s
        << QString();
}

void tst_ResultsCli::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, outPattern);
    QFETCH(QString, errPattern);

    const QString missing = m_dataHome + u"/missing"_s;
    auto substitute = [&](QString text) {
        return text.replace(u"%GOOD"_s, m_good)
            .replace(u"%DAMAGED"_s, m_damaged)
            .replace(u"%MISSING"_s, missing)
            .replace(u"%SHORTID"_s, m_finished.id.left(3))
            .replace(u"%PREFIX"_s, m_finished.id.left(8).toUpper())
            .replace(u"%ID"_s, m_finished.id)
            .replace(u"%OTHER"_s, m_unfinished.id);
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
    const QStringList hostile { u"Иванов \"Ваня\" Иван"_s, u"Петров; Пётр"_s,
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

    const QString csv = m_dataHome + u"/export.csv"_s;
    const Result result = run({ u"export"_s, u"--csv"_s, csv });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, u"Exported %1 assessments to %2\n"_s.arg(written.size()).arg(csv));
    if (TestPlatform::hasFileModes())
        QCOMPARE(TestPlatform::modeOf(csv), 0600);

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QList<QStringList> rows;
    QVERIFY(parseCsv(QString::fromUtf8(bytes.mid(3)), rows));
    QCOMPARE(rows.size(), written.size() + 1);

    const QStringList header = rows.takeFirst();
    constexpr qsizetype Cells = 12 + Scoring::ItemCount + Scoring::ScaleCount;
    QCOMPARE(header.size(), Cells);
    const qsizetype idColumn = header.indexOf(u"id"_s);
    const qsizetype firstItem = header.indexOf(u"item 1"_s);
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
        QCOMPARE(row->at(header.indexOf(u"subject name"_s)), neutralised(record.subjectName));
        QCOMPARE(row->at(header.indexOf(u"subject position"_s)), neutralised(record.subjectJob));
        QCOMPARE(row->at(header.indexOf(u"assessor name"_s)), neutralised(record.assessorName));
        QCOMPARE(row->at(header.indexOf(u"status"_s)), u"complete"_s);
        QCOMPARE(row->at(firstItem), u"-1"_s);
        QCOMPARE(row->at(firstItem + 144), QString::number(record.answers[144]));
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
            QCOMPARE(
                row->at(firstScale + scale), QString::number(record.totals[std::size_t(scale)]));
    }
}

QTEST_GUILESS_MAIN(tst_ResultsCli)
#include "tst_resultscli.moc"
