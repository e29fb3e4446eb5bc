// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArtworkResources.h"
#include "app/QtTranslation.h"
#include "assessment/AssessmentState.h"
#include "results/Record.h"
#include "results/ResultsError.h"
#include "results/ResultsKeeper.h"
#include "results/ResultsStore.h"
#include "tests/FileSystemFaults.h"
#include "ui/SaveDialogs.h"
#include "ui/TForm1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString FailurePrefix = u"Не удалось сохранить результаты: "_s;

// One step of the participant's part in the dialogs: the dialog expected on
// top, and what is done there. A message box's button is clicked by its object
// name; the folder dialog is given a folder, or cancelled when the folder is
// empty.
struct Step
{
    QString dialog;
    QString action;
};

// The test rows spell each step "Dialog=action"; "usb" stands for the second
// folder, which only exists once the test has made it.
QList<Step> stepsOf(const QStringList &actions, const QString &usb)
{
    QList<Step> steps;
    for (const QString &action : actions) {
        const QString value = action.section(u'=', 1);
        steps.append({ action.section(u'=', 0, 0), value == u"usb"_s ? usb : value });
    }
    return steps;
}

// Plays the steps as the dialogs come up, one modal dialog after another, and
// keeps what each message box said.
class Participant : public QObject
{
public:
    explicit Participant(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &Participant::act);
        m_timer.start(10);
    }

    QStringList seen; // the dialogs, in the order they came up
    QStringList texts; // what each message box said
    QStringList lookIn; // each folder dialog's caption over its folder list
    std::function<QString()> look; // what the window shows behind each dialog
    QStringList behind;
    bool done() const { return m_steps.isEmpty(); }

private:
    void act()
    {
        QWidget *top = QApplication::activeModalWidget();
        if (!top || m_steps.isEmpty() || top == m_last)
            return;
        const Step step = m_steps.takeFirst();
        m_last = top;
        seen << top->objectName();
        if (look)
            behind << look();
        if (top->objectName() != step.dialog) {
            qWarning(
                "expected %s, found %s", qPrintable(step.dialog), qPrintable(top->objectName()));
            m_steps.clear();
        }
        if (auto *box = qobject_cast<QMessageBox *>(top)) {
            texts << box->text();
            auto *button = box->findChild<QAbstractButton *>(step.action);
            if (button)
                button->click();
            else
                box->reject();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(top)) {
            auto *label = dialog->findChild<QLabel *>(u"lookInLabel"_s);
            lookIn << (label ? label->text() : u"(lookInLabel missing)"_s);
            if (step.action.isEmpty()) {
                dialog->reject();
            } else {
                // Typed in whole, as a participant would: the dialog's view of
                // folders fills in later, and a click there could land anywhere.
                auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
                if (name)
                    name->setText(step.action);
                else
                    dialog->selectFile(step.action);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        }
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<QWidget> m_last;
};

// The window and the widgets the tests use, looked up once: a test checks
// `missing` first (QVERIFY2(window.missing.isEmpty(), ...)), so that a renamed
// widget fails it rather than crash the run.
struct Window
{
    explicit Window(const QString &folder)
        : keeper(ResultsStore::open(folder))
    {
        form.setResultsKeeper(&keeper);
        form.setControlVisible(ViewControl::gbForm, true);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            qWarning("the window was not shown");
        cbForm = widget<QComboBox>(u"cbForm"_s);
        edSubjectName = widget<QLineEdit>(u"edSubjectName"_s);
        edSubjectJob = widget<QLineEdit>(u"edSubjectJob"_s);
        BtnEnter = widget<QPushButton>(u"BtnEnter"_s);
    }
    ~Window() { form.setResultsKeeper(nullptr); }

    void enterDetails()
    {
        cbForm->setCurrentIndex(0);
        edSubjectName->setText(u"Иванов И.И."_s);
        edSubjectJob->setText(u"Начальник отдела"_s);
    }
    // The test starts once the keeper's writer has made its journal.
    void pressEnter()
    {
        QTest::mouseClick(BtnEnter, Qt::LeftButton);
        keeper.waitForWrites();
    }
    // The answer buttons are made with the test page: false, with the name
    // in `missing`, when one is not there.
    [[nodiscard]] bool answerUpTo(int last)
    {
        for (;;) {
            const int item = form.controller().state().CurrentItem;
            auto *button = widget<QPushButton>(u"sbAnswer%1"_s.arg(item % 7 + 1));
            if (!button)
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
            if (item == last)
                return true;
            form.controller().bbContinueClick();
        }
    }
    // The closing message's lines; the memo is made with the test page.
    QStringList closingLines() const
    {
        auto *memo = form.findChild<QPlainTextEdit *>(u"mInstruction"_s);
        return memo ? memo->toPlainText().split(u'\n')
                    : QStringList { u"(mInstruction missing)"_s };
    }

    template <typename T> T *widget(const QString &name)
    {
        T *found = form.findChild<T *>(name);
        if (!found)
            missing << name;
        return found;
    }

    TForm1 form;
    ResultsKeeper keeper;
    QStringList missing;
    QComboBox *cbForm = nullptr;
    QLineEdit *edSubjectName = nullptr;
    QLineEdit *edSubjectJob = nullptr;
    QPushButton *BtnEnter = nullptr;
};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

Record readRecord(const QString &path)
{
    QFile file(path);
    Record record;
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !RecordFormat::fromJson(file.readAll(), record, error))
        qWarning("%s: %s", qPrintable(path), qPrintable(error));
    return record;
}

} // namespace

class tst_SaveDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void translationFromTheFirstFolderThatHasIt();
    void startRefused_data();
    void startRefused();
    void finishNotSaved_data();
    void finishNotSaved();
    void closingWithUnsavedAnswers_data();
    void closingWithUnsavedAnswers();
    void reasonByItsKind_data();
    void reasonByItsKind();

private:
    QString m_translation; // Qt's Russian texts, as installed
};

void tst_SaveDialogs::initTestCase()
{
    initArtworkResources();
    // As the program does it.
    m_translation = QtTranslation::installRussian();
    QVERIFY2(!m_translation.isEmpty(),
        qPrintable(u"no qtbase_ru.qm in "_s + QtTranslation::folders().join(u", "_s)));
}

// Where the system has no Qt translations, as on Windows, the copy beside the
// program is found.
void tst_SaveDialogs::translationFromTheFirstFolderThatHasIt()
{
    QTemporaryDir empty;
    QTemporaryDir shipped;
    QVERIFY(empty.isValid() && shipped.isValid());
    QCOMPARE(QtTranslation::installRussian({ empty.path() }), QString());
    const QString copy = shipped.filePath(u"qtbase_ru.qm"_s);
    QVERIFY(QFile::copy(m_translation, copy));
    QCOMPARE(QtTranslation::installRussian({ empty.path(), shipped.path() }), copy);
}

void tst_SaveDialogs::cleanup()
{
    FileSystemFaults::clear();
}

// Enter with every detail present, and the journal cannot be made: the test
// does not start until another folder works, or the start is cancelled.
void tst_SaveDialogs::startRefused_data()
{
    QTest::addColumn<QStringList>("actions"); // dialog=action, in order
    QTest::addColumn<bool>("started");

    QTest::newRow("cancelled") << QStringList { u"StartRefused=cancel"_s } << false;
    QTest::newRow("another folder")
        << QStringList { u"StartRefused=chooseFolder"_s, u"ResultsFolderDialog=usb"_s } << true;
    QTest::newRow("folder dialog cancelled, then cancelled") << QStringList {
        u"StartRefused=chooseFolder"_s, u"ResultsFolderDialog="_s, u"StartRefused=cancel"_s
    } << false;
}

void tst_SaveDialogs::startRefused()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, started);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"share/results"_s);
    const QString usb = parent.filePath(u"usb"_s);
    QVERIFY(QDir().mkpath(usb));
    FileSystemFaults::inject(FileSystemFaults::Step::MakeFolder, folder, EACCES);

    const QList<Step> steps = stepsOf(actions, usb);
    Window window(folder);
    QVERIFY2(window.missing.isEmpty(), qPrintable(window.missing.join(u", "_s) + u" missing"_s));
    window.enterDetails();
    Participant participant(steps);
    window.pressEnter();
    QTRY_VERIFY(participant.done());
    QCOMPARE(participant.seen.size(), actions.size());
    // The folder dialog is Qt's, in Qt's Russian.
    QCOMPARE(participant.lookIn.size(), participant.seen.count(u"ResultsFolderDialog"_s));
    for (const QString &caption : std::as_const(participant.lookIn)) {
        QCOMPARE(caption, QCoreApplication::translate("QFileDialog", "Look in:"));
        QVERIFY2(caption != u"Look in:"_s, "the folder dialog speaks English");
    }

    // The box says where and why.
    QVERIFY2(participant.texts.first().contains(QDir::toNativeSeparators(folder)),
        qPrintable(participant.texts.first()));
    QVERIFY2(participant.texts.first().contains(qt_error_string(EACCES)),
        qPrintable(participant.texts.first()));
    // Said in plain words too.
    QVERIFY2(participant.texts.first().contains(u"нет прав на запись в эту папку"_s),
        qPrintable(participant.texts.first()));
    if (!started) {
        QCOMPARE(window.form.Tag(), 0);
        QVERIFY(window.form.windowTitle().startsWith(FailurePrefix));
        QVERIFY(!window.keeper.hasUnsavedAnswers());
        return;
    }
    // The other folder's journal is made by the keeper's writer in its turn.
    QTRY_COMPARE(window.form.Tag(), 2);
    QCOMPARE(window.form.windowTitle(), u"KVIR.QEL - Самооценка"_s);
    QCOMPARE(window.keeper.location(), usb);
    QCOMPARE(entriesOf(usb), QStringList { QFileInfo(window.keeper.journalPath()).fileName() });
}

// The record cannot be written at the finish: the dialog comes back until the
// answers are saved, or until throwing them away has been confirmed.
void tst_SaveDialogs::finishNotSaved_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("saved");

    QTest::newRow("another folder at once")
        << QStringList { u"FinishNotSaved=chooseFolder"_s, u"ResultsFolderDialog=usb"_s } << true;
    QTest::newRow("folder dialog cancelled, discard not confirmed, then another folder")
        << QStringList { u"FinishNotSaved=chooseFolder"_s, u"ResultsFolderDialog="_s,
               u"FinishNotSaved=discard"_s, u"ConfirmDiscard=keepAnswers"_s,
               u"FinishNotSaved=chooseFolder"_s, u"ResultsFolderDialog=usb"_s }
        << true;
    QTest::newRow("the box closed by Esc comes back; then discarded") << QStringList {
        u"FinishNotSaved=(none)"_s, u"FinishNotSaved=discard"_s, u"ConfirmDiscard=confirmDiscard"_s
    } << false;
}

void tst_SaveDialogs::finishNotSaved()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, saved);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"stick"_s);
    const QString usb = parent.filePath(u"usb"_s);
    QVERIFY(QDir().mkpath(usb));
    const QList<Step> steps = stepsOf(actions, usb);

    Window window(folder);
    QVERIFY2(window.missing.isEmpty(), qPrintable(window.missing.join(u", "_s) + u" missing"_s));
    window.enterDetails();
    window.pressEnter();
    QCOMPARE(window.form.Tag(), 2);
    QVERIFY2(window.answerUpTo(145), qPrintable(window.missing.join(u", "_s) + u" missing"_s));
    const QString journal = window.keeper.journalPath();
    const QString recordName = QFileInfo(window.keeper.recordPath()).fileName();
    FileSystemFaults::inject(FileSystemFaults::Step::Write, folder, ENOSPC);

    Participant participant(steps);
    participant.look = [&window] { return window.closingLines().last(); };
    window.form.controller().bbContinueClick();
    QTRY_VERIFY(participant.done());
    // No thanks while nothing is saved.
    for (const QString &line : std::as_const(participant.behind))
        QCOMPARE(line, u"Ответы не сохранены."_s);
    QCOMPARE(participant.seen.size(), actions.size());
    QVERIFY2(participant.texts.first().contains(qt_error_string(ENOSPC)),
        qPrintable(participant.texts.first()));
    QVERIFY2(participant.texts.first().contains(u"на диске нет места"_s),
        qPrintable(participant.texts.first()));
    QCOMPARE(window.form.Tag(), 4);
    const AssessmentState &state = window.form.controller().state();

    if (!saved) {
        QVERIFY(window.form.windowTitle().startsWith(FailurePrefix));
        QCOMPARE(window.closingLines().last(), u"Ответы не сохранены."_s);
        QVERIFY(!window.keeper.hasUnsavedAnswers());
        // What was on the disk stays there: the journal of every answer.
        QVERIFY(QFileInfo::exists(journal));
        return;
    }
    QCOMPARE(window.keeper.location(), usb);
    QCOMPARE(window.form.windowTitle(), u"KVIR.QEL - Самооценка"_s);
    QCOMPARE(window.closingLines().last(), u"Спасибо за работу."_s);
    QCOMPARE(entriesOf(usb), QStringList { recordName });
    QCOMPARE(readRecord(usb + u'/' + recordName).answers, state.Answers);
    QVERIFY(!QFileInfo::exists(journal));
}

// Closing the window while the answers are in memory only asks first.
void tst_SaveDialogs::closingWithUnsavedAnswers_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("savedToUsb");

    QTest::newRow("kept open") << QStringList { u"UnsavedOnClose=keepOpen"_s } << false << false;
    QTest::newRow("closed without saving")
        << QStringList { u"UnsavedOnClose=closeWithoutSaving"_s } << true << false;
    QTest::newRow("saved elsewhere, then closed")
        << QStringList { u"UnsavedOnClose=saveElsewhere"_s, u"ResultsFolderDialog=usb"_s } << true
        << true;
}

void tst_SaveDialogs::closingWithUnsavedAnswers()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, closed);
    QFETCH(bool, savedToUsb);

    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QString folder = parent.filePath(u"stick"_s);
    const QString usb = parent.filePath(u"usb"_s);
    QVERIFY(QDir().mkpath(usb));
    const QList<Step> steps = stepsOf(actions, usb);

    Window window(folder);
    QVERIFY2(window.missing.isEmpty(), qPrintable(window.missing.join(u", "_s) + u" missing"_s));
    window.enterDetails();
    window.pressEnter();
    QVERIFY2(window.answerUpTo(20), qPrintable(window.missing.join(u", "_s) + u" missing"_s));
    // The stick is pulled: every write there fails from now on.
    FileSystemFaults::inject(FileSystemFaults::Step::Write, folder, EIO);
    window.form.controller().bbContinueClick();
    QVERIFY2(window.answerUpTo(22), qPrintable(window.missing.join(u", "_s) + u" missing"_s));
    QVERIFY(window.keeper.hasUnsavedAnswers());

    Participant participant(steps);
    window.form.close();
    QTRY_VERIFY(participant.done());
    QCOMPARE(participant.seen.size(), actions.size());
    QCOMPARE(window.form.isVisible(), !closed);
    if (!savedToUsb)
        return;
    const QString journal = usb + u'/' + QFileInfo(window.keeper.journalPath()).fileName();
    QCOMPARE(entriesOf(usb), QStringList { QFileInfo(journal).fileName() });
    Record kept;
    QString error;
    QFile file(journal);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(RecordFormat::fromJournal(file.readAll(), kept, error), qPrintable(error));
    QCOMPARE(kept.answers, window.form.controller().state().Answers);
}

// The plain words follow the failure's kind, whatever the system's message
// says and in whatever language: the message is shown after them, for whoever
// helps, and never read to decide.
void tst_SaveDialogs::reasonByItsKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("plain");

    using Kind = ResultsError::Kind;
    QTest::newRow("full disk, in the system's own language")
        << int(Kind::DiskFull) << u"На устройстве не осталось свободного места"_s
        << u"на диске нет места"_s;
    QTest::newRow("write-protected")
        << int(Kind::WriteProtected) << u"Read-only file system"_s << u"диск защищен от записи"_s;
    QTest::newRow("no permission") << int(Kind::NoPermission) << u"Отказано в доступе"_s
                                   << u"нет прав на запись в эту папку"_s;
    QTest::newRow("folder missing") << int(Kind::FolderMissing) << u"No such device"_s
                                    << u"папки нет: флешка или сетевой диск, возможно, отключены"_s;
    QTest::newRow("file in the way")
        << int(Kind::FileInTheWay) << u"Not a directory"_s << u"на месте папки находится файл"_s;
    QTest::newRow("disk error") << int(Kind::DiskError) << u"Input/output error"_s
                                << u"ошибка записи: диск, возможно, отключен"_s;
    QTest::newRow("another kind, though its message reads as a full disk's")
        << int(Kind::Other) << qt_error_string(ENOSPC) << QString();
}

void tst_SaveDialogs::reasonByItsKind()
{
    QFETCH(int, kind);
    QFETCH(QString, detail);
    QFETCH(QString, plain);

    ResultsError error;
    error.kind = ResultsError::Kind(kind);
    error.path = u"/media/stick/results/20261201-091200-0123456789abcdef0123456789abcdef.journal"_s;
    error.detail = detail;
    const QString reason = error.path + u": "_s + detail;
    QCOMPARE(
        SaveDialogs::because(error), plain.isEmpty() ? reason : plain + u".\n("_s + reason + u')');
}

QTEST_MAIN(tst_SaveDialogs)
#include "tst_savedialogs.moc"
