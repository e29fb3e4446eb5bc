// SPDX-License-Identifier: GPL-3.0-or-later
// One spelling rule over everything the program says: the questionnaire, the
// windows, the pages, the command line and the results' messages. Each rule is
// a pattern that no text may hold; the texts are the Russian string literals
// of the source folders those come from, and what kvir-results prints for a
// small folder, where numbers are made at run time.
#include "cli/ReportCommands.h"
#include "cli/ResultsCli.h"
#include "reports/ReportText.h"
#include "results/FolderStore.h"
#include "results/Record.h"
#include "tests/ReportFixtures.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

namespace {

struct Text
{
    QString where; // "cli/ResultsCli.cpp:154" or "kvir-results show"
    QString text;
};

// The folders whose texts reach a participant or a practitioner.
const QStringList UserFacingFolders { u"content"_s, u"assessment"_s, u"ui"_s, u"reports"_s,
    u"cli"_s, u"results"_s, u"app"_s };

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The escapes the sources use: \n, \t, \", \\, \uXXXX and \xNN.
QString unescaped(QStringView body)
{
    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\\' || i + 1 == body.size()) {
            text += body[i];
            continue;
        }
        const QChar escape = body[++i];
        if (escape == u'n') {
            text += u'\n';
        } else if (escape == u't') {
            text += u'\t';
        } else if (escape == u'u' && i + 4 < body.size()) {
            text += QChar(body.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else if (escape == u'x') {
            qsizetype end = i + 1;
            while (
                end < body.size() && QStringLiteral("0123456789abcdefABCDEF").contains(body[end]))
                ++end;
            text += QChar(body.mid(i + 1, end - i - 1).toUShort(nullptr, 16));
            i = end - 1;
        } else {
            text += escape;
        }
    }
    return text;
}

// The string literals of a C++ source, comments, character literals and
// #include lines left out; literals that follow each other with nothing but
// blanks between them are one text, as the compiler makes them.
QList<Text> literals(const QString &source, const QString &file)
{
    QList<Text> found;
    qsizetype joinFrom = -1; // where the last literal ended, if it may go on
    const qsizetype n = source.size();
    for (qsizetype i = 0; i < n;) {
        const QStringView rest = QStringView(source).mid(i);
        if (rest.startsWith(u"//") || rest.startsWith(u"#include")) {
            const qsizetype end = source.indexOf(u'\n', i);
            i = end < 0 ? n : end;
            continue;
        }
        if (rest.startsWith(u"/*")) {
            const qsizetype end = source.indexOf(u"*/", i);
            i = end < 0 ? n : end + 2;
            continue;
        }
        const bool startsWord = i == 0 || !isIdentifierChar(source[i - 1]);
        if (source[i] == u'\'' && startsWord) {
            qsizetype end = i + 1;
            while (end < n && source[end] != u'\'')
                end += source[end] == u'\\' ? 2 : 1;
            i = end + 1;
            joinFrom = -1;
            continue;
        }
        static const QRegularExpression opening(u"\\G(u8|u|U|L)?(R\"([^(\\s]*)\\(|\")"_s);
        const QRegularExpressionMatch match = opening.match(source, i);
        if (!startsWord || !match.hasMatch()) {
            if (!source[i].isSpace())
                joinFrom = -1;
            ++i;
            continue;
        }
        const qsizetype bodyStart = match.capturedEnd();
        QString text;
        qsizetype after = 0;
        if (match.captured(2).startsWith(u'R')) {
            const QString closing = u')' + match.captured(3) + u'"';
            const qsizetype end = source.indexOf(closing, bodyStart);
            text = source.mid(bodyStart, end - bodyStart);
            after = end + closing.size();
        } else {
            qsizetype end = bodyStart;
            while (end < n && source[end] != u'"')
                end += source[end] == u'\\' ? 2 : 1;
            text = unescaped(QStringView(source).mid(bodyStart, end - bodyStart));
            after = end + 1;
        }
        const QString where = u"%1:%2"_s.arg(file).arg(source.left(i).count(u'\n') + 1);
        if (joinFrom >= 0 && !found.isEmpty())
            found.last().text += text;
        else
            found.append({ where, text });
        i = after;
        // A suffix ("_s") ends the run of pieces.
        joinFrom = after < n && isIdentifierChar(source[after]) ? -1 : after;
    }
    return found;
}

bool isRussian(const QString &text)
{
    static const QRegularExpression cyrillic(u"[А-Яа-яЁё]"_s);
    return text.contains(cyrillic);
}

QList<Text> sourceTexts()
{
    QList<Text> texts;
    const QDir root(QStringLiteral(KVIR_SOURCE_DIR));
    for (const QString &folder : UserFacingFolders) {
        QDirIterator files(root.filePath(folder), { u"*.cpp"_s, u"*.h"_s }, QDir::Files,
            QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const Text &text : literals(
                     QString::fromUtf8(file.readAll()), root.relativeFilePath(file.fileName()))) {
                if (isRussian(text.text))
                    texts << text;
            }
        }
    }
    return texts;
}

// A manager seen as worse by all others than by themself on A, as better on
// the rest, and one unfinished rating: negative and positive gaps, decimals
// and counts of items as kvir-results prints them.
QList<Text> printedTexts()
{
    QTemporaryDir dir;
    const QString subject = u"Сидоров Иван Иванович"_s;
    QList<Record> records {
        rater(0, subject, 5, { { ScaleA, repeated(2, 7) } }),
        rater(2, subject, 3),
    };
    for (int form : { 1, 1, 1, 3, 3, 3 })
        records << rater(form, subject, 4);
    Record unfinished = rater(1, subject, 4);
    unfinished.complete = false;
    records << unfinished;
    const QString folder = writeFolder(dir, records);

    QList<Text> texts;
    const auto run = [&](const QStringList &arguments) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        runResultsCli(QStringList { u"--dir"_s, folder } + arguments, outStream, errStream);
        outStream.flush();
        errStream.flush();
        texts << Text { u"kvir-results "_s + arguments.join(u' '), out + err };
    };
    run({ u"list"_s });
    run({ u"show"_s, records.first().id });
    run({ u"compare"_s, subject });
    run({ u"team"_s, subject });
    for (const auto style : { ReportText::Style::Page, ReportText::Style::Terminal }) {
        texts << Text { u"ReportText"_s,
            QStringList { ReportText::decimal(-0.5, style), ReportText::signedDecimal(-1.25, style),
                ReportText::signedDecimal(1.25, style), ReportText::total(-5) }
                .join(u' ') };
    }
    return texts;
}

// Letters, for patterns: \p{L} with Unicode properties on.
const QString Letter = u"\\p{L}"_s;

} // namespace

class tst_Spelling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void rule_data();
    void rule();

private:
    QList<Text> m_texts;
};

void tst_Spelling::initTestCase()
{
    m_texts = sourceTexts();
    // The folders are there and read: the questionnaire's texts among them.
    QVERIFY2(std::any_of(m_texts.begin(), m_texts.end(),
                 [](const Text &text) {
                     return text.where.startsWith(u"content/Items.cpp"_s)
                         && text.text.startsWith(u"145. "_s);
                 }),
        qPrintable(u"no texts read from "_s + QStringLiteral(KVIR_SOURCE_DIR)));
    const QList<Text> printed = printedTexts();
    QVERIFY(std::any_of(printed.begin(), printed.end(),
        [](const Text &text) { return text.text.contains(u"Компетенция менеджера."_s); }));
    m_texts << printed;
}

void tst_Spelling::rule_data()
{
    QTest::addColumn<QString>("pattern");

    // No ё but in «ё» (the letter itself, named) and in "её".
    QTest::newRow("е for ё") << u"(?<!«)(?<!(?<!%1)[еЕ])[ёЁ](?!»)|[ёЁ](?=%1)"_s.arg(Letter);
    QTest::newRow("the minus sign before a negative number") << u"(?<![\\w\\-+])-\\d"_s;
    QTest::newRow("a decimal comma") << u"(?<![\\d.])\\d+\\.\\d\\d(?!\\d|\\.\\d)"_s;
    QTest::newRow("«» quotes, never \"\"") << u"\""_s;
    // "1 с" but "с признаками": a "с" that a word follows is the preposition.
    QTest::newRow("a no-break space between a number and its unit")
        << u"(?:\\d|%\\d) (?:%|Б|КиБ|МиБ|ГиБ)(?!%1)|(?:\\d|%\\d) (?:с|мс)(?!%1)(?! %1)"_s.arg(
               Letter);
    QTest::newRow("a no-break space after менее, меньше, более, больше")
        << u"(?<!%1)(?:менее|меньше|более|больше) (?:\\d|%\\d)"_s.arg(Letter);
    QTest::newRow("no-break spaces around «из» between numbers")
        << u"(?:\\d|%\\d) из(?!%1)|(?<!%1)из (?:\\d|%\\d)"_s.arg(Letter);
    QTest::newRow("«высказывание», as the instructions say") << u"[Уу]твержден"_s;
    QTest::newRow("«признаки для проверки», which say nothing of truth") << u"недостоверн"_s;
    QTest::newRow("«нужно не меньше»") << u"нужны не (?:меньше|менее)"_s;
}

void tst_Spelling::rule()
{
    QFETCH(QString, pattern);
    const QRegularExpression broken(pattern, QRegularExpression::UseUnicodePropertiesOption);
    QVERIFY2(broken.isValid(), qPrintable(broken.errorString()));

    QStringList found;
    for (const Text &text : std::as_const(m_texts)) {
        QRegularExpressionMatchIterator matches = broken.globalMatch(text.text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const qsizetype from = std::max<qsizetype>(0, match.capturedStart() - 30);
            found << u"%1: …%2…"_s.arg(text.where,
                text.text.mid(from, match.capturedEnd() + 30 - from).replace(u'\n', u' '));
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_Spelling)
#include "tst_spelling.moc"
