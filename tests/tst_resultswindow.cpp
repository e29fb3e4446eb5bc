// SPDX-License-Identifier: GPL-3.0-or-later
// The practitioner's window on the offscreen platform: the list over a folder
// of hand-made records, its filter, sort and grouping, damaged files, the
// export of a selection, the page on screen against the page saved, and an
// import with its summary.
#include "reports/Comparison.h"
#include "reports/PageWriter.h"
#include "reports/ReportPainter.h"
#include "results/PractitionerKey.h"
#include "results/ResultsError.h"
#include "results/ResultsStore.h"
#include "tests/FileSystemFaults.h"
#include "tests/ReportFixtures.h"
#include "tests/platform/TestPlatform.h"
#include "ui/practitioner/CampaignRecordsModel.h"
#include "ui/practitioner/CampaignStatusModel.h"
#include "ui/practitioner/CampaignTab.h"
#include "ui/practitioner/ComparisonTab.h"
#include "ui/practitioner/Dialogs.h"
#include "ui/practitioner/GuiArguments.h"
#include "ui/practitioner/PageView.h"
#include "ui/practitioner/RecordExport.h"
#include "ui/practitioner/RecordFilterModel.h"
#include "ui/practitioner/RecordListModel.h"
#include "ui/practitioner/RecordRow.h"
#include "ui/practitioner/RecordTab.h"
#include "ui/practitioner/ResultsFolders.h"
#include "ui/practitioner/ResultsWindow.h"
#include "ui/practitioner/TeamTab.h"

#include <QAbstractItemModelTester>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <atomic>
#include <optional>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

Q_DECLARE_METATYPE(ResultsError)

namespace {

// Answers the window's questions from a script and keeps its messages.
class ScriptedDialogs : public Dialogs
{
public:
    QString saveAs;
    QString folder;
    QStringList folders;
    QString openFile;
    QStringList lines;
    struct Message
    {
        bool error = false;
        QString title;
        QString text;
    };
    // One ScriptedDialogs serves all the tests, so messages pile up across them: a test clears the
    // list before the step whose messages it counts.
    QList<Message> messages;

    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return saveAs;
    }
    QString existingFolder(QWidget *, const QString &, const QString &) override { return folder; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return openFile;
    }
    // The answers to the lines asked for, in order; empty (cancelled) when out.
    QString line(QWidget *, const QString &, const QString &, const QString &) override
    {
        return lines.isEmpty() ? QString() : lines.takeFirst();
    }
    QStringList existingFolders(QWidget *, const QString &, const QString &) override
    {
        return folders;
    }
    void error(QWidget *, const QString &title, const QString &text) override
    {
        messages.append({ true, title, text });
    }
    void information(QWidget *, const QString &title, const QString &text) override
    {
        messages.append({ false, title, text });
    }
    // Each passphrase in turn; cancelled once they have run out.
    QList<QByteArray> passphrases;
    int passphraseAsked = 0;
    bool passphrase(QWidget *, const QString &, const QString &, QByteArray &typed) override
    {
        ++passphraseAsked;
        if (passphrases.isEmpty())
            return false;
        typed = passphrases.takeFirst();
        return true;
    }
    // Asked for a server's password: the script's answer, once each time.
    QByteArray typedPassword;
    int passwordsAsked = 0;
    QByteArray password(QWidget *, const QString &, const QString &) override
    {
        ++passwordsAsked;
        return typedPassword;
    }
};

// The 360° fixture, somebody else's self-assessment and an assessment that
// stopped at item 40 (a journal).
QList<Record> folderRecords()
{
    // The fixture gives nine records: eight of one manager under several spellings and one of a
    // Petrova. With the two added below the folder holds eleven, the number many tests count on.
    QList<Record> records = threeSixtyFixture();
    // Form 0 is the self-assessment, which has no separate assessor.
    records << rater(0, u"Сидорова Анна"_s, 4);
    Record stopped = rater(1, u"Сидорова Анна"_s, 2);
    // A stopped assessment has no finish time, and its unanswered items hold -1. Items count from
    // 0 here, so 0 to 39 stay answered and the list shows "40 из 145".
    stopped.complete = false;
    stopped.finished = {};
    for (int item = 40; item < Scoring::ItemCount; ++item)
        stopped.answers[std::size_t(item)] = -1;
    records << stopped;
    return records;
}

// The texts of one column, in the model's present order. With no parent given, a grouped list
// yields the managers' rows and not the assessments below them.
QStringList column(const QAbstractItemModel &model, int column, const QModelIndex &parent = {})
{
    QStringList values;
    for (int row = 0; row < model.rowCount(parent); ++row)
        values << model.index(row, column, parent).data().toString();
    return values;
}

// The first field of each line after the header. A file that cannot be opened gives an empty list,
// which then fails the caller's count.
QStringList csvIds(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList ids;
    const QStringList lines
        = QString::fromUtf8(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1))
        ids << line.section(u';', 0, 0);
    return ids;
}

// Every text of an .xlsx (a zip archive): its shared strings and the texts
// written in their cells, as a workbook made in constant memory has them.
// Null when unzip is not there to open it.
std::optional<QStringList> xlsxStrings(const QString &path)
{
    if (QStandardPaths::findExecutable(u"unzip"_s).isEmpty())
        return std::nullopt;
    QStringList strings;
    for (const QString &member : { u"xl/sharedStrings.xml"_s, u"xl/worksheets/sheet1.xml"_s }) {
        QProcess unzip;
        unzip.start(u"unzip"_s, { u"-p"_s, path, member });
        // A workbook without shared strings has no such member.
        if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
            continue;
        QXmlStreamReader reader(unzip.readAllStandardOutput());
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && (reader.name() == u"si"_s || reader.name() == u"is"_s))
                strings << QString();
            else if (reader.isStartElement() && reader.name() == u"t"_s && !strings.isEmpty())
                strings.last() += reader.readElementText();
        }
    }
    return strings;
}

// Selects the list's rows whose manager is one of `managers`, in a list
// grouped by manager. The caller checks QTest::currentTestFailed().
void selectManagers(ResultsWindow &window, const QStringList &managers)
{
    auto *view = window.findChild<QTreeView *>(u"records"_s);
    QVERIFY2(view, "records missing");
    QItemSelection selection;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (managers.contains(index.data(RecordListModel::ManagerRole).toString()))
            selection.select(index, index.siblingAtColumn(model->columnCount() - 1));
    }
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// QTest::keyClicks takes Latin-1 only; the names here are Cyrillic.
void typeInto(QWidget *widget, const QString &text)
{
    // One key event for each character, with the character as its text and no real key code; the
    // line edit inserts the text. It works per UTF-16 unit, which is enough for Cyrillic.
    for (const QChar character : text)
        QTest::sendKeyEvent(
            QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// The window reads the folders on a thread of its own: what a test looks at
// after a reading was asked for is what that reading found.
bool readingEnds(const ResultsFolders &folders)
{
    return QTest::qWaitFor([&] { return !folders.reading(); }, 20000);
}

// A folder's file reads held, as on a disk that has stopped answering, until
// release() or, at the latest, `longest` from now: a window that read on its
// own thread would otherwise wait for ever, and the test with it.
class HeldReads
{
public:
    HeldReads(const QString &folder, std::chrono::milliseconds longest,
        FileSystemFaults::Step step = FileSystemFaults::Step::Read)
    {
        FileSystemFaults::hold(folder, step);
        m_releaser = std::thread([this, longest] {
            const QDeadlineTimer deadline(longest);
            while (!m_released.load() && !deadline.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            FileSystemFaults::release();
        });
    }
    ~HeldReads()
    {
        release();
        FileSystemFaults::clear();
    }
    void release()
    {
        m_released.store(true);
        if (m_releaser.joinable())
            m_releaser.join();
    }

private:
    std::atomic<bool> m_released { false };
    std::thread m_releaser;
};

// The practitioner's folder of one test, put back when it ends: a campaign
// made here must not count the records of the other tests.
class PractitionerFolder
{
public:
    PractitionerFolder()
        : m_before(qgetenv("KVIR_PRACTITIONER_DIR"))
    {
        qputenv("KVIR_PRACTITIONER_DIR", QFile::encodeName(m_dir.path()));
    }
    ~PractitionerFolder() { qputenv("KVIR_PRACTITIONER_DIR", m_before); }

private:
    QTemporaryDir m_dir;
    QByteArray m_before;
};

} // namespace

class tst_ResultsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listsTheFolder();
    void sealedResultsAskThePassphrase_data();
    void sealedResultsAskThePassphrase();
    void sorts_data();
    void sorts();
    void filters_data();
    void filters();
    void groupsByManager();
    void modelsKeepTheirContract_data();
    void modelsKeepTheirContract();
    void managersKeepTheirNamesAsRowsGo();
    void evenRowsStandInTheStoresOrder_data();
    void evenRowsStandInTheStoresOrder();
    void damagedFilesApart_data();
    void damagedFilesApart();
    void damagedLines_data();
    void damagedLines();
    void storeLinesKeepTheirFile();
    void missingFolder();
    void newFilesShowUp();
    void watcherReadsOnlyWhatChanged_data();
    void watcherReadsOnlyWhatChanged();
    void folderMadeLaterShowsUp();
    void answersWhileReading();
    void sealedLookedForOffTheWindow();
    void rowsShowAsTheyAreRead();
    void reloadWhileReadingEndsWithTheNewest();
    void exportsTheSelection();
    void exportCancelledWritesNothing();
    void exportLeavesTheWindowAnswering();
    void exportsToExcel();
    void exportKeepsWithinItsMemory_data();
    void exportKeepsWithinItsMemory();
    void teamOverview();
    void teamOverviewFollowsTheFolder();
    void pageShownIsPageSaved();
    void profileHasBothPages();
    void savesTheComparisonPdf();
    void savedPagesAreLogged();
    void pageSwitches();
    void statisticsAndResume();
    void importsWithSummary();
    void campaignTab();
    void keyboardAndSmallScreens();
    void arguments_data();
    void arguments();

private:
    // What a test needs to keep while it works with a window. Members are destroyed in reverse
    // order, so the window goes first and the folder it shows is deleted after it. Keep `dir`
    // above `window`.
    struct Opened
    {
        std::unique_ptr<QTemporaryDir> dir;
        QString folder;
        std::unique_ptr<ResultsWindow> window;
    };
    Opened open(const QList<Record> &records);

    // Passed to each window the tests make. As a member of the fixture it outlives them all, since
    // they are locals of the test functions.
    ScriptedDialogs m_dialogs;
};

void tst_ResultsWindow::initTestCase()
{
    // The texts compared below are Russian in their number format too, such as "4,00" with a
    // decimal comma, whatever the locale of the machine.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

tst_ResultsWindow::Opened tst_ResultsWindow::open(const QList<Record> &records)
{
    Opened opened;
    opened.dir = std::make_unique<QTemporaryDir>();
    opened.folder = writeFolder(*opened.dir, records);
    // An unfinished assessment's journal goes on to its last answer.
    for (const Record &record : records) {
        if (record.complete)
            continue;
        QFile journal(opened.folder + u'/' + RecordFormat::fileStem(record.started, record.id)
            + u".journal"_s);
        if (!journal.open(QIODevice::Append))
            return opened;
        for (int item = 1; item <= record.answeredCount(); ++item) {
            journal.write(
                RecordFormat::journalAnswerLine(item, record.answers[std::size_t(item - 1)], 3000)
                + RecordFormat::journalContinueLine(item, 3500));
        }
    }
    opened.window = std::make_unique<ResultsWindow>(m_dialogs);
    opened.window->resize(1366, 768);
    opened.window->setFolders({ opened.folder });
    // A reading that never ends fails the test's first look at the list.
    readingEnds(opened.window->folders());
    return opened;
}

void tst_ResultsWindow::sealedResultsAskThePassphrase_data()
{
    QTest::addColumn<QList<QByteArray>>("typed");
    QTest::addColumn<bool>("opened");
    const QByteArray right = "фраза практика для окна";
    QTest::newRow("the passphrase") << QList<QByteArray> { right } << true;
    QTest::newRow("wrong, then right") << QList<QByteArray> { "не та", right } << true;
    QTest::newRow("cancelled") << QList<QByteArray> {} << false;
    QTest::newRow("wrong three times")
        << QList<QByteArray> { "не та", "и не эта", "тоже нет", right } << false;
}

// Sealed results beside plain ones: the passphrase is asked for once, in the
// dialog; without it the sealed files are named, for their key, and the plain
// ones listed all the same.
void tst_ResultsWindow::sealedResultsAskThePassphrase()
{
    QFETCH(QList<QByteArray>, typed);
    QFETCH(bool, opened);
    const PractitionerFolder practitioner;
    Sealing::PublicKey key;
    ResultsError error;
    QVERIFY(PractitionerKey::make("фраза практика для окна", key, error));

    m_dialogs.messages.clear();
    m_dialogs.passphraseAsked = 0;
    const Opened plain = open(folderRecords());
    QCOMPARE(m_dialogs.passphraseAsked, 0);
    const qsizetype plainCount = plain.window->folders().records().size();
    QTemporaryDir sealedDir;
    QVERIFY(sealedDir.isValid());
    const std::unique_ptr<ResultsStore> sealing = ResultsStore::open(sealedDir.path());
    sealing->setKeys({ key, nullptr });
    QVERIFY(sealing->writeRecord(rater(2, u"Сидорова Анна"_s, 5), error));
    QVERIFY(sealing->writeRecord(rater(3, u"Сидорова Анна"_s, 6), error));

    m_dialogs.passphrases = typed;
    plain.window->setFolders({ plain.folder, sealedDir.path() });
    QVERIFY(readingEnds(plain.window->folders()));
    QCOMPARE(m_dialogs.passphraseAsked,
        opened ? int(typed.size()) : std::min<int>(3, int(typed.size()) + 1));
    const ResultsFolders &folders = plain.window->folders();
    QCOMPARE(folders.records().size(), plainCount + (opened ? 2 : 0));
    if (opened) {
        QVERIFY(folders.damaged().isEmpty());
        QVERIFY(m_dialogs.messages.isEmpty());
    } else {
        QCOMPARE(folders.damaged().size(), 2);
        for (const ResultsFolders::Damaged &damaged : folders.damaged())
            QVERIFY2(damaged.reason.contains(u"запечатана для ключа "_s + key.fingerprint()),
                qPrintable(damaged.reason));
    }
    // Read again (a file arriving), it is not asked again.
    const int asked = m_dialogs.passphraseAsked;
    plain.window->findChild<QAction *>(u"actionRefresh"_s)->trigger();
    QVERIFY(readingEnds(folders));
    QCOMPARE(m_dialogs.passphraseAsked, asked);
    QCOMPARE(folders.records().size(), plainCount + (opened ? 2 : 0));
}

void tst_ResultsWindow::listsTheFolder()
{
    m_dialogs.messages.clear();
    const Opened opened = open(folderRecords());
    const RecordListModel &model = opened.window->listModel();
    QCOMPARE(model.rowCount(), 11);
    QVERIFY(m_dialogs.messages.isEmpty());

    // Each record's row as the practitioner reads it.
    QStringList stopped;
    QStringList selfAssessor;
    for (int row = 0; row < model.rowCount(); ++row) {
        const RecordRow *record = model.record(model.index(row, 0));
        QVERIFY(record);
        const QString status = model.index(row, RecordListModel::Status).data().toString();
        if (!record->complete)
            stopped << status;
        else
            QCOMPARE(status, u"завершена"_s);
        if (record->form == 0)
            selfAssessor << model.index(row, RecordListModel::Assessor).data().toString();
        else
            QCOMPARE(model.index(row, RecordListModel::Assessor).data().toString(),
                record->assessorName);
    }
    QCOMPARE(stopped, QStringList { u"не завершена (40\u00A0из\u00A0145)"_s });
    QCOMPARE(selfAssessor, QStringList(2, u"—"_s));
    QCOMPARE(
        model.headerData(RecordListModel::Assessor, Qt::Horizontal).toString(), u"Оценивающий"_s);
}

void tst_ResultsWindow::sorts_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    // The subjects wanted at the top. A row gives as many as its order makes certain, and the rest
    // of the list is not compared with it.
    QTest::addColumn<QStringList>("firstSubjects");
    // Russian order, case and ё aside: "петров …" and "ПЕТРОВ …" together,
    // before "Петрова", before "Сидорова".
    QTest::newRow("subject, ascending") << int(RecordListModel::Subject) << int(Qt::AscendingOrder)
                                        << QStringList { u"петров петр петрович"_s };
    QTest::newRow("subject, descending")
        << int(RecordListModel::Subject) << int(Qt::DescendingOrder)
        << QStringList { u"Сидорова Анна"_s, u"Сидорова Анна"_s };
    // The unfinished assessment has no finish time and comes first.
    QTest::newRow("finish, ascending") << int(RecordListModel::Finished) << int(Qt::AscendingOrder)
                                       << QStringList { u"Сидорова Анна"_s, Subject };
    QTest::newRow("status, ascending") << int(RecordListModel::Status) << int(Qt::AscendingOrder)
                                       << QStringList { u"Сидорова Анна"_s };
}

void tst_ResultsWindow::sorts()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, firstSubjects);
    const Opened opened = open(folderRecords());
    RecordFilterModel &filter = opened.window->filterModel();
    // Sorted through the model directly; the columns and orders travel as int in the test data and
    // are turned back here.
    filter.sort(column, Qt::SortOrder(order));
    // The "::" is needed: the local variable `column` hides the helper function of the same name.
    const QStringList subjects = ::column(filter, RecordListModel::Subject);
    QStringList normalized;
    // Both sides are normalized, since the order among spellings of the same name is not fixed and
    // a row names just one of them.
    for (const QString &subject : subjects)
        normalized << Comparison::normalizedName(subject);
    QStringList wanted;
    for (const QString &subject : firstSubjects)
        wanted << Comparison::normalizedName(subject);
    QCOMPARE(normalized.mid(0, wanted.size()), wanted);
    // Eleven rows: eight Петров, one Петрова, two Сидорова. Ascending, Петрова follows the eight
    // at index 8; descending, she follows the two Сидорова at index 2. If one spelling strayed
    // from the others, her index would move.
    if (column == RecordListModel::Subject) {
        // Every spelling of the one name stands together.
        const qsizetype petrova = normalized.indexOf(u"петрова петр петрович"_s);
        QVERIFY(petrova >= 0);
        const int sameName = int(normalized.count(u"петров петр петрович"_s));
        QCOMPARE(sameName, 8);
        if (order == Qt::AscendingOrder) {
            QCOMPARE(petrova, qsizetype(8));
            QVERIFY(normalized.mid(0, 8).count(u"петров петр петрович"_s) == 8);
        } else {
            QCOMPARE(petrova, qsizetype(2));
        }
    }
}

void tst_ResultsWindow::filters_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    // The names match as compare matches them: case, spaces and ё aside.
    QTest::newRow("manager, as typed carelessly") << u"  ПЕТРОВ   петр "_s << 8;
    // With ё read as е this is "петр петрович", which the eight Петров and the one Петрова share:
    // 9.
    QTest::newRow("ё for е") << u"пётр петрович"_s << 9;
    QTest::newRow("the other Petrova only") << u"петрова"_s << 1;
    // The filter looks at the assessor as well as the manager. Two of the eleven are
    // self-assessments without an assessor, which leaves 9.
    QTest::newRow("an assessor") << u"оценщик"_s << 9;
    QTest::newRow("nobody") << u"Иванов"_s << 0;
    QTest::newRow("nothing typed") << QString() << 11;
}

void tst_ResultsWindow::filters()
{
    QFETCH(QString, typed);
    QFETCH(int, shown);
    const Opened opened = open(folderRecords());
    auto *edit = opened.window->findChild<QLineEdit *>(u"filter"_s);
    QVERIFY2(edit, "filter missing");
    typeInto(edit, typed);
    QCOMPARE(opened.window->filterModel().rowCount(), shown);

    // Grouped, the same assessments show under their managers.
    auto *group = opened.window->findChild<QAction *>(u"actionGroup"_s);
    QVERIFY2(group, "actionGroup missing");
    group->trigger();
    const RecordFilterModel &filter = opened.window->filterModel();
    int underManagers = 0;
    for (int row = 0; row < filter.rowCount(); ++row)
        underManagers += filter.rowCount(filter.index(row, 0));
    QCOMPARE(underManagers, shown);
}

void tst_ResultsWindow::groupsByManager()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    auto *group = window.findChild<QAction *>(u"actionGroup"_s);
    QVERIFY2(group, "actionGroup missing");
    group->trigger();
    QVERIFY(window.listModel().grouped());
    RecordFilterModel &filter = window.filterModel();
    filter.sort(RecordListModel::Subject, Qt::AscendingOrder);
    // The manager is named as they spelled themself in the self-assessment.
    QCOMPARE(column(filter, RecordListModel::Subject),
        (QStringList { Subject, u"Петрова Пётр Петрович"_s, u"Сидорова Анна"_s }));
    QCOMPARE(filter.rowCount(filter.index(0, 0)), 8);
    QCOMPARE(filter.index(2, RecordListModel::Status).data().toString(),
        u"завершено 1\u00A0из\u00A02"_s);

    // The manager's row stands for their assessments, and opens the comparison.
    auto *view = window.findChild<QTreeView *>(u"records"_s);
    QVERIFY2(view, "records missing");
    view->selectionModel()->setCurrentIndex(
        filter.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(window.selectedRecords().size(), 8);
    QCOMPARE(window.currentManager(), u"петров петр петрович"_s);
    window.openCurrent();
    auto *tab = qobject_cast<ComparisonTab *>(window.currentPageTab());
    QVERIFY(tab);
    QCOMPARE(tab->result().recordCount(), 8);
    QVERIFY(tab->hasPage());
}

void tst_ResultsWindow::modelsKeepTheirContract_data()
{
    QTest::addColumn<bool>("throughFilter");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("list, flat") << false << false;
    QTest::newRow("list, grouped") << false << true;
    QTest::newRow("filter, flat") << true << false;
    QTest::newRow("filter, grouped") << true << true;
}

// Qt's own checks of a model (indexes, parents, counts, and the signals of a
// change) over the list and the list as shown, through everything the window
// does to them: new records, grouping, sorting and filtering.
void tst_ResultsWindow::modelsKeepTheirContract()
{
    QFETCH(bool, throughFilter);
    QFETCH(bool, grouped);

    RecordListModel list;
    RecordFilterModel filter;
    filter.setSourceModel(&list);
    QAbstractItemModel *checked
        = throughFilter ? static_cast<QAbstractItemModel *>(&filter) : &list;
    QAbstractItemModelTester tester(
        checked, QAbstractItemModelTester::FailureReportingMode::QtTest);
    list.setGrouped(grouped);
    list.setRecords(folderRecords());
    filter.sort(RecordListModel::Subject, Qt::DescendingOrder);
    filter.setNameFilter(u"петров"_s);
    filter.setNameFilter(u"сидорова"_s);
    filter.setNameFilter(QString());
    filter.sort(RecordListModel::Started, Qt::AscendingOrder);
    list.setGrouped(!grouped);
    list.setGrouped(grouped);
    list.setRecords(folderRecords().mid(2, 3));
    list.setRecords({});
    // Rows as a reading hands them over: new managers and known ones in one
    // batch, then a row shown anew.
    const QList<RecordRow> rows = RecordRow::of(folderRecords());
    list.appendRows(rows.mid(0, 4));
    list.appendRows(rows.mid(4));
    RecordRow changed = rows.at(5);
    changed.complete = !changed.complete;
    list.replaceRow(5, changed);
    QCOMPARE(list.rows().size(), rows.size());
}

// A row taken out moves up the rows after it for every manager, and with them
// the rows that name each: a manager whose rows come later is still named by
// their own self-assessment when more of their rows come.
void tst_ResultsWindow::managersKeepTheirNamesAsRowsGo()
{
    RecordListModel list;
    list.setGrouped(true);
    const QString other = u"Орлов Олег Олегович"_s;
    const QString typed = u"сидоров игорь павлович"_s;
    const QString self = u"Сидоров Игорь Павлович"_s;
    list.appendRows(RecordRow::of({ rater(1, other, 4), rater(1, typed, 4), rater(2, typed, 4),
        rater(0, self, 5), rater(2, other, 4) }));
    const QString manager = list.rows().at(1).manager;
    QCOMPARE(list.rows().at(3).manager, manager);
    QCOMPARE(list.managerName(manager), self);
    list.removeRowsAt({ 0 });
    QCOMPARE(list.managerName(manager), self);
    list.appendRows(RecordRow::of({ rater(3, typed, 3) }));
    QCOMPARE(list.managerName(manager), self);
    QCOMPARE(list.managerName(list.rows().at(3).manager), other);
}

void tst_ResultsWindow::evenRowsStandInTheStoresOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("newest first") << int(Qt::DescendingOrder);
    QTest::newRow("oldest first") << int(Qt::AscendingOrder);
}

// Assessments that started in the same second, handed over in whatever order
// the reading's threads read them, stand as the store orders them (by file),
// as a list made at once from the store's records has them.
void tst_ResultsWindow::evenRowsStandInTheStoresOrder()
{
    QFETCH(int, order);
    RecordListModel list;
    RecordFilterModel filter;
    filter.setSourceModel(&list);
    filter.sort(RecordListModel::Started, Qt::SortOrder(order));
    QList<RecordRow> rows = RecordRow::of(folderRecords().mid(0, 4));
    for (RecordRow &row : rows)
        row.started = rows.first().started;
    rows[0].file = u"b.json"_s;
    rows[1].file = u"d.json"_s;
    rows[2].file = u"a.json"_s;
    rows[3].file = u"c.json"_s;
    list.appendRows(rows.mid(0, 2));
    list.appendRows(rows.mid(2));
    QStringList files;
    for (int row = 0; row < filter.rowCount(); ++row)
        files << list.record(filter.mapToSource(filter.index(row, 0)))->file;
    QCOMPARE(files, (QStringList { u"a.json"_s, u"b.json"_s, u"c.json"_s, u"d.json"_s }));
}

void tst_ResultsWindow::damagedFilesApart_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("{ broken") << u"повреждена: не запись JSON"_s;
    // The empty content is a mark for the test, which builds a record here whose total is wrong;
    // an empty file is not what gets written.
    QTest::newRow("a total that does not follow")
        << QByteArray() << u"повреждена: сумма по шкале А не сходится с ответами"_s;
}

void tst_ResultsWindow::damagedFilesApart()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    Opened opened = open(folderRecords());
    if (content.isEmpty()) {
        Record changed = rater(1, Subject, 4);
        changed.totals[0] += 1;
        content = changed.toJson();
    }
    const QString path = opened.folder + u"/20261101-000000-damaged.json"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    auto *refresh = opened.window->findChild<QAction *>(u"actionRefresh"_s);
    QVERIFY2(refresh, "actionRefresh missing");
    refresh->trigger();
    QVERIFY(readingEnds(opened.window->folders()));

    QCOMPARE(opened.window->listModel().rowCount(), 11);
    const QList<ResultsFolders::Damaged> &damaged = opened.window->folders().damaged();
    QCOMPARE(damaged.size(), 1);
    QCOMPARE(damaged.first().file, path);
    QVERIFY2(damaged.first().reason.startsWith(reason), qPrintable(damaged.first().reason));
    auto *panel = opened.window->findChild<QWidget *>(u"damagedPanel"_s);
    QVERIFY(panel && !panel->isHidden());
}

void tst_ResultsWindow::damagedLines_data()
{
    QTest::addColumn<ResultsError>("error");
    QTest::addColumn<QString>("onlyFolder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    using Kind = ResultsError::Kind;
    using Step = ResultsError::Step;
    const auto error = [](Kind kind, Step step, const QString &path, const QString &detail) {
        ResultsError made;
        made.kind = kind;
        made.step = step;
        made.path = path;
        made.detail = detail;
        return made;
    };
    // A reason may itself hold ": ".
    QTest::newRow("damaged, one folder")
        << error(Kind::Damaged, Step::Read, u"a.json"_s, u"не запись JSON: garbage at the end"_s)
        << u"/r"_s << u"/r/a.json"_s << u"повреждена: не запись JSON: garbage at the end"_s;
    QTest::newRow("damaged, several folders")
        << error(Kind::Damaged, Step::Read, u"/r/a.json"_s, u"пустой журнал"_s) << QString()
        << u"/r/a.json"_s << u"повреждена: пустой журнал"_s;
    QTest::newRow("refused") << error(Kind::TooLarge, Step::Read, u"big.json"_s, u"больше 1 МБ"_s)
                             << u"/r"_s << u"/r/big.json"_s << u"не прочитан: больше 1 МБ"_s;
    ResultsError notCopied
        = error(Kind::DiskFull, Step::Copy, QString(), u"No space left on device"_s);
    notCopied.source = u"/s/a.json"_s;
    QTest::newRow("not copied") << notCopied << QString() << u"/s/a.json"_s
                                << u"не скопирован: No space left on device"_s;
    ResultsError differing = error(Kind::DifferingCopies, Step::Read, QString(), QString());
    differing.id = u"12ab"_s;
    differing.copies = QStringList { u"a.json"_s, u"b.json"_s };
    QTest::newRow("copies that differ")
        << differing << u"/r"_s << QString()
        << u"разные копии одной оценки: 12ab (a.json, b.json): они различаются, ни одна не учтена"_s;
    QTest::newRow("anything else") << error(Kind::Other, Step::Write, QString(), u"something new"_s)
                                   << u"/r"_s << QString() << u"something new"_s;
}

void tst_ResultsWindow::damagedLines()
{
    QFETCH(ResultsError, error);
    QFETCH(QString, onlyFolder);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const ResultsFolders::Damaged damaged = ResultsFolders::damagedFrom(error, onlyFolder);
    QCOMPARE(damaged.file, file);
    QCOMPARE(damaged.reason, reason);
}

// The window takes the store's errors apart by their fields, so what the
// store really reports must be told apart as it should: a file refused keeps
// its path apart from its reason, and copies that differ are told as such.
void tst_ResultsWindow::storeLinesKeepTheirFile()
{
    QTemporaryDir dir;
    const Record record = rater(1, Subject, 4);
    Record differing = record;
    differing.subjectName += u" II"_s;
    const QString folder = writeFolder(dir, { record });
    QFile copy(folder + u"/copy.json"_s);
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write(differing.toJson());
    copy.close();
    const QString refused = folder + u"/20261102-000000-folder.json"_s;
    QVERIFY(QDir().mkpath(refused));

    ResultsFolders folders;
    folders.setFolders({ folder });
    QVERIFY(readingEnds(folders));
    QCOMPARE(folders.records().size(), 0);
    const QList<ResultsFolders::Damaged> &damaged = folders.damaged();
    QCOMPARE(damaged.size(), 2);
    bool refusedSeen = false;
    bool conflictSeen = false;
    for (const ResultsFolders::Damaged &line : damaged) {
        if (line.file == refused) {
            refusedSeen = true;
            QVERIFY2(line.reason.startsWith(u"не прочитан: "_s), qPrintable(line.reason));
        } else {
            conflictSeen = true;
            QVERIFY2(line.file.isEmpty(), qPrintable(line.file));
            QVERIFY2(line.reason.startsWith(u"разные копии одной оценки: "_s + record.id),
                qPrintable(line.reason));
        }
    }
    QVERIFY(refusedSeen);
    QVERIFY(conflictSeen);
}

void tst_ResultsWindow::missingFolder()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"nowhere"_s);
    ResultsWindow window(m_dialogs);
    // Looked up (no assessment on this computer yet): said in the window only.
    m_dialogs.messages.clear();
    window.setFolders({ missing }, true);
    QVERIFY(m_dialogs.messages.isEmpty());
    auto *folderLabel = window.findChild<QLabel *>(u"folderLabel"_s);
    QVERIFY2(folderLabel, "folderLabel missing");
    QVERIFY(folderLabel->text().contains(u"пока нет"_s));
    // Asked for: a message that says what to do.
    window.setFolders({ missing });
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(m_dialogs.messages.first().error);
    QVERIFY(m_dialogs.messages.first().text.contains(u"Открыть папку"_s));
}

void tst_ResultsWindow::newFilesShowUp()
{
    // Starts with two records, and the third is written behind the window's back as another
    // program would do it.
    Opened opened = open(threeSixtyFixture().mid(0, 2));
    QCOMPARE(opened.window->listModel().rowCount(), 2);
    const Record arriving = rater(3, Subject, 6);
    QFile file(
        opened.folder + u'/' + RecordFormat::fileStem(arriving.started, arriving.id) + u".json"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(arriving.toJson());
    file.close();
    // No refresh is triggered: the window has to notice by itself. The check is repeated for up to
    // 10 seconds, so a reading taken while the file is still being written does not fail the test.
    QTRY_COMPARE_WITH_TIMEOUT(opened.window->listModel().rowCount(), 3, 10000);
}

// The first assessment on a computer makes the results folder: the window,
// opened before, shows it.
// The folders are read on a thread of their own: while a disk does not
// answer, the window does, says that it is reading, and shows the records
// once they are read.
void tst_ResultsWindow::answersWhileReading()
{
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, folderRecords());
    ResultsWindow window(m_dialogs);
    window.show();
    {
        HeldReads held(folder, std::chrono::seconds(5));
        QElapsedTimer asked;
        asked.start();
        window.setFolders({ folder });
        QVERIFY2(asked.elapsed() < 2000, "setFolders waited for the disk");
        QVERIFY(window.folders().reading());
        auto *progress = window.findChild<QProgressBar *>(u"readingProgress"_s);
        QVERIFY2(progress, "readingProgress missing");
        QVERIFY(progress->isVisible());
        auto *label = window.findChild<QLabel *>(u"readingLabel"_s);
        QVERIFY2(label, "readingLabel missing");
        QVERIFY2(label->text().startsWith(u"Чтение оценок"_s), qPrintable(label->text()));
        auto *folderLabel = window.findChild<QLabel *>(u"folderLabel"_s);
        QVERIFY2(folderLabel, "folderLabel missing");
        QVERIFY2(folderLabel->text().contains(QDir::toNativeSeparators(folder)),
            qPrintable(folderLabel->text()));
        // Typing and the event loop go on meanwhile.
        auto *filter = window.findChild<QLineEdit *>(u"filter"_s);
        QVERIFY2(filter, "filter missing");
        typeInto(filter, u"Пет"_s);
        QCOMPARE(filter->text(), u"Пет"_s);
        bool ticked = false;
        QTimer::singleShot(0, &window, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 1000);
        QVERIFY2(window.folders().reading(), "read before the disk answered");
        QCOMPARE(window.listModel().rowCount(), 0);
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!window.folders().reading(), 10000);
        QVERIFY(!progress->isVisible());
        QVERIFY(!label->isVisible());
    }
    QCOMPARE(window.listModel().rowCount(), 11);
}

// Whether a folder holds sealed files is looked at by opening them: with the
// practitioner's key file here, a stalled disk does not stall the window, and
// the key is still asked for once sealed files are found.
void tst_ResultsWindow::sealedLookedForOffTheWindow()
{
    const PractitionerFolder practitioner;
    Sealing::PublicKey key;
    ResultsError error;
    QVERIFY(PractitionerKey::make("фраза практика для окна", key, error));
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, folderRecords());
    const std::unique_ptr<ResultsStore> sealing = ResultsStore::open(folder);
    sealing->setKeys({ key, nullptr });
    QVERIFY(sealing->writeRecord(rater(2, u"Сидорова Анна"_s, 5), error));

    m_dialogs.passphraseAsked = 0;
    m_dialogs.passphrases = { "фраза практика для окна" };
    ResultsWindow window(m_dialogs);
    {
        HeldReads held(folder, std::chrono::seconds(5), FileSystemFaults::Step::List);
        QElapsedTimer asked;
        asked.start();
        window.setFolders({ folder });
        QVERIFY2(asked.elapsed() < 2000, "setFolders waited for the disk");
        QVERIFY(window.folders().reading());
        QCOMPARE(m_dialogs.passphraseAsked, 0);
    }
    QVERIFY(readingEnds(window.folders()));
    QCOMPARE(m_dialogs.passphraseAsked, 1);
    QCOMPARE(window.folders().records().size(), folderRecords().size() + 1);
    QVERIFY(window.folders().damaged().isEmpty());
}

// A large folder's rows are shown as they are read, not once it is all read:
// here every file's read is slow.
void tst_ResultsWindow::rowsShowAsTheyAreRead()
{
    QTemporaryDir dir;
    const QString folder = writeFolder(dir, folderRecords());
    ResultsWindow window(m_dialogs);
    window.show();
    FileSystemFaults::delay(FileSystemFaults::Step::Read, folder, 150);
    const auto cleared = qScopeGuard([] { FileSystemFaults::clear(); });
    window.setFolders({ folder });
    QTRY_VERIFY_WITH_TIMEOUT(window.listModel().rowCount() > 0, 5000);
    QVERIFY2(window.folders().reading(), "the rows came only once all was read");
    QVERIFY(window.listModel().rowCount() < 11);
    // The first row shown is the one the keys act on.
    auto *view = window.findChild<QTreeView *>(u"records"_s);
    QVERIFY(view);
    QVERIFY(view->currentIndex().isValid());
    // A row shown is opened whole while the rest are read.
    const RecordRow *shown
        = window.listModel().record(window.filterModel().mapToSource(view->currentIndex()));
    QVERIFY(shown);
    const QString shownId = shown->id;
    window.openCurrent();
    auto *tabs = window.findChild<QTabWidget *>(u"tabs"_s);
    QVERIFY(tabs);
    QVERIFY2(window.folders().reading(), "the reading ended before the row was opened");
    QCOMPARE(tabs->count(), 3);
    // What needs the records themselves waits for the reading's end: the
    // records held till then are none, or another folder's.
    const QStringList waiting { u"actionCompare"_s, u"actionTeam"_s, u"actionExportSelected"_s,
        u"actionExportAll"_s, u"actionStatistics"_s };
    for (const QString &name : waiting) {
        auto *action = window.findChild<QAction *>(name);
        QVERIFY2(action && !action->isEnabled(), qPrintable(name));
    }
    const Record *opened = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(!window.folders().reading(), 20000);
    QCOMPARE(window.listModel().rowCount(), 11);
    QCOMPARE(window.folders().shownRows().size(), 11);
    opened = window.folders().record(shownId);
    QVERIFY(opened);
    QCOMPARE(tabs->tabText(tabs->currentIndex()), RecordTab::titleFor(*opened));
    for (const QString &name : { u"actionCompare"_s, u"actionExportAll"_s, u"actionStatistics"_s })
        QVERIFY2(window.findChild<QAction *>(name)->isEnabled(), qPrintable(name));
    // Sorted as the view asks however they came: the newest first.
    const RecordFilterModel &filter = window.filterModel();
    for (int row = 1; row < filter.rowCount(); ++row) {
        QVERIFY(filter.index(row - 1, RecordListModel::Started)
                    .data(RecordListModel::SortRole)
                    .toDateTime()
            >= filter.index(row, RecordListModel::Started)
                   .data(RecordListModel::SortRole)
                   .toDateTime());
    }
}

// A reload asked for while a reading runs (a file arriving, F5) ends with the
// folder as it is after it: the older reading is never shown, even for a moment.
void tst_ResultsWindow::reloadWhileReadingEndsWithTheNewest()
{
    QTemporaryDir dir;
    const QList<Record> records = threeSixtyFixture();
    const QString folder = writeFolder(dir, records.mid(0, 2));
    ResultsWindow window(m_dialogs);
    QList<qsizetype> shown;
    connect(&window.folders(), &ResultsFolders::reloaded, &window,
        [&] { shown << window.folders().records().size(); });
    {
        // The files are listed, and their reads held: this reading has two.
        HeldReads held(folder, std::chrono::seconds(5));
        window.setFolders({ folder });
        QVERIFY(window.folders().reading());
        QTRY_VERIFY_WITH_TIMEOUT(FileSystemFaults::waiting() > 0, 5000);
        const Record arriving = records.at(2);
        QFile file(
            folder + u'/' + RecordFormat::fileStem(arriving.started, arriving.id) + u".json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(arriving.toJson());
        file.close();
        auto *refresh = window.findChild<QAction *>(u"actionRefresh"_s);
        QVERIFY2(refresh, "actionRefresh missing");
        refresh->trigger();
        QVERIFY(window.folders().reading());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(!window.folders().reading() && !shown.isEmpty(), 10000);
    }
    QCOMPARE(shown.first(), 3);
    QVERIFY2(!shown.contains(2), "the older reading was shown");
    QCOMPARE(window.listModel().rowCount(), 3);
}

void tst_ResultsWindow::watcherReadsOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("rows");
    // A whole id's files are looked for by their names, its record and its
    // journal, whether or not they are there: two reads, of that id only.
    QTest::addColumn<int>("reads");
    QTest::newRow("a record arrives") << u"add"_s << 12 << 2;
    QTest::newRow("a record is written anew") << u"rewrite"_s << 11 << 2;
    QTest::newRow("a record goes") << u"remove"_s << 10 << 2;
}

// A file that comes, changes or goes in a folder already read has only its
// own file read again, and its row put in, shown anew or taken out.
void tst_ResultsWindow::watcherReadsOnlyWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(int, rows);
    QFETCH(int, reads);
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    QCOMPARE(window.listModel().rows().size(), 11);
    // Files just written may have changed as they were read: they are read
    // again with the next change. These are made an hour old, and read.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString &name : QDir(opened.folder).entryList(QDir::Files)) {
        QFile file(QDir(opened.folder).filePath(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    window.findChild<QAction *>(u"actionRefresh"_s)->trigger();
    QVERIFY(readingEnds(window.folders()));
    Record target;
    for (const Record &record : window.folders().records()) {
        if (record.complete && record.form != 0)
            target = record;
    }
    QVERIFY(!target.id.isEmpty());
    const QString stem = opened.folder + u'/';
    FileSystemFaults::delay(FileSystemFaults::Step::Read, opened.folder, 0);
    const auto cleared = qScopeGuard([] { FileSystemFaults::clear(); });
    QString assessor = target.assessorName;
    if (change == u"add"_s) {
        const Record arriving = rater(3, Subject, 6);
        QFile file(stem + RecordFormat::fileStem(arriving.started, arriving.id) + u".json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(arriving.toJson());
    } else if (change == u"rewrite"_s) {
        Record rewritten = target;
        rewritten.assessorName = assessor = u"Кузнецова Мария Ивановна"_s;
        // Written beside it and renamed over it, as records are written.
        QSaveFile file(stem + RecordFormat::fileStem(target.started, target.id) + u".json"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rewritten.toJson());
        QVERIFY(file.commit());
    } else {
        QVERIFY(
            QFile::remove(stem + RecordFormat::fileStem(target.started, target.id) + u".json"_s));
    }
    const auto shownAssessor = [&] {
        for (const RecordRow &row : window.listModel().rows()) {
            if (row.id == target.id)
                return row.assessorName;
        }
        return QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(window.listModel().rows().size() == rows
            && shownAssessor() == (change == u"remove"_s ? QString() : assessor)
            && !window.folders().reading(),
        10000);
    QCOMPARE(FileSystemFaults::taken(FileSystemFaults::Step::Read), reads);
    QCOMPARE(window.folders().records().size(), rows);
    QCOMPARE(window.folders().shownRows().size(), rows);
    QCOMPARE(window.filterModel().rowCount(), rows);
}

// The first assessment on a computer makes the results folder: the window,
// opened before, shows it.
void tst_ResultsWindow::folderMadeLaterShowsUp()
{
    QTemporaryDir dir;
    // Three levels are missing, not one, so there is no parent folder right above it to watch at
    // first.
    const QString folder = dir.filePath(u"data/kvirqel/results"_s);
    ResultsWindow window(m_dialogs);
    window.setFolders({ folder }, true);
    QCOMPARE(window.folders().missing(), QStringList { folder });

    QVERIFY(QDir().mkpath(folder));
    // Waits until the window has found the new folder before a record goes in, so that the two
    // steps, folder made and file added, are tested one after the other.
    QTRY_VERIFY_WITH_TIMEOUT(window.folders().missing().isEmpty(), 10000);
    const Record first = rater(0, Subject, 5);
    QFile file(folder + u'/' + RecordFormat::fileStem(first.started, first.id) + u".json"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(first.toJson());
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(window.listModel().rowCount(), 1, 10000);
}

void tst_ResultsWindow::exportsTheSelection()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    auto *filter = window.findChild<QLineEdit *>(u"filter"_s);
    QVERIFY2(filter, "filter missing");
    filter->setText(u"Сидорова"_s);
    auto *view = window.findChild<QTreeView *>(u"records"_s);
    QVERIFY2(view, "records missing");
    view->selectAll();
    QStringList wanted;
    for (const Record &record : window.selectedRecords())
        wanted << record.id;
    QCOMPARE(wanted.size(), 2);

    m_dialogs.saveAs = opened.dir->filePath(u"выбранные"_s);
    m_dialogs.messages.clear();
    window.exportRecords(true);
    QVERIFY(m_dialogs.messages.isEmpty());
    // The suffix is added, and the file holds the selection, nothing else.
    QStringList written = csvIds(m_dialogs.saveAs + u".csv"_s);
    QCOMPARE(written.size(), wanted.size());
    std::sort(written.begin(), written.end());
    std::sort(wanted.begin(), wanted.end());
    QCOMPARE(written, wanted);

    // All of them, whatever is selected.
    m_dialogs.saveAs = opened.dir->filePath(u"все.csv"_s);
    window.exportRecords(false);
    QCOMPARE(csvIds(m_dialogs.saveAs).size(), 11);

    // A file that cannot be written is said so, with what to do.
    m_dialogs.saveAs = opened.dir->filePath(u"no/such/folder/x.csv"_s);
    window.exportRecords(false);
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(m_dialogs.messages.first().error);
    QVERIFY(m_dialogs.messages.first().text.contains(u"не изменен"_s));
}

void tst_ResultsWindow::exportCancelledWritesNothing()
{
    QTemporaryDir dir;
    QList<Record> records;
    // Three full steps of records, so that cancelling in the second leaves work undone. The last
    // argument runs through 1 to 7 over and over.
    for (int index = 0; index < 3 * RecordExport::StepSize; ++index)
        records << rater(1, Subject, 1 + index % 7);
    const QString path = dir.filePath(u"export.csv"_s);
    // A file from an earlier export stands at the path, to show that a cancelled export leaves it
    // as it was.
    QFile before(path);
    QVERIFY(before.open(QIODevice::WriteOnly));
    before.write("the earlier export\n");
    before.close();

    QList<int> steps;
    QString error;
    // The callback gets the number done so far after each step and stops the export by returning
    // false. The first call makes the list 1 long and goes on; the second makes it 2 long and
    // cancels, at twice StepSize.
    const RecordExport::Outcome outcome = RecordExport::toCsv(
        records, path,
        [&steps](int done, int) {
            steps << done;
            return steps.size() < 2; // Cancel pressed during the second step
        },
        error);
    QCOMPARE(outcome, RecordExport::Outcome::Cancelled);
    QCOMPARE(steps, (QList<int> { RecordExport::StepSize, 2 * RecordExport::StepSize }));
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), QByteArray("the earlier export\n"));
    // Windows replaces no file that is still open.
    after.close();
    // The folder holds the old file and nothing else: no half-written or temporary file is left
    // beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { u"export.csv"_s });

    steps.clear();
    QCOMPARE(RecordExport::toCsv(
                 records, path,
                 [&steps](int done, int) {
                     steps << done;
                     return true;
                 },
                 error),
        RecordExport::Outcome::Written);
    // The last report is one more than the number of records, so a progress bar meant to end full
    // needs that extra step in its range.
    QCOMPARE(steps.last(), int(records.size()) + 1);
    QCOMPARE(csvIds(path).size(), records.size());
}

// The export is written on a thread of its own: with the disk it writes to
// held, the window's event loop still runs, and once the disk answers the file
// is there, with every record.
void tst_ResultsWindow::exportLeavesTheWindowAnswering()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    QTemporaryDir out;
    QVERIFY(out.isValid());
    m_dialogs.messages.clear();
    m_dialogs.saveAs = out.filePath(u"все"_s);
    HeldReads held(out.path(), std::chrono::milliseconds(3000), FileSystemFaults::Step::Write);

    // Let go of once the loop has gone on for a while beside the export.
    QElapsedTimer sinceExport;
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!sinceExport.isValid())
            return;
        const qint64 now = sinceExport.elapsed();
        if (lastTick >= 0)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        if (now > 300)
            held.release();
    });
    tick.start();
    bool exported = false;
    QTimer::singleShot(0, &window, [&] {
        sinceExport.start();
        lastTick = 0;
        window.exportRecords(false, RecordExport::Format::Csv);
        exported = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(exported, 10000);
    QVERIFY2(longestGap < 200, qPrintable(u"the window stood still for %1 ms"_s.arg(longestGap)));
    QVERIFY2(m_dialogs.messages.isEmpty(), qPrintable(m_dialogs.messages.value(0).text));
    QCOMPARE(csvIds(out.filePath(u"все.csv"_s)).size(), window.folders().countedRecords().size());
}

// The window draws the pages with the paintings that write the files: at the
// PNG's resolution, what the window shows of each page is its PNG, pixel for
// pixel; the comparison's second page (the scales' meanings) goes beside the
// first as "-2", its third (the items) as "-3".
void tst_ResultsWindow::pageShownIsPageSaved()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openComparison(u"петров петр петрович"_s);
    PageTab *tab = window.currentPageTab();
    QVERIFY(tab && tab->hasPage());
    PageView *view = tab->pageView();
    QCOMPARE(view->page().pages.size(), ReportPainter::PagesPerComparison);
    view->setDpi(PageWriter::PngDpi);
    QCoreApplication::processEvents();

    m_dialogs.saveAs = opened.dir->filePath(u"page.png"_s);
    m_dialogs.messages.clear();
    window.savePage(false);
    QVERIFY(m_dialogs.messages.isEmpty());
    for (int index = 0; index < ReportPainter::PagesPerComparison; ++index) {
        const QString file = PageWriter::pngPagePath(m_dialogs.saveAs, index + 1);
        QImage saved(file);
        QVERIFY2(!saved.isNull(), qPrintable(file));
        QCOMPARE(saved.size(), PageWriter::pngSize(QPageLayout::Landscape));

        // The page's top in view.
        view->verticalScrollBar()->setValue(
            view->verticalScrollBar()->value() + view->pageRect(index).top() - PageView::Margin);
        QCoreApplication::processEvents();
        const QImage shown
            = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect page = view->pageRect(index);
        const QRect visible = page.intersected(shown.rect());
        QVERIFY(visible.width() > 200 && visible.height() > 200);
        const QImage shownPart = shown.copy(visible);
        const QImage savedPart
            = saved.convertToFormat(QImage::Format_RGB32).copy(visible.translated(-page.topLeft()));
        QCOMPARE(shownPart, savedPart);
    }
    QVERIFY(!QFile::exists(
        PageWriter::pngPagePath(m_dialogs.saveAs, ReportPainter::PagesPerComparison + 1)));
}

// A finished record's profile is two pages, in the window and in its PDF:
// the profile, then what the scales mean. The page leaves the assessor out
// (it is handed back to the person assessed); the details beside it name them.
void tst_ResultsWindow::profileHasBothPages()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    Record boss;
    for (const Record &record : window.folders().records()) {
        if (record.form == 2)
            boss = record;
    }
    QVERIFY(!boss.id.isEmpty() && !boss.assessorName.isEmpty());
    window.openRecord(boss);
    PageTab *tab = window.currentPageTab();
    QVERIFY(tab && tab->hasPage());
    QCOMPARE(tab->pageView()->page().pages.size(), 2);
    QCOMPARE(tab->pageView()->page().orientation, QPageLayout::Portrait);
    bool assessorInDetails = false;
    for (const QLabel *label : tab->findChildren<QLabel *>())
        assessorInDetails |= label->text().contains(boss.assessorName.simplified());
    QVERIFY(assessorInDetails);

    m_dialogs.saveAs = opened.dir->filePath(u"профиль.pdf"_s);
    m_dialogs.messages.clear();
    window.savePage(true);
    QVERIFY(m_dialogs.messages.isEmpty());
    QString skip;
    const QStringList first = pdfLines(m_dialogs.saveAs, skip, 1);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QStringList second = pdfLines(m_dialogs.saveAs, skip, 2);
    QVERIFY(first.join(u'\n').contains(u"Петров"_s, Qt::CaseInsensitive));
    QVERIFY(!first.join(u'\n').contains(boss.assessorName.simplified()));
    QVERIFY2(second.join(u'\n').contains(u"Что означают шкалы"_s), qPrintable(second.join(u'\n')));
}

void tst_ResultsWindow::savesTheComparisonPdf()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    window.openComparison(u"петров петр петрович"_s);
    auto *comparisonSummary = window.findChild<QLabel *>(u"comparisonSummary"_s);
    QVERIFY2(comparisonSummary, "comparisonSummary missing");
    QVERIFY(comparisonSummary->text().startsWith(u"Учтено завершенных оценок: 8"_s));
    m_dialogs.saveAs = opened.dir->filePath(u"сравнение"_s);
    m_dialogs.messages.clear();
    auto *savePdf = window.findChild<QAction *>(u"actionSavePdf"_s);
    QVERIFY2(savePdf, "actionSavePdf missing");
    savePdf->trigger();
    QVERIFY(m_dialogs.messages.isEmpty());
    QString skip;
    const QStringList lines = pdfLines(m_dialogs.saveAs + u".pdf"_s, skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY(!lines.isEmpty());
    QVERIFY(lines.join(u'\n').contains(Subject));
    // Self 3 and all others 4 on scale A, as the 360° fixture is made.
    QVERIFY2(
        lineOfScale(lines, ScaleA).contains(u"4,00"_s), qPrintable(lineOfScale(lines, ScaleA)));
}

// The Страница menu's switches act on the pages shown and saved, as
// kvir-results' options do: flagged ratings left out, a norm with its
// managers, or the reason there is none, the assessor on the practitioner's
// copy of a profile.
void tst_ResultsWindow::pageSwitches()
{
    QTemporaryDir practitioner;
    qputenv("KVIR_PRACTITIONER_DIR", practitioner.path().toLocal8Bit());
    const auto pdfOf = [&](ResultsWindow &window, const QString &path) {
        m_dialogs.saveAs = path;
        m_dialogs.messages.clear();
        window.savePage(true);
        QString skip;
        const QString text = pdfLines(path + u".pdf"_s, skip, 1).join(u' ').simplified();
        return skip.isEmpty() ? text : u"skip: "_s + skip;
    };
    {
        const Opened opened = open(folderRecords());
        ResultsWindow &window = *opened.window;
        window.openComparison(u"петров петр петрович"_s);
        auto *summary = window.findChild<QLabel *>(u"comparisonSummary"_s);
        QVERIFY(summary);
        // Everybody in the fixture answers one score throughout: all flagged.
        window.setPageSettings(true, true, false);
        auto *tab = qobject_cast<ComparisonTab *>(window.currentPageTab());
        QVERIFY(tab);
        QCOMPARE(tab->result().flaggedLeftOutCount(), 8);
        QVERIFY2(summary->text().contains(u"Нормы не показаны: для нормы нужно не меньше"_s),
            qPrintable(summary->text()));
        window.setPageSettings(false, false, false);
        QCOMPARE(tab->result().flaggedLeftOutCount(), 0);
        QVERIFY(!summary->text().contains(u"Нормы"_s));
    }

    // Petrov and ten managers rated by three subordinates each make a norm.
    QList<Record> records = threeSixtyFixture();
    for (int manager = 1; manager < 11; ++manager) {
        for (int score : { 3, 4, 5 })
            records << rater(1, u"Руководитель %1"_s.arg(manager), (score + manager) % 7 + 1);
    }
    const Opened opened = open(records);
    ResultsWindow &window = *opened.window;
    window.openComparison(u"петров петр петрович"_s);
    window.setPageSettings(true, false, false);
    QVERIFY(window.pageSettings().norm);
    QCOMPARE(window.pageSettings().norm->norm.managers, 11);
    const QString compared = pdfOf(window, opened.dir->filePath(u"normed"_s));
    if (compared.startsWith(u"skip: "_s))
        QSKIP(qPrintable(compared));
    QVERIFY2(compared.contains(u"Норма по этой папке результатов: 11 руководителей"_s),
        qPrintable(compared));

    // A subordinate's rating: its assessor only on request.
    const Record &rating = records.at(1);
    window.openRecord(rating);
    QVERIFY(!pdfOf(window, opened.dir->filePath(u"plain"_s)).contains(rating.assessorName));
    window.setPageSettings(false, false, true);
    const QString named = pdfOf(window, opened.dir->filePath(u"named"_s));
    QVERIFY2(named.contains(rating.assessorName), qPrintable(named));
}

// Надежность шкал opens the statistics pages; Продолжить starts the
// questionnaire on the incomplete assessment under the cursor, in its folder,
// and refuses a finished one.
void tst_ResultsWindow::statisticsAndResume()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    QList<QStringList> started;
    window.setProgramStarter([&](const QString &program, const QStringList &arguments) {
        started << (QStringList { program } + arguments);
        return true;
    });
    auto *statistics = window.findChild<QAction *>(u"actionStatistics"_s);
    QVERIFY(statistics && statistics->isEnabled());
    statistics->trigger();
    QCOMPARE(window.currentPageTab()->objectName(), u"statisticsTab"_s);
    QVERIFY(window.currentPageTab()->hasPage());
    // All forms, self-assessments, subordinates, the boss, colleagues.
    QCOMPARE(window.currentPageTab()->pageView()->page().pages.size(), 5);

    auto *view = window.findChild<QTreeView *>(u"records"_s);
    QVERIFY(view);
    RecordFilterModel &filter = window.filterModel();
    auto *resume = window.findChild<QAction *>(u"actionResume"_s);
    QVERIFY(resume);
    QString stoppedId;
    for (int row = 0; row < filter.rowCount(); ++row) {
        const QModelIndex index = filter.index(row, 0);
        const RecordRow *record = window.listModel().record(filter.mapToSource(index));
        view->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QCOMPARE(resume->isEnabled(), !record->complete);
        if (!record->complete)
            stoppedId = record->id;
    }
    QVERIFY(!stoppedId.isEmpty());
    for (int row = 0; row < filter.rowCount(); ++row) {
        const QModelIndex index = filter.index(row, 0);
        if (window.listModel().record(filter.mapToSource(index))->id == stoppedId)
            view->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    resume->trigger();
    QCOMPARE(started.size(), 1);
    QVERIFY(QFileInfo(started.first().first()).fileName().startsWith(u"kvirqel"_s));
    QCOMPARE(started.first().mid(1),
        (QStringList {
            u"--resume"_s, stoppedId, u"--dir"_s, QFileInfo(opened.folder).absoluteFilePath() }));

    view->selectionModel()->setCurrentIndex(
        filter.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_dialogs.messages.clear();
    if (window.listModel().record(filter.mapToSource(filter.index(0, 0)))->complete) {
        QVERIFY(!window.resumeCurrent());
        QCOMPARE(started.size(), 1);
        QCOMPARE(m_dialogs.messages.size(), 1);
    }
}

// A comparison saved is logged in the practitioner's folder; after one more
// subordinate the page shown beside it holds back what the two would give
// away together, and what is saved is what the window shows.
void tst_ResultsWindow::savedPagesAreLogged()
{
    QTemporaryDir practitioner;
    qputenv("KVIR_PRACTITIONER_DIR", practitioner.path().toLocal8Bit());
    QList<Record> records { rater(0, Subject, 4), rater(2, Subject, 6) };
    for (int score : { 2, 3 })
        records << rater(1, Subject, score);
    for (int score : { 5, 5, 6 })
        records << rater(3, Subject, score);
    const Opened opened = open(records);
    ResultsWindow &window = *opened.window;
    const QString manager = Comparison::normalizedName(Subject);
    window.openComparison(manager);
    auto *savePdf = window.findChild<QAction *>(u"actionSavePdf"_s);
    QVERIFY2(savePdf, "actionSavePdf missing");
    m_dialogs.saveAs = opened.dir->filePath(u"first"_s);
    m_dialogs.messages.clear();
    savePdf->trigger();
    QVERIFY(m_dialogs.messages.isEmpty());
    QVERIFY(QFile::exists(practitioner.filePath(u"pages.log"_s)));

    const Record third = rater(1, Subject, 4);
    QFile file(opened.folder + u'/' + RecordFormat::fileStem(third.started, third.id) + u".json"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(third.toJson());
    file.close();
    window.setFolders({ opened.folder });
    QVERIFY(readingEnds(window.folders()));
    window.openComparison(manager);
    m_dialogs.saveAs = opened.dir->filePath(u"second"_s);
    savePdf->trigger();
    QVERIFY(m_dialogs.messages.isEmpty());
    QString skip;
    const QStringList lines = pdfLines(m_dialogs.saveAs + u".pdf"_s, skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QString rowA = lineOfScale(lines, ScaleA);
    QVERIFY2(rowA.contains(u"скрыто"_s) && !rowA.contains(u"(6)"_s), qPrintable(rowA));
    qunsetenv("KVIR_PRACTITIONER_DIR");
}

void tst_ResultsWindow::importsWithSummary()
{
    const QList<Record> records = threeSixtyFixture();
    Opened opened = open(records.mid(0, 3));
    // Another PC's folder: one record already here, two new, one damaged file,
    // and a copy of a record here that differs from it.
    Record differing = records.at(1);
    differing.answers[0] = differing.answers[0] % 7 + 1;
    Scoring::ComputeScaleTotals(differing.answers, differing.totals);
    QTemporaryDir other;
    const QString source
        = writeFolder(other, { records.at(2), records.at(3), records.at(4), differing });
    QFile damaged(source + u"/broken.json"_s);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not a record");
    damaged.close();

    m_dialogs.folders = { source };
    m_dialogs.messages.clear();
    auto *import = opened.window->findChild<QAction *>(u"actionImport"_s);
    QVERIFY2(import, "actionImport missing");
    import->trigger();
    QCOMPARE(m_dialogs.messages.size(), 1);
    const ScriptedDialogs::Message &summary = m_dialogs.messages.first();
    QVERIFY(summary.error);
    // The differing copy is no damaged file: it is counted apart, and named.
    QVERIFY2(summary.text.contains(u"добавлено 2, уже были 1, поврежденных 1, различаются 1."_s),
        qPrintable(summary.text));
    QVERIFY2(summary.text.contains(u"разные копии одной оценки: %1"_s.arg(differing.id)),
        qPrintable(summary.text));
    QVERIFY2(summary.text.contains(QDir::toNativeSeparators(source + u"/broken.json"_s)
                 + u" — повреждена: не запись JSON"_s),
        qPrintable(summary.text));
    QTRY_COMPARE_WITH_TIMEOUT(opened.window->listModel().rowCount(), 5, 10000);

    // Again: nothing new, and a clean import is an information only.
    QVERIFY(damaged.remove());
    QVERIFY(QFile::remove(
        source + u'/' + RecordFormat::fileStem(differing.started, differing.id) + u".json"_s));
    m_dialogs.messages.clear();
    opened.window->importFolders();
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(!m_dialogs.messages.first().error);
    QVERIFY(
        m_dialogs.messages.first().text.endsWith(u"добавлено 0, уже были 3, поврежденных 0."_s));

    // A folder that is gone by then: nothing is copied, and the message says so.
    m_dialogs.folders = { other.filePath(u"gone"_s) };
    m_dialogs.messages.clear();
    opened.window->importFolders();
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(m_dialogs.messages.first().text.contains(u"Ничего не скопировано"_s));
    QCOMPARE(opened.window->listModel().rowCount(), 5);
}

// Every action has its keys and a place in the menus, and the window, with a
// page open, fits a 1366×768 screen less a task bar (the same in logical
// pixels at 200 %).
// Excel gets the CSV's table: the selection, nothing else, as a workbook.
// A build without the .xlsx export greys the entries out and says why.
void tst_ResultsWindow::exportsToExcel()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    auto *filter = window.findChild<QLineEdit *>(u"filter"_s);
    QVERIFY2(filter, "filter missing");
    filter->setText(u"Сидорова"_s);
    auto *view = window.findChild<QTreeView *>(u"records"_s);
    QVERIFY2(view, "records missing");
    view->selectAll();
    QStringList wanted;
    for (const Record &record : window.selectedRecords())
        wanted << record.id;
    QCOMPARE(wanted.size(), 2);
    auto *selected = window.findChild<QAction *>(u"actionExportSelectedXlsx"_s);
    auto *all = window.findChild<QAction *>(u"actionExportAllXlsx"_s);
    QVERIFY(selected && all);
    m_dialogs.messages.clear();
    m_dialogs.saveAs = opened.dir->filePath(u"выбранные"_s);
    const QString path = m_dialogs.saveAs + u".xlsx"_s;

    if (!RecordExport::xlsxAvailable()) {
        QVERIFY(!selected->isEnabled() && !all->isEnabled());
        QVERIFY(selected->text().contains(u"нет в этой сборке"_s));
        QVERIFY(selected->statusTip().contains(u"libxlsxwriter"_s));
        window.exportRecords(true, RecordExport::Format::Xlsx);
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY(m_dialogs.messages.first().text.contains(u"CSV"_s));
        QVERIFY(!QFile::exists(path));
        return;
    }
    QVERIFY(selected->isEnabled() && all->isEnabled());
    selected->trigger();
    QVERIFY(m_dialogs.messages.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(2), QByteArray("PK"));
    // Windows leaves who may read it to the folder's access list.
    if (TestPlatform::hasFileModes()) {
        QCOMPARE(file.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
    file.close();
    const std::optional<QStringList> strings = xlsxStrings(path);
    if (!strings)
        QSKIP("unzip is not installed");
    QVERIFY(strings->contains(u"Запись"_s));
    for (const Record &record : window.folders().records())
        QCOMPARE(strings->contains(record.id), wanted.contains(record.id));

    // A workbook that cannot be written is said so, with what to do.
    m_dialogs.saveAs = opened.dir->filePath(u"no/such/folder/x.xlsx"_s);
    all->trigger();
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(m_dialogs.messages.first().error);
    QVERIFY(m_dialogs.messages.first().text.contains(u"не изменен"_s));
}

// The window's export writes its file as the rows are made, a workbook in
// libxlsxwriter's constant-memory mode: beyond the records it is given, its
// memory does not grow with their number, as a table and a workbook built in
// memory do (some 30 KB a record for the workbook alone).
void tst_ResultsWindow::exportKeepsWithinItsMemory_data()
{
    QTest::addColumn<RecordExport::Format>("format");
    // The CSV first: memory freed by a workbook built in memory would hide a CSV table held whole.
    QTest::newRow("csv") << RecordExport::Format::Csv;
    QTest::newRow("xlsx") << RecordExport::Format::Xlsx;
}

void tst_ResultsWindow::exportKeepsWithinItsMemory()
{
    QFETCH(RecordExport::Format, format);
    QString why;
    if (TestPlatform::peakMemoryKiB(why) < 0)
        QSKIP(qPrintable(why));
    const bool xlsx = format == RecordExport::Format::Xlsx;
    if (xlsx && !RecordExport::xlsxAvailable())
        QSKIP("a build without libxlsxwriter");
    constexpr int Count = 3000;
    QList<Record> records;
    records.reserve(Count);
    for (int index = 0; index < Count; ++index)
        records << rater(1 + index % 4, Subject, 1 + index % 7);
    QTemporaryDir dir;
    const QString path = dir.filePath(xlsx ? u"many.xlsx"_s : u"many.csv"_s);
    TestPlatform::resetPeakMemory();
    const qint64 before = TestPlatform::memoryNowKiB();
    QString error;
    QList<int> steps;
    const RecordExport::Outcome outcome = RecordExport::write(
        records, path, format,
        [&steps](int done, int) {
            steps << done;
            return true;
        },
        error);
    const qint64 grown = TestPlatform::peakMemoryKiB(why) - before;
    QCOMPARE(outcome, RecordExport::Outcome::Written);
    QCOMPARE(error, QString());
    QCOMPARE(steps.size(), Count / RecordExport::StepSize + 1);
    QCOMPARE(steps.last(), Count + 1);
    qInfo("the window's export of %d records: %lld KiB more at its peak", Count, grown);
    // Held whole, the table alone of these records is some 20 MiB.
    QVERIFY2(grown < 8 * 1024, qPrintable(QString::number(grown)));
    if (!xlsx) {
        QCOMPARE(csvIds(path).size(), Count);
        return;
    }
    const std::optional<QStringList> strings = xlsxStrings(path);
    if (!strings)
        QSKIP("unzip is not installed");
    for (const Record &record : { records.first(), records.last() })
        QVERIFY(strings->contains(record.id));
}

// The managers selected, side by side on the team page: each once, however
// their rows are spelled, the same overview however they were chosen, and a
// manager with no finished assessment named rather than drawn empty.
void tst_ResultsWindow::teamOverview()
{
    QList<Record> records = folderRecords();
    Record unfinished = rater(1, u"Кузнецов Иван"_s, 4);
    unfinished.complete = false;
    unfinished.finished = {};
    for (int item = 10; item < Scoring::ItemCount; ++item)
        unfinished.answers[std::size_t(item)] = -1;
    records << unfinished;
    const Opened opened = open(records);
    ResultsWindow &window = *opened.window;
    auto *team = window.findChild<QAction *>(u"actionTeam"_s);
    QVERIFY(team);

    // Nothing selected: nothing to overview, and the window says how to choose.
    auto *view = window.findChild<QTreeView *>(u"records"_s);
    QVERIFY2(view, "records missing");
    view->clearSelection();
    m_dialogs.messages.clear();
    window.openTeam();
    QCOMPARE(m_dialogs.messages.size(), 1);
    QVERIFY(qobject_cast<TeamTab *>(window.currentPageTab()) == nullptr);

    auto *group = window.findChild<QAction *>(u"actionGroup"_s);
    QVERIFY2(group, "actionGroup missing");
    group->trigger();
    const QString petrov = Comparison::normalizedName(Subject);
    const QString sidorova = Comparison::normalizedName(u"Сидорова Анна"_s);
    const QString kuznetsov = Comparison::normalizedName(u"Кузнецов Иван"_s);
    selectManagers(window, { sidorova, petrov, kuznetsov });
    if (QTest::currentTestFailed())
        return;
    QVERIFY(team->isEnabled());
    team->trigger();
    auto *tab = qobject_cast<TeamTab *>(window.currentPageTab());
    QVERIFY(tab && tab->hasPage());
    QCOMPARE(tab->pageView()->page().orientation, QPageLayout::Landscape);
    QCOMPARE(tab->managers().size(), 2);
    QStringList names;
    for (const Comparison::Result &manager : tab->managers())
        names << Comparison::normalizedName(manager.subjectName);
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()), (QSet<QString> { petrov, sidorova }));
    auto *teamSummary = window.findChild<QLabel *>(u"teamSummary"_s);
    QVERIFY2(teamSummary, "teamSummary missing");
    const QString summary = teamSummary->text();
    QVERIFY2(summary.startsWith(u"Руководителей в обзоре: 2."_s), qPrintable(summary));
    QVERIFY2(summary.contains(u"в обзор не вошли: Кузнецов Иван."_s), qPrintable(summary));

    // The same managers again, in another order: the tab already open.
    auto *tabWidget = window.findChild<QTabWidget *>(u"tabs"_s);
    QVERIFY2(tabWidget, "tabs missing");
    const int tabs = tabWidget->count();
    window.openTeam({ kuznetsov, petrov, sidorova });
    QCOMPARE(tabWidget->count(), tabs);
    QCOMPARE(window.currentPageTab(), tab);

    // The page saved: both managers; the overview keeps the anonymity rule
    // (Петров's colleagues and subordinates are three each, Сидорова has
    // only her own rating, so no "all others").
    m_dialogs.saveAs = opened.dir->filePath(u"коллектив.pdf"_s);
    m_dialogs.messages.clear();
    window.savePage(true);
    QVERIFY(m_dialogs.messages.isEmpty());
    for (const Comparison::Result &manager : tab->managers()) {
        const bool alone = Comparison::normalizedName(manager.subjectName) == sidorova;
        QCOMPARE(manager.rows[ScaleA].others.mean.has_value(), !alone);
    }
    QString skip;
    const QString text = pdfLines(m_dialogs.saveAs, skip).join(u'\n');
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    QVERIFY2(text.contains(u"Петров"_s) && text.contains(u"Сидорова"_s), qPrintable(text));
    QVERIFY(!text.contains(u"Кузнецов"_s));
}

// A rating that arrives while the overview is open is counted in it.
void tst_ResultsWindow::teamOverviewFollowsTheFolder()
{
    // The first three records hold no colleague's rating, as the check on the open tab confirms,
    // so the one that arrives takes the count from 0 to 1.
    Opened opened = open(threeSixtyFixture().mid(0, 3));
    ResultsWindow &window = *opened.window;
    window.openTeam({ Comparison::normalizedName(Subject) });
    auto *tab = qobject_cast<TeamTab *>(window.currentPageTab());
    QVERIFY(tab && tab->managers().size() == 1);
    QCOMPARE(tab->managers().first().records[Comparison::Colleagues], 0);

    const Record arriving = rater(3, Subject, 6);
    QFile file(
        opened.folder + u'/' + RecordFormat::fileStem(arriving.started, arriving.id) + u".json"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(arriving.toJson());
    file.close();
    // The managers are asked for anew at each try, as the overview may replace its results when
    // the folder is read again. The tab itself has to stay the same one.
    QTRY_COMPARE_WITH_TIMEOUT(tab->managers().first().records[Comparison::Colleagues], 1, 10000);
}

void tst_ResultsWindow::campaignTab()
{
    const PractitionerFolder practitioner;
    const QString ivanova = u"Иванова Ольга Николаевна"_s;
    const QString sidorov = u"Сидоров Игорь Павлович"_s;
    Record typo = rater(1, u"Иванва Ольг Николаевна"_s, 4);
    Record wrongForm = rater(1, ivanova, 6);
    wrongForm.assessorName = sidorov;
    Record test = rater(3, ivanova, 1);
    const Opened opened = open({ rater(0, ivanova, 5), typo, wrongForm, test, rater(1, ivanova, 4),
        rater(0, u"Петров Петр Петрович"_s, 5) });
    ResultsWindow &window = *opened.window;
    const QString roster = opened.dir->filePath(u"roster.csv"_s);
    {
        QFile file(roster);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(u"Руководитель;Должность;Роль;Оценивающий\n"
                   u"Иванова Ольга Николаевна;начальник;руководитель;Сидоров Игорь Павлович\n"
                   u"Иванова Ольга Николаевна;;подчиненный;\n"
                   u"Иванова Ольга Николаевна;;подчиненный;\n"
                   u"Иванова Ольга Николаевна;;коллега;\n"
                   u"Петров Петр Петрович;инженер;подчиненный;Кузнецова Анна\n"_s.toUtf8());
    }
    CampaignTab &tab = window.campaignTab();
    auto *tabs = window.findChild<QTabWidget *>(u"tabs"_s);
    QVERIFY2(tabs, "tabs missing");
    QCOMPARE(tabs->indexOf(&tab), 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tabs->setCurrentWidget(&tab);
    const auto child
        = [&](const char *name) { return tab.findChild<QPushButton *>(QString::fromLatin1(name)); };
    for (const char *name : { "campaignNew", "campaignAccept", "campaignExclude", "campaignUndo",
             "campaignRename", "campaignAssign" })
        QVERIFY2(child(name), name);

    m_dialogs.openFile = roster;
    m_dialogs.lines = { u"Осень"_s };
    QTest::mouseClick(child("campaignNew"), Qt::LeftButton);
    QVERIFY2(tab.current(), qPrintable(m_dialogs.messages.value(0).text));
    QCOMPARE(tab.current()->campaign.name, u"Осень"_s);

    // The figures of kvir-results campaign status, read back through the model.
    const CampaignStatusModel &status = tab.statusModel();
    const QAbstractItemModelTester statusTester(
        &tab.statusModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(status.rowCount(), 2);
    const auto cell
        = [&](int row, int column) { return status.index(row, column).data().toString(); };
    QCOMPARE(cell(0, CampaignStatusModel::Name), ivanova);
    QCOMPARE(cell(0, CampaignStatusModel::Self), u"✓"_s);
    QCOMPARE(cell(0, CampaignStatusModel::Boss), u"0\u00A0из\u00A01"_s);
    QCOMPARE(cell(0, CampaignStatusModel::Subordinates), u"2\u00A0из\u00A02"_s);
    QCOMPARE(cell(0, CampaignStatusModel::Colleagues), u"1\u00A0из\u00A01"_s);
    QCOMPARE(cell(0, CampaignStatusModel::Comparable), u"можно"_s);
    // The boss filled in the wrong form: his answer sits with the subordinates.
    QCOMPARE(cell(0, CampaignStatusModel::Due), u"руководитель: Сидоров Игорь Павлович"_s);
    QCOMPARE(cell(1, CampaignStatusModel::Comparable), u"нельзя: менее\u00A03"_s);
    QCOMPARE(cell(1, CampaignStatusModel::Due), u"подчиненные: Кузнецова Анна"_s);
    const CampaignRecordsModel &records = tab.recordsModel();
    QCOMPARE(records.rowCount(), 2);
    QCOMPARE(records.index(0, CampaignRecordsModel::Typed).data().toString(),
        u"Иванва Ольг Николаевна"_s);
    QCOMPARE(records.index(0, CampaignRecordsModel::Suggestion).data().toString(), ivanova);
    QCOMPARE(
        records.index(1, CampaignRecordsModel::State).data().toString(), u"проверить группу"_s);
    QCOMPARE(records.index(1, CampaignRecordsModel::Suggestion).data().toString(),
        ivanova + u", руководитель"_s);

    // The typo dragged onto her row is hers; the wrong form's suggestion taken.
    QScopedPointer<QMimeData> dragged(records.mimeData({ records.index(0, 0) }));
    QVERIFY(tab.statusModel().canDropMimeData(
        dragged.data(), Qt::MoveAction, -1, -1, status.index(0, 0)));
    tab.statusModel().dropMimeData(dragged.data(), Qt::MoveAction, -1, -1, status.index(0, 0));
    QCOMPARE(records.rowCount(), 1);
    auto *recordView = tab.findChild<QTableView *>(u"campaignRecords"_s);
    QVERIFY2(recordView, "campaignRecords missing");
    recordView->selectRow(0);
    QVERIFY(child("campaignAccept")->isEnabled());
    QTest::mouseClick(child("campaignAccept"), Qt::LeftButton);
    QCOMPARE(records.rowCount(), 0);
    QCOMPARE(cell(0, CampaignStatusModel::Boss), u"1\u00A0из\u00A01"_s);
    QCOMPARE(cell(0, CampaignStatusModel::Subordinates), u"2\u00A0из\u00A02"_s);
    QCOMPARE(cell(0, CampaignStatusModel::Due), QString());

    // The window counts them so at once: one manager in the list, no typo.
    const auto subjects = [&] {
        QStringList names;
        for (const Record &record : window.folders().records())
            names << record.subjectName;
        names.removeDuplicates();
        names.sort();
        return names;
    };
    QCOMPARE(subjects(), (QStringList { ivanova, u"Петров Петр Петрович"_s }));
    const auto boss
        = std::find_if(window.folders().records().cbegin(), window.folders().records().cend(),
            [&](const Record &record) { return record.id == wrongForm.id; });
    QCOMPARE(boss->form, int(Comparison::Boss));

    // Left out, with the reason asked for; then undone from the log.
    auto *managerView = tab.findChild<QTableView *>(u"campaignManagers"_s);
    QVERIFY2(managerView, "campaignManagers missing");
    const int before = int(window.folders().records().size());
    QVERIFY(tab.exclude({ test.id }, u"проба"_s));
    QCOMPARE(int(window.folders().records().size()), before - 1);
    QCOMPARE(records.rowCount(), 1);
    QCOMPARE(records.index(0, CampaignRecordsModel::State).data().toString(),
        u"не учитывается: проба"_s);
    auto *log = tab.findChild<QTreeWidget *>(u"campaignLog"_s);
    QVERIFY2(log, "campaignLog missing");
    QCOMPARE(log->topLevelItemCount(), 3);
    log->setCurrentItem(log->topLevelItem(2));
    QTest::mouseClick(child("campaignUndo"), Qt::LeftButton);
    QCOMPARE(int(window.folders().records().size()), before);
    QVERIFY(!log->topLevelItem(2)->text(4).isEmpty());
    QVERIFY(!child("campaignUndo")->isEnabled() || log->currentItem() != log->topLevelItem(2));

    // Renamed from the managers' list: the reports head her the new way.
    managerView->selectRow(0);
    m_dialogs.lines = { u"Иванова-Смирнова Ольга Николаевна"_s };
    QTest::mouseClick(child("campaignRename"), Qt::LeftButton);
    QCOMPARE(cell(0, CampaignStatusModel::Name), u"Иванова-Смирнова Ольга Николаевна"_s);
    QVERIFY(subjects().contains(u"Иванова-Смирнова Ольга Николаевна"_s));
    QCOMPARE(log->topLevelItem(3)->text(2).isEmpty(), false);
}

void tst_ResultsWindow::keyboardAndSmallScreens()
{
    const Opened opened = open(folderRecords());
    ResultsWindow &window = *opened.window;
    QSet<QAction *> inMenus;
    for (QAction *menu : window.menuBar()->actions()) {
        QVERIFY2(menu->text().contains(u'&'), qPrintable(menu->text()));
        for (QAction *action : menu->menu()->actions())
            inMenus.insert(action);
    }
    const QList<QAction *> actions = window.actions();
    QVERIFY(actions.size() > 10);
    for (QAction *action : actions) {
        QVERIFY2(inMenus.contains(action), qPrintable(action->objectName()));
        if (action->objectName() == u"actionAbout"_s)
            continue;
        QVERIFY2(!action->shortcut().isEmpty(), qPrintable(action->objectName()));
        QVERIFY2(action->toolTip().endsWith(
                     action->shortcut().toString(QKeySequence::NativeText) + u')'),
            qPrintable(action->toolTip()));
    }

    window.openComparison(u"петров петр петрович"_s);
    window.openRecord(window.folders().records().first());
    window.openTeam({ u"петров петр петрович"_s });
    const QSize smallest = window.minimumSizeHint();
    QVERIFY2(smallest.width() <= 1366 && smallest.height() <= 768 - 48,
        qPrintable(u"%1×%2"_s.arg(smallest.width()).arg(smallest.height())));
}

void tst_ResultsWindow::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("failed");
    QTest::newRow("none") << QStringList() << QStringList() << false;
    QTest::newRow("two folders") << QStringList { u"--dir"_s, u"a"_s, u"--dir=b"_s }
                                 << QStringList { u"a"_s, u"b"_s } << false;
    QTest::newRow("--dir without a folder") << QStringList { u"--dir"_s } << QStringList() << true;
    QTest::newRow("--dir= without a folder")
        << QStringList { u"--dir="_s } << QStringList() << true;
    QTest::newRow("a stray word") << QStringList { u"list"_s } << QStringList() << true;
    QTest::newRow("--dir with an empty name")
        << QStringList { u"--dir"_s, QString() } << QStringList() << true;
    QTest::newRow("a folder named like an option")
        << QStringList { u"--dir"_s, u"--help"_s } << QStringList { u"--help"_s } << false;
    QTest::newRow("an unknown option")
        << QStringList { u"--dir=a"_s, u"--recursive"_s } << QStringList() << true;
    QTest::newRow("Qt's own options are not the window's")
        << QStringList { u"-platform"_s, u"offscreen"_s } << QStringList() << true;
}

void tst_ResultsWindow::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, folders);
    QFETCH(bool, failed);
    const GuiArguments parsed = GuiArguments::parse(arguments);
    QCOMPARE(!parsed.error.isEmpty(), failed);
    // After an error the folders are not looked at, so a failing row's empty list is no promise
    // about what parse leaves there.
    if (!failed)
        QCOMPARE(parsed.folders, folders);
}

// Widgets need a QApplication, which this macro sets up when the build links Qt's widgets module.
QTEST_MAIN(tst_ResultsWindow)
#include "tst_resultswindow.moc"
