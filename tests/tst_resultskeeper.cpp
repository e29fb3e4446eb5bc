// SPDX-License-Identifier: GPL-3.0-or-later
#include "assessment/AssessmentController.h"
#include "content/Resource.h"
#include "reports/ErrorText.h"
#include "results/Record.h"
#include "results/ResultsKeeper.h"
#include "results/ResultsStore.h"
#include "serverstore/ServerMirror.h"
#include "tests/FileSystemFaults.h"
#include "tests/RecordingView.h"
#include "tests/platform/TestPlatform.h"
#include "ui/ResultsPrompts.h"
#include "ui/ResultsSaver.h"

#include <QtTest/QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#ifndef Q_OS_WIN
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

const QString FailurePrefix = u"Не удалось сохранить результаты: "_s;
const QString SelfCaption = u"KVIR.QEL - Самооценка"_s;

// Answers the keeper's questions from a script: each answer in turn, an empty
// string (refuse, or throw the answers away) once the script has run out.
struct ScriptedPrompts : ResultsPrompts
{
    struct Question
    {
        QString kind; // "start" or "finish"
        QString folder;
        QString reason; // as the dialogs quote it
        ResultsError error;
    };

    QString startFailed(const QString &folder, const ResultsError &error) override
    {
        return answer(u"start"_s, folder, error);
    }
    QString finishFailed(const QString &folder, const ResultsError &error) override
    {
        return answer(u"finish"_s, folder, error);
    }
    QString answer(const QString &kind, const QString &folder, const ResultsError &error)
    {
        asked.append({ kind, folder, ErrorText::line(error), error });
        if (beforeAnswer)
            beforeAnswer();
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    QStringList answers;
    QList<Question> asked;
    std::function<void()> beforeAnswer;
};

// The window's saver as the controller's observer, with every handler waiting
// until the journal's writes it had the keeper make are done: what each step
// leaves on the disk, in the files and in the caption, is checked right after it.
struct WritesAwaited : AssessmentObserver
{
    WritesAwaited(ResultsSaver &observed, ResultsKeeper &awaited)
        : saver(observed)
        , keeper(awaited)
    { }
    // The journal is made by the keeper's writer, in another folder after
    // each that failed: the start is decided once the keeper has told all.
    void testStarting(const AssessmentState &state, StartDecided decided) override
    {
        bool told = false;
        saver.testStarting(state, [&told, decided](bool started) {
            told = true;
            decided(started);
        });
        while (!told)
            keeper.waitForWrites();
    }
    void testStarted(const AssessmentState &state) override { saver.testStarted(state); }
    void testResumed(const AssessmentState &state) override { saver.testResumed(state); }
    void answerRecorded(const AssessmentState &state, int item, int answer) override
    {
        saver.answerRecorded(state, item, answer);
        keeper.waitForWrites();
    }
    void itemContinued(const AssessmentState &state, int item) override
    {
        saver.itemContinued(state, item);
        keeper.waitForWrites();
    }
    void finished(const AssessmentState &state) override
    {
        saver.finished(state);
        keeper.waitForWrites();
    }

    ResultsSaver &saver;
    ResultsKeeper &keeper;
};

// The controller, a recording view, the keeper and the window's saver joined
// as the window joins them; with `awaited` false the controller is told
// nothing of the writes.
struct Session
{
    explicit Session(
        const QString &directory, ResultsPrompts *prompts = nullptr, bool awaited = true)
        : controller(view)
        , keeper(ResultsStore::open(directory))
        , saver(keeper, view, prompts)
        , awaitingKeeper(saver, keeper)
    {
        if (awaited)
            controller.setObserver(&awaitingKeeper);
        else
            controller.setObserver(&saver);
    }
    ~Session() { controller.setObserver(nullptr); }

    void start(int form)
    {
        view.form = form;
        view.subjectNameText = u"Петров П.П."_s;
        view.subjectJobText = u"Директор"_s;
        view.assessorNameText = u"Сидорова А.А."_s;
        view.assessorJobText = u"Инженер"_s;
        controller.cbFormChange();
        controller.BtnEnterClick();
        // The journal is made by the keeper's writer: the test starts once
        // the keeper tells so.
        keeper.waitForWrites();
    }
    void answer(int button)
    {
        view.clickAnswerButton(button);
        controller.sbAnswerSelectClick();
    }
    // Answers items from the one on screen up to `last`, leaving `last` on
    // screen and answered.
    void answerUpTo(int last)
    {
        for (;;) {
            answer(answerFor(controller.state().CurrentItem));
            if (controller.state().CurrentItem == last)
                return;
            controller.bbContinueClick();
        }
    }

    static int answerFor(int item) { return item % 7 + 1; }

    RecordingView view;
    AssessmentController controller;
    ResultsKeeper keeper;
    ResultsSaver saver;
    WritesAwaited awaitingKeeper;
};

using Refusal = ResultsKeeper::ResumeRefusal::Reason;

// What the keeper tells its listener, in order, with the failures as it
// reports them: all that the window has to decide by.
struct RecordedOutcomes : ResultsKeeper::Listener
{
    void journalSaved() override { told << u"journal saved"_s; }
    void journalFailed(const ResultsError &error) override
    {
        told << u"journal failed"_s;
        errors << error;
    }
    void recordSaved() override { told << u"record saved"_s; }
    void recordFailed(const ResultsError &error) override
    {
        told << u"record failed"_s;
        errors << error;
    }
    void givenUp() override { told << u"given up"_s; }

    QStringList told;
    QList<ResultsError> errors;
};

// What the program does with --resume ID: the assessment looked for in
// `folder`, and the refusal in the words the program prints.
bool findResumable(const QString &folder, const QString &id, ResultsKeeper::Resumable &found,
    QString &message, Refusal *why = nullptr)
{
    ResultsKeeper::ResumeRefusal refusal;
    const bool resumable = ResultsStore::open(folder)->findResumable(id, found, refusal);
    message = resumable ? QString() : ErrorText::resumeRefusal(refusal);
    if (why)
        *why = refusal.reason;
    return resumable;
}

bool resume(ResultsKeeper &keeper, const ResultsKeeper::Resumable &found, QString &message,
    Refusal *why = nullptr)
{
    ResultsKeeper::ResumeRefusal refusal;
    const bool resumed = keeper.resume(found, refusal);
    message = resumed ? QString() : ErrorText::resumeRefusal(refusal);
    if (why)
        *why = refusal.reason;
    return resumed;
}

// Writes beyond `size` bytes fail with EFBIG while this lives, as writes on a
// full disk fail. Windows has no such limit: a test that needs it skips first.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 size)
    {
        QString why;
        m_lifted = !TestPlatform::limitFileSize(size, why);
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    static bool available(QString &why)
    {
        if (!TestPlatform::limitFileSize(1 << 30, why))
            return false;
        TestPlatform::liftFileSizeLimit();
        return true;
    }

    void lift()
    {
        if (m_lifted)
            return;
        TestPlatform::liftFileSizeLimit();
        m_lifted = true;
    }

private:
    bool m_lifted = false;
};

// A small tmpfs of its own, for a disk that really fills up. Only root may
// mount, and not in every container.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder)
        : m_folder(QFile::encodeName(folder))
    {
#ifdef Q_OS_WIN
        m_mounted = false;
#else
        m_mounted = QDir().mkpath(folder)
            && ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=512k,mode=0700") == 0;
#endif
    }
    ~SmallDisk()
    {
#ifndef Q_OS_WIN
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const
    {
        return m_mounted;
    }
    // Takes every free byte.
    void fill()
    {
        QFile filler(QString::fromLocal8Bit(m_folder) + u"/filler"_s);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) { }
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// Windows has no mode bits, and its access lists are not looked at here.
#define VERIFY_MODE(path, mode)                                                                    \
    do {                                                                                           \
        if (TestPlatform::hasFileModes())                                                          \
            QCOMPARE(TestPlatform::modeOf(path), mode);                                            \
    } while (false)

#define SET_MODE(path, mode)                                                                       \
    do {                                                                                           \
        if (TestPlatform::hasFileModes())                                                          \
            QVERIFY(TestPlatform::setMode(path, mode));                                            \
    } while (false)

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString &directory)
{
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

Record readJournal(const QString &path)
{
    Record record;
    QString error;
    if (!RecordFormat::fromJournal(contentOf(path), record, error))
        qWarning("%s: %s", qPrintable(path), qPrintable(error));
    return record;
}

Record readRecord(const QString &path)
{
    Record record;
    QString error;
    if (!RecordFormat::fromJson(contentOf(path), record, error))
        qWarning("%s: %s", qPrintable(path), qPrintable(error));
    return record;
}

void makeFile(const QString &path, const QByteArray &content = "not a folder")
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qWarning("cannot make %s", qPrintable(path));
}

// Makes the file look as if nothing had been written to it for `seconds`.
bool backdate(const QString &path, int seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(
            QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

// Moves the folder away and puts a plain file where it was, as a stick pulled
// out and another one put in might.
bool replaceFolderByFile(const QString &folder)
{
    if (!QDir().rename(folder, folder + u".gone"_s))
        return false;
    makeFile(folder);
    return true;
}

enum FolderSetup { NewFolder, OpenFolder, TeamFolder, NewInTeamFolder };
enum FinishFailure { FileSizeLimitReached, SmallDiskFull, FolderReplaced, FolderAtRecordPath };
enum PromptAnswer { NobodyAsked, SecondFolder, Discard };

const QStringList SavedClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Спасибо за работу."_s };
const QStringList SavingClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Ответы сохраняются..."_s };
const QStringList NotSavedClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Ответы не сохранены."_s };

// Faults made in the file-system layer go when the test that made them ends.
struct InjectedFaults
{
    InjectedFaults() = default;
    InjectedFaults(const InjectedFaults &) = delete;
    InjectedFaults &operator=(const InjectedFaults &) = delete;
    ~InjectedFaults() { FileSystemFaults::clear(); }
    void inject(FileSystemFaults::Step step, const QString &folder, int error)
    {
        FileSystemFaults::inject(step, folder, error);
    }
};

} // namespace

class tst_ResultsKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void finishedRunWritesRecord_data();
    void finishedRunWritesRecord();
    void restartStartsNewJournal();
    void startKeyWaitsForNoDisk();
    void startRefusedWithoutJournal_data();
    void startRefusedWithoutJournal();
    void failureAtFinish_data();
    void failureAtFinish();
    void fullDiskKeepsWholeLinesAndJournalIsRewritten();
    void heldDiskKeepsOrderAndFinishWaits();
    void finishThanksOnlyOnceTheRecordIsStored();
    void journalLosesItsFolder_data();
    void journalLosesItsFolder();
    void savedElsewhereDuringTest();
    void failedJournalWriteThenKill_data();
    void failedJournalWriteThenKill();
    void killedRunKeepsEveryRecordedAnswer();
    void teamFolderSharedBetweenUsers();
    void injectedFaultAtFinish_data();
    void injectedFaultAtFinish();
    void injectedFaultDuringTest_data();
    void injectedFaultDuringTest();
    void resumeWhereItStopped_data();
    void resumeWhereItStopped();
    void resumeRefused_data();
    void resumeRefused();
    void resumedTwiceAfterATornLine();
    void resumedInOneWindowOnly();
    void runningTestIsNeitherDamagedNorTakenTwice();
    void resumeKeepsATeammatesJournal();
    void slowDiskGathersWaitingAnswers();
    void killOnASlowDiskLosesOnlyTheSyncUnderWay_data();
    void killOnASlowDiskLosesOnlyTheSyncUnderWay();
    void leftoverOfAKillAtTheRenameGoes();
    void outcomesTellTheKindOfFailure_data();
    void outcomesTellTheKindOfFailure();
    void serverAwayToldAndRecordKept();

private:
    int m_umask = 0;
};

void tst_ResultsKeeper::initTestCase()
{
    // An ordinary umask, so that the modes checked are the keeper's own doing.
    m_umask = TestPlatform::setUmask(022);
}

void tst_ResultsKeeper::cleanupTestCase()
{
    TestPlatform::setUmask(m_umask);
}

// What is on disk after a whole run: the modes of the folders and files, and
// bytes that read the same on every platform (no CR, UTF-8, times with their
// offset from UTC).
void tst_ResultsKeeper::finishedRunWritesRecord_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("setup");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("caption");

    QTest::newRow("self-assessment, new folder and parents")
        << 0 << int(NewFolder) << 022 << 0700 << 0600 << SelfCaption;
    QTest::newRow("self-assessment, new folder and parents under umask 000")
        << 0 << int(NewFolder) << 0 << 0700 << 0600 << SelfCaption;
    QTest::newRow("self-assessment, new folder under umask 077")
        << 0 << int(NewFolder) << 077 << 0700 << 0600 << SelfCaption;
    QTest::newRow("colleague, existing folder open to all is kept")
        << 3 << int(OpenFolder) << 022 << 0755 << 0600
        << u"KVIR.QEL - Оценка коллеги - Сидорова А.А."_s;
    QTest::newRow("manager, team folder 2770 is kept, files for the group")
        << 1 << int(TeamFolder) << 077 << 02770 << 0640
        << u"KVIR.QEL - Оценка руководителя - Сидорова А.А."_s;
    // A folder made in a team's folder keeps the team's group (the setgid bit)
    // and its access: the other members go on reading and writing there.
    QTest::newRow("subordinate, new folder in a setgid team folder under umask 000")
        << 2 << int(NewInTeamFolder) << 0 << 02770 << 0640
        << u"KVIR.QEL - Оценка подчиненного - Сидорова А.А."_s;
    QTest::newRow("self-assessment, new folder in a setgid team folder under umask 077")
        << 0 << int(NewInTeamFolder) << 077 << 02770 << 0640 << SelfCaption;
}

void tst_ResultsKeeper::finishedRunWritesRecord()
{
    QFETCH(int, form);
    QFETCH(int, setup);
    QFETCH(int, umask);
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(QString, caption);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString parent = temporary.filePath(u"kvirqel"_s);
    const QString folder = parent + u"/results"_s;
    if (setup == NewInTeamFolder) {
        QVERIFY(QDir().mkpath(parent));
        SET_MODE(parent, 02770);
    } else if (setup != NewFolder) {
        QVERIFY(QDir().mkpath(folder));
        SET_MODE(folder, folderMode);
        VERIFY_MODE(folder, folderMode);
    }

    const int previousUmask = TestPlatform::setUmask(umask);
    Session session(folder);
    session.start(form);
    TestPlatform::setUmask(previousUmask);
    QCOMPARE(session.controller.state().stage, AssessmentStage::Test);
    const QString journal = session.keeper.journalPath();
    VERIFY_MODE(folder, folderMode);
    if (setup == NewFolder)
        VERIFY_MODE(parent, 0700);
    if (setup == NewInTeamFolder)
        VERIFY_MODE(parent, 02770);
    VERIFY_MODE(journal, fileMode);
    QVERIFY2(
        !journal.contains(u"Петров"_s) && !journal.contains(u"Сидорова"_s), qPrintable(journal));
    // The id names the journal, and later the record: show opens them by it.
    const QString stem = RecordFormat::stemNamedBy(session.keeper.record().id);
    QCOMPARE(QFileInfo(journal).fileName(), stem + u".journal"_s);
    const QByteArray header = contentOf(journal);
    QVERIFY2(QRegularExpression(u"\"started\":\"[^\"]+(Z|[+-]\\d\\d:\\d\\d)\""_s)
                 .match(QString::fromUtf8(header))
                 .hasMatch(),
        header.constData());

    session.answer(7); // changed below: the record keeps the last choice
    session.answerUpTo(Scoring::ItemCount);
    QCOMPARE(readJournal(journal).answers, session.controller.state().Answers);
    QVERIFY(!contentOf(journal).contains('\r'));
    TestPlatform::setUmask(umask);
    session.controller.bbContinueClick();
    TestPlatform::setUmask(previousUmask);
    QCOMPARE(session.controller.state().stage, AssessmentStage::Finished);

    const QString recordPath = session.keeper.recordPath();
    QCOMPARE(entriesOf(folder), QStringList { stem + u".json"_s });
    QCOMPARE(QFileInfo(recordPath).fileName(), stem + u".json"_s);
    VERIFY_MODE(recordPath, fileMode);
    VERIFY_MODE(folder, folderMode);
    QCOMPARE(session.view.caption, caption);
    QVERIFY(!session.keeper.lastError().failed());
    QVERIFY(!session.keeper.hasUnsavedAnswers());

    // The bytes are Record::toJson()'s, whatever the platform: LF line ends,
    // UTF-8, both times with their offset.
    const QByteArray bytes = contentOf(recordPath);
    QCOMPARE(bytes, session.keeper.record().toJson());
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(bytes.contains(u"\"Петров П.П.\""_s.toUtf8()));
    for (const char *key : { "started", "finished" }) {
        const QRegularExpression stamp(
            u"\"%1\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)\""_s
                .arg(QLatin1StringView(key)));
        QVERIFY2(stamp.match(QString::fromUtf8(bytes)).hasMatch(), key);
    }

    const Record record = readRecord(recordPath);
    const AssessmentState &state = session.controller.state();
    QCOMPARE(record.id, session.keeper.record().id);
    QCOMPARE(record.programVersion, QStringLiteral(KVIR_VERSION));
    QCOMPARE(record.form, form);
    QCOMPARE(record.formText, assessmentFormText(form));
    QCOMPARE(record.subjectName, u"Петров П.П."_s);
    QCOMPARE(record.subjectJob, u"Директор"_s);
    QCOMPARE(record.assessorName, form == 0 ? QString() : u"Сидорова А.А."_s);
    QVERIFY(record.started.isValid());
    QVERIFY(record.started <= record.finished);
    QVERIFY(record.finished <= QDateTime::currentDateTime());
    QCOMPARE(record.answers, state.Answers);
    QCOMPARE(record.answers[0], Session::answerFor(1));
    QCOMPARE(record.totals, state.ScaleTotals);
    for (qint64 ms : record.itemMs)
        QVERIFY(ms >= 0);
}

void tst_ResultsKeeper::restartStartsNewJournal()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Session session(folder.path());
    session.start(1);
    session.answerUpTo(3);
    const Record first = session.keeper.record();
    const QString firstJournal = session.keeper.journalPath();

    session.controller.BtnEnterClick();
    QCOMPARE(session.controller.state().CurrentItem, 1);
    QVERIFY(session.keeper.record().id != first.id);
    QCOMPARE(entriesOf(folder.path()).size(), 2);

    const Record left = readJournal(firstJournal);
    QCOMPARE(left.id, first.id);
    QCOMPARE(left.answers, first.answers);
    QCOMPARE(left.answeredCount(), 3);
    QCOMPARE(readJournal(session.keeper.journalPath()).answeredCount(), 0);
}

// The key that starts a test waits for no disk: the keeper's writer makes the
// journal, and the test panel comes once it is stored. Enter again meanwhile
// asks nothing more, and what is typed meanwhile is not what the test is of.
void tst_ResultsKeeper::startKeyWaitsForNoDisk()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InjectedFaults faults;
    Session session(folder.path(), nullptr, false);
    session.view.form = 0;
    session.view.subjectNameText = u"Петров П.П."_s;
    session.view.subjectJobText = u"Директор"_s;
    session.controller.cbFormChange();

    // Let go of by the test as soon as it has looked; by this thread only
    // if Enter holds up the test itself.
    FileSystemFaults::hold(folder.path());
    std::atomic<bool> looked = false;
    std::thread releaser([&looked] {
        for (int waited = 0; waited < 3000 && !looked; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        FileSystemFaults::release();
    });
    QElapsedTimer keys;
    keys.start();
    session.controller.BtnEnterClick();
    session.view.subjectNameText = u"Другой Д.Д."_s;
    session.controller.BtnEnterClick();
    const qint64 keysMs = keys.elapsed();
    const int stageWhileHeld = session.controller.state().stage;
    const bool panelWhileHeld = session.view.testPanelInFront;
    looked = true;
    releaser.join();

    QVERIFY2(keysMs < 1000, qPrintable(u"Enter took %1 ms"_s.arg(keysMs)));
    QCOMPARE(stageWhileHeld, AssessmentStage::Start);
    QVERIFY(!panelWhileHeld);
    QTRY_COMPARE(session.controller.state().stage, AssessmentStage::Test);
    QVERIFY(session.view.testPanelInFront);
    QCOMPARE(session.view.caption, SelfCaption);
    QCOMPARE(entriesOf(folder.path()).size(), 1);
    const Record journal = readJournal(session.keeper.journalPath());
    QCOMPARE(journal.subjectName, u"Петров П.П."_s);
    QCOMPARE(session.controller.state().subjectName, u"Петров П.П."_s);
}

// As root no mode bit stops a write, so a plain file stands where the folder
// should be. A start that cannot make its journal changes nothing on screen
// but the caption; the participant may name another folder.
void tst_ResultsKeeper::startRefusedWithoutJournal_data()
{
    QTest::addColumn<bool>("prompted");
    QTest::addColumn<QStringList>("answers"); // "second", "blocked2" stand for folders
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("started");

    QTest::newRow("nobody to ask: not started") << false << QStringList() << 0 << false;
    QTest::newRow("cancelled: not started") << true << QStringList() << 1 << false;
    QTest::newRow("another folder: started there")
        << true << QStringList { u"second"_s } << 1 << true;
    QTest::newRow("another unusable folder, then cancelled")
        << true << QStringList { u"blocked2"_s } << 2 << false;
    QTest::newRow("another unusable folder, then a good one")
        << true << QStringList { u"blocked2"_s, u"second"_s } << 2 << true;
}

void tst_ResultsKeeper::startRefusedWithoutJournal()
{
    QFETCH(bool, prompted);
    QFETCH(QStringList, answers);
    QFETCH(int, questions);
    QFETCH(bool, started);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"results"_s);
    const QString second = parent.filePath(u"second/results"_s);
    const QString blocked2 = parent.filePath(u"blocked2"_s);
    makeFile(folder);
    makeFile(blocked2);

    ScriptedPrompts prompts;
    for (const QString &answer : std::as_const(answers))
        prompts.answers << parent.filePath(answer == u"second"_s ? u"second/results"_s : answer);
    Session session(folder, prompted ? &prompts : nullptr);
    session.view.form = 0;
    session.view.subjectNameText = u"Петров П.П."_s;
    session.view.subjectJobText = u"Директор"_s;
    session.controller.cbFormChange();
    session.view.takeOperations();
    session.controller.BtnEnterClick();

    QCOMPARE(prompts.asked.size(), questions);
    for (qsizetype index = 0; index < prompts.asked.size(); ++index) {
        const auto &question = prompts.asked.at(index);
        QCOMPARE(question.kind, u"start"_s);
        QCOMPARE(question.folder, index == 0 ? folder : blocked2);
        QVERIFY2(question.reason.startsWith(question.folder), qPrintable(question.reason));
    }

    if (!started) {
        QCOMPARE(session.controller.state().stage, AssessmentStage::Start);
        // Only the caption says so; the start page stays as it was.
        const QStringList operations = session.view.takeOperations();
        QVERIFY(!operations.isEmpty());
        for (const QString &operation : operations)
            QVERIFY2(operation.startsWith(u"caption: "_s + FailurePrefix), qPrintable(operation));
        QVERIFY2(session.view.caption.contains(questions > 1 ? blocked2 : folder),
            qPrintable(session.view.caption));
        QVERIFY(!session.view.testPanelInFront);
        QVERIFY(!session.keeper.hasUnsavedAnswers());
        QCOMPARE(entriesOf(parent.path()), (QStringList { u"blocked2"_s, u"results"_s }));
        QCOMPARE(contentOf(folder), "not a folder");

        // Once the folder can be made, Enter starts the test.
        QVERIFY(QFile::remove(folder));
        session.controller.BtnEnterClick();
        QCOMPARE(session.controller.state().stage, AssessmentStage::Test);
        QCOMPARE(session.view.caption, SelfCaption);
        QCOMPARE(QFileInfo(session.keeper.journalPath()).path(), folder);
        return;
    }

    QCOMPARE(session.controller.state().stage, AssessmentStage::Test);
    QCOMPARE(session.view.caption, SelfCaption);
    QCOMPARE(session.keeper.location(), second);
    QCOMPARE(readJournal(session.keeper.journalPath()).id, session.keeper.record().id);
    session.answerUpTo(Scoring::ItemCount);
    session.controller.bbContinueClick();
    QCOMPARE(entriesOf(second), QStringList { QFileInfo(session.keeper.recordPath()).fileName() });
    QCOMPARE(readRecord(session.keeper.recordPath()).answers, session.controller.state().Answers);
    QCOMPARE(contentOf(folder), "not a folder");
}

// Every way the record could fail to reach the disk at the finish; the journal
// stays until a record has been read back, and the participant is asked for
// another folder until one works or the answers are given up on purpose.
void tst_ResultsKeeper::failureAtFinish_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<int>("answer");

    QTest::newRow("full disk (file size limit), nobody to ask")
        << int(FileSizeLimitReached) << int(NobodyAsked);
    QTest::newRow("full disk (file size limit), second folder")
        << int(FileSizeLimitReached) << int(SecondFolder);
    QTest::newRow("full disk (file size limit), discarded")
        << int(FileSizeLimitReached) << int(Discard);
    QTest::newRow("full disk (tmpfs), second folder") << int(SmallDiskFull) << int(SecondFolder);
    QTest::newRow("folder replaced by a file, nobody to ask")
        << int(FolderReplaced) << int(NobodyAsked);
    QTest::newRow("folder replaced by a file, second folder")
        << int(FolderReplaced) << int(SecondFolder);
    QTest::newRow("a folder where the record goes, nobody to ask")
        << int(FolderAtRecordPath) << int(NobodyAsked);
    QTest::newRow("a folder where the record goes, discarded")
        << int(FolderAtRecordPath) << int(Discard);
}

void tst_ResultsKeeper::failureAtFinish()
{
    QFETCH(int, failure);
    QFETCH(int, answer);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"results"_s);
    const QString second = parent.filePath(u"usb/results"_s);
    if (QString why; failure == FileSizeLimitReached && !FileSizeLimit::available(why))
        QSKIP(qPrintable(why));
    std::unique_ptr<SmallDisk> disk;
    if (failure == SmallDiskFull) {
        disk = std::make_unique<SmallDisk>(folder);
        if (!disk->mounted())
            QSKIP("cannot mount a tmpfs here (needs root and a mount namespace that allows it; "
                  "Windows has none)");
    }

    ScriptedPrompts prompts;
    std::unique_ptr<FileSizeLimit> limit;
    if (answer == SecondFolder) {
        prompts.answers << second;
        // The second folder is on another disk, one with room.
        prompts.beforeAnswer = [&limit] {
            if (limit)
                limit->lift();
        };
    }
    Session session(folder, answer == NobodyAsked ? nullptr : &prompts);
    session.start(0);
    session.answerUpTo(Scoring::ItemCount);
    const QString journal = session.keeper.journalPath();
    const QString record = session.keeper.recordPath();
    QString journalAtFailure = journal;

    switch (failure) {
    case FileSizeLimitReached:
        // Less than the record's 8 KB, and less than the journal has already.
        limit = std::make_unique<FileSizeLimit>(1024);
        break;
    case SmallDiskFull:
        disk->fill();
        break;
    case FolderReplaced:
        QVERIFY(replaceFolderByFile(folder));
        journalAtFailure = folder + u".gone/"_s + QFileInfo(journal).fileName();
        break;
    case FolderAtRecordPath:
        QVERIFY(QDir().mkdir(record));
        break;
    }
    session.controller.bbContinueClick();
    if (limit)
        limit->lift();
    const AssessmentState &state = session.controller.state();
    QCOMPARE(state.stage, AssessmentStage::Finished);
    QVERIFY(session.view.closingMessage);

    if (answer == NobodyAsked) {
        QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
        QVERIFY(session.keeper.hasUnsavedAnswers());
        QVERIFY(!QFileInfo(record).isFile());
        // The journal is the unfinished record, every answer in it. Where its
        // last line could still be written, every item was left with Continue:
        // it reads as the finished test, marked as never sealed by its record.
        const Record left = readJournal(journalAtFailure);
        QCOMPARE(left.answers, state.Answers);
        if (failure == FolderAtRecordPath)
            QVERIFY(left.complete && left.unsealed);
        QCOMPARE(session.view.instruction, NotSavedClosingLines);
        return;
    }

    QCOMPARE(prompts.asked.size(), 1);
    QCOMPARE(prompts.asked.first().kind, u"finish"_s);
    QCOMPARE(prompts.asked.first().folder, folder);
    const QString reason = prompts.asked.first().reason;
    QVERIFY2(reason.startsWith(folder), qPrintable(reason));
    if (failure == SmallDiskFull)
        QVERIFY2(reason.endsWith(qt_error_string(ENOSPC)), qPrintable(reason));
    QVERIFY(!session.keeper.hasUnsavedAnswers());

    if (answer == Discard) {
        // Given up on purpose: nothing more is asked, the caption still says
        // that nothing was saved, and nothing on disk is removed.
        QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
        QVERIFY(!QFileInfo(record).isFile());
        QCOMPARE(readJournal(journalAtFailure).answers, state.Answers);
        QCOMPARE(session.view.instruction, NotSavedClosingLines);
        return;
    }

    QCOMPARE(session.keeper.location(), second);
    QCOMPARE(session.view.caption, SelfCaption);
    QCOMPARE(session.view.instruction, SavedClosingLines);
    QCOMPARE(entriesOf(second), QStringList { QFileInfo(record).fileName() });
    const Record saved = readRecord(session.keeper.recordPath());
    QCOMPARE(saved.id, session.keeper.record().id);
    QCOMPARE(saved.answers, state.Answers);
    QCOMPARE(saved.totals, state.ScaleTotals);
    // The journal went once the record was safe, wherever it could.
    if (failure == FolderReplaced)
        QVERIFY(QFileInfo::exists(journalAtFailure));
    else
        QVERIFY2(!QFileInfo::exists(journal), qPrintable(entriesOf(folder).join(u' ')));
}

// A file size limit makes the journal's writes fail part-way, as a full disk
// does: the journal keeps its whole lines, and is written again whole, from
// memory, as soon as it can be.
void tst_ResultsKeeper::fullDiskKeepsWholeLinesAndJournalIsRewritten()
{
    if (QString why; !FileSizeLimit::available(why))
        QSKIP(qPrintable(why));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Session session(folder.path());
    session.start(0);
    session.answerUpTo(5);
    session.controller.bbContinueClick();
    const QString journal = session.keeper.journalPath();
    const qint64 whole = QFileInfo(journal).size();

    {
        FileSizeLimit limit(whole + 10);
        session.answer(4);
    }
    QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
    QVERIFY(session.keeper.hasUnsavedAnswers());
    QCOMPARE(QFileInfo(journal).size(), whole);
    Record left = readJournal(journal);
    QCOMPARE(left.answeredCount(), 5);
    QCOMPARE(left.answers[5], 0);
    QCOMPARE(entriesOf(folder.path()), QStringList { QFileInfo(journal).fileName() });

    // The next write finds room again and brings the journal up to date.
    session.controller.bbContinueClick();
    QCOMPARE(session.view.caption, SelfCaption);
    QVERIFY(!session.keeper.hasUnsavedAnswers());
    left = readJournal(journal);
    QCOMPARE(left.answers[5], 4);
    QVERIFY(left.itemMs[5] >= 0);
    QCOMPARE(entriesOf(folder.path()), QStringList { QFileInfo(journal).fileName() });

    session.answerUpTo(Scoring::ItemCount);
    QCOMPARE(readJournal(journal).answers, session.controller.state().Answers);
    session.controller.bbContinueClick();
    QCOMPARE(session.view.caption, SelfCaption);
    QCOMPARE(entriesOf(folder.path()),
        QStringList { QFileInfo(session.keeper.recordPath()).fileName() });
    const Record record = readRecord(session.keeper.recordPath());
    QCOMPARE(record.answers[5], 4);
    QCOMPARE(record.answers, session.controller.state().Answers);
}

// The journal is written by a thread of its own: a disk that stops answering
// for a while holds up no answer, the lines reach it in the order given (an
// item's later answer after its earlier one), and the finish waits for all of
// them before the record is written and the journal goes.
void tst_ResultsKeeper::heldDiskKeepsOrderAndFinishWaits()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InjectedFaults faults;
    Session session(folder.path(), nullptr, false);
    session.start(0);
    const QString journal = session.keeper.journalPath();
    const QByteArray header = contentOf(journal);

    FileSystemFaults::hold(folder.path());
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        if (item > 1)
            session.controller.bbContinueClick();
        session.answer(8 - Session::answerFor(item));
        session.answer(Session::answerFor(item));
    }
    QCOMPARE(contentOf(journal), header);
    FileSystemFaults::release();
    session.keeper.waitForWrites();
    QCOMPARE(session.view.caption, SelfCaption);
    Record left = readJournal(journal);
    QCOMPARE(left.answers, session.controller.state().Answers);
    for (int item = 1; item < Scoring::ItemCount; ++item)
        QVERIFY2(left.itemMs[std::size_t(item - 1)] >= 0, qPrintable(QString::number(item)));

    // Held again with the last answer changed: the finish comes while its line
    // is still queued, and the disk answers only a while later.
    FileSystemFaults::hold(folder.path());
    session.answer(8 - Session::answerFor(Scoring::ItemCount));
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FileSystemFaults::release();
    });
    session.controller.bbContinueClick();
    releaser.join();
    QCOMPARE(session.view.caption, SelfCaption);
    QVERIFY(!session.keeper.hasUnsavedAnswers());
    QCOMPARE(entriesOf(folder.path()),
        QStringList { QFileInfo(session.keeper.recordPath()).fileName() });
    QCOMPARE(readRecord(session.keeper.recordPath()).answers, session.controller.state().Answers);
}

// The finish's record is written off the window's thread: the last Continue
// returns while the disk is held, the window says that the answers are being
// saved, and the thanks come only once the record is stored and its journal
// gone.
void tst_ResultsKeeper::finishThanksOnlyOnceTheRecordIsStored()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InjectedFaults faults;
    Session session(folder.path(), nullptr, false);
    session.start(0);
    const QString journal = session.keeper.journalPath();
    session.answerUpTo(Scoring::ItemCount);
    session.keeper.waitForWrites();
    const QString record = session.keeper.recordPath();

    // The disk answers a while later, whoever waits for it.
    FileSystemFaults::hold(folder.path());
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        FileSystemFaults::release();
    });
    session.controller.bbContinueClick();
    const QStringList shownAtFinish = session.view.instruction;
    const bool storedAtFinish = QFileInfo::exists(record);
    releaser.join();
    QCOMPARE(session.controller.state().stage, AssessmentStage::Finished);
    QVERIFY(!storedAtFinish);
    QCOMPARE(shownAtFinish, SavingClosingLines);

    // Told by the keeper's thread as its event loop runs.
    QTRY_COMPARE(session.view.instruction, SavedClosingLines);
    QVERIFY(!session.keeper.isSavingRecord());
    QCOMPARE(entriesOf(folder.path()), QStringList { QFileInfo(record).fileName() });
    QVERIFY(!QFileInfo::exists(journal));
    QCOMPARE(readRecord(record).answers, session.controller.state().Answers);
    QCOMPARE(session.view.caption, SelfCaption);
    QVERIFY(!session.keeper.hasUnsavedAnswers());
}

// A journal still open in a folder that was removed or replaced takes every
// write and keeps none of them.
void tst_ResultsKeeper::journalLosesItsFolder_data()
{
    QTest::addColumn<bool>("replacedByFile");
    QTest::newRow("folder removed: made again at the next answer") << false;
    QTest::newRow("folder replaced by a file: kept in memory until it is back") << true;
}

void tst_ResultsKeeper::journalLosesItsFolder()
{
    QFETCH(bool, replacedByFile);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"results"_s);
    Session session(folder);
    session.start(0);
    session.answerUpTo(10);
    const QString journal = session.keeper.journalPath();

#ifdef Q_OS_WIN
    if (!replacedByFile)
        QSKIP("Windows removes no folder that holds a file still open, the journal here");
#endif
    if (replacedByFile)
        QVERIFY(replaceFolderByFile(folder));
    else
        QVERIFY(QDir(folder).removeRecursively());
    session.controller.bbContinueClick();
    session.answer(3);

    if (replacedByFile) {
        QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
        QVERIFY2(session.view.caption.contains(folder), qPrintable(session.view.caption));
        QVERIFY(session.keeper.hasUnsavedAnswers());
        QVERIFY(QFile::remove(folder));
        session.controller.bbContinueClick();
        session.answer(5);
    }
    QCOMPARE(session.view.caption, SelfCaption);
    QVERIFY(!session.keeper.hasUnsavedAnswers());
    QCOMPARE(entriesOf(folder), QStringList { QFileInfo(journal).fileName() });
    QCOMPARE(readJournal(journal).answers, session.controller.state().Answers);
    QCOMPARE(readJournal(journal).answeredCount(), replacedByFile ? 12 : 11);
}

// What the window does when the participant closes it with answers in memory
// only and names another folder.
void tst_ResultsKeeper::savedElsewhereDuringTest()
{
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"results"_s);
    const QString second = parent.filePath(u"second"_s);
    Session session(folder);
    session.start(2);
    session.answerUpTo(20);
    const QString firstJournal = session.keeper.journalPath();
    QVERIFY(replaceFolderByFile(folder));
    session.controller.bbContinueClick();
    session.answer(6);
    QVERIFY(session.keeper.hasUnsavedAnswers());

    ResultsError error;
    QVERIFY(!session.saver.saveTo(parent.filePath(u"results/inside"_s), error));
    QVERIFY2(ErrorText::line(error).startsWith(folder), qPrintable(ErrorText::line(error)));
    QVERIFY(session.keeper.hasUnsavedAnswers());

    QVERIFY2(session.saver.saveTo(second, error), qPrintable(ErrorText::line(error)));
    QVERIFY(!session.keeper.hasUnsavedAnswers());
    QCOMPARE(session.view.caption, u"KVIR.QEL - Оценка подчиненного - Сидорова А.А."_s);
    const QString journal = session.keeper.journalPath();
    QCOMPARE(QFileInfo(journal).path(), second);
    QCOMPARE(readJournal(journal).answers, session.controller.state().Answers);
    QCOMPARE(readJournal(journal).answeredCount(), 21);
    // The old journal, in the folder that was moved away, keeps what it had.
    QCOMPARE(
        readJournal(folder + u".gone/"_s + QFileInfo(firstJournal).fileName()).answeredCount(), 20);

    session.controller.bbContinueClick();
    session.answerUpTo(Scoring::ItemCount);
    session.controller.bbContinueClick();
    QCOMPARE(entriesOf(second), QStringList { QFileInfo(session.keeper.recordPath()).fileName() });
    QCOMPARE(readRecord(session.keeper.recordPath()).answers, session.controller.state().Answers);
}

// The driver's journal writes fail (a file size limit at the journal's size,
// set in the driver process) for some answers; the answers after them are
// written, and a kill then loses none of them.
void tst_ResultsKeeper::failedJournalWriteThenKill_data()
{
    QTest::addColumn<int>("failFrom");
    QTest::addColumn<int>("failCount");
    QTest::newRow("one failed write") << 10 << 1;
    QTest::newRow("five failed writes in a row") << 10 << 5;
    QTest::newRow("the first answer fails") << 1 << 1;
    QTest::newRow("failures up to the answer before the kill") << 36 << 4;
}

void tst_ResultsKeeper::failedJournalWriteThenKill()
{
    QFETCH(int, failFrom);
    QFETCH(int, failCount);
    constexpr int Answered = 40;

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString folder = temporary.filePath(u"results"_s);
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(KVIR_RESULTS_DRIVER),
        { QString::number(Answered), u"--results"_s, folder, u"--fail-journal"_s,
            QString::number(failFrom), QString::number(failCount) },
        QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
    QByteArray output;
    const QByteArray last = "answered " + QByteArray::number(Answered);
    while (!output.contains(last)) {
        QVERIFY2(driver.waitForReadyRead(30000), output.constData());
        output += driver.readAllStandardOutput();
    }
    while (!output.endsWith('\n')) {
        QVERIFY2(driver.waitForReadyRead(30000), output.constData());
        output += driver.readAllStandardOutput();
    }
    driver.kill();
    QVERIFY(driver.waitForFinished(30000));

    // The failure was real: those answers were in memory only for a while.
    for (int item = 1; item <= Answered; ++item) {
        const bool failed = item >= failFrom && item < failFrom + failCount;
        const QByteArray line
            = "answered " + QByteArray::number(item) + (failed ? " (unsaved)\n" : "\n");
        QVERIFY2(output.contains('\n' + line), line.constData());
    }
    const QStringList journals = QDir(folder).entryList({ u"*.journal"_s }, QDir::Files);
    QCOMPARE(journals.size(), 1);
    QCOMPARE(entriesOf(folder), journals);
    const Record left = readJournal(folder + u'/' + journals.first());
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        const auto index = std::size_t(item - 1);
        QCOMPARE(left.answers[index], item <= Answered ? Session::answerFor(item) : 0);
        QCOMPARE(left.itemMs[index] >= 0, item < Answered);
    }
}

// The driver answers 30 items, each reported after its handler returned, and
// is killed without a chance to clean up.
void tst_ResultsKeeper::killedRunKeepsEveryRecordedAnswer()
{
    constexpr int Answered = 30;
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString skip;
    const QString dataHome = TestPlatform::useScratchDataHome(scratch.path(), &environment, skip);
    if (dataHome.isEmpty())
        QSKIP(qPrintable(skip));
    // Nothing but the default folder: no settings name another (on Windows
    // the tests' own Wine prefix holds none of ours).
    environment.insert(u"XDG_CONFIG_HOME"_s, scratch.filePath(u"config"_s));
    environment.insert(u"XDG_CONFIG_DIRS"_s, scratch.filePath(u"config"_s));

    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Text mode: the driver's lines end in CR LF on Windows.
    driver.start(QStringLiteral(KVIR_RESULTS_DRIVER), { QString::number(Answered) },
        QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
    QByteArray output;
    const QByteArray last = "answered " + QByteArray::number(Answered) + '\n';
    while (!output.contains(last)) {
        QVERIFY2(driver.waitForReadyRead(30000), output.constData());
        output += driver.readAllStandardOutput();
    }
    driver.kill();
    QVERIFY(driver.waitForFinished(30000));
    QCOMPARE(driver.exitStatus(), QProcess::CrashExit);

    const QString folder = dataHome + u"/kvirqel/results"_s;
    const QStringList journals = QDir(folder).entryList({ u"*.journal"_s }, QDir::Files);
    QCOMPARE(journals.size(), 1);
    QCOMPARE(entriesOf(folder), journals);
    const Record left = readJournal(folder + u'/' + journals.first());
    QVERIFY(output.startsWith("started " + left.id.toLatin1() + '\n'));
    QCOMPARE(left.subjectName, u"Ковалёва Н. Н."_s);
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        const auto index = std::size_t(item - 1);
        QCOMPARE(left.answers[index], item <= Answered ? Session::answerFor(item) : 0);
        QCOMPARE(left.itemMs[index] >= 0, item < Answered);
    }

    QProcess list;
    list.setProcessEnvironment(environment);
    list.start(QStringLiteral(KVIR_RESULTS_BINARY), { u"list"_s });
    QVERIFY(list.waitForFinished(30000));
    const QString listed = QString::fromUtf8(list.readAllStandardOutput());
    QCOMPARE(list.exitCode(), 0);
    QCOMPARE(list.readAllStandardError(), QByteArray());
    const QString expected = u"не завершена (%1\u00A0из\u00A0145)  %2"_s.arg(Answered).arg(left.id);
    QVERIFY2(listed.contains(expected), qPrintable(listed));
    QVERIFY2(listed.contains(u"Ковалёва Н. Н."_s), qPrintable(listed));
}

// Root reads everything whatever the modes say, so the participant and the
// practitioner are two other users, members of the team's group: the
// participant finishes a test in the team's folder (under umask 077), and the
// practitioner lists it; a user outside the group cannot.
void tst_ResultsKeeper::teamFolderSharedBetweenUsers()
{
#ifdef Q_OS_WIN
    QSKIP("a team's folder is a POSIX group with a setgid folder; Windows shares by access lists");
#else
    if (::geteuid() != 0)
        QSKIP("needs root, to run the two programs as two other users");
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    if (setpriv.isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    constexpr int Team = 61000;
    constexpr int Participant = 61001;
    constexpr int Practitioner = 61002;
    constexpr int Outsider = 61003;

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    SET_MODE(temporary.path(), 0711);
    const QString team = temporary.filePath(u"team"_s);
    QVERIFY(QDir().mkdir(team));
    QCOMPARE(::chown(QFile::encodeName(team).constData(), 0, Team), 0);
    SET_MODE(team, 02770);
    const QString home = temporary.filePath(u"home"_s);
    QVERIFY(QDir().mkdir(home));
    SET_MODE(home, 01777);

    auto runAs = [&](int user, bool inTeam, const QString &program, const QStringList &arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, home);
        environment.insert(u"XDG_CONFIG_HOME"_s, home);
        environment.remove(u"XDG_RUNTIME_DIR"_s);
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(setpriv,
            QStringList { u"--reuid=%1"_s.arg(user), u"--regid=%1"_s.arg(user),
                inTeam ? u"--groups=%1"_s.arg(Team) : u"--clear-groups"_s, u"--"_s, program }
                + arguments);
        if (!process->waitForFinished(60000))
            qWarning("%s did not finish", qPrintable(program));
        return process;
    };

    const int previousUmask = TestPlatform::setUmask(077);
    const auto participant = runAs(Participant, true, QStringLiteral(KVIR_RESULTS_DRIVER),
        { u"145"_s, u"--results"_s, team, u"--finish"_s });
    TestPlatform::setUmask(previousUmask);
    const QByteArray output = participant->readAllStandardOutput();
    QVERIFY2(
        participant->exitCode() == 0, (output + participant->readAllStandardError()).constData());
    QVERIFY2(output.contains("finished: KVIR.QEL - Оценка коллеги"), output.constData());

    VERIFY_MODE(team, 02770);
    const QStringList records = QDir(team).entryList({ u"*.json"_s }, QDir::Files);
    QCOMPARE(entriesOf(team), records);
    QCOMPARE(records.size(), 1);
    const QString record = team + u'/' + records.first();
    VERIFY_MODE(record, 0640);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(record).constData(), &info), 0);
    QCOMPARE(int(info.st_uid), Participant);
    QCOMPARE(int(info.st_gid), Team);

    const auto practitioner = runAs(
        Practitioner, true, QStringLiteral(KVIR_RESULTS_BINARY), { u"--dir"_s, team, u"list"_s });
    const QString listed = QString::fromUtf8(practitioner->readAllStandardOutput());
    QVERIFY2(practitioner->exitCode() == 0,
        qPrintable(listed + QString::fromUtf8(practitioner->readAllStandardError())));
    QVERIFY2(listed.contains(u"завершена"_s) && listed.contains(u"Ковалёва Н. Н."_s),
        qPrintable(listed));

    const auto outsider = runAs(
        Outsider, false, QStringLiteral(KVIR_RESULTS_BINARY), { u"--dir"_s, team, u"list"_s });
    QVERIFY(!outsider->readAllStandardOutput().contains("Ковалёва"));
#endif
}

// Each step of writing the record failing as a full, read-only or vanished
// disk makes it fail, made so in the file-system layer: nothing half-written
// is left, the journal stays until the record is safe elsewhere, and the
// participant is asked, with the system's reason, until it is.
void tst_ResultsKeeper::injectedFaultAtFinish_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("folderVanishes");

    using Step = FileSystemFaults::Step;
    QTest::newRow("full disk at write") << int(Step::Write) << ENOSPC << false;
    QTest::newRow("full disk at flush") << int(Step::Flush) << ENOSPC << false;
    QTest::newRow("full disk at fsync") << int(Step::SyncFile) << ENOSPC << false;
    QTest::newRow("disk error at the folder's sync") << int(Step::SyncFolder) << EIO << false;
    QTest::newRow("read-only disk at rename") << int(Step::Rename) << EROFS << false;
    QTest::newRow("read-only disk at write") << int(Step::Write) << EROFS << false;
    QTest::newRow("folder vanished, cannot be made again")
        << int(Step::MakeFolder) << ENODEV << true;
}

void tst_ResultsKeeper::injectedFaultAtFinish()
{
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(bool, folderVanishes);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"stick/results"_s);
    const QString second = parent.filePath(u"disk/results"_s);
    InjectedFaults faults;
    ScriptedPrompts prompts;
    prompts.answers << folder << second;
    Session session(folder, &prompts);
    session.start(0);
    session.answerUpTo(Scoring::ItemCount);
    const QString journal = session.keeper.journalPath();
    const QString recordName = QFileInfo(session.keeper.recordPath()).fileName();

#ifdef Q_OS_WIN
    if (folderVanishes)
        QSKIP("Windows removes no folder that holds a file still open, the journal here");
#endif
    if (folderVanishes)
        QVERIFY(QDir(parent.filePath(u"stick"_s)).removeRecursively());
    faults.inject(FileSystemFaults::Step(step), parent.filePath(u"stick"_s), error);
    session.controller.bbContinueClick();

    // Asked twice: the same folder again fails again, the second one works.
    QCOMPARE(prompts.asked.size(), 2);
    for (const auto &question : std::as_const(prompts.asked)) {
        QCOMPARE(question.kind, u"finish"_s);
        QCOMPARE(question.folder, folder);
        QVERIFY2(question.reason.endsWith(qt_error_string(error)), qPrintable(question.reason));
    }
    const AssessmentState &state = session.controller.state();
    QCOMPARE(session.keeper.location(), second);
    QCOMPARE(session.view.caption, SelfCaption);
    QCOMPARE(session.view.instruction, SavedClosingLines);
    QVERIFY(!session.keeper.hasUnsavedAnswers());
    QCOMPARE(entriesOf(second), QStringList { recordName });
    const Record saved = readRecord(second + u'/' + recordName);
    QCOMPARE(saved.answers, state.Answers);
    QCOMPARE(saved.totals, state.ScaleTotals);

    // No temporary file is left behind; only a record whose folder could not
    // be synced may be there too, whole (the same id: counted once).
    FileSystemFaults::clear();
    QStringList left = entriesOf(folder);
    if (step == int(FileSystemFaults::Step::SyncFolder)) {
        QCOMPARE(left, QStringList { recordName });
        QCOMPARE(contentOf(folder + u'/' + recordName), contentOf(second + u'/' + recordName));
    } else {
        QCOMPARE(left, QStringList());
    }
    QVERIFY(!QFileInfo::exists(journal));
}

// A journal write that fails in the middle of the test (the disk full, then
// room again) loses nothing: the caption says so while it lasts, and the
// journal is written again whole at the next answer, so that a kill after
// that keeps every answer.
void tst_ResultsKeeper::injectedFaultDuringTest_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");

    using Step = FileSystemFaults::Step;
    QTest::newRow("full disk at write") << int(Step::Write) << ENOSPC;
    QTest::newRow("full disk at fsync") << int(Step::SyncFile) << ENOSPC;
    QTest::newRow("read-only disk") << int(Step::Write) << EROFS;
}

void tst_ResultsKeeper::injectedFaultDuringTest()
{
    QFETCH(int, step);
    QFETCH(int, error);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InjectedFaults faults;
    Session session(folder.path());
    session.start(0);
    session.answerUpTo(40);
    session.controller.bbContinueClick();
    const QString journal = session.keeper.journalPath();

    faults.inject(FileSystemFaults::Step(step), folder.path(), error);
    session.answerUpTo(45);
    QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
    QVERIFY2(
        session.view.caption.endsWith(qt_error_string(error)), qPrintable(session.view.caption));
    QVERIFY(session.keeper.hasUnsavedAnswers());
    // What is on disk is still a readable journal of the answers before.
    QCOMPARE(readJournal(journal).answers[39], Session::answerFor(40));
    QCOMPARE(readJournal(journal).answers[41], 0);

    FileSystemFaults::clear();
    session.controller.bbContinueClick();
    QCOMPARE(session.view.caption, SelfCaption);
    QVERIFY(!session.keeper.hasUnsavedAnswers());
    // A kill now: the journal holds every answer given, and nothing else is there.
    const Record kept = readJournal(journal);
    QCOMPARE(kept.answers, session.controller.state().Answers);
    QCOMPARE(entriesOf(folder.path()), QStringList { QFileInfo(journal).fileName() });
}

// An assessment interrupted with item `stopped` on screen (answered or not)
// goes on there: the same form and details, the answers and item times kept,
// the instruction as it was, and a record at the finish that is the one an
// unbroken run gives, but for the note that it was resumed.
void tst_ResultsKeeper::resumeWhereItStopped_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("stopped");
    QTest::addColumn<bool>("answered");

    QTest::newRow("item 1, nothing answered") << 0 << 1 << false;
    QTest::newRow("item 1, answered") << 2 << 1 << true;
    QTest::newRow("item 57, answered") << 1 << 57 << true;
    QTest::newRow("item 100, answered") << 0 << 100 << true;
    QTest::newRow("item 101, part two, not answered") << 3 << 101 << false;
    QTest::newRow("item 101, part two, answered") << 0 << 101 << true;
    QTest::newRow("item 145, answered") << 2 << 145 << true;
    QTest::newRow("item 145, not answered") << 0 << 145 << false;
}

void tst_ResultsKeeper::resumeWhereItStopped()
{
    QFETCH(int, form);
    QFETCH(int, stopped);
    QFETCH(bool, answered);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString id;
    QString journal;
    {
        Session first(folder.path());
        first.start(form);
        if (stopped > 1)
            first.answerUpTo(stopped - 1);
        if (stopped > 1)
            first.controller.bbContinueClick();
        if (answered)
            first.answer(Session::answerFor(stopped));
        QCOMPARE(first.controller.state().CurrentItem, stopped);
        id = first.keeper.record().id;
        journal = first.keeper.journalPath();
        // The window goes (a power cut, a crash): the journal is all there is.
    }
    const Record interrupted = readJournal(journal);
    QCOMPARE(interrupted.nextItem(), stopped);

    Session second(folder.path());
    ResultsKeeper::Resumable found;
    QString message;
    // The id as kvir-results list shows it, or its first characters.
    QVERIFY2(findResumable(folder.path(), id.left(8), found, message), qPrintable(message));
    QCOMPARE(found.journalPath, journal);
    QVERIFY2(resume(second.keeper, found, message), qPrintable(message));
    second.controller.resumeTest(found.state());

    const AssessmentState &state = second.controller.state();
    QCOMPARE(state.stage, AssessmentStage::Test);
    QCOMPARE(state.form, form);
    QCOMPARE(state.subjectName, u"Петров П.П."_s);
    QCOMPARE(state.CurrentItem, stopped);
    QCOMPARE(second.view.caption, testCaption(state));
    QCOMPARE(second.view.question, Resource::itemText(stopped));
    if (answered)
        QCOMPARE(second.view.buttonColour(Session::answerFor(stopped)), CaptionColour::Red);
    QCOMPARE(second.view.instruction,
        stopped >= Resource::PartTwoFirstItem ? Resource::partTwoIntroduction(form)
                                              : Resource::mainInstruction(form));
    QCOMPARE(second.view.isContinueEnabled(), answered);
    for (int button = 1; button <= AnswerButtonCount; ++button)
        QCOMPARE(second.view.isAnswerButtonDown(button),
            answered && button == Session::answerFor(stopped));
    QVERIFY(second.view.testPanelInFront);
    QCOMPARE(second.keeper.journalPath(), journal);

    // On to the end, as if nothing had happened.
    second.answerUpTo(Scoring::ItemCount);
    second.controller.bbContinueClick();
    QCOMPARE(second.controller.state().stage, AssessmentStage::Finished);
    QCOMPARE(second.view.caption, testCaption(state));
    QVERIFY(!QFileInfo::exists(journal));
    QCOMPARE(
        entriesOf(folder.path()), QStringList { QFileInfo(second.keeper.recordPath()).fileName() });
    const Record resumed = readRecord(second.keeper.recordPath());

    // The same answers in one go, for comparison.
    QTemporaryDir otherFolder;
    Session unbroken(otherFolder.path());
    unbroken.start(form);
    unbroken.answerUpTo(Scoring::ItemCount);
    unbroken.controller.bbContinueClick();
    const Record reference = readRecord(unbroken.keeper.recordPath());

    QCOMPARE(resumed.id, id);
    QCOMPARE(resumed.started, interrupted.started);
    QCOMPARE(resumed.resumed.size(), 1);
    QVERIFY(resumed.resumed.first() >= resumed.started);
    QVERIFY(reference.resumed.isEmpty());
    QVERIFY(!contentOf(unbroken.keeper.recordPath()).contains("resumed"));
    // The times of the items left before the interruption are kept as they were.
    for (int item = 1; item < stopped; ++item)
        QCOMPARE(resumed.itemMs[std::size_t(item - 1)], interrupted.itemMs[std::size_t(item - 1)]);
    for (qint64 ms : resumed.itemMs)
        QVERIFY(ms >= 0);
    // Everything else is what the unbroken run wrote: the times of day and of
    // the items aside, which no two runs share.
    Record compared = resumed;
    compared.resumed.clear();
    compared.id = reference.id;
    compared.started = reference.started;
    compared.finished = reference.finished;
    compared.itemMs = reference.itemMs;
    compared.fileName = reference.fileName;
    QVERIFY(compared.sameContent(reference));
}

// Nothing to resume: a clear reason, and nothing in the folder changes.
void tst_ResultsKeeper::resumeRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("refusal");

    QTest::newRow("finished") << u"finished"_s << u"завершена; продолжать нечего"_s
                              << int(Refusal::Finished);
    QTest::newRow("finished, record never written")
        << u"unsealed"_s << u"ее запись не была сохранена"_s << int(Refusal::Finished);
    QTest::newRow("damaged journal")
        << u"damaged"_s << u"нельзя продолжить"_s << int(Refusal::Damaged);
    QTest::newRow("unknown id") << u"unknown"_s << u"нет оценки с id"_s << int(Refusal::Unknown);
    QTest::newRow("no such folder")
        << u"folder"_s << u"нет папки результатов"_s << int(Refusal::NoFolder);
    // Root reads whatever the modes say: the file-system layer refuses instead.
    QTest::newRow("folder that cannot be read")
        << u"unreadable folder"_s << qt_error_string(EACCES) << int(Refusal::Unreadable);
    QTest::newRow("journal that cannot be read")
        << u"unreadable journal"_s << u"не прочитан: "_s + qt_error_string(EIO)
        << int(Refusal::Damaged);
}

void tst_ResultsKeeper::resumeRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(int, refusal);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString id;
    {
        Session first(folder.path());
        first.start(0);
        first.answerUpTo(kind == u"finished"_s || kind == u"unsealed"_s ? Scoring::ItemCount : 30);
        if (kind == u"finished"_s)
            first.controller.bbContinueClick();
        if (kind == u"unsealed"_s)
            QVERIFY(QDir().mkdir(first.keeper.recordPath())); // the record cannot be written
        if (kind == u"unsealed"_s)
            first.controller.bbContinueClick();
        id = first.keeper.record().id;
        if (kind == u"unsealed"_s)
            QVERIFY(QDir().rmdir(first.keeper.recordPath()));
        if (kind == u"damaged"_s) {
            QFile journal(first.keeper.journalPath());
            QVERIFY(journal.open(QIODevice::Append));
            journal.write("{\"type\":\"answer\",\"item\":999}\n{\"type\":\"continue\"}\n");
        }
    }
    const QStringList before = entriesOf(folder.path());
    QByteArrayList contents;
    for (const QString &name : before)
        contents << contentOf(folder.filePath(name));

    const QString asked = kind == u"unknown"_s ? u"0123456789abcdef0123456789abcdef"_s : id;
    const QString where = kind == u"folder"_s ? folder.filePath(u"missing"_s) : folder.path();
    InjectedFaults faults;
    if (kind == u"unreadable folder"_s)
        faults.inject(FileSystemFaults::Step::List, folder.path(), EACCES);
    if (kind == u"unreadable journal"_s)
        faults.inject(FileSystemFaults::Step::Read, folder.filePath(before.first()), EIO);
    ResultsKeeper::Resumable found;
    QString reason;
    Refusal why = Refusal::None;
    QVERIFY(!findResumable(where, asked, found, reason, &why));
    QVERIFY2(reason.contains(message), qPrintable(reason));
    QCOMPARE(int(why), refusal);
    QCOMPARE(entriesOf(folder.path()), before);
    for (qsizetype index = 0; index < before.size(); ++index)
        QCOMPARE(contentOf(folder.filePath(before.at(index))), contents.at(index));
}

// Interrupted twice, the second time in the middle of a journal write: the torn
// line goes, the rest is kept, and the record notes both resumptions.
void tst_ResultsKeeper::resumedTwiceAfterATornLine()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString id;
    QString journal;
    {
        Session first(folder.path());
        first.start(1);
        first.answerUpTo(30);
        first.controller.bbContinueClick();
        id = first.keeper.record().id;
        journal = first.keeper.journalPath();
    }
    {
        Session second(folder.path());
        ResultsKeeper::Resumable found;
        QString message;
        QVERIFY2(findResumable(folder.path(), id, found, message), qPrintable(message));
        QVERIFY2(resume(second.keeper, found, message), qPrintable(message));
        second.controller.resumeTest(found.state());
        QCOMPARE(second.controller.state().CurrentItem, 31);
        second.answerUpTo(80);
    }
    {
        // The power went while the next line was half written.
        QFile file(journal);
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"type\":\"cont");
    }
    Session third(folder.path());
    ResultsKeeper::Resumable found;
    QString message;
    QVERIFY2(findResumable(folder.path(), id.left(6), found, message), qPrintable(message));
    QVERIFY2(resume(third.keeper, found, message), qPrintable(message));
    third.controller.resumeTest(found.state());
    // Item 80 was answered but never left: it is on screen with its answer.
    QCOMPARE(third.controller.state().CurrentItem, 80);
    QCOMPARE(third.view.downButton(), Session::answerFor(80));
    QVERIFY(!contentOf(journal).contains("{\"type\":\"cont{"));
    third.controller.bbContinueClick();
    third.answerUpTo(Scoring::ItemCount);
    third.controller.bbContinueClick();

    const Record record = readRecord(third.keeper.recordPath());
    QCOMPARE(record.id, id);
    QCOMPARE(record.resumed.size(), 2);
    QVERIFY(record.resumed.at(0) <= record.resumed.at(1));
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        QCOMPARE(record.answers[std::size_t(item - 1)], Session::answerFor(item));
    QVERIFY(!QFileInfo::exists(journal));
}

// One assessment, one window: while a window holds the journal, a second
// --resume of it is refused and changes nothing; once the first has let go
// (closed, or gone with its process), it may be taken up.
void tst_ResultsKeeper::resumedInOneWindowOnly()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString id;
    QString journal;
    {
        Session first(folder.path());
        first.start(1);
        first.answerUpTo(20);
        first.controller.bbContinueClick();
        id = first.keeper.record().id;
        journal = first.keeper.journalPath();
    }
    ResultsKeeper::Resumable found;
    QString message;
    QVERIFY2(findResumable(folder.path(), id, found, message), qPrintable(message));

    auto holder = std::make_unique<Session>(folder.path());
    QVERIFY2(resume(holder->keeper, found, message), qPrintable(message));
    holder->controller.resumeTest(found.state());
    holder->answer(4);
    const QByteArray held = contentOf(journal);

    // Found before the first window took it, or looked for now: either way refused.
    Session second(folder.path());
    Refusal why = Refusal::None;
    QVERIFY(!resume(second.keeper, found, message, &why));
    QCOMPARE(int(why), int(Refusal::InUse));
    QVERIFY2(message.contains(u"открыта в другом окне"_s), qPrintable(message));
    ResultsKeeper::Resumable again;
    QVERIFY(!findResumable(folder.path(), id, again, message, &why));
    QCOMPARE(int(why), int(Refusal::InUse));
    QCOMPARE(contentOf(journal), held);
    QCOMPARE(entriesOf(folder.path()), QStringList { QFileInfo(journal).fileName() });

    // The first window goes on, and finishes alone.
    holder->answer(5);
    QCOMPARE(readJournal(journal).answers[20], 5);
    holder.reset();
    QVERIFY2(findResumable(folder.path(), id, again, message, &why), qPrintable(message));
    QVERIFY2(resume(second.keeper, again, message, &why), qPrintable(message));
    second.controller.resumeTest(again.state());
    QCOMPARE(second.controller.state().CurrentItem, 21);
    QCOMPARE(second.view.downButton(), 5);
}

// A test running in another process (the driver, after 20 answers) holds its
// journal: the list shows it as going on, an import skips it without calling
// it damaged, and it cannot be resumed. The lock dies with the process.
void tst_ResultsKeeper::runningTestIsNeitherDamagedNorTakenTwice()
{
    constexpr int Answered = 20;
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString folder = temporary.filePath(u"results"_s);
    const QString other = temporary.filePath(u"practitioner"_s);
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(KVIR_RESULTS_DRIVER),
        { QString::number(Answered), u"--results"_s, folder },
        QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
    QByteArray output;
    const QByteArray last = "answered " + QByteArray::number(Answered) + '\n';
    while (!output.contains(last)) {
        QVERIFY2(driver.waitForReadyRead(30000), output.constData());
        output += driver.readAllStandardOutput();
    }
    const QString id = QString::fromLatin1(output.mid(8, 32));

    const auto results = [](const QStringList &arguments) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(KVIR_RESULTS_BINARY), arguments);
        if (!process->waitForFinished(30000))
            qWarning("kvir-results did not finish");
        return process;
    };
    const auto list = results({ u"--dir"_s, folder, u"list"_s });
    QString listed = QString::fromUtf8(list->readAllStandardOutput());
    QCOMPARE(list->exitCode(), 0);
    QVERIFY2(listed.contains(u"идет оценка (%1\u00A0из\u00A0145)  %2"_s.arg(Answered).arg(id)),
        qPrintable(listed));
    QVERIFY2(!listed.contains(u"--resume"_s), qPrintable(listed));
    const auto imported = results({ u"--dir"_s, other, u"import"_s, folder });
    const QString summary = QString::fromUtf8(imported->readAllStandardOutput());
    QCOMPARE(imported->exitCode(), 0);
    QCOMPARE(imported->readAllStandardError(), QByteArray());
    QVERIFY2(
        summary.contains(u"добавлено 0, уже были 0, поврежденных 0, пропущено (идет оценка) 1"_s),
        qPrintable(summary));

    ResultsKeeper::Resumable found;
    QString message;
    Refusal why = Refusal::None;
    QVERIFY(!findResumable(folder, id, found, message, &why));
    QCOMPARE(int(why), int(Refusal::InUse));

    driver.kill();
    QVERIFY(driver.waitForFinished(30000));
    QVERIFY2(findResumable(folder, id, found, message, &why), qPrintable(message));
    listed = QString::fromUtf8(results({ u"--dir"_s, folder, u"list"_s })->readAllStandardOutput());
    QVERIFY2(listed.contains(u"не завершена (%1\u00A0из\u00A0145)  %2"_s.arg(Answered).arg(id)),
        qPrintable(listed));
    const auto again = results({ u"--dir"_s, other, u"import"_s, folder });
    QCOMPARE(again->exitCode(), 0);
    QVERIFY(again->readAllStandardOutput().contains("добавлено 1,"));
}

// Resuming another user's journal in a team's folder appends to it where it
// is, a torn last line cut off in place: it keeps its owner, its mode and its
// file. A copy renamed over it would make it the resumer's.
void tst_ResultsKeeper::resumeKeepsATeammatesJournal()
{
#ifdef Q_OS_WIN
    QSKIP("owners and modes are POSIX's; Windows shares by access lists");
#else
    if (::geteuid() != 0)
        QSKIP("needs root, to give the journal to another user");
    constexpr int Team = 61000;
    constexpr int Teammate = 61001;
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString team = temporary.filePath(u"team"_s);
    QVERIFY(QDir().mkdir(team));
    QCOMPARE(::chown(QFile::encodeName(team).constData(), 0, Team), 0);
    SET_MODE(team, 02770);
    QString id;
    QString journal;
    {
        Session first(team);
        first.start(3);
        first.answerUpTo(12);
        first.controller.bbContinueClick();
        id = first.keeper.record().id;
        journal = first.keeper.journalPath();
    }
    QCOMPARE(::chown(QFile::encodeName(journal).constData(), Teammate, Team), 0);
    {
        QFile file(journal);
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"type\":\"ans");
    }
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(journal).constData(), &before), 0);
    QCOMPARE(int(before.st_mode & 07777), 0640);

    Session second(team);
    ResultsKeeper::Resumable found;
    QString message;
    QVERIFY2(findResumable(team, id, found, message), qPrintable(message));
    QVERIFY2(resume(second.keeper, found, message), qPrintable(message));
    second.controller.resumeTest(found.state());
    second.answerUpTo(20);
    second.keeper.waitForWrites();

    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(journal).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(int(after.st_uid), Teammate);
    QCOMPARE(int(after.st_gid), Team);
    QCOMPARE(int(after.st_mode & 07777), 0640);
    const Record left = readJournal(journal);
    QCOMPARE(left.answeredCount(), 20);
    QCOMPARE(left.resumed.size(), 1);
#endif
}

// On a slow disk the lines that wait are written together: one write and one
// sync for all that came while the disk was busy, not two syncs an item. The
// caption says so while more than a few answers wait, and no longer once they
// are on the disk.
void tst_ResultsKeeper::slowDiskGathersWaitingAnswers()
{
    constexpr int SyncMs = 150;
    constexpr int Items = 20;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InjectedFaults faults;
    Session session(folder.path(), nullptr, false);
    session.start(0);
    const QString journal = session.keeper.journalPath();
    FileSystemFaults::delay(FileSystemFaults::Step::SyncFile, folder.path(), SyncMs);
    session.answerUpTo(Items);
    QVERIFY2(session.view.caption.startsWith(
                 SelfCaption + u" — диск не успевает, еще не записано ответов: "_s),
        qPrintable(session.view.caption));

    session.keeper.waitForWrites();
    QCOMPARE(session.view.caption, SelfCaption);
    QVERIFY(!session.keeper.hasUnsavedAnswers());
    const Record left = readJournal(journal);
    QCOMPARE(left.answers, session.controller.state().Answers);
    QCOMPARE(left.answeredCount(), Items);
    // The first line alone, then what waited behind it; a slow machine may
    // split what waited once more. One sync a line would be 39.
    const int syncs = FileSystemFaults::taken(FileSystemFaults::Step::SyncFile);
    QVERIFY2(syncs >= 1 && syncs <= 3, qPrintable(QString::number(syncs)));
}

// The driver answers an item every 20 ms on a disk whose every sync takes
// that much longer, and is killed on the way. What the kill loses is what the
// screen showed while the last write was on its way to the disk: nothing
// shown longer ago than one sync, however slow the disk.
void tst_ResultsKeeper::killOnASlowDiskLosesOnlyTheSyncUnderWay_data()
{
    QTest::addColumn<int>("syncMs");
    QTest::newRow("fsync as the disk has it") << 0;
    QTest::newRow("fsync 100 ms slower") << 100;
    QTest::newRow("fsync 300 ms slower") << 300;
}

void tst_ResultsKeeper::killOnASlowDiskLosesOnlyTheSyncUnderWay()
{
    QFETCH(int, syncMs);
    constexpr int PaceMs = 20;
    constexpr int KillAfterMs = 1500;
    // Scheduling, the disk's own sync, a busy machine.
    constexpr int SlackMs = 150;
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString folder = temporary.filePath(u"results"_s);
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(KVIR_RESULTS_DRIVER),
        { u"145"_s, u"--results"_s, folder, u"--pace"_s, QString::number(PaceMs), u"--sync-delay"_s,
            QString::number(syncMs), u"--kill-after"_s, QString::number(KillAfterMs) },
        QIODevice::ReadOnly | QIODevice::Text);
    QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
    QVERIFY(driver.waitForFinished(30000));
    const QStringList lines
        = QString::fromLatin1(driver.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QMap<int, qint64> shown;
    qint64 killed = -1;
    for (const QString &line : lines) {
        const QStringList words = line.split(u' ');
        if (words.first() == u"shown"_s && words.size() == 3)
            shown.insert(words.at(1).toInt(), words.at(2).toLongLong());
        else if (words.first() == u"killed"_s && words.size() == 2)
            killed = words.at(1).toLongLong();
    }
    QVERIFY2(killed >= 0 && shown.size() > 10, qPrintable(lines.join(u'\n')));

    const QStringList journals = QDir(folder).entryList({ u"*.journal"_s }, QDir::Files);
    QCOMPARE(journals.size(), 1);
    const Record left = readJournal(folder + u'/' + journals.first());
    // In order: every answer the journal has came before every one it lacks.
    const int kept = left.answeredCount();
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        const auto index = std::size_t(item - 1);
        QCOMPARE(left.answers[index], item <= kept ? Session::answerFor(item) : 0);
    }
    // The kill may fall between an answer and the driver's line for it, so the
    // journal may hold one answer more than was printed, never two.
    QVERIFY2(
        kept <= shown.size() + 1, qPrintable(u"%1 kept, %2 shown"_s.arg(kept).arg(shown.size())));
    const int lost = std::max(0, int(shown.size()) - kept);
    const qint64 oldestLost = lost > 0 ? killed - shown.value(kept + 1) : 0;
    qInfo("fsync +%d ms: %d of %d shown answers lost, the oldest shown %lld ms before the kill",
        syncMs, lost, int(shown.size()), oldestLost);
    QVERIFY2(oldestLost <= syncMs + SlackMs,
        qPrintable(u"%1 answers lost, the oldest shown %2 ms before the kill"_s.arg(lost).arg(
            oldestLost)));
}

// A kill while the finished record is renamed into place leaves its hidden
// temporary copy beside the journal. The next command that reads the folder
// removes it once nobody holds it and it has lain there a while; a fresh one
// may still be some other process's write under way, and stays.
void tst_ResultsKeeper::leftoverOfAKillAtTheRenameGoes()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString folder = temporary.filePath(u"results"_s);
    QProcess driver;
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(QStringLiteral(KVIR_RESULTS_DRIVER),
        { u"145"_s, u"--results"_s, folder, u"--finish"_s, u"--hold-rename"_s },
        QIODevice::ReadOnly | QIODevice::Text);
    QVERIFY2(driver.waitForStarted(), qPrintable(driver.errorString()));
    QByteArray output;
    while (!output.contains("finishing\n")) {
        QVERIFY2(driver.waitForReadyRead(30000), output.constData());
        output += driver.readAllStandardOutput();
    }
    const auto hidden = [&folder] {
        return QDir(folder).entryList({ u".*.json.*"_s }, QDir::Files | QDir::Hidden);
    };
    QTRY_COMPARE_WITH_TIMEOUT(hidden().size(), 1, 30000);
    const QString leftover = folder + u'/' + hidden().first();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(leftover).size() > 0, 30000);
    driver.kill();
    QVERIFY(driver.waitForFinished(30000));
    QCOMPARE(entriesOf(folder).size(), 2);

    const auto list = [&folder] {
        QProcess process;
        process.start(QStringLiteral(KVIR_RESULTS_BINARY), { u"--dir"_s, folder, u"list"_s });
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    QVERIFY2(list().contains(u"завершена (по журналу)"_s), "the journal is the record");
    QVERIFY(QFileInfo::exists(leftover));
    QVERIFY(backdate(leftover, 120));
    QVERIFY2(list().contains(u"завершена (по журналу)"_s), "the journal is the record");
    QVERIFY(!QFileInfo::exists(leftover));
    const QStringList left = entriesOf(folder);
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first().endsWith(u".journal"_s), qPrintable(left.first()));

    // A test started in the folder clears it as well.
    const QString another = folder + u"/."_s + left.first().chopped(8) + u".json.Qwe7ty"_s;
    QVERIFY(QFile::copy(folder + u'/' + left.first(), another));
    QVERIFY(backdate(another, 120));
    Session session(folder);
    session.start(0);
    session.keeper.waitForWrites();
    QVERIFY(!QFileInfo::exists(another));
    QCOMPARE(entriesOf(folder).size(), 2);
}

// The keeper words nothing: a write that fails is told to the listener as a
// value, its kind decided by the system's code and never by the system's
// message, with the code and the file; once the disk takes the write again,
// that is told too.
void tst_ResultsKeeper::outcomesTellTheKindOfFailure_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("atFinish");

    using Step = FileSystemFaults::Step;
    using Kind = ResultsError::Kind;
    QTest::newRow("full disk during the test")
        << int(Step::Write) << ENOSPC << int(Kind::DiskFull) << false;
    QTest::newRow("no right to the file during the test")
        << int(Step::SyncFile) << EACCES << int(Kind::NoPermission) << false;
    QTest::newRow("full disk at the finish")
        << int(Step::Flush) << ENOSPC << int(Kind::DiskFull) << true;
    // Windows gives these C runtime numbers other meanings (5 is its "Access
    // is denied"): there the file-system layer never reports them so.
#ifndef Q_OS_WIN
    QTest::newRow("read-only disk during the test")
        << int(Step::Write) << EROFS << int(Kind::WriteProtected) << false;
    QTest::newRow("disk error at the journal's sync")
        << int(Step::SyncFile) << EIO << int(Kind::DiskError) << false;
    QTest::newRow("read-only disk at the finish's rename")
        << int(Step::Rename) << EROFS << int(Kind::WriteProtected) << true;
    QTest::newRow("a code the program does not know")
        << int(Step::Write) << EXDEV << int(Kind::Other) << false;
#endif
}

void tst_ResultsKeeper::outcomesTellTheKindOfFailure()
{
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(int, kind);
    QFETCH(bool, atFinish);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    InjectedFaults faults;
    ResultsKeeper keeper(ResultsStore::open(folder.path()));
    RecordedOutcomes outcomes;
    keeper.setListener(&outcomes);
    AssessmentState state;
    state.form = 0;
    state.formText = assessmentFormText(0);
    state.subjectName = u"Петров П.П."_s;
    state.subjectJob = u"Директор"_s;
    QVERIFY(keeper.start(state));
    keeper.itemShown();
    keeper.answer(1, 4);
    keeper.waitForWrites();
    QCOMPARE(outcomes.told, QStringList { u"journal saved"_s });

    faults.inject(FileSystemFaults::Step(step), folder.path(), error);
    QString failedFile;
    if (atFinish) {
        for (int item = 1; item <= Scoring::ItemCount; ++item)
            state.Answers[std::size_t(item - 1)] = item % 7 + 1;
        Scoring::ComputeScaleTotals(state.Answers, state.ScaleTotals);
        keeper.finish(state);
        keeper.waitForWrites();
        failedFile = keeper.recordPath();
    } else {
        keeper.answer(1, 5);
        keeper.waitForWrites();
        failedFile = keeper.journalPath();
    }
    QCOMPARE(outcomes.told.last(), atFinish ? u"record failed"_s : u"journal failed"_s);
    QCOMPARE(outcomes.errors.size(), 1);
    const ResultsError &told = outcomes.errors.first();
    QCOMPARE(int(told.kind), kind);
    QCOMPARE(told.code, error);
    QCOMPARE(told.path, failedFile);
    QCOMPARE(told.detail, qt_error_string(error));
    QCOMPARE(int(keeper.lastError().kind), kind);
    QVERIFY(keeper.hasUnsavedAnswers());

    FileSystemFaults::clear();
    if (atFinish) {
        QVERIFY(keeper.saveTo(ResultsStore::open(folder.path())));
        QCOMPARE(outcomes.told.last(), u"record saved"_s);
        QCOMPARE(int(keeper.stage()), int(ResultsKeeper::Stage::Saved));
    } else {
        keeper.answer(1, 6);
        keeper.waitForWrites();
        QCOMPARE(outcomes.told.last(), u"journal saved"_s);
    }
    QVERIFY(!keeper.lastError().failed());
    QVERIFY(!keeper.hasUnsavedAnswers());
    keeper.setListener(nullptr);
}

// An organisation's server that refuses every connection: the test goes on
// as ever, the caption says how many answers wait to be sent, and the finish
// keeps the record here and says that it will be sent.
void tst_ResultsKeeper::serverAwayToldAndRecordKept()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    Session session(temporary.path());
    ServerUploader::Settings sending;
    sending.conninfo = "host=127.0.0.1 port=1 dbname=kvir connect_timeout=5";
    sending.firstRetryMs = 50;
    sending.longestRetryMs = 200;
    session.keeper.setMirror(std::make_unique<ServerMirror>(sending));
    session.start(0);
    QCOMPARE(session.controller.state().stage, AssessmentStage::Test);
    session.answerUpTo(3);
    const QString unsent = SelfCaption + u" — нет связи с сервером, еще не отправлено ответов: "_s;
    QTRY_VERIFY2_WITH_TIMEOUT(
        session.view.caption.startsWith(unsent), qPrintable(session.view.caption), 10000);
    session.controller.bbContinueClick();
    session.answerUpTo(Scoring::ItemCount);
    session.controller.bbContinueClick();
    QCOMPARE(session.controller.state().stage, AssessmentStage::Finished);
    // Saved here at once; the server is given its moment first.
    QVERIFY(QFileInfo(session.keeper.recordPath()).isFile());
    QCOMPARE(session.view.caption, SelfCaption);
    QCOMPARE(session.view.instruction, SavedClosingLines);
    QTRY_COMPARE_WITH_TIMEOUT(session.view.caption,
        SelfCaption + u" — ответы сохранены на этом компьютере и будут отправлены на сервер"_s,
        ResultsSaver::RecordSendingWaitMs + 10000);
    QCOMPARE(session.view.instruction,
        QStringList({ QString(), u"Ответы на вопросы закончены."_s, u"Спасибо за работу."_s,
            u"Ответы сохранены и будут отправлены на сервер позже."_s }));
}

QTEST_GUILESS_MAIN(tst_ResultsKeeper)
#include "tst_resultskeeper.moc"
