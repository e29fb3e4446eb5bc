// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run of 145 steps (a digit, then Enter) offscreen, as a Qt Test
// benchmark: on the real window with its controller and the keeper writing the
// journal, and on the label window that only shows each key. Offscreen there
// is no X server in the way, so this is the program's own work per step,
// painting and the journal's fsync included. Each function is one run; the
// benchmark script runs them alternately and divides by the steps.

#include "app/ArtworkResources.h"
#include "bench/LabelWindow.h"
#include "reports/ErrorText.h"
#include "results/ResultsKeeper.h"
#include "results/ResultsStore.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Items = 145;

// Sends a key where the participant's key would go: to the focused control, or
// to the window itself when no control has the focus.
void press(QWidget &window, Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != &window)
        target = &window;
    QTest::keyClick(target, key);
}

// One step as a person makes it, each key followed by the pass of the event
// loop that repaints what it changed.
void step(QWidget &window, int item)
{
    press(window, Qt::Key(Qt::Key_0 + 1 + (item * 3) % 7));
    QCoreApplication::processEvents();
    press(window, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Types text key by key, Cyrillic included (QTest::keyClicks knows only ASCII).
void typeInto(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    for (const QChar character : text) {
        const auto key = Qt::Key(character.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, edit, key, QString(character), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, edit, key, QString(character), Qt::NoModifier);
    }
}

} // namespace

class bench_Steps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void kvirqel();
    void label();
};

void bench_Steps::initTestCase()
{
    initArtworkResources();
}

void bench_Steps::kvirqel()
{
    QTemporaryDir results;
    QVERIFY(results.isValid());
    TForm1 form;
    ResultsKeeper keeper(ResultsStore::open(results.path()));
    form.setResultsKeeper(&keeper);
    // What the About dialog's OK does.
    form.setControlVisible(ViewControl::gbForm, true);
    form.showMaximized(); // as the program shows it
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto *cbForm = form.findChild<QComboBox *>(u"cbForm"_s);
    auto *name = form.findChild<QLineEdit *>(u"edSubjectName"_s);
    auto *job = form.findChild<QLineEdit *>(u"edSubjectJob"_s);
    auto *enter = form.findChild<QPushButton *>(u"BtnEnter"_s);
    QVERIFY2(cbForm && name && job && enter, "the start page's controls are missing");
    cbForm->setCurrentIndex(0);
    typeInto(name, u"Иванов И.И."_s);
    typeInto(job, u"Начальник отдела"_s);
    QTest::mouseClick(enter, Qt::LeftButton);
    // The test starts once the keeper's writer has made its journal.
    QTRY_COMPARE(form.Tag(), 2);
    QCoreApplication::processEvents();

    QBENCHMARK_ONCE
    {
        for (int item = 1; item <= Items; ++item)
            step(form, item);
    }
    QCOMPARE(form.Tag(), 4);
    QVERIFY2(!keeper.lastError().failed(), qPrintable(ErrorText::line(keeper.lastError())));
    form.setResultsKeeper(nullptr);
}

void bench_Steps::label()
{
    LabelWindow window;
    // The size of the program's window, so that both repaint alike.
    window.resize(TForm1().size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    QBENCHMARK_ONCE
    {
        for (int item = 1; item <= Items; ++item)
            step(window, item);
    }
    QCOMPARE(window.shownText(), u"Return"_s);
}

QTEST_MAIN(bench_Steps)
#include "bench_steps.moc"
