// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssessmentController.h"
#include "Record.h"
#include "RecordingView.h"
#include "ResultsKeeper.h"
#include "TestPlatform.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString FailurePrefix = u"Не удалось сохранить результаты: "_s;

// The controller, a recording view and the keeper joined as the window joins them.
struct Session
{
    explicit Session(const QString &directory)
        : controller(view)
        , keeper(directory, view)
    {
        controller.setObserver(&keeper);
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
};

// Windows has no mode bits, and its access lists are not looked at here.
#define VERIFY_MODE(path, mode)                                                                    \
    do {                                                                                           \
        if (TestPlatform::hasFileModes())                                                          \
            QCOMPARE(TestPlatform::modeOf(path), mode);                                            \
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
    void unusableFolderIsReportedAndRetriedAtFinish_data();
    void unusableFolderIsReportedAndRetriedAtFinish();
    void blockedRecordKeepsJournal();
    void fullDiskKeepsWholeLinesAndRecordFollows();
    void killedRunKeepsEveryRecordedAnswer();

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

void tst_ResultsKeeper::finishedRunWritesRecord_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("caption");

    QTest::newRow("self-assessment, new folder") << 0 << false << u"KVIR.QEL - Самооценка"_s;
    QTest::newRow("colleague, existing folder open to all")
        << 3 << true << u"KVIR.QEL - Оценка коллеги - Сидорова А.А."_s;
}

void tst_ResultsKeeper::finishedRunWritesRecord()
{
    QFETCH(int, form);
    QFETCH(bool, folderExists);
    QFETCH(QString, caption);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString folder = temporary.filePath(u"kvirqel/results"_s);
    if (folderExists) {
        QVERIFY(QDir().mkpath(folder));
        if (TestPlatform::hasFileModes())
            QVERIFY(TestPlatform::setMode(folder, 0755));
        VERIFY_MODE(folder, 0755);
    }

    Session session(folder);
    session.start(form);
    const QString journal = session.keeper.journalPath();
    VERIFY_MODE(folder, 0700);
    VERIFY_MODE(journal, 0600);
    QVERIFY2(
        !journal.contains(u"Петров"_s) && !journal.contains(u"Сидорова"_s), qPrintable(journal));
    const QByteArray header = contentOf(journal);
    QVERIFY2(QRegularExpression(u"\"started\":\"[^\"]+(Z|[+-]\\d\\d:\\d\\d)\""_s)
                 .match(QString::fromUtf8(header))
                 .hasMatch(),
        header.constData());

    session.answer(7); // changed below: the record keeps the last choice
    session.answerUpTo(Scoring::ItemCount);
    QCOMPARE(readJournal(journal).answers, session.controller.state().Answers);
    session.controller.bbContinueClick();
    QCOMPARE(session.controller.state().stage, AssessmentStage::Finished);

    const QString recordPath = session.keeper.recordPath();
    QCOMPARE(entriesOf(folder), QStringList { QFileInfo(recordPath).fileName() });
    VERIFY_MODE(recordPath, 0600);
    VERIFY_MODE(folder, 0700);
    QCOMPARE(session.view.caption, caption);
    QVERIFY(session.keeper.lastError().isEmpty());

    Record record;
    QString error;
    QVERIFY2(RecordFormat::fromJson(contentOf(recordPath), record, error), qPrintable(error));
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

// As root no mode bit stops a write, so a plain file stands where the folder
// should be.
void tst_ResultsKeeper::unusableFolderIsReportedAndRetriedAtFinish_data()
{
    QTest::addColumn<bool>("usableAtFinish");
    QTest::newRow("folder usable again at the finish") << true;
    QTest::newRow("folder still blocked at the finish") << false;
}

void tst_ResultsKeeper::unusableFolderIsReportedAndRetriedAtFinish()
{
    QFETCH(bool, usableAtFinish);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"results"_s);
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("not a folder");
    }

    Session session(folder);
    session.start(0);
    QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
    QVERIFY2(session.view.caption.contains(folder), qPrintable(session.view.caption));
    QCOMPARE(session.keeper.lastError(), session.view.caption.mid(FailurePrefix.size()));

    session.answerUpTo(Scoring::ItemCount);
    QCOMPARE(entriesOf(parent.path()), QStringList { u"results"_s });
    QCOMPARE(contentOf(folder), "not a folder");

    if (usableAtFinish)
        QVERIFY(QFile::remove(folder));
    session.view.caption.clear();
    session.controller.bbContinueClick();

    if (!usableAtFinish) {
        QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
        QCOMPARE(entriesOf(parent.path()), QStringList { u"results"_s });
        QCOMPARE(contentOf(folder), "not a folder");
        return;
    }
    QCOMPARE(session.view.caption, u"KVIR.QEL - Самооценка"_s);
    QCOMPARE(entriesOf(folder), QStringList { QFileInfo(session.keeper.recordPath()).fileName() });
    Record record;
    QString error;
    QVERIFY2(RecordFormat::fromJson(contentOf(session.keeper.recordPath()), record, error),
        qPrintable(error));
    QCOMPARE(record.answers, session.controller.state().Answers);
    QCOMPARE(record.totals, session.controller.state().ScaleTotals);
}

void tst_ResultsKeeper::blockedRecordKeepsJournal()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Session session(folder.path());
    session.start(2);
    session.answerUpTo(Scoring::ItemCount);
    // A folder where the record should go makes the atomic write fail.
    QVERIFY(QDir().mkdir(session.keeper.recordPath()));

    session.controller.bbContinueClick();
    QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
    QCOMPARE(entriesOf(folder.path()),
        QStringList({ QFileInfo(session.keeper.journalPath()).fileName(),
            QFileInfo(session.keeper.recordPath()).fileName() }));
    // Every item was left with Continue: the journal reads as the finished test,
    // marked as never sealed by its record.
    const Record left = readJournal(session.keeper.journalPath());
    QVERIFY(left.complete && left.unsealed);
    QCOMPARE(left.answers, session.controller.state().Answers);
}

// A file size limit makes the journal's writes fail part-way, as a full disk does.
void tst_ResultsKeeper::fullDiskKeepsWholeLinesAndRecordFollows()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Session session(folder.path());
    session.start(0);
    session.answerUpTo(5);
    session.controller.bbContinueClick();
    const QString journal = session.keeper.journalPath();
    const qint64 whole = QFileInfo(journal).size();

    QString why;
    if (!TestPlatform::limitFileSize(whole + 10, why))
        QSKIP(qPrintable(why));
    session.answer(4);
    TestPlatform::liftFileSizeLimit();

    QVERIFY2(session.view.caption.startsWith(FailurePrefix), qPrintable(session.view.caption));
    QCOMPARE(QFileInfo(journal).size(), whole);
    Record left = readJournal(journal);
    QCOMPARE(left.answeredCount(), 5);
    QCOMPARE(left.answers[5], 0);

    session.controller.bbContinueClick();
    session.answerUpTo(Scoring::ItemCount);
    session.controller.bbContinueClick();
    QCOMPARE(session.view.caption, u"KVIR.QEL - Самооценка"_s);
    QCOMPARE(entriesOf(folder.path()),
        QStringList { QFileInfo(session.keeper.recordPath()).fileName() });
    Record record;
    QString error;
    QVERIFY2(RecordFormat::fromJson(contentOf(session.keeper.recordPath()), record, error),
        qPrintable(error));
    QCOMPARE(record.answers[5], 4);
    QCOMPARE(record.answers, session.controller.state().Answers);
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
    const QString expected = u"incomplete (%1/145)  %2"_s.arg(Answered).arg(left.id);
    QVERIFY2(listed.contains(expected), qPrintable(listed));
    QVERIFY2(listed.contains(u"Ковалёва Н. Н."_s), qPrintable(listed));
}

QTEST_GUILESS_MAIN(tst_ResultsKeeper)
#include "tst_resultskeeper.moc"
