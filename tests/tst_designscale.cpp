// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArtworkResources.h"
#include "content/Resource.h"
#include "tests/platform/TestPlatform.h"
#include "ui/DesignScale.h"
#include "ui/TForm1.h"

#include <QtTest/QtTest>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Checks that a window laid out for a 1021 by 703 client area still fits small or high-density
// screens once scaled down. The arithmetic is tested first, on plain numbers and rectangles; then
// real TForm1 windows are shown on simulated screens and their widgets measured. The constant
// below is the unscaled client size, from which both the table of factors and the last test work.
// The screens are fixed in main before the application exists, and the window tests find them by
// name.
constexpr QSize DesignedClient(1021, 703);

// Gives null when no screen has that name, so callers check the result before using it. The match
// is exact, spaces and percent sign included.
QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// Number of display lines each paragraph takes after wrapping at the memo's present width and
// font. A result of 1 means the paragraph did not wrap.
QList<int> lineCounts(const QPlainTextEdit *memo)
{
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(memo->document()->documentLayout());
    QList<int> counts;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        // QPlainTextEdit lays paragraphs out lazily, so one that has not been painted yet may have
        // no lines to count until this call.
        layout->ensureBlockLayout(block);
        counts.append(block.layout()->lineCount());
    }
    return counts;
}

} // namespace

// Runs on the offscreen platform with the screens of offscreen-screens.json:
// small laptop and desktop screens at 100 %, 150 % and 200 %, each given in
// logical pixels with its device pixel ratio, as Qt sees a scaled screen.
class tst_DesignScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fittingFactor_data();
    void fittingFactor();
    void rectsKeepMeetingEdges();
    void wholeWindowOnScreen_data();
    void wholeWindowOnScreen();
    void followsTheWindowToAnotherScreen();
};

// Qt Test runs this once, ahead of the test functions, so the resources and fonts are in place
// before the first TForm1 is built. The screen count stops the run early if the configured screens
// did not load.
void tst_DesignScale::initTestCase()
{
    initArtworkResources();
    TestPlatform::useFontStandIns();
    QCOMPARE(QGuiApplication::screens().size(), 4);
}

// Screens in logical pixels; chrome is the menu bar and the window frame.
void tst_DesignScale::fittingFactor_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("chrome");
    QTest::addColumn<qreal>("devicePixelRatio");
    QTest::addColumn<qreal>("factor");

    // Each expected factor is the smaller of (available - chrome) / designed for width and height,
    // held between 1 / devicePixelRatio and 1. Here both quotients exceed 1, so the upper limit
    // applies.
    QTest::newRow("100 %, 1920x1080") << QSize(1920, 1040) << QSize(0, 25) << 1.0 << 1.0;
    // The height would ask for (738 - 56) / 703 = 0.97, but at ratio 1 the lower limit is 1 as
    // well, so the window stays too tall rather than shrink.
    QTest::newRow("100 %, 1024x768, too small: as designed")
        << QSize(1024, 738) << QSize(8, 56) << 1.0 << 1.0;
    QTest::newRow("125 %, 1920x1080, fits") << QSize(1536, 864) << QSize(0, 25) << 1.25 << 1.0;
    // The height decides: 720 - 25 = 695 rows for 703 designed ones, while the width has room to
    // spare.
    QTest::newRow("150 %, 1920x1080") << QSize(1280, 720) << QSize(0, 25) << 1.5 << 695.0 / 703;
    QTest::newRow("200 %, 1920x1080") << QSize(960, 540) << QSize(0, 25) << 2.0 << 515.0 / 703;
    QTest::newRow("200 %, 1920x1080, panel and frame")
        << QSize(960, 516) << QSize(4, 44) << 2.0 << 472.0 / 703;
    QTest::newRow("150 %, 1366x768") << QSize(910, 512) << QSize(0, 25) << 1.5 << 487.0 / 703;
    // The height would give (490 - 55) / 703 = 0.619, below the limit of 1 / 1.5 = 0.667, so the
    // limit is expected.
    QTest::newRow("150 %, 1366x768, panel and frame: one pixel a pixel")
        << QSize(910, 490) << QSize(8, 55) << 1.5 << 1 / 1.5;
    QTest::newRow("200 %, 1366x768") << QSize(683, 384) << QSize(0, 25) << 2.0 << 0.5107;
    QTest::newRow("300 %, 1366x768: one pixel a pixel")
        << QSize(455, 256) << QSize(0, 25) << 3.0 << 1 / 3.0;
    // The width gives 600 / 1021 = 0.588; the height quotient is above 1 and has no say.
    QTest::newRow("200 %, narrow and tall: the width decides")
        << QSize(600, 1200) << QSize(0, 25) << 2.0 << 600.0 / 1021;
    // At ratio 0.5 the lower limit would be 2, so this row pins down that the upper limit of 1
    // wins.
    QTest::newRow("50 %: as designed") << QSize(3840, 2160) << QSize(0, 25) << 0.5 << 1.0;
}

void tst_DesignScale::fittingFactor()
{
    QFETCH(QSize, available);
    QFETCH(QSize, chrome);
    QFETCH(qreal, devicePixelRatio);
    QFETCH(qreal, factor);

    const qreal chosen
        = DesignScale::fittingFactor(DesignedClient, chrome, available, devicePixelRatio);
    // The tolerance leaves room for expected values written rounded, such as 0.5107 for 359 / 703.
    QVERIFY2(qAbs(chosen - factor) < 0.0005, qPrintable(QString::number(chosen)));
}

// Parts that meet in the design meet at any scale: the ticks end on the axis,
// whose ends are the first and last tick; a 1 px line never vanishes.
void tst_DesignScale::rectsKeepMeetingEdges()
{
    DesignScale scale;
    for (const qreal factor : { 1.0, 0.7326, 0.6927, 0.5, 0.41 }) {
        scale.setFactor(factor);
        // The axis covers columns 72 to 888, since 72 + 817 - 1 = 888. The last tick stands at 72
        // + 136 * 6 = 888, the same column.
        const QRect axis = scale.rect({ 72, 86, 817, 1 });
        QVERIFY(axis.height() >= 1);
        for (int tick = 0; tick < 7; ++tick) {
            const QRect line = scale.rect({ 72 + 136 * tick, 56, 1, 31 });
            QVERIFY(line.width() >= 1);
            // QRect::bottom() is the last row inside the rectangle. A tick may end within the axis
            // or on the row directly above it; a gap of even one row fails.
            QVERIFY(line.bottom() + 1 >= axis.top() && line.bottom() <= axis.bottom());
            if (tick == 0)
                QCOMPARE(line.left(), axis.left());
            if (tick == 6)
                QVERIFY(qAbs(line.right() - axis.right()) <= 1);
        }
        const QRect button = scale.rect({ 52 + 136 * 3, 30, 40, 36 });
        const QRect tick = scale.rect({ 72 + 136 * 3, 56, 1, 31 });
        // One pixel of slack is needed even at factor 1: the button spans columns 460 to 499,
        // whose integer centre is 479, while the tick is at 480.
        QVERIFY(qAbs(button.center().x() - tick.center().x()) <= 1);
    }
}

void tst_DesignScale::wholeWindowOnScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("asDesigned");

    QTest::newRow("1024x768 at 100 %, maximised") << u"1024x768 at 100 %"_s << true << true;
    QTest::newRow("1920x1080 at 200 %, maximised") << u"1920x1080 at 200 %"_s << true << false;
    QTest::newRow("1920x1080 at 200 %, no window manager")
        << u"1920x1080 at 200 %"_s << false << false;
    QTest::newRow("1366x768 at 150 %, maximised") << u"1366x768 at 150 %"_s << true << false;
    QTest::newRow("1366x768 at 150 %, no window manager")
        << u"1366x768 at 150 %"_s << false << false;
    QTest::newRow("1920x1080 at 150 %, maximised") << u"1920x1080 at 150 %"_s << true << false;
}

// The window, shown as the program shows it, with a test running: every
// control of the test page lies on the screen's available area, the texts
// still fit their memos, and at 100 % the geometry is the designed one.
void tst_DesignScale::wholeWindowOnScreen()
{
    QFETCH(QString, screen);
    QFETCH(bool, maximised);
    QFETCH(bool, asDesigned);

    QScreen *target = screenNamed(screen);
    QVERIFY2(target, qPrintable(screen));
    // A failed QVERIFY or QCOMPARE returns from the function at once; the unique_ptr still
    // destroys the window then, so it cannot linger into the next row.
    auto form = std::make_unique<TForm1>();
    // Screen and position are set before showing, so that the window is first laid out for the
    // target screen.
    form->setScreen(target);
    form->move(target->availableGeometry().topLeft());
    // Without a window manager a window asked to be maximised keeps the size
    // the program gave it, as if shown normally.
    if (maximised)
        form->showMaximized();
    else
        form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->screen(), target);

    auto *cbForm = form->findChild<QComboBox *>(u"cbForm"_s);
    auto *name = form->findChild<QLineEdit *>(u"edSubjectName"_s);
    auto *job = form->findChild<QLineEdit *>(u"edSubjectJob"_s);
    auto *enter = form->findChild<QPushButton *>(u"BtnEnter"_s);
    QVERIFY(cbForm && name && job && enter);
    cbForm->setCurrentIndex(0);
    name->setText(u"Иванов И.И."_s);
    job->setText(u"Инженер"_s);
    enter->click();
    QCOMPARE(form->Tag(), 2);
    // The test page is built as the test starts, at the scale of the moment.
    auto *gbAnswer = form->findChild<QGroupBox *>(u"gbAnswer"_s);
    auto *mInstruction = form->findChild<QPlainTextEdit *>(u"mInstruction"_s);
    auto *mQuestion = form->findChild<QPlainTextEdit *>(u"mQuestion"_s);
    QVERIFY(gbAnswer && mInstruction && mQuestion);
    form->controller().FormKeyDown('4');

    const QRect available = target->availableGeometry();
    QVERIFY2(available.contains(form->frameGeometry()),
        qPrintable(u"window %1,%2 %3x%4"_s.arg(form->frameGeometry().x())
                       .arg(form->frameGeometry().y())
                       .arg(form->frameGeometry().width())
                       .arg(form->frameGeometry().height())));
    const QWidget *page = form->findChild<QWidget *>(u"paTest"_s);
    QVERIFY2(page, "paTest missing");
    int controls = 0;
    for (const QWidget *widget : page->findChildren<QWidget *>()) {
        // Hidden widgets have no place to check, and names starting with qt_ belong to Qt's own
        // helper children, such as a scroll area's viewport.
        if (!widget->isVisible() || widget->objectName().isEmpty()
            || widget->objectName().startsWith(u"qt_"_s))
            continue;
        ++controls;
        const QRect onScreen(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        QVERIFY2(available.contains(onScreen), qPrintable(widget->objectName()));
        // Being on the screen is not enough: a control reaching past the central widget would be
        // clipped, so its rectangle is also checked in that widget's coordinates.
        QVERIFY2(form->centralWidget()->rect().contains(
                     QRect(widget->mapTo(form->centralWidget(), QPoint(0, 0)), widget->size())),
            qPrintable(widget->objectName()));
    }
    // Guards against the loop above passing because it found hardly anything to check.
    QVERIFY(controls >= 25); // the scale's 17 parts among them

    if (asDesigned) {
        QCOMPARE(gbAnswer->geometry(), QRect(32, 506, 961, 167));
        QCOMPARE(mInstruction->font().pixelSize(), 19);
        QCOMPARE(mQuestion->font().pixelSize(), 23);
    } else {
        // The designed width is 961. At ratio 2, for example, the box must be at least 481 logical
        // pixels wide, because 480 * 2 = 960 falls short.
        QVERIFY(gbAnswer->width() < 961);
        // Never below one physical pixel a designed pixel.
        QVERIFY(gbAnswer->width() * target->devicePixelRatio() >= 961);
    }

    // The blocks carry their own line breaks, so a line that wraps would spoil the layout. Texts
    // for both kinds of form go through the same window, and one index serves paragraphs and
    // entries alike, so each entry must become one paragraph.
    for (const QStringList &block : { Resource::mainInstruction(0), Resource::mainInstruction(1),
             Resource::partTwoIntroduction(0), Resource::partTwoIntroduction(1) }) {
        form->replaceInstruction(block);
        const QList<int> counts = lineCounts(mInstruction);
        for (qsizetype line = 0; line < counts.size(); ++line)
            QVERIFY2(counts[line] == 1, qPrintable(block[line]));
    }
    // Unlike the instructions, a statement may wrap, but onto no more than two lines.
    for (int item = 1; item <= Resource::ItemCount; ++item) {
        form->setQuestionText(Resource::itemText(item));
        QVERIFY2(lineCounts(mQuestion).value(0) <= 2, qPrintable(Resource::itemText(item)));
    }
}

// Taken to a screen with less room, the window lays itself out for that one
// (its size is the desktop's to set there).
void tst_DesignScale::followsTheWindowToAnotherScreen()
{
    QScreen *large = screenNamed(u"1920x1080 at 150 %"_s);
    QScreen *small = screenNamed(u"1920x1080 at 200 %"_s);
    QVERIFY(large && small);
    auto form = std::make_unique<TForm1>();
    form->setScreen(large);
    form->move(large->availableGeometry().topLeft());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *gbForm = form->findChild<QGroupBox *>(u"gbForm"_s);
    QVERIFY(gbForm);
    const int widthThere = gbForm->width();

    form->move(small->availableGeometry().topLeft());
    // The screen change and the new layout may arrive through the event loop, so both checks retry
    // until they hold or time out.
    QTRY_COMPARE(form->screen(), small);
    QTRY_VERIFY(gbForm->width() < widthThere);
    // The frame is the difference between outer and inner size. The menu bar lies inside the
    // window but outside the designed client area, so its height is added.
    const QSize chrome = form->frameGeometry().size() - form->size()
        + QSize(0, form->menuWidget()->sizeHint().height());
    const qreal factor = DesignScale::fittingFactor(
        DesignedClient, chrome, small->availableGeometry().size(), small->devicePixelRatio());
    // The box is 338 wide as designed. A factor of 0.7326 would give 247.6, so 247 and 248 both
    // pass.
    QVERIFY(qAbs(gbForm->width() - 338 * factor) <= 1);
}

int main(int argc, char *argv[])
{
    // Must precede the QApplication, which picks its platform plugin while being constructed. The
    // macro is a string literal, joined to the option text at compile time.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" KVIR_OFFSCREEN_SCREENS);
    QApplication app(argc, argv);
    tst_DesignScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designscale.moc"
