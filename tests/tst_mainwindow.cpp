// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArtworkResources.h"
#include "assessment/AssessmentObserver.h"
#include "assessment/AssessmentState.h"
#include "content/Resource.h"
#include "platform/desktop/SoundPlayer.h"
#include "tests/platform/TestPlatform.h"
#include "ui/TForm1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QGlyphRun>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#ifndef Q_OS_WIN
#include <QAudioSink>
#endif
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtEndian>
#include <QtTest/QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Looks a widget of `window` up by its object name; the test fails when it is
// missing.
#define FIND(Type, variable, window, name)                                                         \
    auto *variable = (window).findChild<Type *>(u"" name ""_s);                                    \
    QVERIFY2(variable, name " missing")

namespace {

const QString ChooseAnswerStatus
    = u"Для оценки используйте соответствующие клавиши или кнопки на панели Шкала."_s;
const QString ContinueStatus
    = u"Для перехода к следующему пункту нажмите кнопку [Enter-Продолжение] или клавишу [Enter]."_s;
const QStringList ClosingLines
    = { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Спасибо за работу."_s };

// The answer given to item n in the whole-assessment runs: every score 1 to 7,
// never the same on two items in a row.
int answerFor(int item)
{
    return 1 + (item * 3) % 7;
}

QStringList memoLines(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split(u'\n');
}

QColor captionColour(const QPushButton *button)
{
    return button->palette().color(QPalette::ButtonText);
}

QPushButton *answerButton(const TForm1 &form, int n)
{
    return form.findChild<QPushButton *>(u"sbAnswer%1"_s.arg(n));
}

// Counts what the controller reports, to tell one Continue from two.
class CountingObserver : public AssessmentObserver
{
public:
    void testStarted(const AssessmentState &) override { ++starts; }
    void answerRecorded(const AssessmentState &, int, int) override { ++answers; }
    void itemContinued(const AssessmentState &, int) override { ++continues; }
    void finished(const AssessmentState &) override { ++finishes; }

    int starts = 0;
    int answers = 0;
    int continues = 0;
    int finishes = 0;
};

std::unique_ptr<TForm1> openForm()
{
    auto form = std::make_unique<TForm1>();
    // What the About dialog's OK will do; until then the start page is empty.
    form->setControlVisible(ViewControl::gbForm, true);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}

// Sends a key where the participant's key would go: to the focused control, or
// to the window itself when no control has the focus.
void press(TForm1 &form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != &form)
        target = &form;
    QTest::keyClick(target, key, modifiers);
}

// Types text key by key, Cyrillic included (QTest::keyClicks knows only ASCII).
// Qt names a character key after its upper-case character, as a keyboard
// layout does.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        const auto key = Qt::Key(character.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(character), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(character), Qt::NoModifier);
    }
}

// A key as Qt's platforms report it: the character the layout made of it, and
// the key's own code, which X11 and Wayland give as the native scan code (an
// XKB keycode) and Windows as the native virtual key. Each platform's build
// reads its own of the two.
void pressKeyOfCode(TForm1 &form, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text,
    quint32 scanCode, quint32 virtualKey)
{
    QWidget *target = QApplication::focusWidget();
    if (!target || target->window() != &form)
        target = &form;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, scanCode, virtualKey, 0, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, scanCode, virtualKey, 0, text);
    QApplication::sendEvent(target, &release);
}

void typeInto(QLineEdit *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton);
    typeText(edit, text);
}

// Counts the paint events each widget of one window gets, and the widgets
// asked to lay out their children again.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    QMap<QString, int> counts;
    QStringList laidOut;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window)
            laidOut << watched->objectName();
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->window() == m_window) {
                QString name = widget->objectName();
                if (name == u"qt_scrollarea_viewport"_s)
                    name = widget->parentWidget()->objectName() + u" viewport"_s;
                else if (name.isEmpty())
                    name = QString::fromLatin1(widget->metaObject()->className()) + u" in "_s
                        + widget->parentWidget()->objectName();
                ++counts[name];
            }
        }
        return false;
    }

private:
    QWidget *m_window;
};

// Lets every posted layout and update run, and the repaints they ask for.
void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void wholeSelfAssessmentByKeys();
    void wholeOtherAssessmentByClicks();

    void freeTextInFormCombo();
    void enterOnFocusedControl_data();
    void enterOnFocusedControl();
    void enterOnFocusedContinueContinuesOnce();
    void answerKeys_data();
    void answerKeys();
    void answerKeysByTheKeysOwnCode_data();
    void answerKeysByTheKeysOwnCode();
    void startPageUnreachableByTabDuringTest();
    void keyRepaintsOnlyWhatItChanges_data();
    void keyRepaintsOnlyWhatItChanges();

    void designedPositionsKept_data();
    void designedPositionsKept();
    void continueClearAtSmallestSize();
    void instructionKeepsLinesAsGiven();
    void textsFitTheirControls();
    void itemsPlacedAsShapedTextWouldBe();

    void soundResources_data();
    void soundResources();
    void soundsPlayWithoutDevice();
    void finishSoundReadFromTheTestStart();

private:
    void verifyStartPage(TForm1 &form);
    void verifyTestStarted(TForm1 &form);
    void verifyItemShown(TForm1 &form, int item);
    void verifyAnswerShown(TForm1 &form, int answer);
    void verifyFinished(TForm1 &form);
    void startSelfAssessment(TForm1 &form);
};

void tst_MainWindow::initTestCase()
{
    initArtworkResources();
    TestPlatform::useFontStandIns();
}

void tst_MainWindow::verifyStartPage(TForm1 &form)
{
    FIND(QStackedWidget, pages, form, "pages");
    FIND(QWidget, PaPassword, form, "PaPassword");
    FIND(QComboBox, cbForm, form, "cbForm");
    QCOMPARE(form.windowTitle(), u"KVIR - Опросник Тиворан"_s);
    QVERIFY(!form.windowIcon().isNull());
    QCOMPARE(form.Tag(), 0);
    QCOMPARE(pages->currentWidget(), PaPassword);
    QCOMPARE(cbForm->currentText(), u"Форма оценки"_s);
    QCOMPARE(form.formIndex(), -1);
    for (const char *name : { "gbSubject", "gbAssessor", "BtnEnter", "BtnExit" }) {
        auto *widget = form.findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(widget, name);
        QVERIFY2(!widget->isVisible(), name);
    }
}

void tst_MainWindow::verifyTestStarted(TForm1 &form)
{
    FIND(QStackedWidget, pages, form, "pages");
    FIND(QWidget, paTest, form, "paTest");
    FIND(QWidget, PaPassword, form, "PaPassword");
    FIND(QPushButton, bbContinue, form, "bbContinue");
    QCOMPARE(form.Tag(), 2);
    QCOMPARE(pages->currentWidget(), paTest);
    QVERIFY(bbContinue->isVisible());
    FIND(QGroupBox, gbAnswer, form, "gbAnswer");
    QCOMPARE(QApplication::focusWidget(), gbAnswer);
    QVERIFY(!PaPassword->isVisible());
    QCOMPARE(QCursor::pos(), QPoint(0, 0));
}

void tst_MainWindow::verifyItemShown(TForm1 &form, int item)
{
    FIND(QPlainTextEdit, mQuestion, form, "mQuestion");
    FIND(QPushButton, bbContinue, form, "bbContinue");
    FIND(QLabel, status, form, "sbShotInstrPanel0");
    QCOMPARE(mQuestion->toPlainText(), Resource::itemText(item));
    QCOMPARE(form.controller().state().CurrentItem, item);
    QVERIFY(!bbContinue->isEnabled());
    QCOMPARE(status->text(), ChooseAnswerStatus);
    for (int n = 1; n <= AnswerButtonCount; ++n) {
        QPushButton *button = answerButton(form, n);
        QVERIFY2(button, "answer button missing");
        QVERIFY(button->isVisible());
        QVERIFY2(!button->isChecked(), qPrintable(u"button %1 down on a new item"_s.arg(n)));
        QCOMPARE(captionColour(button), QColor(Qt::black));
    }
}

void tst_MainWindow::verifyAnswerShown(TForm1 &form, int answer)
{
    FIND(QPushButton, bbContinue, form, "bbContinue");
    FIND(QLabel, status, form, "sbShotInstrPanel0");
    QVERIFY(bbContinue->isEnabled());
    QCOMPARE(status->text(), ContinueStatus);
    for (int n = 1; n <= AnswerButtonCount; ++n) {
        QPushButton *button = answerButton(form, n);
        QVERIFY2(button, "answer button missing");
        QCOMPARE(button->isChecked(), n == answer);
        QCOMPARE(captionColour(button), n == answer ? QColor(Qt::red) : QColor(Qt::black));
    }
    const int item = form.controller().state().CurrentItem;
    QCOMPARE(form.controller().state().Answers[std::size_t(item - 1)], answer);
}

// After the last item only the instruction group is left, with the closing
// message; no key acts any more.
void tst_MainWindow::verifyFinished(TForm1 &form)
{
    FIND(QGroupBox, gbInstr, form, "gbInstr");
    FIND(QPlainTextEdit, mInstruction, form, "mInstruction");
    FIND(QWidget, paTest, form, "paTest");
    FIND(QStackedWidget, pages, form, "pages");
    QCOMPARE(form.Tag(), 4);
    QCOMPARE(form.controller().state().CurrentItem, 146);
    QCOMPARE(QCursor::pos(), QPoint(0, 0));
    QCOMPARE(pages->currentWidget(), paTest);
    for (const char *name : { "gbQuestions", "gbAnswer", "bbContinue", "sbShotInstr" }) {
        auto *widget = form.findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY2(widget, name);
        QVERIFY2(!widget->isVisible(), name);
    }
    QVERIFY(gbInstr->isVisible());
    QVERIFY(mInstruction->isVisible());
    QCOMPARE(gbInstr->title(), u" Инструкция "_s);
    QCOMPARE(memoLines(mInstruction), ClosingLines);
    QCOMPARE(mInstruction->font().pixelSize(), 32);
    QVERIFY(mInstruction->font().bold());
    QCOMPARE(mInstruction->palette().color(QPalette::Text), QColor(Qt::blue));
    QVERIFY(mInstruction->document()->defaultTextOption().alignment() & Qt::AlignHCenter);

    const QString caption = form.windowTitle();
    for (Qt::Key key : { Qt::Key_Return, Qt::Key_Escape, Qt::Key_1, Qt::Key_7 })
        press(form, key);
    QVERIFY(form.isVisible());
    QCOMPARE(form.Tag(), 4);
    QCOMPARE(form.windowTitle(), caption);
    QCOMPARE(memoLines(mInstruction), ClosingLines);
}

void tst_MainWindow::wholeSelfAssessmentByKeys()
{
    auto form = openForm();
    verifyStartPage(*form);
    FIND(QComboBox, cbForm, *form, "cbForm");
    FIND(QGroupBox, gbSubject, *form, "gbSubject");
    FIND(QGroupBox, gbAssessor, *form, "gbAssessor");
    FIND(QWidget, BtnEnter, *form, "BtnEnter");
    FIND(QLineEdit, edSubjectName, *form, "edSubjectName");
    FIND(QLineEdit, edSubjectJob, *form, "edSubjectJob");

    press(*form, Qt::Key_Return);
    QCOMPARE(form->windowTitle(), u"Вы не указали форму оценки"_s);

    cbForm->setFocus();
    press(*form, Qt::Key_Down);
    QCOMPARE(cbForm->currentText(), u"Самооценка"_s);
    QVERIFY(gbSubject->isVisible());
    QCOMPARE(gbSubject->title(), u"Ваши данные"_s);
    QVERIFY(!gbAssessor->isVisible());
    QVERIFY(BtnEnter->isVisible());

    press(*form, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edSubjectName);
    typeText(edSubjectName, u"Иванов И.И."_s);
    press(*form, Qt::Key_Return);
    QCOMPARE(form->windowTitle(), u"Вы не указали вашу должность"_s);
    press(*form, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), edSubjectJob);
    typeText(edSubjectJob, u"Начальник отдела"_s);

    QCursor::setPos(300, 300);
    press(*form, Qt::Key_Return);
    verifyTestStarted(*form);
    FIND(QGroupBox, gbQuestions, *form, "gbQuestions");
    FIND(QPlainTextEdit, mInstruction, *form, "mInstruction");
    QCOMPARE(form->windowTitle(), u"KVIR.QEL - Самооценка"_s);
    QCOMPARE(gbQuestions->title(), u"Панель вопросов."_s);
    QCOMPARE(memoLines(mInstruction), Resource::mainInstruction(0));

    for (int item = 1; item <= Resource::ItemCount; ++item) {
        verifyItemShown(*form, item);
        if (QTest::currentTestFailed())
            return;
        if (item == Resource::PartTwoFirstItem)
            QCOMPARE(memoLines(mInstruction), Resource::partTwoIntroduction(0));
        if (item == 1) {
            // Enter without an answer does nothing.
            press(*form, Qt::Key_Return);
            verifyItemShown(*form, 1);
        }
        if (item == 5) {
            // A changed mind: the later digit counts.
            press(*form, Qt::Key_2);
            verifyAnswerShown(*form, 2);
        }
        press(*form, Qt::Key(Qt::Key_0 + answerFor(item)));
        verifyAnswerShown(*form, answerFor(item));
        if (QTest::currentTestFailed())
            return;
        if (item == Resource::ItemCount)
            QCursor::setPos(300, 300);
        press(*form, Qt::Key_Return);
    }

    verifyFinished(*form);
    for (int item = 1; item <= Resource::ItemCount; ++item)
        QCOMPARE(form->controller().state().Answers[std::size_t(item - 1)], answerFor(item));
}

void tst_MainWindow::wholeOtherAssessmentByClicks()
{
    auto form = openForm();
    verifyStartPage(*form);
    FIND(QComboBox, cbForm, *form, "cbForm");
    FIND(QGroupBox, gbSubject, *form, "gbSubject");
    FIND(QGroupBox, gbAssessor, *form, "gbAssessor");
    FIND(QPushButton, BtnEnter, *form, "BtnEnter");
    FIND(QLineEdit, edSubjectName, *form, "edSubjectName");
    FIND(QLineEdit, edSubjectJob, *form, "edSubjectJob");
    FIND(QLineEdit, edAssessorName, *form, "edAssessorName");
    FIND(QLineEdit, edAssessorJob, *form, "edAssessorJob");

    // Open the list by its arrow and click "Оценка подчиненного". The list
    // ignores a release that comes too soon after it opened, as a person's
    // second click never does; so the click is repeated until it is taken.
    QTest::mouseClick(cbForm, Qt::LeftButton, {}, { cbForm->width() - 8, cbForm->height() / 2 });
    QAbstractItemView *list = cbForm->view();
    QTRY_VERIFY(list->isVisible());
    const QPoint itemCentre = list->visualRect(list->model()->index(2, 0)).center();
    auto clickItem = [&] {
        if (list->isVisible())
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemCentre);
        return cbForm->currentIndex() == 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(clickItem(), 5000);
    QCOMPARE(cbForm->currentText(), u"Оценка подчиненного"_s);
    QVERIFY(gbSubject->isVisible());
    QVERIFY(gbAssessor->isVisible());
    QCOMPARE(gbSubject->title(), u"Данные оцениваемого"_s);

    typeInto(edSubjectName, u"Петров П.П."_s);
    typeInto(edSubjectJob, u"Главный инженер"_s);
    typeInto(edAssessorName, u"Сидоров С.С."_s);
    QTest::mouseClick(BtnEnter, Qt::LeftButton);
    QCOMPARE(form->windowTitle(), u"Вы не указали вашу должность"_s);
    QCOMPARE(form->Tag(), 0);
    typeInto(edAssessorJob, u"Инженер"_s);

    QCursor::setPos(300, 300);
    QTest::mouseClick(BtnEnter, Qt::LeftButton);
    verifyTestStarted(*form);
    FIND(QGroupBox, gbQuestions, *form, "gbQuestions");
    FIND(QPlainTextEdit, mInstruction, *form, "mInstruction");
    FIND(QPushButton, bbContinue, *form, "bbContinue");
    QCOMPARE(form->windowTitle(), u"KVIR.QEL - Оценка подчиненного - Сидоров С.С."_s);
    QCOMPARE(gbQuestions->title(), u"Панель вопросов.  Характеризуемый - Петров П.П."_s);
    QCOMPARE(memoLines(mInstruction), Resource::mainInstruction(2));

    for (int item = 1; item <= Resource::ItemCount; ++item) {
        verifyItemShown(*form, item);
        if (QTest::currentTestFailed())
            return;
        if (item == Resource::PartTwoFirstItem)
            QCOMPARE(memoLines(mInstruction), Resource::partTwoIntroduction(2));
        if (item == 1) {
            // Continue is disabled until an answer is chosen.
            QTest::mouseClick(bbContinue, Qt::LeftButton);
            verifyItemShown(*form, 1);
        }
        if (item == 7) {
            // The button that is down stays down when clicked again.
            QTest::mouseClick(answerButton(*form, 3), Qt::LeftButton);
            QTest::mouseClick(answerButton(*form, 3), Qt::LeftButton);
            verifyAnswerShown(*form, 3);
        }
        QTest::mouseClick(answerButton(*form, answerFor(item)), Qt::LeftButton);
        verifyAnswerShown(*form, answerFor(item));
        if (QTest::currentTestFailed())
            return;
        if (item == Resource::ItemCount)
            QCursor::setPos(300, 300);
        QTest::mouseClick(bbContinue, Qt::LeftButton);
    }

    verifyFinished(*form);
    for (int item = 1; item <= Resource::ItemCount; ++item)
        QCOMPARE(form->controller().state().Answers[std::size_t(item - 1)], answerFor(item));
}

// Text typed over the chosen form is free text: the buttons stay, the detail
// groups stay as they were, and Enter reports that no form is chosen.
void tst_MainWindow::freeTextInFormCombo()
{
    auto form = openForm();
    FIND(QComboBox, cbForm, *form, "cbForm");
    FIND(QGroupBox, gbSubject, *form, "gbSubject");
    FIND(QWidget, BtnEnter, *form, "BtnEnter");
    cbForm->setFocus();
    press(*form, Qt::Key_Down);
    QCOMPARE(form->formIndex(), 0);
    QCOMPARE(form->formText(), u"Самооценка"_s);

    press(*form, Qt::Key_Backspace);
    QCOMPARE(cbForm->currentText(), u"Самооценк"_s);
    QCOMPARE(form->formIndex(), -1);
    QVERIFY(gbSubject->isVisible());
    QVERIFY(BtnEnter->isVisible());
    press(*form, Qt::Key_Return);
    QCOMPARE(form->windowTitle(), u"Вы не указали форму оценки"_s);
    QCOMPARE(form->Tag(), 0);
}

void tst_MainWindow::startSelfAssessment(TForm1 &form)
{
    FIND(QComboBox, cbForm, form, "cbForm");
    FIND(QLineEdit, edSubjectName, form, "edSubjectName");
    FIND(QLineEdit, edSubjectJob, form, "edSubjectJob");
    FIND(QPushButton, BtnEnter, form, "BtnEnter");
    cbForm->setCurrentIndex(0);
    typeInto(edSubjectName, u"Иванов И.И."_s);
    typeInto(edSubjectJob, u"Начальник отдела"_s);
    QTest::mouseClick(BtnEnter, Qt::LeftButton);
    QCOMPARE(form.Tag(), 2);
}

// Enter on a focused push button clicks that button and goes no further; Enter
// anywhere else goes to the key handler, whatever the focused control does
// with it.
void tst_MainWindow::enterOnFocusedControl_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("subjectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("open");

    QTest::newRow("BtnExit closes")
        << u"BtnExit"_s << QString() << u"KVIR - Опросник Тиворан"_s << false;
    QTest::newRow("BtnEnter runs the checks")
        << u"BtnEnter"_s << QString() << u"Вы не указали вашу Фамилию И.О."_s << true;
    QTest::newRow("edit runs the checks")
        << u"edSubjectName"_s << u"Иванов И.И."_s << u"Вы не указали вашу должность"_s << true;
    QTest::newRow("combo runs the checks")
        << u"cbForm"_s << QString() << u"Вы не указали вашу Фамилию И.О."_s << true;
}

void tst_MainWindow::enterOnFocusedControl()
{
    QFETCH(QString, focus);
    QFETCH(QString, subjectName);
    QFETCH(QString, caption);
    QFETCH(bool, open);

    auto form = openForm();
    FIND(QComboBox, cbForm, *form, "cbForm");
    FIND(QLineEdit, edSubjectName, *form, "edSubjectName");
    cbForm->setCurrentIndex(0);
    edSubjectName->setText(subjectName);
    auto *target = form->findChild<QWidget *>(focus);
    QVERIFY2(target, qPrintable(focus));
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);

    press(*form, Qt::Key_Return);
    QCOMPARE(form->isVisible(), open);
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->Tag(), 0);
}

void tst_MainWindow::enterOnFocusedContinueContinuesOnce()
{
    auto form = openForm();
    startSelfAssessment(*form);
    FIND(QPushButton, bbContinue, *form, "bbContinue");
    CountingObserver observer;
    form->controller().setObserver(&observer);

    press(*form, Qt::Key_3);
    bbContinue->setFocus();
    QCOMPARE(QApplication::focusWidget(), bbContinue);
    press(*form, Qt::Key_Return);
    form->controller().setObserver(nullptr);

    QCOMPARE(observer.continues, 1);
    verifyItemShown(*form, 2);
    QCOMPARE(form->controller().state().Answers[0], 3);
}

// Only the main keyboard's 1 to 7 answer; the keypad's digits and keys whose
// Qt codes happen to end in those bytes (F2 is 0x01000031) do not.
void tst_MainWindow::answerKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("answer");

    QTest::newRow("1") << int(Qt::Key_1) << int(Qt::NoModifier) << 1;
    QTest::newRow("4") << int(Qt::Key_4) << int(Qt::NoModifier) << 4;
    QTest::newRow("7") << int(Qt::Key_7) << int(Qt::NoModifier) << 7;
    QTest::newRow("8") << int(Qt::Key_8) << int(Qt::NoModifier) << 0;
    QTest::newRow("0") << int(Qt::Key_0) << int(Qt::NoModifier) << 0;
    QTest::newRow("keypad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << 0;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 0;
    QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier) << 0;
    QTest::newRow("F7") << int(Qt::Key_F7) << int(Qt::NoModifier) << 0;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << 0;
    QTest::newRow("letter") << int(Qt::Key_Q) << int(Qt::NoModifier) << 0;
}

void tst_MainWindow::answerKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, answer);

    auto form = openForm();
    startSelfAssessment(*form);
    CountingObserver observer;
    form->controller().setObserver(&observer);
    press(*form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    form->controller().setObserver(nullptr);

    // A key handed on to the parents of the focused control is still one press.
    QCOMPARE(observer.answers, answer == 0 ? 0 : 1);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Tag(), 2);
    QCOMPARE(form->controller().state().Answers[0], answer);
    if (answer == 0)
        verifyItemShown(*form, 1);
    else
        verifyAnswerShown(*form, answer);
}

// The digit row answers by the key, whatever Shift, Ctrl or the layout made of
// it; the keypad's digits and the digit row's 8, 9 and 0 do not. XKB keycodes:
// 10 to 19 are the digit row "1" to "0", 24 is Q (Й), 83 and 87 the keypad's
// 4 and 1; the Windows virtual keys are '0' to '9', 'Q', and VK_NUMPAD4 and
// VK_NUMPAD1 (0x64, 0x61).
void tst_MainWindow::answerKeysByTheKeysOwnCode_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("scanCode");
    QTest::addColumn<uint>("virtualKey");
    QTest::addColumn<int>("answer");

    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("us 1") << int(Qt::Key_1) << none << u"1"_s << 10u << uint('1') << 1;
    QTest::newRow("us Shift+1 (!)")
        << int(Qt::Key_Exclam) << shift << u"!"_s << 10u << uint('1') << 1;
    QTest::newRow("us Shift+4 ($)")
        << int(Qt::Key_Dollar) << shift << u"$"_s << 13u << uint('4') << 4;
    QTest::newRow("us Shift+7 (&)")
        << int(Qt::Key_Ampersand) << shift << u"&"_s << 16u << uint('7') << 7;
    QTest::newRow("us Ctrl+5") << int(Qt::Key_5) << ctrl << QString() << 14u << uint('5') << 5;
    QTest::newRow("us Ctrl+Shift+2 (@)")
        << int(Qt::Key_At) << (ctrl | shift) << QString() << 11u << uint('2') << 2;
    QTest::newRow("ru 6") << int(Qt::Key_6) << none << u"6"_s << 15u << uint('6') << 6;
    QTest::newRow("ru Shift+2 (\")")
        << int(Qt::Key_QuoteDbl) << shift << u"\""_s << 11u << uint('2') << 2;
    QTest::newRow("ru Shift+3 (№)") << 0x2116 << shift << u"№"_s << 12u << uint('3') << 3;
    QTest::newRow("ru Shift+4 (;)")
        << int(Qt::Key_Semicolon) << shift << u";"_s << 13u << uint('4') << 4;
    QTest::newRow("ru Shift+6 (:)")
        << int(Qt::Key_Colon) << shift << u":"_s << 15u << uint('6') << 6;
    QTest::newRow("ru Shift+7 (?)")
        << int(Qt::Key_Question) << shift << u"?"_s << 16u << uint('7') << 7;
    QTest::newRow("fr 1 (&)") << int(Qt::Key_Ampersand) << none << u"&"_s << 10u << uint('1') << 1;
    QTest::newRow("fr 3 (\")") << int(Qt::Key_QuoteDbl) << none << u"\""_s << 12u << uint('3') << 3;
    QTest::newRow("us 8") << int(Qt::Key_8) << none << u"8"_s << 17u << uint('8') << 0;
    QTest::newRow("us 0") << int(Qt::Key_0) << none << u"0"_s << 19u << uint('0') << 0;
    QTest::newRow("us Shift+9 (()")
        << int(Qt::Key_ParenLeft) << shift << u"("_s << 18u << uint('9') << 0;
    QTest::newRow("ru Й") << 0x419 << none << u"й"_s << 24u << uint('Q') << 0;
    QTest::newRow("keypad 4") << int(Qt::Key_4) << int(Qt::KeypadModifier) << u"4"_s << 83u << 0x64u
                              << 0;
    QTest::newRow("keypad 1") << int(Qt::Key_1) << int(Qt::KeypadModifier) << u"1"_s << 87u << 0x61u
                              << 0;
}

void tst_MainWindow::answerKeysByTheKeysOwnCode()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(uint, scanCode);
    QFETCH(uint, virtualKey);
    QFETCH(int, answer);

    auto form = openForm();
    startSelfAssessment(*form);
    CountingObserver observer;
    form->controller().setObserver(&observer);
    pressKeyOfCode(
        *form, Qt::Key(key), Qt::KeyboardModifiers(modifiers), text, scanCode, virtualKey);
    form->controller().setObserver(nullptr);

    QCOMPARE(observer.answers, answer == 0 ? 0 : 1);
    QCOMPARE(form->Tag(), 2);
    QCOMPARE(form->controller().state().Answers[0], answer);
    if (answer == 0)
        verifyItemShown(*form, 1);
    else
        verifyAnswerShown(*form, answer);
}

// During the test the start page is out of reach: Tab never lands on it, so
// Enter can never restart the test and wipe the answers.
// A key repaints the controls it changes and nothing beneath or around them:
// not the window, its pages, the test page, the scale's group, the status bar
// around its line, nor the item and instruction memos unless the item changes.
void tst_MainWindow::keyRepaintsOnlyWhatItChanges_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("changed");

    QTest::newRow("digit") << int(
        Qt::Key_4) << QStringList { u"sbAnswer4"_s, u"bbContinue"_s, u"sbShotInstrPanel0"_s };
    QTest::newRow("Enter") << int(Qt::Key_Return)
                           << QStringList { u"sbAnswer4"_s, u"bbContinue"_s, u"sbShotInstrPanel0"_s,
                                  u"mQuestion viewport"_s };
}

void tst_MainWindow::keyRepaintsOnlyWhatItChanges()
{
    QFETCH(int, key);
    QFETCH(QStringList, changed);

    auto form = openForm();
    startSelfAssessment(*form);
    settle();
    // Two items first, so that every look the controls take is made once.
    for (int item = 0; item < 2; ++item) {
        press(*form, Qt::Key_4);
        settle();
        press(*form, Qt::Key_Return);
        settle();
    }
    if (key == Qt::Key_Return) {
        press(*form, Qt::Key_4);
        settle();
    }
    PaintCounter counter(form.get());
    press(*form, Qt::Key(key));
    settle();
    QVERIFY(!counter.counts.isEmpty());
    QStringList unchanged;
    for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it) {
        if (!changed.contains(it.key()))
            unchanged << u"%1 (%2)"_s.arg(it.key()).arg(it.value());
    }
    QVERIFY2(unchanged.isEmpty(), qPrintable(u"painted again: "_s + unchanged.join(u", "_s)));
    // A new status text changes no size: nothing is laid out again, up to
    // the window (whose layout would start an animation of the page).
    QVERIFY2(
        counter.laidOut.isEmpty(), qPrintable(u"laid out: "_s + counter.laidOut.join(u", "_s)));
}

void tst_MainWindow::startPageUnreachableByTabDuringTest()
{
    auto form = openForm();
    startSelfAssessment(*form);
    FIND(QWidget, PaPassword, *form, "PaPassword");
    press(*form, Qt::Key_5);
    QPushButton *firstButton = answerButton(*form, 1);

    for (Qt::Key key : { Qt::Key_Tab, Qt::Key_Backtab }) {
        for (int step = 0; step < 12; ++step) {
            press(*form, key);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(!PaPassword->isAncestorOf(focus), qPrintable(focus->objectName()));
        }
    }
    QCOMPARE(form->Tag(), 2);
    QCOMPARE(answerButton(*form, 1), firstButton);
    verifyAnswerShown(*form, 5);
}

// The controls keep their designed places from the top-left corner at any
// window size, and the status bar keeps to the bottom edge.
void tst_MainWindow::designedPositionsKept_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("designed") << QSize(1021, 703);
    QTest::newRow("large screen") << QSize(1900, 1040);
}

void tst_MainWindow::designedPositionsKept()
{
    QFETCH(QSize, size);

    auto form = openForm();
    QCOMPARE(form->centralWidget()->size(), QSize(1021, 703));
    startSelfAssessment(*form);
    FIND(QWidget, paTest, *form, "paTest");
    FIND(QStatusBar, sbShotInstr, *form, "sbShotInstr");
    // The window menu's bar lies above the client area.
    form->resize(size + QSize(0, form->menuWidget() ? form->menuWidget()->height() : 0));

    QCOMPARE(form->centralWidget()->size(), size);
    QCOMPARE(paTest->geometry(), QRect(QPoint(0, 0), size));
    const struct
    {
        const char *name;
        QRect geometry;
    } controls[] = {
        { "gbForm", { 319, 88, 338, 81 } },
        { "BtnEnter", { 288, 608, 145, 33 } },
        { "BtnExit", { 552, 608, 145, 33 } },
        { "gbInstr", { 8, 8, 1008, 353 } },
        { "gbQuestions", { 28, 381, 968, 103 } },
        { "gbAnswer", { 32, 506, 961, 167 } },
    };
    for (const auto &control : controls) {
        auto *widget = form->findChild<QWidget *>(QString::fromLatin1(control.name));
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
    }
    QPushButton *fourth = answerButton(*form, 4);
    QVERIFY2(fourth, "sbAnswer4 missing");
    QCOMPARE(fourth->geometry(), QRect(52 + 136 * 3, 30, 40, 36));
    QCOMPARE(sbShotInstr->geometry(), QRect(0, size.height() - 22, size.width(), 22));
    // The status line is held at a fixed size, made anew as its bar changes size.
    FIND(QLabel, status, *form, "sbShotInstrPanel0");
    QVERIFY2(status->geometry().left() < 8 && status->geometry().right() > size.width() - 8,
        qPrintable(u"the status line at %1 px wide"_s.arg(status->width())));
}

// Continue has to stay clear of the status bar, and of the scale drawing, even
// in the smallest window there can be; and that window, menu bar included,
// has to leave room on a 1024 x 768 screen for a title bar and a desktop panel.
void tst_MainWindow::continueClearAtSmallestSize()
{
    auto form = openForm();
    QVERIFY2(
        form->menuWidget() && form->menuWidget()->isVisible(), "the window menu's bar is missing");
    startSelfAssessment(*form);
    FIND(QWidget, paTest, *form, "paTest");
    FIND(QWidget, gbAnswer, *form, "gbAnswer");
    FIND(QPushButton, bbContinue, *form, "bbContinue");
    FIND(QStatusBar, sbShotInstr, *form, "sbShotInstr");

    form->resize(1, 1);
    QCOMPARE(form->size(), form->minimumSizeHint());
    constexpr int titleBarAndPanels = 90;
    QVERIFY2(
        form->height() <= 768 - titleBarAndPanels, qPrintable(QString::number(form->height())));
    QVERIFY2(form->width() <= 1024 - 2 * 4, qPrintable(QString::number(form->width())));

    const QRect page = paTest->rect();
    const QRect button = bbContinue->geometry();
    QVERIFY(sbShotInstr->isVisible());
    QVERIFY(bbContinue->isVisible());
    QVERIFY2(page.contains(button), "Continue outside the window");
    QVERIFY2(!button.intersects(sbShotInstr->geometry()), "Continue under the status bar");
    const auto scaleParts = gbAnswer->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QVERIFY(scaleParts.size() >= 17); // axis, 7 ticks, 2 labels, 7 buttons
    for (const QWidget *part : scaleParts) {
        const QRect partOnPage(gbAnswer->mapTo(paTest, part->pos()), part->size());
        QVERIFY2(!button.intersects(partOnPage), qPrintable(part->objectName()));
    }
    QVERIFY(
        QApplication::widgetAt(bbContinue->mapToGlobal(bbContinue->rect().center())) == bbContinue);
}

void tst_MainWindow::instructionKeepsLinesAsGiven()
{
    auto form = openForm();
    const QStringList lines
        = { u" "_s, u"   Заголовок."_s, u" "_s, QString(), u"Текст"_s, QString() };
    form->replaceInstruction(lines);
    FIND(QPlainTextEdit, mInstruction, *form, "mInstruction");
    QCOMPARE(memoLines(mInstruction), lines);
    QCOMPARE(mInstruction->document()->blockCount(), int(lines.size()));
}

// What the participant must read is never cut off: every form name fits the
// combo, every instruction line stays one line of the memo (the blocks are
// wrapped by hand), and every item fits the two lines of the question memo.
void tst_MainWindow::textsFitTheirControls()
{
    auto form = openForm();
    FIND(QComboBox, cbForm, *form, "cbForm");
    startSelfAssessment(*form);
    FIND(QPlainTextEdit, mInstruction, *form, "mInstruction");
    FIND(QPlainTextEdit, mQuestion, *form, "mQuestion");

    const QFontMetrics comboMetrics(cbForm->font());
    const int comboRoom = cbForm->lineEdit()->width() - 4; // QLineEdit's own text margins
    for (int index = 0; index < cbForm->count(); ++index) {
        const QString text = cbForm->itemText(index);
        QVERIFY2(comboMetrics.horizontalAdvance(text) <= comboRoom, qPrintable(text));
    }

    auto lineCounts = [](const QPlainTextEdit *memo) {
        auto *layout = qobject_cast<QPlainTextDocumentLayout *>(memo->document()->documentLayout());
        QList<int> counts;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
            layout->ensureBlockLayout(block);
            counts.append(block.layout()->lineCount());
        }
        return counts;
    };
    // The longest lines the texts may have, whatever the current wording.
    const QStringList longest = {
        u"ПОМНИТЕ: цифры от 1 до 7 отражают то, насколько точно каждое высказывание характеризует"_s
    };
    const QString longestItem = u"69. Выполнение задач, которые вы ставите перед коллективом, дает "
                                u"работникам возможность сделать важный вклад в общее дело."_s;
    const QList<QStringList> blocks
        = { longest, Resource::mainInstruction(0), Resource::mainInstruction(1),
              Resource::partTwoIntroduction(0), Resource::partTwoIntroduction(1) };
    for (const QStringList &block : blocks) {
        form->replaceInstruction(block);
        const QList<int> counts = lineCounts(mInstruction);
        for (qsizetype line = 0; line < counts.size(); ++line)
            QVERIFY2(counts[line] == 1, qPrintable(block[line]));
    }
    QStringList items = { longestItem };
    for (int item = 1; item <= Resource::ItemCount; ++item)
        items.append(Resource::itemText(item));
    for (const QString &item : items) {
        form->setQuestionText(item);
        QVERIFY2(lineCounts(mQuestion).value(0) <= 2, qPrintable(item));
    }
}

// The item memo places its text by the font's own advances, without shaping
// it: each item must come out glyph for glyph where shaping would put it, in
// the same lines.
void tst_MainWindow::itemsPlacedAsShapedTextWouldBe()
{
    auto form = openForm();
    startSelfAssessment(*form);
    FIND(QPlainTextEdit, mQuestion, *form, "mQuestion");
    QFont shaped = mQuestion->font();
    shaped.setStyleStrategy(QFont::StyleStrategy(shaped.styleStrategy() & ~QFont::PreferNoShaping));

    // Each line's characters, and each glyph with its place.
    const auto placed = [](QTextLayout &layout) {
        QStringList lines;
        for (int index = 0; index < layout.lineCount(); ++index) {
            const QTextLine line = layout.lineAt(index);
            QString text = u"%1+%2:"_s.arg(line.textStart()).arg(line.textLength());
            for (const QGlyphRun &run : line.glyphRuns()) {
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype glyph = 0; glyph < glyphs.size(); ++glyph)
                    text += u" %1@%2,%3"_s.arg(glyphs[glyph])
                                .arg(positions[glyph].x())
                                .arg(positions[glyph].y());
            }
            lines << text;
        }
        return lines;
    };
    auto *documentLayout
        = qobject_cast<QPlainTextDocumentLayout *>(mQuestion->document()->documentLayout());
    for (int item = 1; item <= Resource::ItemCount; ++item) {
        form->setQuestionText(Resource::itemText(item));
        const QTextBlock block = mQuestion->document()->begin();
        documentLayout->ensureBlockLayout(block);
        QTextLayout *shown = block.layout();
        QTextLayout reference(block.text(), shaped, mQuestion->viewport());
        reference.setTextOption(shown->textOption());
        reference.beginLayout();
        for (int line = 0; line < shown->lineCount(); ++line) {
            QTextLine next = reference.createLine();
            QVERIFY(next.isValid());
            next.setLineWidth(shown->lineAt(line).width());
            next.setPosition(shown->lineAt(line).position());
        }
        QVERIFY(!reference.createLine().isValid());
        reference.endLayout();
        QCOMPARE(placed(*shown), placed(reference));
    }
}

void tst_MainWindow::soundResources_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("seconds");

    QTest::newRow("ID_start") << u"ID_start"_s << 2.1;
    QTest::newRow("ID_START") << u"ID_START"_s << 2.1;
    QTest::newRow("ID_Finish") << u"ID_Finish"_s << 1.9;
    QTest::newRow("id_finish") << u"id_finish"_s << 1.9;
}

// Each clip is a plain PCM WAVE file of the length it is meant to have, in the
// one format every QSoundEffect backend plays: 22 050 Hz, mono. They are read
// from where the player plays them: Qt resources, or the .exe's own on Windows.
void tst_MainWindow::soundResources()
{
    QFETCH(QString, name);
    QFETCH(double, seconds);

    const QByteArray wave = SoundPlayer::clip(name);
    QVERIFY(wave.size() > 44);
    QCOMPARE(wave.left(4), QByteArray("RIFF"));
    QCOMPARE(wave.mid(8, 8), QByteArray("WAVEfmt "));
    const auto *bytes = reinterpret_cast<const uchar *>(wave.constData());
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 20), quint16(1)); // PCM
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 22), quint16(1)); // mono
    QCOMPARE(qFromLittleEndian<quint32>(bytes + 24), quint32(22050));
    const quint16 bytesPerFrame = qFromLittleEndian<quint16>(bytes + 32);
    QCOMPARE(wave.mid(36, 4), QByteArray("data"));
    const quint32 dataBytes = qFromLittleEndian<quint32>(bytes + 40);
    QCOMPARE(qsizetype(dataBytes), wave.size() - 44);
    const double length = double(dataBytes) / bytesPerFrame / 22050.0;
    QVERIFY2(qAbs(length - seconds) < 0.1, qPrintable(QString::number(length)));
}

// Without a sound device the program stays silent and goes on at once; the
// clips still load, so that they would play where there is one.
void tst_MainWindow::soundsPlayWithoutDevice()
{
    SoundPlayer player;
    QElapsedTimer timer;
    timer.start();
    player.play(u"ID_start"_s);
    player.play(u"ID_Finish"_s);
    player.play(u"ID_start"_s);
    player.play(u"no such sound"_s);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(SoundPlayer::clip(u"no such sound"_s).isEmpty());

#ifndef Q_OS_WIN
    // One output for each clip, its samples open to be read from.
    const auto outputs = player.findChildren<QAudioSink *>();
    QCOMPARE(outputs.size(), 2);
    for (const QAudioSink *output : outputs) {
        const auto *samples = output->findChild<QFile *>();
        QVERIFY2(samples && samples->isOpen(), qPrintable(output->objectName()));
    }
#endif
}

// The closing sound is read as the test starts, not at the start page nor at
// the finish, where playing a clip not yet read would wait for it.
void tst_MainWindow::finishSoundReadFromTheTestStart()
{
    auto form = openForm();
#ifndef Q_OS_WIN
    const auto finishSound
        = [&] { return form->findChild<QAudioSink *>(u":/sounds/ID_FINISH.wav"_s); };
    QVERIFY(!finishSound());
#endif
    startSelfAssessment(*form);
    verifyTestStarted(*form);
#ifndef Q_OS_WIN
    const QAudioSink *sound = finishSound();
    QVERIFY2(sound, "the closing sound is not ready as the test starts");
    const auto *samples = sound->findChild<QFile *>();
    QVERIFY(samples && samples->isOpen());
    QCOMPARE(sound->state(), QAudio::StoppedState);
#endif
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
