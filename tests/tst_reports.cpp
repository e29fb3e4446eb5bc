// SPDX-License-Identifier: GPL-3.0-or-later
#include "Comparison.h"
#include "PageWriter.h"
#include "Record.h"
#include "ReportFixtures.h"
#include "ReportPainter.h"
#include "ReportText.h"
#include "ScaleProfile.h"
#include "TestPlatform.h"

#include <QImage>
#include <QPainter>
#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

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
    void reportPdfCarriesScalesAndValues();
    void comparePdfCarriesGroupsAndGaps();
    void pngPages_data();
    void pngPages();
};

namespace {

bool writeProfile(const Record &record, const QString &path, PageWriter::Format format)
{
    QString error;
    const bool written = PageWriter::write(
        path, format, QPageLayout::Portrait, u"profile"_s,
        [&](QPainter &painter, double dpi) { ReportPainter::paintProfile(painter, dpi, record); },
        error);
    if (!written)
        qWarning("%s", qPrintable(error));
    return written;
}

bool writeComparison(const QList<Record> &records, const QString &subject, const QString &path,
    PageWriter::Format format)
{
    const Comparison::Result result = Comparison::compare(records, subject);
    QString error;
    const bool written = PageWriter::write(
        path, format, QPageLayout::Landscape, u"comparison"_s,
        [&](QPainter &painter, double dpi) {
            ReportPainter::paintComparison(painter, dpi, result);
        },
        error);
    if (!written)
        qWarning("%s", qPrintable(error));
    return written;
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

void tst_Reports::reportPdfCarriesScalesAndValues()
{
    QTemporaryDir dir;
    const Record self = threeSixtyFixture().first();
    const QString pdf = dir.filePath(u"profile.pdf"_s);
    QVERIFY(writeProfile(self, pdf, PageWriter::Format::Pdf));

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
    const QString pdf = dir.filePath(u"compare.pdf"_s);
    QVERIFY(writeComparison(
        threeSixtyFixture(), u"петров петр петрович"_s, pdf, PageWriter::Format::Pdf));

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
    const QString png = dir.filePath(u"page.png"_s);
    QVERIFY(command == u"report"_s
            ? writeProfile(records.first(), png, PageWriter::Format::Png)
            : writeComparison(records, Subject, png, PageWriter::Format::Png));
    // The page names people and shows their ratings: for its owner's eyes only.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (TestPlatform::hasFileModes())
        QCOMPARE(QFile::permissions(png) & others, QFile::Permissions());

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

QTEST_MAIN(tst_Reports)
#include "tst_reports.moc"
