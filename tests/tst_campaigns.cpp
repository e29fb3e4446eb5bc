// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportFixtures.h"
#include "tests/platform/TestPlatform.h"

#include "campaigns/Campaign.h"
#include "campaigns/CampaignFile.h"
#include "campaigns/CampaignMatch.h"
#include "campaigns/CampaignStatus.h"
#include "campaigns/CampaignView.h"
#include "campaigns/Roster.h"
#include "campaigns/RosterTable.h"
#include "reports/Comparison.h"
#include "reports/ExportTable.h"
#include "reports/XlsxExport.h"
#include "results/ResultsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;
using CampaignMatch::How;
using ReportFixtures::rater;

namespace {

// Builds small campaigns and hand-made records, then checks how the campaign code places, counts,
// corrects, stores and exports them. Most tests start from threeManagers(): setManagers() makes
// the roster, records come from rater(), and CampaignMatch::place() or CampaignStatus::of() judges
// them. Corrections sit in the campaign and refer to records and managers by id. CampaignView lays
// them over copies of the records just before counting, so a test that counts again must start
// from the untouched records. The later tests read rosters from CSV and XLSX, feed damaged files
// to the readers and look at the exported columns.
const QString Ivanova = u"Иванова Ольга Николаевна"_s;
// Shares surname, patronymic and both initials with the next name, so "Петров П. П." fits the two
// equally and only the written-out first name tells them apart.
const QString PetrovPetr = u"Петров Петр Петрович"_s;
const QString PetrovPavel = u"Петров Павел Петрович"_s;
const QString Sidorov = u"Сидоров Игорь Павлович"_s;
// A fixed moment in UTC, so that a time written to JSON and read back can be compared for
// equality.
const QDateTime At(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);

// The id stays empty here; tests look up the one a manager has after setManagers() through idOf().
Campaign::Manager manager(const QString &name, const QList<Campaign::Rater> &raters = {})
{
    return { .id = {}, .name = name, .position = u"начальник отдела"_s, .raters = raters };
}

// Three managers, two of them of similar names; Sidorov is Ivanova's boss.
Campaign threeManagers()
{
    // No from or to dates are set, so the dates of the records play no part until a test sets
    // them. The second subordinate has no name: a place that is expected to answer but cannot be
    // listed as a person.
    Campaign campaign;
    campaign.name = u"Осень 2026"_s;
    campaign.created = At;
    campaign.setManagers(
        { manager(Ivanova,
              { { Campaign::Boss, Sidorov }, { Campaign::Subordinates, u"Оценщик А"_s },
                  { Campaign::Subordinates, {} } }),
            manager(PetrovPetr), manager(PetrovPavel) });
    return campaign;
}

// Compares the spelling exactly and gives an empty string when nobody has it, so the lookup must
// use the name as the roster holds it, before any rename.
QString idOf(const Campaign &campaign, const QString &name)
{
    for (const Campaign::Manager &manager : campaign.managers) {
        if (manager.name == name)
            return manager.id;
    }
    return QString();
}

// Works on its own copy, which keeps the id, so corrections made for that id still find the
// record.
Record withAssessor(Record record, const QString &assessor)
{
    record.assessorName = assessor;
    return record;
}

} // namespace

// Qt Test runs the private slots in order and calls a slot ending in _data first to fill the rows
// of its namesake. There is no init or cleanup slot: each test builds its own campaign and leaves
// nothing to the next.
class TestCampaigns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data();
    void matching();
    void wrongFormIsSuggestedNotMoved();
    void correctionsAppliedAndUndone();
    void correctionsSurviveImport();
    void status_data();
    void status();
    void dueRatersByName();
    void campaignFileRoundTrip();
    void damagedCampaignRefused();
    void rosterKeepsManagersThroughRenames();
    void rosterFromCsv_data();
    void rosterFromCsv();
    void rosterErrorsNameTheLine();
    void rosterFromXlsx();
    void damagedWorkbookRefused();
    void exportCarriesManagerAndGroup();
};

// The rows draw the line between placing and suggesting. Differences in case, spacing and ё
// against е still place the record; a missing letter or initials only suggest, however plain the
// guess looks.
void TestCampaigns::matching_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("manager"); // Exact: the one placed
    QTest::addColumn<QStringList>("suggested"); // Unassigned: in order

    QTest::newRow("exact") << Ivanova << int(How::Exact) << Ivanova << QStringList();
    QTest::newRow("ё for е") << u"Петров Пётр Петрович"_s << int(How::Exact) << PetrovPetr
                             << QStringList();
    QTest::newRow("spaces and case")
        << u"  петров пётр  петрович"_s << int(How::Exact) << PetrovPetr << QStringList();
    QTest::newRow("the similar name is another manager")
        << u"ПЕТРОВ ПАВЕЛ ПЕТРОВИЧ"_s << int(How::Exact) << PetrovPavel << QStringList();
    // One letter is missing from the surname and one from the first name, and the record still
    // must not be placed without confirmation.
    QTest::newRow("typo is only suggested") << u"Иванва Ольг Николаевна"_s << int(How::Unassigned)
                                            << QString() << QStringList { Ivanova };
    // The typed name is one letter short of Petr's and five letter edits away from Pavel's, so
    // suggesting both would be wrong.
    QTest::newRow("typo near two similar names: the nearer")
        << u"Петрв Петр Петрович"_s << int(How::Unassigned) << QString()
        << QStringList { PetrovPetr };
    QTest::newRow("initials after the surname")
        << u"Иванова О.Н."_s << int(How::Unassigned) << QString() << QStringList { Ivanova };
    QTest::newRow("initials before the surname")
        << u"О. Н. Иванова"_s << int(How::Unassigned) << QString() << QStringList { Ivanova };
    // Both first names begin with П and both patronymics are the same, so neither may be dropped.
    // The list is compared in order, Petr first as in the roster.
    QTest::newRow("initials of two managers: both")
        << u"Петров П. П."_s << int(How::Unassigned) << QString()
        << QStringList { PetrovPetr, PetrovPavel };
    // The surname fits, but А contradicts Ольга: an initial that disagrees rules the manager out
    // instead of weakening the suggestion.
    QTest::newRow("wrong initials")
        << u"Иванова А.Н."_s << int(How::Unassigned) << QString() << QStringList();
    QTest::newRow("matches nothing")
        << u"Кузнецова Анна"_s << int(How::Unassigned) << QString() << QStringList();
}

void TestCampaigns::matching()
{
    QFETCH(QString, typed);
    QFETCH(int, how);
    QFETCH(QString, manager);
    QFETCH(QStringList, suggested);
    const Campaign campaign = threeManagers();
    const Record record = rater(1, typed, 4);
    const CampaignMatch::Placement placement = CampaignMatch::place(campaign, record);
    QCOMPARE(int(placement.how), how);
    // A placement carries the manager's id, not the name, and an empty id when the record is
    // unassigned.
    QCOMPARE(placement.manager, manager.isEmpty() ? QString() : idOf(campaign, manager));
    QStringList names;
    // Suggestions hold ids as well; turning them into spellings lets a failure show readable
    // names.
    for (const CampaignMatch::Suggestion &suggestion : placement.suggestions)
        names << campaign.spelling(suggestion.manager);
    QCOMPARE(names, suggested);

    // Unconfirmed, the record counts as typed: the view never places a guess.
    Record counted = record;
    // Applied to a copy, because apply() rewrites the record it is given.
    CampaignView({ campaign }).apply(counted);
    // The typed name is kept only when it differs from the roster's. "Петров Пётр Петрович" counts
    // as "Петров Петр Петрович" and stays in typedSubjectName; a name typed exactly as in the
    // roster leaves that field empty.
    QCOMPARE(counted.subjectName, how == int(How::Exact) ? manager : typed);
    QCOMPARE(
        counted.typedSubjectName, how == int(How::Exact) && typed != manager ? typed : QString());
}

void TestCampaigns::wrongFormIsSuggestedNotMoved()
{
    // The boss picked "Оценка руководителя" to rate Ivanova.
    const Campaign campaign = threeManagers();
    const Record record = withAssessor(rater(Campaign::Subordinates, Ivanova, 6), Sidorov);
    const CampaignMatch::Placement placement = CampaignMatch::place(campaign, record);
    // The name alone places the record and the form decides its group. That the roster names this
    // assessor as the boss yields only a suggestion, with its reason.
    QCOMPARE(placement.how, How::Exact);
    QCOMPARE(placement.group, int(Campaign::Subordinates));
    QCOMPARE(placement.suggestions.size(), 1);
    QCOMPARE(placement.suggestions.first().group, int(Campaign::Boss));
    QCOMPARE(placement.suggestions.first().reason, CampaignMatch::Suggestion::Reason::NamedRater);

    const CampaignStatus::Status status = CampaignStatus::of(campaign, { record });
    // A record can be placed and still need checking: it counts under the form it was filled in on
    // until somebody confirms the move.
    QCOMPARE(status.toCheck.size(), 1);
    QCOMPARE(status.managers.first().answered[Campaign::Subordinates], 1);
}

void TestCampaigns::correctionsAppliedAndUndone()
{
    Campaign campaign = threeManagers();
    const QString ivanova = idOf(campaign, Ivanova);
    const Record typo = rater(Campaign::Subordinates, u"Иванва Ольг Николаевна"_s, 4);
    const Record wrongForm = withAssessor(rater(Campaign::Subordinates, Ivanova, 6), Sidorov);
    const Record test = rater(Campaign::Colleagues, PetrovPetr, 2);
    const QList<Record> records { rater(0, Ivanova, 5), typo, wrongForm, test };

    // Both moves form one correction, so one undo() takes them back together. Each call returns
    // the number that undo() expects later.
    const int assigned = campaign.assign(
        { { typo.id, ivanova, Campaign::Subordinates }, { wrongForm.id, ivanova, Campaign::Boss } },
        u"practitioner"_s, At);
    const int left = campaign.exclude({ test.id }, u"тестовая запись"_s, u"practitioner"_s, At);
    const int renamed
        = campaign.rename(ivanova, u"Иванова-Смирнова Ольга Николаевна"_s, u"practitioner"_s, At);

    QList<Record> counted = records;
    // The list overload drops excluded records, so the four records become three.
    CampaignView({ campaign }).apply(counted);
    QCOMPARE(counted.size(), 3); // the test record left out
    const Comparison::Managers managers = Comparison::byManager(counted);
    // The names "Иванва Ольг Николаевна" and "Иванова Ольга Николаевна" now count under the single
    // renamed spelling. Had one record kept its typed name, there would be a second manager here.
    QCOMPARE(managers.size(), 1);
    const Comparison::Result result
        = Comparison::compare(counted, u"Иванова-Смирнова Ольга Николаевна"_s);
    // The self-assessment is untouched, the misspelt record is the one subordinate, and the record
    // on the wrong form has moved to the boss.
    QCOMPARE(result.records[Comparison::Self], 1);
    QCOMPARE(result.records[Comparison::Subordinates], 1);
    QCOMPARE(result.records[Comparison::Boss], 1);
    // What was typed is kept beside how it counts.
    const auto moved = std::find_if(counted.begin(), counted.end(),
        [&](const Record &record) { return record.id == wrongForm.id; });
    QCOMPARE(moved->typedForm, int(Campaign::Subordinates));
    QCOMPARE(moved->typedSubjectName, Ivanova);
    // A corrected copy no longer has the content of the record it came from, so it cannot stand in
    // for the stored record when contents are compared.
    QVERIFY(moved->sameContent(wrongForm) == false);

    // Undone one by one, each correction stops counting and the others stay.
    QVERIFY(campaign.undo(renamed, u"practitioner"_s, At));
    // Undoing the same correction twice fails, which keeps the first undo's name and time from
    // being taken for a new one.
    QVERIFY(!campaign.undo(renamed, u"practitioner"_s, At));
    QCOMPARE(campaign.spelling(ivanova), Ivanova);
    // A record typed the way the rename spelled her is no longer hers by name.
    QCOMPARE(
        CampaignMatch::place(campaign, rater(1, u"Иванова-Смирнова Ольга Николаевна"_s, 4)).how,
        How::Unassigned);
    QVERIFY(campaign.undo(left, u"practitioner"_s, At));
    // Start again from the originals: apply() changed the earlier list in place and removed a
    // record from it.
    counted = records;
    CampaignView({ campaign }).apply(counted);
    QCOMPARE(counted.size(), 4);
    // The assignment is still active although the corrections made after it are undone; undoing
    // does not depend on the order.
    QCOMPARE(Comparison::compare(counted, Ivanova).records[Comparison::Boss], 1);
    QVERIFY(campaign.undo(assigned, u"practitioner"_s, At));
    counted = records;
    CampaignView({ campaign }).apply(counted);
    const Comparison::Result undone = Comparison::compare(counted, Ivanova);
    // With the moves gone, the wrongly filled form is a subordinate's again and makes up the 1.
    // The misspelt record is no longer hers, or the count would be 2.
    QCOMPARE(undone.records[Comparison::Boss], 0);
    QCOMPARE(undone.records[Comparison::Subordinates], 1);
    // Zero means that no correction is active any more.
    QCOMPARE(campaign.lastActive(), 0);

    // Corrections and their undoing keep who and when through the file.
    Campaign read;
    QString error;
    QVERIFY2(Campaign::fromJson(campaign.toJson(), read, error), qPrintable(error));
    // Undone corrections stay in the list, marked with who undid them and when. Their order is
    // that of the calls: 0 the assignment, 1 the exclusion, 2 the rename.
    QCOMPARE(read.corrections.size(), 3);
    QCOMPARE(read.corrections.at(1).reason, u"тестовая запись"_s);
    QCOMPARE(read.corrections.at(2).undoneBy, u"practitioner"_s);
    QCOMPARE(read.corrections.at(2).undoneAt, At);
    QCOMPARE(read.corrections.at(0).moves.at(1).group, int(Campaign::Boss));
}

// Imports one folder twice and then a changed copy of it, to show that corrections live apart from
// the record files: they neither alter those files nor get lost when an import refuses a record.
void TestCampaigns::correctionsSurviveImport()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Campaign campaign = threeManagers();
    const Record typo = rater(Campaign::Subordinates, u"Иванва Ольг Николаевна"_s, 4);
    const Record other = rater(Campaign::Colleagues, PetrovPetr, 3);
    const QString stick = ReportFixtures::writeFolder(dir, { typo, other });
    QVERIFY(!stick.isEmpty());
    // The correction is made before the store holds any record; it refers to the record by id,
    // which the import keeps.
    campaign.assign({ { typo.id, idOf(campaign, Ivanova), Campaign::Subordinates } }, u"p"_s, At);

    const QString here = dir.filePath(u"here"_s);
    const std::unique_ptr<ResultsStore> store = ResultsStore::open(here);
    ResultsStore::ImportSummary summary;
    QList<ResultsError> failure;
    QVERIFY(store->importFrom({ stick }, summary, failure));
    QCOMPARE(summary.added, 2);
    // The file name follows from the start time and the id, so the stored copy can be found
    // without listing the folder.
    QFile copy(QDir(here).filePath(RecordFormat::fileStem(typo.started, typo.id) + u".json"_s));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QByteArray before = copy.readAll();

    // Counting the records corrected changes none of their files: the same
    // stick imported again finds them identical.
    QList<Record> counted = store->read().records;
    CampaignView({ campaign }).apply(counted);
    QCOMPARE(Comparison::compare(counted, Ivanova).records[Comparison::Subordinates], 1);
    // Cleared so that the counts below belong to this import alone.
    summary = {};
    QVERIFY(store->importFrom({ stick }, summary, failure));
    QCOMPARE(summary.present, 2);
    QCOMPARE(summary.differing, 0);
    // The first readAll() left the position at the end; without going back, the second would
    // return nothing.
    copy.seek(0);
    QCOMPARE(copy.readAll(), before);

    // A differing copy of the other record is refused, and the correction of
    // the first still counts it.
    QTemporaryDir second;
    // The copy keeps the id and start time of the record already stored, so the import meets the
    // same record with other content rather than a new one.
    Record changed = other;
    changed.subjectJob = u"другая должность"_s;
    const QString differing = ReportFixtures::writeFolder(second, { typo, changed });
    summary = {};
    store->importFrom({ differing }, summary, failure);
    QCOMPARE(summary.differing, 1);
    counted = store->read().records;
    CampaignView({ campaign }).apply(counted);
    QCOMPARE(Comparison::compare(counted, Ivanova).records[Comparison::Subordinates], 1);
}

// Comparable needs three answers from subordinates and colleagues together. The boss does not help
// to reach three: one, one and the boss stay short, while two and one suffice without the boss.
void TestCampaigns::status_data()
{
    QTest::addColumn<int>("subordinates");
    QTest::addColumn<int>("colleagues");
    QTest::addColumn<bool>("boss");
    QTest::addColumn<bool>("comparable");

    QTest::newRow("none yet") << 0 << 0 << false << false;
    QTest::newRow("the boss alone") << 0 << 0 << true << false;
    QTest::newRow("two subordinates") << 2 << 0 << false << false;
    QTest::newRow("two subordinates and the boss") << 2 << 0 << true << false;
    QTest::newRow("one and one and the boss") << 1 << 1 << true << false;
    QTest::newRow("three subordinates") << 3 << 0 << false << true;
    QTest::newRow("two and one together") << 2 << 1 << false << true;
    QTest::newRow("three colleagues and the boss") << 0 << 3 << true << true;
}

void TestCampaigns::status()
{
    QFETCH(int, subordinates);
    QFETCH(int, colleagues);
    QFETCH(bool, boss);
    QFETCH(bool, comparable);
    Campaign campaign;
    campaign.name = u"Зима"_s;
    campaign.created = At;
    // One boss, four subordinates and four colleagues, none of them named. The most a row answers
    // is four of these nine, so allIn() must be false in every row.
    QList<Campaign::Rater> raters { { Campaign::Boss, {} } };
    for (int index = 0; index < 4; ++index)
        raters << Campaign::Rater { Campaign::Subordinates, {} }
               << Campaign::Rater { Campaign::Colleagues, {} };
    campaign.setManagers({ manager(Ivanova, raters), manager(PetrovPetr) });

    QList<Record> records { rater(0, Ivanova, 5) };
    for (int index = 0; index < subordinates; ++index)
        records << rater(Campaign::Subordinates, Ivanova, 4);
    // Typed in lower case with stray spaces, so the colleagues are counted only if the name is
    // matched the way place() matches it.
    for (int index = 0; index < colleagues; ++index)
        records << rater(Campaign::Colleagues, u" иванова ольга  николаевна"_s, 3);
    if (boss)
        records << rater(Campaign::Boss, Ivanova, 6);
    // An unfinished record goes to incomplete and not to answered. Counted as an answer, it would
    // be the third in the row "two subordinates" and make the manager comparable too early.
    Record unfinished = rater(Campaign::Colleagues, Ivanova, 3);
    unfinished.complete = false;
    records << unfinished << rater(0, PetrovPetr, 5);

    const CampaignStatus::Status status = CampaignStatus::of(campaign, records);
    QCOMPARE(status.managers.size(), 2);
    const CampaignStatus::ManagerStatus &line = status.managers.first();
    QCOMPARE(line.name, Ivanova);
    QVERIFY(line.selfDone());
    QCOMPARE(line.answered[Campaign::Subordinates], subordinates);
    QCOMPARE(line.answered[Campaign::Colleagues], colleagues);
    QCOMPARE(line.answered[Campaign::Boss], boss ? 1 : 0);
    QCOMPARE(line.expected[Campaign::Subordinates], 4);
    QCOMPARE(line.expected[Campaign::Boss], 1);
    QCOMPARE(line.incomplete, 1);
    QCOMPARE(line.comparable, comparable);
    QVERIFY(!line.allIn());
    // The manager with no raters in the roster is all in with their own.
    QVERIFY(status.managers.at(1).allIn());
    // All in and comparable are separate questions: with nobody else expected, the self-assessment
    // completes this manager but gives nothing to compare it with.
    QVERIFY(!status.managers.at(1).comparable);
}

void TestCampaigns::dueRatersByName()
{
    Campaign campaign = threeManagers();
    // The first assessor differs from the roster's "Оценщик А" in case and spacing only. The
    // second record has only initials for its subject, so it is nobody's answer until it is
    // assigned.
    const QList<Record> records { withAssessor(
                                      rater(Campaign::Subordinates, Ivanova, 4), u"оценщик  а"_s),
        rater(Campaign::Subordinates, u"Иванова О.Н."_s, 4) };
    const CampaignStatus::Status status = CampaignStatus::of(campaign, records);
    const CampaignStatus::ManagerStatus &line = status.managers.first();
    QCOMPARE(line.due[Campaign::Boss], QStringList { Sidorov });
    // Two subordinates are expected and one has answered, yet nobody is due: the other place has
    // no name to list.
    QVERIFY(line.due[Campaign::Subordinates].isEmpty());
    QVERIFY(!line.selfDone());
    QCOMPARE(status.unassigned.size(), 1);
    QCOMPARE(status.unassigned.first().placement.suggestions.size(), 1);
}

// Takes one campaign through create, change and readAll, with a refused create and a refused
// change between them. The counts read at the end show that neither refusal left a trace.
void TestCampaigns::campaignFileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Campaign campaign = threeManagers();
    campaign.from = QDate(2026, 11, 1);
    campaign.to = QDate(2026, 11, 30);
    QString path;
    QString error;
    QVERIFY2(CampaignFile::create(dir.path(), campaign, path, error), qPrintable(error));
    QVERIFY(path.startsWith(CampaignFile::folderIn(dir.path())));
    // Only the owner may read and write the file; checked just where the platform has such modes.
    if (TestPlatform::hasFileModes())
        QCOMPARE(TestPlatform::modeOf(path), 0600);
    // The name is taken, whatever its case.
    Campaign same = campaign;
    same.name = u"осень 2026"_s;
    QString unused;
    QVERIFY(!CampaignFile::create(dir.path(), same, unused, error));

    Campaign changed;
    // change() hands the campaign to the callback and writes it only if the callback returns true.
    // The second callback clears the corrections and returns false, and its reason comes back as
    // the error.
    QVERIFY2(CampaignFile::change(
                 path,
                 [&](Campaign &edited, QString &) {
                     edited.exclude({ u"abc"_s }, u"дубль"_s, u"p"_s, At);
                     return true;
                 },
                 changed, error),
        qPrintable(error));
    // A refused edit leaves the file as it was.
    QVERIFY(!CampaignFile::change(
        path,
        [&](Campaign &edited, QString &why) {
            edited.corrections.clear();
            why = u"нет"_s;
            return false;
        },
        changed, error));
    QCOMPARE(error, u"нет"_s);

    QList<CampaignFile::Entry> entries;
    QVERIFY2(CampaignFile::readAll(dir.path(), entries, error), qPrintable(error));
    QCOMPARE(entries.size(), 1);
    const Campaign &read = entries.first().campaign;
    QCOMPARE(read.name, campaign.name);
    QCOMPARE(read.from, campaign.from);
    QCOMPARE(read.to, campaign.to);
    QCOMPARE(read.managers.size(), 3);
    QCOMPARE(read.managers.first().raters.size(), 3);
    QCOMPARE(read.managers.first().namedRaters(Campaign::Boss), QStringList { Sidorov });
    // One correction shows both that the accepted exclusion was written and that the refused
    // clearing was not.
    QCOMPARE(read.corrections.size(), 1);
    QCOMPARE(read.corrections.first().records, QStringList { u"abc"_s });
    const CampaignFile::Entry *found = nullptr;
    QVERIFY(CampaignFile::find(entries, u"ОСЕНЬ 2026"_s, found, error));
    QVERIFY(!CampaignFile::find(entries, u"весна"_s, found, error));

    // Outside its dates a record is no part of it.
    Record december = rater(0, Ivanova, 5);
    // The name matches exactly, but 2 December lies after the campaign's last day, 30 November;
    // the dates outweigh the name.
    december.started = QDateTime(QDate(2026, 12, 2), QTime(10, 0));
    QCOMPARE(CampaignMatch::place(read, december).how, How::Outside);
}

void TestCampaigns::damagedCampaignRefused()
{
    const QByteArray good = threeManagers().toJson();
    Campaign campaign;
    QString error;
    // The undamaged text must be accepted first, or the refusals below would prove nothing.
    QVERIFY(Campaign::fromJson(good, campaign, error));
    // In turn: cut in the middle, an array instead of an object, an unknown format number and a
    // group that does not exist. The replacements rely on how toJson() spaces its text; if they
    // found nothing, the good text would be read and the test would fail.
    for (const QByteArray &damaged : { good.left(good.size() / 2), QByteArray("[]"),
             QByteArray(good).replace("\"format\": 1", "\"format\": 9"),
             QByteArray(good).replace("\"group\": 2", "\"group\": 7") }) {
        QVERIFY2(!Campaign::fromJson(damaged, campaign, error), damaged.constData());
        QVERIFY(!error.isEmpty());
    }

    // A damaged file is named, and nothing is laid over the records.
    QTemporaryDir dir;
    QDir().mkpath(CampaignFile::folderIn(dir.path()));
    QFile file(QDir(CampaignFile::folderIn(dir.path())).filePath(u"x.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(good.left(40));
    file.close();
    // Starts with a campaign in it, so that finding it empty afterwards proves a failed load
    // clears the view instead of leaving the earlier corrections in force.
    CampaignView view({ threeManagers() });
    QVERIFY(!CampaignView::load(dir.path(), view, error));
    QVERIFY2(error.contains(u"x.json"_s), qPrintable(error));
    QVERIFY(view.isEmpty());
}

// Shows that setManagers() recognises managers already present by their current spelling and keeps
// their ids. Assignments refer to those ids, so they hold through a rename followed by a new
// roster.
void TestCampaigns::rosterKeepsManagersThroughRenames()
{
    Campaign campaign = threeManagers();
    const QString ivanova = idOf(campaign, Ivanova);
    const QString petr = idOf(campaign, PetrovPetr);
    const Record typo = rater(1, u"Иванва Ольг Николаевна"_s, 4);
    campaign.assign({ { typo.id, ivanova, 1 } }, u"p"_s, At);
    campaign.rename(ivanova, u"Иванова-Смирнова Ольга"_s, u"p"_s, At);
    // The roster read anew spells her the new way and leaves Petr out.
    campaign.setManagers(
        { manager(u"иванова-смирнова ольга"_s), manager(PetrovPavel), manager(u"Новиков Олег"_s) });
    QCOMPARE(campaign.managers.size(), 3);
    QCOMPARE(campaign.managers.first().id, ivanova);
    // The newcomer must not take over the id of the manager left out, or corrections made for Petr
    // would count for somebody else.
    QVERIFY(campaign.managers.at(2).id != petr);
    QVERIFY(!campaign.manager(petr));
    QCOMPARE(CampaignMatch::place(campaign, typo).how, How::Assigned);
}

void TestCampaigns::rosterFromCsv_data()
{
    QTest::addColumn<QByteArray>("content");
    // One text holds the awkward cases: a separator inside quotes, a second row for the same
    // manager in other case, an empty row, both kinds of line end, a row without a role, a
    // self-assessment row and no line end after the last one.
    const QString text = u"Руководитель;Должность;Роль;Оценивающий\r\n"
                         u"Иванова Ольга Николаевна;\"начальник; отдела\";руководитель;"
                         u"Сидоров Игорь Павлович\r\n"
                         u"иванова ольга николаевна;;Подчинённый;\r\n"
                         u";;;\r\n"
                         u"Петров Петр Петрович;инженер;;\n"
                         u"Петров Петр Петрович;;самооценка;Петров Петр Петрович"_s;
    QTest::newRow("utf-8, ';'") << ("\xEF\xBB\xBF" + text.toUtf8());
    QString commas = text;
    // Turns the separators into commas but leaves the quoted position with its semicolon, so the
    // same expected values serve and a stray semicolon must not mislead the reader about the
    // separator.
    commas.replace(u"\"начальник; отдела\""_s, u"\"начальник, отдела\""_s)
        .replace(u';', u',')
        .replace(u"\"начальник, отдела\""_s, u"\"начальник; отдела\""_s);
    QTest::newRow("utf-8 without its mark, ','") << commas.toUtf8();
    QString plain = text;
    // In the formula below ё (U+0451) would give 0xC0 + 0x41 = 0x101, which does not fit a byte,
    // so it becomes е first.
    plain.replace(u'ё', u'е');
    QByteArray windows;
    for (const QChar c : plain) {
        const char16_t u = c.unicode();
        // Windows-1251 keeps А to я in one unbroken run: А (U+0410) becomes 0xC0, а (U+0430) 0xE0
        // and я (U+044F) 0xFF.
        windows += u < 0x80 ? char(u) : char(0xC0 + (u - 0x0410));
    }
    QTest::newRow("windows-1251") << windows;
}

void TestCampaigns::rosterFromCsv()
{
    QFETCH(QByteArray, content);
    QList<Campaign::Manager> managers;
    QString error;
    QVERIFY2(
        Roster::managersFrom(RosterTable::fromCsv(content), managers, error), qPrintable(error));
    QCOMPARE(managers.size(), 2);
    QCOMPARE(managers.first().name, Ivanova);
    // Only her first row gives a position; the empty cell in the second must not wipe it.
    QCOMPARE(managers.first().position, u"начальник; отдела"_s);
    QCOMPARE(managers.first().expected(Campaign::Boss), 1);
    QCOMPARE(managers.first().expected(Campaign::Subordinates), 1);
    QCOMPARE(managers.first().namedRaters(Campaign::Boss), QStringList { Sidorov });
    QCOMPARE(managers.at(1).position, u"инженер"_s);
    // Neither the row without a role nor the self-assessment row adds a rater.
    QVERIFY(managers.at(1).raters.isEmpty());

    // The template the program writes is a roster it reads.
    QVERIFY2(Roster::managersFrom(RosterTable::fromCsv(Roster::csvTemplate()), managers, error),
        qPrintable(error));
    // The list still held two managers from the call above, so a size of 1 shows that the result
    // replaces it.
    QCOMPARE(managers.size(), 1);
    QCOMPARE(managers.first().raters.size(), 4);
}

void TestCampaigns::rosterErrorsNameTheLine()
{
    QList<Campaign::Manager> managers;
    QString error;
    // A missing column is reported by its heading, since no single line is at fault.
    QVERIFY(!Roster::managersFrom(
        RosterTable::fromCsv("Руководитель;Роль\nА;руководитель\n"), managers, error));
    QVERIFY2(error.contains(u"Оценивающий"_s), qPrintable(error));
    QVERIFY(!Roster::managersFrom(
        RosterTable::fromCsv(
            u"Руководитель;Роль;Оценивающий\nА;руководитель;Б\nА;стажер;В\n"_s.toUtf8()),
        managers, error));
    QVERIFY2(error.startsWith(u"строка 3"_s), qPrintable(error));
    QVERIFY(!Roster::managersFrom(
        RosterTable::fromCsv(u"Руководитель;Роль;Оценивающий\n;коллега;Б\n"_s.toUtf8()), managers,
        error));
    // A row with a role and a rater but no manager is an error, unlike the wholly empty row, which
    // is skipped.
    QVERIFY2(error.startsWith(u"строка 2"_s), qPrintable(error));
}

void TestCampaigns::rosterFromXlsx()
{
    if (!XlsxExport::available())
        QSKIP("this build has no libxlsxwriter to make a workbook with");
    // A workbook written by a spreadsheet library, as the practitioner's
    // spreadsheet program would save it: shared strings, numbers, gaps.
    ExportTable table({ u"№"_s, u"Руководитель"_s, u"Должность"_s, u"Роль"_s, u"Оценивающий"_s });
    // The number column is not part of a roster and must be passed over, which shows that columns
    // are found by their headings and not by position.
    table.addRow({ 1.0, Ivanova, u"начальник отдела"_s, u"руководитель"_s, Sidorov });
    table.addRow({ 2.0, Ivanova, QString(), u"коллега"_s, QString() });
    table.addRow({ 3.0, PetrovPetr, u"инженер"_s, QString(), QString() });
    QString error;
    const QByteArray workbook = XlsxExport::workbook(table, u"Список"_s, error);
    QVERIFY2(!workbook.isEmpty(), qPrintable(error));
    QTemporaryDir dir;
    // The upper-case suffix must be accepted as well.
    const QString path = dir.filePath(u"roster.XLSX"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(workbook);
    file.close();
    QList<Campaign::Manager> managers;
    QVERIFY2(Roster::read(path, managers, error), qPrintable(error));
    QCOMPARE(managers.size(), 2);
    QCOMPARE(managers.first().name, Ivanova);
    QCOMPARE(managers.first().namedRaters(Campaign::Boss), QStringList { Sidorov });
    QCOMPARE(managers.first().expected(Campaign::Colleagues), 1);
    QCOMPARE(managers.at(1).position, u"инженер"_s);
}

void TestCampaigns::damagedWorkbookRefused()
{
    RosterTable::Rows rows;
    QString error;
    QVERIFY(!RosterTable::fromXlsx("not a zip at all", rows, error));
    QVERIFY(!error.isEmpty());
    // Returns instead of skipping, so the check above still counts as a pass where no workbook can
    // be made.
    if (!XlsxExport::available())
        return;
    ExportTable table({ u"Руководитель"_s, u"Роль"_s, u"Оценивающий"_s });
    table.addRow({ Ivanova, u"коллега"_s, QString() });
    const QByteArray workbook = XlsxExport::workbook(table, u"Список"_s, error);
    // Cut anywhere, or its sizes made to claim more than any roster: refused,
    // never read past its end.
    for (const qsizetype cut : { workbook.size() / 3, workbook.size() / 2, workbook.size() - 30 })
        QVERIFY(!RosterTable::fromXlsx(workbook.left(cut), rows, error));
    QByteArray huge = workbook;
    // Each entry of a ZIP central directory starts with this signature and holds its uncompressed
    // size as four little-endian bytes at offset 24. The bytes written make it 0x7FFFFFFF. Four
    // bytes replace four, so the offsets of the other entries stay right.
    for (qsizetype at = 0; (at = huge.indexOf("PK\x01\x02", at)) >= 0; at += 4)
        huge.replace(at + 24, 4, "\xff\xff\xff\x7f");
    QVERIFY(!RosterTable::fromXlsx(huge, rows, error));
}

void TestCampaigns::exportCarriesManagerAndGroup()
{
    Campaign campaign = threeManagers();
    Record typo = rater(1, u"Иванва Ольг Николаевна"_s, 4);
    Record spelled = rater(3, u"  петров пётр  петрович"_s, 4);
    Record test = rater(3, PetrovPavel, 4);
    campaign.assign({ { typo.id, idOf(campaign, Ivanova), Campaign::Boss } }, u"p"_s, At);
    campaign.exclude({ test.id }, u"тест"_s, u"p"_s, At);
    const CampaignView view({ campaign });
    // Applied one by one, an excluded record stays and carries its reason; the list overload would
    // have removed it before the export.
    for (Record *record : { &typo, &spelled, &test })
        view.apply(*record);
    const ExportTable table = ExportTable::ofRecords({ typo, spelled, test });
    const qsizetype typed = table.header().indexOf(u"Оцениваемый"_s);
    const qsizetype manager = table.header().indexOf(u"Руководитель"_s);
    const qsizetype group = table.header().indexOf(u"Группа"_s);
    const qsizetype left = table.header().indexOf(u"Не учитывается"_s);
    // indexOf() gives -1 for a missing heading, which must be caught before it is used as a
    // column.
    QVERIFY(typed >= 0 && manager >= 0 && group >= 0 && left >= 0);
    // std::get throws if the cell does not hold text, so a number in one of these columns fails
    // the test too.
    const auto text = [&](int row, qsizetype column) {
        return std::get<QString>(table.rows().at(row).at(column));
    };
    QCOMPARE(text(0, typed), u"Иванва Ольг Николаевна"_s);
    QCOMPARE(text(0, manager), Ivanova);
    // The group is the one assigned, not the form the record was filled in on.
    QCOMPARE(text(0, group), u"руководитель"_s);
    QCOMPARE(text(1, typed), u"  петров пётр  петрович"_s);
    QCOMPARE(text(1, manager), PetrovPetr);
    QCOMPARE(text(1, group), u"коллега"_s);
    QCOMPARE(text(2, left), u"тест"_s);

    // Without a campaign the three spellings of one person are one manager.
    const ExportTable plain = ExportTable::ofRecords({ rater(1, u"Петров Петр Петрович"_s, 4),
        rater(1, u"Петров Пётр Петрович"_s, 4), rater(1, u"  петров пётр  петрович"_s, 4) });
    // The column index comes from the first table, so both tables must have the same headings in
    // the same order.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(std::get<QString>(plain.rows().at(row).at(manager)), PetrovPetr);
}

QTEST_GUILESS_MAIN(TestCampaigns)
#include "tst_campaigns.moc"
