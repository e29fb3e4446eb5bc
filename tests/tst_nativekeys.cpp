// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArtworkResources.h"
#include "assessment/AssessmentObserver.h"
#include "assessment/AssessmentState.h"
#include "ui/TForm1.h"

#include <QtTest/QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the recorded answers in the order they arrive, so a test can compare a whole run of key
// presses at once. The remaining notifications have empty bodies because the comparison needs
// nothing from them.
class AnswerCounter : public AssessmentObserver
{
public:
    void testStarted(const AssessmentState &) override { }
    void answerRecorded(const AssessmentState &, int, int answer) override { answers << answer; }
    void itemContinued(const AssessmentState &, int) override { }
    void finished(const AssessmentState &) override { }

    QList<int> answers;
};

// Runs a helper program to its end and reports whether it succeeded, leaving the program's error
// output in the test log when it did not.
bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait also fails when the program could not be started. The exit status is checked before
    // the exit code, since the code means nothing after a crash.
    if (process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0)
        return true;
    qWarning().noquote() << program << arguments.join(u' ')
                         << "failed:" << process.readAllStandardError();
    return false;
}

} // namespace

// The digit keys of a real X server, pressed with xdotool under an Xvfb of its
// own (run-in-xvfb.sh), on the xcb platform, with the keyboard map set as a
// user's desktop would have it.
class tst_NativeKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void digitRowAnswersInEveryLayout_data();
    void digitRowAnswersInEveryLayout();
};

void tst_NativeKeys::initTestCase()
{
    initArtworkResources();
}

// The group is a zero-based index into the comma-separated layouts, so group 1 of "us,ru" is the
// Russian one. An answer of 0 means that the key must record nothing.
void tst_NativeKeys::digitRowAnswersInEveryLayout_data()
{
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("answer");

    QTest::newRow("us 4") << u"us"_s << 0 << u"4"_s << 4;
    QTest::newRow("us Shift+4 ($)") << u"us"_s << 0 << u"shift+4"_s << 4;
    QTest::newRow("us Ctrl+5") << u"us"_s << 0 << u"ctrl+5"_s << 5;
    QTest::newRow("ru 1") << u"ru"_s << 0 << u"1"_s << 1;
    QTest::newRow("ru Shift+4 (;)") << u"ru"_s << 0 << u"shift+4"_s << 4;
    QTest::newRow("ru Shift+7 (?)") << u"ru"_s << 0 << u"shift+7"_s << 7;
    // xdotool presses a character's key in the group that has it.
    QTest::newRow("us,ru Russian group Shift+3 (№)") << u"us,ru"_s << 1 << u"numerosign"_s << 3;
    QTest::newRow("fr 2 (é)") << u"fr"_s << 0 << u"eacute"_s << 2;
    QTest::newRow("us 8") << u"us"_s << 0 << u"8"_s << 0;
    QTest::newRow("us keypad 4") << u"us"_s << 0 << u"KP_4"_s << 0;
    QTest::newRow("us keypad 1") << u"us"_s << 0 << u"KP_1"_s << 0;
}

void tst_NativeKeys::digitRowAnswersInEveryLayout()
{
    QFETCH(QString, layouts);
    QFETCH(int, group);
    QFETCH(QString, keys);
    QFETCH(int, answer);

    // The map is set before the group is locked, because the group number refers to the layouts in
    // that map.
    QVERIFY(run(u"setxkbmap"_s, { u"-layout"_s, layouts }));
    QVERIFY(run(QStringLiteral(KVIR_XHELPER), { u"lock"_s, QString::number(group) }));

    auto form = std::make_unique<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *cbForm = form->findChild<QComboBox *>(u"cbForm"_s);
    auto *name = form->findChild<QLineEdit *>(u"edSubjectName"_s);
    auto *job = form->findChild<QLineEdit *>(u"edSubjectJob"_s);
    auto *enter = form->findChild<QPushButton *>(u"BtnEnter"_s);
    // findChild gives null when no child has that name and type, so the pointers are checked
    // before their first use.
    QVERIFY(cbForm && name && job && enter);
    cbForm->setCurrentIndex(0);
    name->setText(u"Иванов И.И."_s);
    job->setText(u"Инженер"_s);
    enter->click();
    QCOMPARE(form->Tag(), 2);
    // The start of the test may have changed the group again (to Russian).
    QVERIFY(run(QStringLiteral(KVIR_XHELPER), { u"lock"_s, QString::number(group) }));

    AnswerCounter counter;
    form->controller().setObserver(&counter);
    const QString window = QString::number(form->winId());
    QVERIFY(run(u"xdotool"_s, { u"windowfocus"_s, u"--sync"_s, window }));
    // The focus change reaches Qt as an event, so the state is polled while the event loop runs.
    QTRY_VERIFY(form->isActiveWindow());
    // A plain 6 after the key under test shows that the server's keys have
    // all arrived, and in order.
    QVERIFY(run(u"xdotool"_s, { u"key"_s, u"--delay"_s, u"20"_s, keys, u"6"_s }));
    QTRY_VERIFY(counter.answers.endsWith(6));
    // The counter is declared after the form and is destroyed before it, so the controller must
    // let go of it first.
    form->controller().setObserver(nullptr);

    // The row "us 4" expects 4, 6 and the row "us 8" expects just 6. Comparing the whole list also
    // catches a key recorded twice.
    const QList<int> expected = answer == 0 ? QList<int> { 6 } : QList<int> { answer, 6 };
    QCOMPARE(counter.answers, expected);
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Exit code 77 is the usual way to tell a test harness that a test was skipped, not failed.
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) {
        std::fputs("SKIP: xdotool is not installed (Debian package xdotool)\n", stderr);
        return 77;
    }
    // The platform name is known once the application object exists, so this check has to follow
    // its construction.
    if (QGuiApplication::platformName() != u"xcb"_s) {
        std::fputs("SKIP: needs a real X server: run through run-in-xvfb.sh\n", stderr);
        return 77;
    }
    tst_NativeKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nativekeys.moc"
