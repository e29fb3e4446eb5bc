// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/FrozenNorm.h"
#include "reports/NormScores.h"
#include "tests/ReportFixtures.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

// Checks the norm arithmetic (stanine, T score, percentile, placement) against figures worked out
// by hand, then the reference built from records and its frozen JSON form. Each test makes its own
// data, so the tests do not depend on their order.
class tst_NormScores : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stanine_data();
    void stanine();
    void stanineBands();
    void tScore();
    void percentileOfManyMeans_data();
    void percentileOfManyMeans();
    void referenceSaysWhereItComesFrom();
    void frozenNormComparesAsBefore();
    void refusals_data();
    void refusals();
    void loadWhatIsNoFile();
};

namespace {

// The same number gives the same name, and the name is what ties a manager's ratings together
// across the records of a folder.
QString managerName(int manager)
{
    return u"Руководитель %1"_s.arg(manager);
}

// Eleven managers, each rated by three subordinates one after another (a half
// point apart for every second manager) and by themself after all of them.
QList<Record> normFolder()
{
    QList<Record> records;
    for (int manager = 0; manager < 11; ++manager) {
        for (int rating = 0; rating < 3; ++rating) {
            // The halving is whole-number division. Manager 4 gets 3, 3, 3 (mean 3), manager 5
            // gets 4, 4, 3 (mean 3.67) and manager 6 gets 4, 4, 4, so the eleven means differ and
            // rise with the number.
            const int score = 1 + manager / 2 + (manager % 2 == 1 && rating < 2 ? 1 : 0);
            records << rater(Comparison::Subordinates, managerName(manager), score);
        }
    }
    // These high self-ratings would pull the means up if they were counted, and the percentiles
    // expected in frozenNormComparesAsBefore would no longer hold.
    for (int manager = 0; manager < 11; ++manager)
        records << rater(Comparison::Self, managerName(manager), 7);
    return records;
}

// The checksum as the file format defines it.
QByteArray resealed(QJsonObject object)
{
    // The hash covers the object without its checksum field, so the old value has to go first. It
    // is taken over the compact form, in which QJsonObject keeps its keys sorted, so neither the
    // order of edits nor the layout of the returned text changes it.
    object.remove(u"checksum"_s);
    object.insert(u"checksum"_s,
        QString::fromLatin1(QCryptographicHash::hash(
            QJsonDocument(object).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
                                .toHex()));
    return QJsonDocument(object).toJson();
}

// Gives a valid frozen norm of the eleven managers as an object, so that a refusal row can alter
// one field of it. The time and its offset of 10800 seconds (three hours) are fixed to keep the
// content the same from run to run.
QJsonObject frozenObject()
{
    const NormScores::Reference reference = NormScores::reference(normFolder());
    return QJsonDocument::fromJson(
        FrozenNorm::freeze(
            reference, QDateTime(QDate(2027, 1, 15), QTime(10, 0), QTimeZone(10800))))
        .object();
}

} // namespace

// A percentile that equals a band's lower edge belongs to the upper band: 3.99 is still stanine 1,
// while 4.0 is already 2.
void tst_NormScores::stanine_data()
{
    QTest::addColumn<double>("percentile");
    QTest::addColumn<int>("stanine");

    QTest::newRow("lowest") << 0.0 << 1;
    QTest::newRow("below 4") << 3.99 << 1;
    QTest::newRow("on 4") << 4.0 << 2;
    QTest::newRow("below 11") << 10.99 << 2;
    QTest::newRow("on 11") << 11.0 << 3;
    QTest::newRow("on 23") << 23.0 << 4;
    QTest::newRow("below 40") << 39.99 << 4;
    QTest::newRow("on 40") << 40.0 << 5;
    QTest::newRow("middle") << 50.0 << 5;
    QTest::newRow("on 60") << 60.0 << 6;
    QTest::newRow("on 77") << 77.0 << 7;
    QTest::newRow("on 89") << 89.0 << 8;
    QTest::newRow("below 96") << 95.99 << 8;
    QTest::newRow("on 96") << 96.0 << 9;
    QTest::newRow("highest") << 100.0 << 9;
}

void tst_NormScores::stanine()
{
    QFETCH(double, percentile);
    QFETCH(int, stanine);
    QCOMPARE(NormScores::stanine(percentile), stanine);
}

// Percentiles spread evenly fall into the standard bands.
void tst_NormScores::stanineBands()
{
    // Indexed by the stanine itself, so slot 0 has no band and must stay at zero.
    std::array<int, 10> counts {};
    for (int hundredth = 0; hundredth < 10000; ++hundredth)
        ++counts[std::size_t(NormScores::stanine(hundredth / 100.0))];
    // Each count is the width of the band in hundredths of a percent: stanine 1 runs from 0 to 4
    // and takes 400 values, stanine 5 runs from 40 to 60 and takes 2000. Together they make the
    // 10000 values tried.
    QCOMPARE(counts, (std::array<int, 10> { 0, 400, 700, 1200, 1700, 2000, 1700, 1200, 700, 400 }));
}

void tst_NormScores::tScore()
{
    // Three scales give three cases: means that differ, means that are all equal, and a single
    // mean.
    Norms::Norm norm;
    norm.managers = 5;
    norm.means[ScaleA] = { 2, 3, 4, 5, 6 }; // mean 4, SD sqrt(10 / 4)
    norm.means[ScaleB] = { 4, 4, 4, 4, 4 };
    norm.means[ScaleC] = { 4 };

    // The squared deviations 4, 1, 0, 1, 4 add up to 10 and are divided by one less than the
    // number of means, so the variance is 2.5 and not 2.
    const auto spread = NormScores::spread(norm, ScaleA);
    QVERIFY(spread);
    QCOMPARE(spread->mean, 4.0);
    QCOMPARE(spread->sd, std::sqrt(2.5));
    // A T score is 50 at the mean and moves by 10 for one SD. The value 5.5 lies 1.5 above the
    // mean, 0.949 of an SD, which gives about 59.49; one SD below the mean gives 40.
    QCOMPARE(*NormScores::tScore(norm, ScaleA, 4.0), 50.0);
    QCOMPARE(*NormScores::tScore(norm, ScaleA, 5.5), 50.0 + 10.0 * 1.5 / std::sqrt(2.5));
    QCOMPARE(*NormScores::tScore(norm, ScaleA, 4.0 - std::sqrt(2.5)), 40.0);
    // All alike, or one manager: no SD to measure by.
    QVERIFY(!NormScores::tScore(norm, ScaleB, 5.0));
    QVERIFY(!NormScores::tScore(norm, ScaleC, 5.0));

    // Four of the five means (2, 3, 4, 5) lie below 5.5 and none is level with it, which makes 80
    // %. That falls between the edges 77 and 89, hence stanine 7.
    const NormScores::Score score = NormScores::score(norm, ScaleA, 5.5);
    QCOMPARE(score.percentile, 80.0);
    QCOMPARE(score.stanine, 7);
    QCOMPARE(*score.tScore, 50.0 + 10.0 * 1.5 / std::sqrt(2.5));
}

// The norm of Norms::build, the number of managers and the time of the
// ratings behind it: the others' ratings only, flagged ones out when asked.
void tst_NormScores::percentileOfManyMeans_data()
{
    QTest::addColumn<QList<double>>("means");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("percentile");

    // Nine means in ascending order, with a threefold tie at 2.0 and two values near 4.0 that
    // differ as doubles but have to count as level.
    const QList<double> steps { 1.0, 2.0, 2.0, 2.0, 3.5, 4.0, 4.0 + 1e-12, 5.0, 7.0 };
    QTest::newRow("below every mean") << steps << 0.5 << 0.0;
    QTest::newRow("above every mean") << steps << 7.5 << 100.0;
    // One mean lies below and three are level, counted as 1.5, so the share is 2.5 of 9, about
    // 27.8 %.
    QTest::newRow("level with three") << steps << 2.0 << 100.0 * (1 + 1.5) / 9;
    // Five means lie below and both values near 4.0 are level, adding one: 6 of 9. The next row
    // approaches from between the two and must give the same.
    QTest::newRow("level within the last bits") << steps << 4.0 - 1e-12 << 100.0 * 6 / 9;
    QTest::newRow("level from above") << steps << 4.0 + 5e-13 << 100.0 * 6 / 9;
    // A distance of 3e-9 is too far to be level, so 3.5 counts fully as below: 5 of 9. Were it
    // still level, the result would be 4.5 of 9.
    QTest::newRow("just beyond level") << steps << 3.5 + 3e-9 << 100.0 * 5 / 9;
    QTest::newRow("level with the highest") << steps << 7.0 << 100.0 * 8.5 / 9;
    QTest::newRow("level with the lowest") << steps << 1.0 << 100.0 * 0.5 / 9;
    QTest::newRow("between") << steps << 4.5 << 100.0 * 7 / 9;
    QTest::newRow("one mean, level") << QList<double> { 3.0 } << 3.0 << 50.0;
    // None of the 40 means lies below and all are level, so half of them, 20 of 40, gives 50 %.
    QTest::newRow("all alike") << QList<double>(40, 4.0) << 4.0 << 50.0;
}

// The share below, those level counted as half, as it is over every mean of
// a norm in ascending order however many.
void tst_NormScores::percentileOfManyMeans()
{
    QFETCH(QList<double>, means);
    QFETCH(double, value);
    QFETCH(double, percentile);

    Norms::Norm norm;
    // The manager count is kept equal to the number of means, as it would be in a norm where each
    // manager has a mean on the scale.
    norm.managers = int(means.size());
    norm.means[ScaleA] = means;
    // The same percentile is asked for in three ways, directly, through score and through
    // placement, which have to agree on one figure.
    QCOMPARE(Norms::percentile(norm, ScaleA, value), percentile);
    QCOMPARE(NormScores::score(norm, ScaleA, value).percentile, percentile);
    std::array<std::optional<double>, Scoring::ScaleCount> othersMeans {};
    othersMeans[ScaleA] = value;
    const auto placed = NormScores::placement(norm, othersMeans, NormScores::spreads(norm))[ScaleA];
    QVERIFY(placed);
    QCOMPARE(placed->percentile, percentile);
    // Both sides are optional. In the rows with one mean or with equal means there is no SD, so
    // both are empty and still compare equal.
    QCOMPARE(placed->tScore, NormScores::tScore(norm, ScaleA, value));
}

void tst_NormScores::referenceSaysWhereItComesFrom()
{
    // Answers that raise no data-quality flag: `score` and one more, item by item.
    const auto varied = [](int form, const QString &name, int score) {
        Record record = rater(form, name, score);
        // Items count from 1 and the array from 0. Odd items get one point more than even ones, so
        // a score of 2 gives 3, 2, 3, 2 and so on.
        for (int item = 1; item <= Scoring::ItemCount; ++item)
            record.answers[std::size_t(item - 1)] = score + item % 2;
        // The answers were replaced after rater made the record, so the totals have to be worked
        // out again to match them.
        Scoring::ComputeScaleTotals(record.answers, record.totals);
        return record;
    };
    // Before and after the others, somebody whose others stay hidden: not in
    // the norm, nor in its time range.
    QList<Record> records { rater(Comparison::Boss, Subject, 4) };
    for (int manager = 0; manager < 3; ++manager) {
        for (int rating = 0; rating < 3; ++rating)
            records << varied(Comparison::Subordinates, managerName(manager), 2 + manager);
    }
    // Taken before the self-ratings are added, while the last record is still the third
    // subordinate rating of manager 2.
    const QDateTime lastUnflagged = records.last().finished;
    for (int manager = 0; manager < 3; ++manager)
        records << varied(Comparison::Self, managerName(manager), 5);
    records << rater(Comparison::Subordinates, Subject, 4);
    // The latest rating of all is flagged (every answer 7).
    records << rater(Comparison::Colleagues, managerName(1), 7);

    // Three managers are expected with either setting, because manager 1 keeps three varied
    // subordinate ratings when the flagged one is left out.
    for (const bool excludeFlagged : { false, true }) {
        Comparison::Options options;
        options.excludeFlagged = excludeFlagged;
        const NormScores::Reference reference = NormScores::reference(records, options);
        const Norms::Norm norm = Norms::build(records, options);
        QCOMPARE(reference.norm.managers, 3);
        QCOMPARE(reference.norm.managers, norm.managers);
        QCOMPARE(reference.norm.means, norm.means);
        QCOMPARE(reference.excludeFlagged, excludeFlagged);
        // A reference built straight from records has no freezing time, and an invalid date says
        // so.
        QVERIFY(!reference.frozen.isValid());
        // Record 0 belongs to the subject who is not in the norm, so the range starts at record 1.
        // It ends with the flagged rating when that one counts, and otherwise with the last
        // subordinate rating, not with the later self-ratings.
        QCOMPARE(reference.firstFinished, records.at(1).finished);
        QCOMPARE(reference.lastFinished, excludeFlagged ? lastUnflagged : records.last().finished);
    }
}

// Frozen this year, the norm places a manager next year as it did, though the
// folder has grown since; thawed, it is the norm it was to the last bit.
void tst_NormScores::frozenNormComparesAsBefore()
{
    QList<Record> records = normFolder();
    const NormScores::Reference reference = NormScores::reference(records);
    const QDateTime frozenAt(QDate(2027, 1, 15), QTime(10, 0), QTimeZone(10800));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"norm-2026.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(FrozenNorm::freeze(reference, frozenAt));
    // Closing writes out what is still buffered, so that load, which is given just the path, finds
    // the whole norm.
    file.close();

    NormScores::Reference thawed;
    const FrozenNorm::Outcome outcome = FrozenNorm::load(path, thawed);
    QVERIFY(outcome.accepted());
    QCOMPARE(thawed.norm.managers, reference.norm.managers);
    QCOMPARE(thawed.norm.means, reference.norm.means);
    QCOMPARE(thawed.firstFinished, reference.firstFinished);
    // QDateTime compares moments in time, so two equal values may still have different offsets.
    // The offset is therefore checked separately.
    QCOMPARE(thawed.firstFinished.offsetFromUtc(), reference.firstFinished.offsetFromUtc());
    QCOMPARE(thawed.lastFinished, reference.lastFinished);
    QCOMPARE(thawed.excludeFlagged, reference.excludeFlagged);
    QCOMPARE(thawed.frozen, frozenAt);

    const Comparison::Result before = Comparison::compare(records, managerName(5));
    const auto placed = NormScores::placement(reference.norm, before);
    // A year on: new managers rated high, and manager 5 rated again.
    for (int manager = 11; manager < 15; ++manager) {
        for (int rating = 0; rating < 3; ++rating)
            records << rater(Comparison::Subordinates, managerName(manager), 7);
    }
    const Comparison::Result after = Comparison::compare(records, managerName(5));
    const auto again = NormScores::placement(thawed.norm, after);
    // The control: a norm built anew from the grown folder has 15 managers, which on ScaleA puts
    // manager 5 at 5.5 of 15, about 36.7 %, instead of 50 %. Without this drop, the equal figures
    // from the thawed norm would prove little.
    const auto live = NormScores::placement(NormScores::reference(records).norm, after);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        QCOMPARE(again[std::size_t(scale)]->percentile, placed[std::size_t(scale)]->percentile);
        QCOMPARE(again[std::size_t(scale)]->stanine, placed[std::size_t(scale)]->stanine);
        QCOMPARE(*again[std::size_t(scale)]->tScore, *placed[std::size_t(scale)]->tScore);
        QVERIFY(live[std::size_t(scale)]->percentile < placed[std::size_t(scale)]->percentile);
    }
    // Manager 5's others mean, 3,67, lies above 5 of the 11 managers' means,
    // and level with its own, counted half: 50 %, stanine 5.
    QCOMPARE(placed[ScaleA]->percentile, 100.0 * 5.5 / 11);
    QCOMPARE(placed[ScaleA]->stanine, 5);
}

void tst_NormScores::refusals_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<FrozenNorm::Refusal>("refusal");
    QTest::addColumn<QString>("field");

    using Refusal = FrozenNorm::Refusal;
    // The rows start from this one valid norm and mostly change a single thing in it, so that the
    // refusal points to that change.
    const QJsonObject frozen = frozenObject();
    const QByteArray written = QJsonDocument(frozen).toJson();
    // The copy keeps the old checksum. A row passes it through resealed when the field itself is
    // to be judged, since the mismatch would otherwise be reported as damage.
    const auto changed = [&](const QString &key, const QJsonValue &value) {
        QJsonObject object = frozen;
        object.insert(key, value);
        return object;
    };
    const auto withMeans = [&](int scale, const QJsonArray &values) {
        QJsonArray scales = frozen.value(u"means"_s).toArray();
        scales.replace(scale, values);
        return changed(u"means"_s, scales);
    };
    // Swapping the first and last of the eleven means keeps their number and range and breaks just
    // their order.
    QJsonArray unsorted = frozen.value(u"means"_s).toArray().at(ScaleB).toArray();
    const QJsonValue lowest = unsorted.at(0);
    unsorted.replace(0, unsorted.at(10));
    unsorted.replace(10, lowest);
    // The value goes into the last place, so the means still ascend and the upper limit of 7 is
    // the rule that is broken.
    QJsonArray tooHigh = frozen.value(u"means"_s).toArray().at(ScaleB).toArray();
    tooHigh.replace(10, 7.5);
    // Ten means are left while the managers field still says eleven.
    QJsonArray shorter = frozen.value(u"means"_s).toArray().at(ScaleB).toArray();
    shorter.removeLast();
    QJsonArray otherFigure = frozen.value(u"means"_s).toArray().at(ScaleB).toArray();
    otherFigure.replace(3, otherFigure.at(3).toDouble() + 0.01);

    QTest::newRow("as written") << written << Refusal::None << QString();
    // The checksum does not depend on white space, so the same content in compact form is
    // accepted.
    QTest::newRow("laid out anew")
        << QJsonDocument(frozen).toJson(QJsonDocument::Compact) << Refusal::None << QString();
    QTest::newRow("not JSON") << "norm"_ba << Refusal::NotJson << QString();
    QTest::newRow("cut off") << written.left(written.size() / 2) << Refusal::NotJson << QString();
    QTest::newRow("an array") << "[1, 2, 3]"_ba << Refusal::Foreign << QString();
    // Sound JSON of another kind is told apart from a norm with a bad field: it is Foreign, not
    // Malformed, and no field is named.
    QTest::newRow("a record") << rater(Comparison::Self, Subject, 4).toJson() << Refusal::Foreign
                              << QString();
    // Not resealed on purpose: the version has to be judged before the checksum, or a newer file
    // would be reported as damaged.
    QTest::newRow("a later version")
        << QJsonDocument(changed(u"version"_s, FrozenNorm::Version + 1)).toJson()
        << Refusal::NewerVersion << QString();
    QTest::newRow("version 0") << resealed(changed(u"version"_s, 0)) << Refusal::Malformed
                               << u"version"_s;
    QTest::newRow("a figure changed")
        << QJsonDocument(withMeans(ScaleB, otherFigure)).toJson() << Refusal::Damaged << QString();
    // A missing checksum counts as damage, the same as a wrong one, and not as a malformed field.
    QJsonObject unsealed = frozen;
    unsealed.remove(u"checksum"_s);
    QTest::newRow("no checksum") << QJsonDocument(unsealed).toJson() << Refusal::Damaged
                                 << QString();
    QTest::newRow("another scoring key")
        << resealed(changed(u"key"_s, QString(64, u'0'))) << Refusal::OtherKey << QString();
    QTest::newRow("means out of order")
        << resealed(withMeans(ScaleB, unsorted)) << Refusal::Malformed << u"means"_s;
    QTest::newRow("a mean above 7")
        << resealed(withMeans(ScaleB, tooHigh)) << Refusal::Malformed << u"means"_s;
    QTest::newRow("fewer means than managers")
        << resealed(withMeans(ScaleB, shorter)) << Refusal::Malformed << u"means"_s;
    // JSON numbers are read as doubles, so a count can arrive with a fraction and has to be
    // refused instead of rounded.
    QTest::newRow("managers not whole")
        << resealed(changed(u"managers"_s, 10.5)) << Refusal::Malformed << u"managers"_s;
    QTest::newRow("last rating before the first")
        << resealed(changed(u"lastFinished"_s, u"2020-01-01T00:00:00.000+03:00"_s))
        << Refusal::Malformed << u"lastFinished"_s;
    // An unknown field is refused by name even though the checksum is right and the known fields
    // are unchanged.
    QTest::newRow("a field of no version")
        << resealed(changed(u"weights"_s, 1)) << Refusal::Malformed << u"weights"_s;
}

// A file that is no norm of ours, or that has changed since it was frozen, is
// refused with the reason; the norm in hand is left as it was.
void tst_NormScores::refusals()
{
    QFETCH(QByteArray, content);
    QFETCH(FrozenNorm::Refusal, refusal);
    QFETCH(QString, field);

    NormScores::Reference reference;
    // No real norm has this count, so finding it again after a refusal shows that thaw left the
    // reference alone. An accepted file replaces it with the eleven managers of normFolder.
    reference.norm.managers = -7;
    const FrozenNorm::Outcome outcome = FrozenNorm::thaw(content, reference);
    QCOMPARE(outcome.refusal, refusal);
    QCOMPARE(outcome.field, field);
    QCOMPARE(reference.norm.managers, refusal == FrozenNorm::Refusal::None ? 11 : -7);
}

// A path that does not exist and one that exists but cannot be read as a file are different
// refusals, and the second has to carry a reason as well.
void tst_NormScores::loadWhatIsNoFile()
{
    QTemporaryDir dir;
    NormScores::Reference reference;
    QCOMPARE(FrozenNorm::load(dir.filePath(u"none.json"_s), reference).refusal,
        FrozenNorm::Refusal::Missing);
    const FrozenNorm::Outcome folder = FrozenNorm::load(dir.path(), reference);
    QCOMPARE(folder.refusal, FrozenNorm::Refusal::Unreadable);
    QVERIFY(!folder.reason.isEmpty());
}

// Runs on a core application without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(tst_NormScores)
#include "tst_normscores.moc"
