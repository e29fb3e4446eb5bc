// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ArtworkResources.h"
#include "platform/desktop/KeyboardLayout.h"
#include "tests/platform/TestPlatform.h"
#include "ui/AboutTexts.h"
#include "ui/TAboutBox.h"
#include "ui/TForm1.h"

#include <QtTest/QtTest>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace {

// A start page with a hidden form choice, standing in for the main window.
struct Fixture
{
    Fixture()
        : formChoice(new QGroupBox(u"Укажите форму оценки"_s, &page))
        , dialog(formChoice, &page)
    {
        formChoice->setObjectName(u"gbForm"_s);
        formChoice->hide();
        page.show();
    }

    QWidget page;
    QGroupBox *formChoice;
    TAboutBox dialog;
};

// The program as it starts: the main window, then the About dialog on it.
struct Program
{
    Program()
    {
        initArtworkResources();
        Form1.show();
        Form1.setAboutBox(&AboutBox);
    }

    TForm1 Form1;
    TAboutBox AboutBox { Form1.findChild<QWidget *>(u"gbForm"_s), &Form1 };
};

// The start page's controls that a participant can see; a missing page is
// named instead, so that the comparison fails with it.
QStringList visibleOnStartPage(const TForm1 &form)
{
    QStringList names;
    const auto *page = form.findChild<QWidget *>(u"PaPassword"_s);
    if (!page)
        return { u"(PaPassword missing)"_s };
    for (const QWidget *widget : page->findChildren<QWidget *>()) {
        if (widget->isVisible() && !widget->objectName().isEmpty()
            && !widget->objectName().startsWith(u"qt_"_s))
            names << widget->objectName();
    }
    names.sort();
    return names;
}

// Chooses "О программе" in the window's menu bar with the mouse.
bool chooseAboutEntry(TForm1 &form)
{
    auto *menu = form.findChild<QMenuBar *>(u"SystemMenu"_s);
    auto *entry = form.findChild<QAction *>(u"AboutItem"_s);
    if (!menu || !entry || !menu->isVisible() || entry->text() != u"О программе"_s)
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    return true;
}

} // namespace

class tst_AboutBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void frame();
    void controls_data();
    void controls();
    void shippersTextsAreNoPlaceholders();
    void okRevealsFormChoice_data();
    void okRevealsFormChoice();
    void closingOnlyHides_data();
    void closingOnlyHides();
    void titleShadowLiesRightAndBelow();

    void keyOnTheMenuActsOnce_data();
    void keyOnTheMenuActsOnce();
    void enterInTheFormListActsOnce();
    void formChoiceHasTheFocusAfterOk_data();
    void formChoiceHasTheFocusAfterOk();
    void startPageEmptyUntilAboutConfirmed();
    void closeBoxLeavesFormChoiceHidden();
    void onlyTheAboutCommandShowsTheDialog_data();
    void onlyTheAboutCommandShowsTheDialog();
};

void tst_AboutBox::initTestCase()
{
    TestPlatform::useFontStandIns();
}

void tst_AboutBox::frame()
{
    Fixture f;
    TAboutBox &dialog = f.dialog;
    QCOMPARE(dialog.objectName(), u"AboutBox"_s);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), u"About"_s);
    QCOMPARE(dialog.minimumSize(), QSize(298, 225));
    QCOMPARE(dialog.maximumSize(), QSize(298, 225));
    QVERIFY(!dialog.isModal());
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.font().family(), u"MS Sans Serif"_s);
    QCOMPARE(dialog.font().pixelSize(), 11);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!dialog.isModal());
    // Centred as a whole, its frame with it (the offscreen platform gives
    // windows a frame of a few pixels, Windows a caption as well).
    QVERIFY(dialog.frameGeometry().height() > dialog.height());
    const QPoint offCentre = dialog.frameGeometry().center() - dialog.screen()->geometry().center();
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
        qPrintable(u"the dialog's frame is %1, %2 off the screen's centre"_s.arg(offCentre.x())
                       .arg(offCentre.y())));

    // The picture is the program's icon: the main window's, or the
    // application's, also when that is set later.
    auto *appIcon = dialog.findChild<QLabel *>(u"AppIcon"_s);
    QVERIFY2(appIcon, "AppIcon missing");
    QVERIFY(appIcon->pixmap().isNull());
    QPixmap picture(64, 64);
    picture.fill(Qt::darkGreen);
    QApplication::setWindowIcon(QIcon(picture));
    QCOMPARE(appIcon->pixmap().size(), QSize(32, 32));
    QApplication::setWindowIcon(QIcon());

    QWidget mainWindow;
    mainWindow.setWindowIcon(QIcon(picture));
    TAboutBox withMainWindow(nullptr, &mainWindow);
    appIcon = withMainWindow.findChild<QLabel *>(u"AppIcon"_s);
    QVERIFY2(appIcon, "AppIcon missing");
    QCOMPARE(appIcon->pixmap().size(), QSize(32, 32));
    QCOMPARE(appIcon->pixmap().toImage().pixelColor(16, 16), QColor(Qt::darkGreen));
}

void tst_AboutBox::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // Labels sized to their text keep their top edge and their left edge (their
    // centre line when centred); they must show all of their text.
    QTest::addColumn<bool>("sizedToText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("centred");

    QTest::newRow("OKButton") << u"OKButton"_s << QRect(111, 196, 75, 25) << false << u"OK"_s
                              << QString() << false;
    QTest::newRow("Panel2") << u"Panel2"_s << QRect(8, 8, 281, 185) << false << QString()
                            << QString() << false;
    QTest::newRow("WebLabel") << u"WebLabel"_s << QRect(64, 10, 185, 15) << false << u"KVIR- QEL"_s
                              << u"RX Library Web Site"_s << true;
    QTest::newRow("AppIcon") << u"AppIcon"_s << QRect(12, 8, 32, 32) << false << QString()
                             << u"Click twice here!"_s << false;
    QTest::newRow("Label3") << u"Label3"_s << QRect(77, 22, 171, 65) << true
                            << u"Диагностика навыков и умений,\nнеобходимых менеджерам.\n"
                               u"Опросник «Тиворан»\n"_s
            + AboutTexts::author() + u"\n("_s + AboutTexts::edition() + u")"_s
                            << QString() << true;
    QTest::newRow("Label1") << u"Label1"_s << QRect(13, 76, 62, 13) << true << u" Version 2.01"_s
                            << QString() << false;
    QTest::newRow("Label2") << u"Label2"_s << QRect(13, 95, 179, 13) << true << AboutTexts::rights()
                            << QString() << false;
    QTest::newRow("Bevel1") << u"Bevel1"_s << QRect(5, 120, 271, 2) << false << QString()
                            << QString() << false;
    QTest::newRow("Label4") << u"Label4"_s << QRect(16, 128, 250, 13) << false
                            << u"Contact points are: "_s << QString() << true;
    QTest::newRow("Label5") << u"Label5"_s << QRect(16, 147, 250, 13) << false
                            << u"WWW: "_s + AboutTexts::web() << QString() << true;
    QTest::newRow("Label6") << u"Label6"_s << QRect(8, 164, 250, 13) << false
                            << u"E-Mail: "_s + AboutTexts::email() << QString() << true;
}

void tst_AboutBox::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, sizedToText);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(bool, centred);

    Fixture f;
    auto *widget = f.dialog.findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name + u" missing"_s));
    // Everything but the OK button lies on the bevelled panel.
    QCOMPARE(widget->parentWidget()->objectName(),
        name == u"OKButton"_s || name == u"Panel2"_s ? u"AboutBox"_s : u"Panel2"_s);
    QCOMPARE(widget->toolTip(), toolTip);
    QCOMPARE(widget->font().pixelSize(), 11);
    QCOMPARE(widget->font().bold(), name == u"WebLabel"_s);

    if (sizedToText) {
        QCOMPARE(widget->y(), geometry.y());
        if (centred)
            QVERIFY(qAbs(widget->geometry().center().x() - geometry.center().x()) <= 1);
        else
            QCOMPARE(widget->x(), geometry.x());
        const QFontMetrics metrics(widget->font());
        for (const QString &line : text.split(u'\n'))
            QVERIFY2(metrics.horizontalAdvance(line) <= widget->width(), qPrintable(line));
        QVERIFY(metrics.height() * int(text.count(u'\n') + 1) <= widget->height());
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }

    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(bool(label->alignment() & Qt::AlignHCenter), centred);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        QVERIFY(button->isDefault());
    }
}

// What the build settings put in the dialog reads as the program's own, never
// as an example left in: a build that sets nothing names the project and its
// licence, and a contact that is not given stays empty after its prefix.
void tst_AboutBox::shippersTextsAreNoPlaceholders()
{
    static const QRegularExpression placeholder(
        u"example|YYYY|\\.\\.\\."_s, QRegularExpression::CaseInsensitiveOption);
    Fixture f;
    for (const QString &name : { u"Label3"_s, u"Label2"_s, u"Label5"_s, u"Label6"_s }) {
        auto *label = f.dialog.findChild<QLabel *>(name);
        QVERIFY2(label, qPrintable(name + u" missing"_s));
        QVERIFY2(!label->text().contains(placeholder), qPrintable(label->text()));
        // Within the bevelled panel, as the dialog has a fixed size.
        QVERIFY2(label->geometry().right() < label->parentWidget()->width(), qPrintable(name));
    }
    for (const QString &text :
        { AboutTexts::author(), AboutTexts::edition(), AboutTexts::rights() })
        QVERIFY2(!text.isEmpty() && text.size() <= 40, qPrintable(text));
}

void tst_AboutBox::okRevealsFormChoice_data()
{
    QTest::addColumn<QTestEventList>("input");
    QTest::addColumn<bool>("onButton");

    QTestEventList click;
    click.addMouseClick(Qt::LeftButton);
    QTest::newRow("click on OK") << click << true;
    QTestEventList enter;
    enter.addKeyClick(Qt::Key_Return);
    QTest::newRow("Enter in the dialog") << enter << false;
    QTestEventList keypadEnter;
    keypadEnter.addKeyClick(Qt::Key_Enter, Qt::KeypadModifier);
    QTest::newRow("keypad Enter in the dialog") << keypadEnter << false;
    QTestEventList space;
    space.addKeyClick(Qt::Key_Space);
    QTest::newRow("Space on the focused OK") << space << false;
}

void tst_AboutBox::okRevealsFormChoice()
{
    QFETCH(QTestEventList, input);
    QFETCH(bool, onButton);

    Fixture f;
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    auto *ok = f.dialog.findChild<QPushButton *>(u"OKButton"_s);
    QVERIFY2(ok, "OKButton missing");
    QCOMPARE(f.dialog.focusWidget(), ok);

    input.simulate(onButton ? static_cast<QWidget *>(ok) : f.dialog.focusWidget());
    QVERIFY(!f.dialog.isVisible());
    QVERIFY(f.formChoice->isVisible());
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));

    // Shown again and confirmed again: the form choice simply stays visible.
    f.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!f.dialog.isVisible());
    QVERIFY(f.formChoice->isVisible());
}

void tst_AboutBox::closingOnlyHides_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("close box") << false;
    QTest::newRow("Esc") << true;
}

void tst_AboutBox::closingOnlyHides()
{
    QFETCH(bool, byEscape);

    Fixture f;
    QPointer<TAboutBox> dialog(&f.dialog);
    for (int round = 0; round < 2; ++round) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        if (byEscape)
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
        else
            QVERIFY(dialog->close());
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!f.formChoice->isVisible());
    }
}

// The caption is drawn twice: in the highlight colour one pixel to the right
// and down, then in the text colour in place. With plain colours and no
// antialiasing every highlight pixel must then sit one pixel right-down of a
// text pixel, and where the two passes overlap the text colour wins.
void tst_AboutBox::titleShadowLiesRightAndBelow()
{
    Fixture f;
    auto *webLabel = f.dialog.findChild<QLabel *>(u"WebLabel"_s);
    QVERIFY2(webLabel, "WebLabel missing");
    QPalette palette = webLabel->palette();
    palette.setColor(QPalette::Light, Qt::red);
    palette.setColor(QPalette::WindowText, Qt::blue);
    webLabel->setPalette(palette);
    QFont font = webLabel->font();
    font.setStyleStrategy(QFont::NoAntialias);
    webLabel->setFont(font);

    const QImage image = webLabel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(185, 15));
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    int redPixels = 0;
    int bluePixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == blue)
                ++bluePixels;
            if (pixel != red)
                continue;
            ++redPixels;
            QVERIFY2(x > 0 && y > 0 && image.pixel(x - 1, y - 1) == blue,
                qPrintable(
                    u"highlight pixel at %1,%2 has no text pixel up-left of it"_s.arg(x).arg(y)));
        }
    }
    QVERIFY(redPixels > 0);
    QVERIFY(bluePixels > 0);
}

// Alt puts the menu bar in charge of the keys; the key that then acts on the
// menu (Enter on "О программе", Esc leaving it) is the menu's alone and does
// not reach the window's key handler: no start check, no closed window.
void tst_AboutBox::keyOnTheMenuActsOnce_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("aboutShown");

    QTest::newRow("Enter opens About") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter opens About") << int(Qt::Key_Enter) << true;
    QTest::newRow("Esc leaves the menu") << int(Qt::Key_Escape) << false;
}

void tst_AboutBox::keyOnTheMenuActsOnce()
{
    QFETCH(int, key);
    QFETCH(bool, aboutShown);

    Program program;
    QVERIFY(QTest::qWaitForWindowActive(&program.Form1));
    auto *menu = program.Form1.findChild<QMenuBar *>(u"SystemMenu"_s);
    QVERIFY2(menu, "SystemMenu missing");
    const QString caption = program.Form1.windowTitle();

    QTest::keyClick(&program.Form1, Qt::Key_Alt);
    QTRY_COMPARE(QApplication::focusWidget(), menu);
    QTest::keyClick(menu, Qt::Key(key));

    QTRY_COMPARE(program.AboutBox.isVisible(), aboutShown);
    QCOMPARE(program.Form1.windowTitle(), caption);
    QVERIFY(program.Form1.isVisible());
    QCOMPARE(program.Form1.Tag(), 0);
}

// Enter that picks a form in the combo's open list is the list's; the start
// check does not run on it as well.
void tst_AboutBox::enterInTheFormListActsOnce()
{
    Program program;
    program.AboutBox.OKButtonClick();
    auto *cbForm = program.Form1.findChild<QComboBox *>(u"cbForm"_s);
    QVERIFY2(cbForm, "cbForm missing");
    QVERIFY(QTest::qWaitForWindowActive(&program.Form1));
    cbForm->setFocus();
    const QString caption = program.Form1.windowTitle();

    QTest::keyClick(cbForm, Qt::Key_F4);
    QTRY_VERIFY(cbForm->view()->isVisible());
    QTest::keyClick(cbForm->view(), Qt::Key_Home);
    QTest::keyClick(cbForm->view(), Qt::Key_Return);
    QTRY_VERIFY(!cbForm->view()->isVisible());
    QCOMPARE(cbForm->currentIndex(), 0);
    QCOMPARE(program.Form1.windowTitle(), caption);

    // The next Enter is the window's again.
    QTest::keyClick(cbForm, Qt::Key_Return);
    QCOMPARE(program.Form1.windowTitle(), u"Вы не указали вашу Фамилию И.О."_s);
}

// After OK the participant can go straight on with the keyboard: the form
// combo has the focus, whether OK was clicked or pressed with Enter.
void tst_AboutBox::formChoiceHasTheFocusAfterOk_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click on OK") << false;
    QTest::newRow("Enter in the dialog") << true;
}

void tst_AboutBox::formChoiceHasTheFocusAfterOk()
{
    QFETCH(bool, byKey);

    Program program;
    QVERIFY(QTest::qWaitForWindowActive(&program.Form1));
    QVERIFY(chooseAboutEntry(program.Form1));
    QTRY_COMPARE(QApplication::activeWindow(), &program.AboutBox);
    auto *ok = program.AboutBox.findChild<QPushButton *>(u"OKButton"_s);
    QVERIFY2(ok, "OKButton missing");
    if (byKey)
        QTest::keyClick(program.AboutBox.focusWidget(), Qt::Key_Return);
    else
        QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!program.AboutBox.isVisible());

    auto *cbForm = program.Form1.findChild<QComboBox *>(u"cbForm"_s);
    QVERIFY2(cbForm, "cbForm missing");
    QTRY_COMPARE(QApplication::activeWindow(), &program.Form1);
    QTRY_COMPARE(QApplication::focusWidget(), cbForm);
    // A key goes to the combo at once: Down picks the first form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(cbForm->currentText(), u"Самооценка"_s);
}

void tst_AboutBox::startPageEmptyUntilAboutConfirmed()
{
    Program program;
    QVERIFY(QTest::qWaitForWindowExposed(&program.Form1));
    QVERIFY(!program.AboutBox.isVisible());
    QCOMPARE(visibleOnStartPage(program.Form1), QStringList());
    // Off X11 the keyboard layout is left alone, and start-up goes on.
    QVERIFY(!KeyboardLayout::activateRussian());

    QVERIFY2(chooseAboutEntry(program.Form1), "no entry \"О программе\" in the menu bar");
    QTRY_VERIFY(program.AboutBox.isVisible());
    QVERIFY(!program.AboutBox.isModal());
    QCOMPARE(visibleOnStartPage(program.Form1), QStringList());

    // Chosen again while the dialog is open, it stays open,
    QVERIFY(chooseAboutEntry(program.Form1));
    QVERIFY(program.AboutBox.isVisible());

    // and in front, with the keyboard focus on OK.
    QTRY_COMPARE(QApplication::activeWindow(), &program.AboutBox);
    QTest::keyClick(program.AboutBox.focusWidget(), Qt::Key_Return);
    QVERIFY(!program.AboutBox.isVisible());
    QCOMPARE(visibleOnStartPage(program.Form1), QStringList({ u"cbForm"_s, u"gbForm"_s }));
    auto *formChoice = program.Form1.findChild<QGroupBox *>(u"gbForm"_s);
    QVERIFY2(formChoice, "gbForm missing");
    QCOMPARE(formChoice->title(), u"Укажите форму оценки"_s);
    auto *cbForm = program.Form1.findChild<QComboBox *>(u"cbForm"_s);
    QVERIFY2(cbForm, "cbForm missing");
    QCOMPARE(cbForm->currentText(), u"Форма оценки"_s);
    QCOMPARE(program.Form1.Tag(), 0);
}

void tst_AboutBox::closeBoxLeavesFormChoiceHidden()
{
    Program program;
    QVERIFY(chooseAboutEntry(program.Form1));
    QTRY_VERIFY(program.AboutBox.isVisible());
    QVERIFY(program.AboutBox.close());
    QVERIFY(!program.AboutBox.isVisible());
    QCOMPARE(visibleOnStartPage(program.Form1), QStringList());
    QVERIFY(program.Form1.isVisible());

    // The menu opens it again, and OK then reveals the choice.
    QVERIFY(chooseAboutEntry(program.Form1));
    QTRY_VERIFY(program.AboutBox.isVisible());
    auto *ok = program.AboutBox.findChild<QPushButton *>(u"OKButton"_s);
    QVERIFY2(ok, "OKButton missing");
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(visibleOnStartPage(program.Form1), QStringList({ u"cbForm"_s, u"gbForm"_s }));
}

void tst_AboutBox::onlyTheAboutCommandShowsTheDialog_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("shown");
    QTest::newRow("1025") << AboutCommandId << true;
    QTest::newRow("1025 with its low bits masked off") << 1024 << false;
    QTest::newRow("1026") << 1026 << false;
    QTest::newRow("1025 + 16") << 1041 << false;
    QTest::newRow("close (0xF060)") << 0xF060 << false;
}

void tst_AboutBox::onlyTheAboutCommandShowsTheDialog()
{
    QFETCH(int, command);
    QFETCH(bool, shown);

    Program program;
    for (bool alreadyShown : { false, true }) {
        if (alreadyShown)
            program.AboutBox.show();
        program.Form1.HandleSysCommand(command);
        QCOMPARE(program.AboutBox.isVisible(), shown || alreadyShown);
        QVERIFY(program.Form1.isVisible());
        QCOMPARE(visibleOnStartPage(program.Form1), QStringList());
    }
}

QTEST_MAIN(tst_AboutBox)
#include "tst_aboutbox.moc"
