// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows services of the window program on Qt's windows platform: run
// under Wine on an X server of the test's own, where the system menu, the
// keyboard layout, the pointer and the sound calls are Wine's real ones.
#include "app/ArtworkResources.h"
#include "platform/desktop/KeyboardLayout.h"
#include "platform/desktop/ParkPointer.h"
#include "platform/desktop/SoundPlayer.h"
#include "platform/desktop/TaskbarTitle.h"
#include "platform/desktop/WindowMenu.h"
#include "ui/TAboutBox.h"
#include "ui/TForm1.h"

#include <QtTest/QtTest>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int AboutCommand = 1025;

// The text and command of the system menu's item at `position`.
struct MenuItem
{
    bool separator = false;
    UINT command = 0;
    QString text;
};

MenuItem menuItem(HMENU menu, int position)
{
    wchar_t text[128] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = UINT(std::size(text) - 1);
    MenuItem item;
    if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info))
        return item;
    item.separator = (info.fType & MFT_SEPARATOR) != 0;
    item.command = info.wID;
    item.text = QString::fromWCharArray(text);
    return item;
}

// A window that routes its native events as the program's main window does.
class RoutingWindow : public QMainWindow
{
protected:
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override
    {
        WindowMenu::routeNativeEvent(*this, eventType, message);
        return QMainWindow::nativeEvent(eventType, message, result);
    }
};

// A window that hands its native events to the taskbar layer, as the
// program's main window does.
class TaskbarWindow : public QMainWindow
{
protected:
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override
    {
        TaskbarTitle::routeNativeEvent(*this, eventType, message);
        return QMainWindow::nativeEvent(eventType, message, result);
    }
};

QString windowText(HWND hwnd)
{
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, int(std::size(text)));
    return QString::fromWCharArray(text);
}

} // namespace

class tst_WindowsLayers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void systemMenuEndsWithTheAboutEntry();
    void systemCommandsReachTheHandlerAndGoOn();
    void aboutEntryOpensTheAboutBox();
    void taskbarButtonCarriesTheTitle();
    void russianLayoutOrTheOneInUse();
    void pointerIsParked();
    void soundsStartWithoutWaiting();
};

void tst_WindowsLayers::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
}

// The entry goes at the end of the window's own system menu, after a
// separator; the window has no menu bar for it.
void tst_WindowsLayers::systemMenuEndsWithTheAboutEntry()
{
    QMainWindow window;
    WindowMenu::addAboutEntry(window, u"О программе"_s, AboutCommand, [](int) {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
    QVERIFY(menu);
    const int count = GetMenuItemCount(menu);
    QVERIFY(count >= 2);
    const MenuItem last = menuItem(menu, count - 1);
    QVERIFY(!last.separator);
    QCOMPARE(last.command, UINT(AboutCommand));
    QCOMPARE(last.text, u"О программе"_s);
    QVERIFY(menuItem(menu, count - 2).separator);
    // The system's own entries are still there, before ours.
    QVERIFY(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) != UINT(-1));
    QVERIFY(!window.findChild<QMenuBar *>());
}

// Our command reaches the handler unmasked; the system's own commands reach it
// too and are then carried out as usual: minimise minimises.
void tst_WindowsLayers::systemCommandsReachTheHandlerAndGoOn()
{
    RoutingWindow window;
    QList<int> seen;
    WindowMenu::addAboutEntry(
        window, u"О программе"_s, AboutCommand, [&seen](int command) { seen << command; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto hwnd = reinterpret_cast<HWND>(window.winId());

    SendMessageW(hwnd, WM_SYSCOMMAND, WPARAM(AboutCommand), 0);
    QCOMPARE(seen, QList<int> { AboutCommand });

    SendMessageW(hwnd, WM_SYSCOMMAND, WPARAM(SC_MINIMIZE), 0);
    QCOMPARE(seen, (QList<int> { AboutCommand, SC_MINIMIZE }));
    QTRY_VERIFY(IsIconic(hwnd));
}

// The program's own window: its system menu's entry opens the About dialog.
void tst_WindowsLayers::aboutEntryOpensTheAboutBox()
{
    initArtworkResources();
    TForm1 form;
    form.show();
    TAboutBox about(form.findChild<QWidget *>(u"gbForm"_s), &form);
    form.setAboutBox(&about);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.findChild<QMenuBar *>());
    const auto hwnd = reinterpret_cast<HWND>(form.winId());
    const HMENU menu = GetSystemMenu(hwnd, FALSE);
    QCOMPARE(menuItem(menu, GetMenuItemCount(menu) - 1).command, UINT(AboutCommand));

    SendMessageW(hwnd, WM_SYSCOMMAND, WPARAM(AboutCommand & 0xFFF0), 0);
    QVERIFY(!about.isVisible());
    SendMessageW(hwnd, WM_SYSCOMMAND, WPARAM(AboutCommand), 0);
    QTRY_VERIFY(about.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    // Centred on the screen as the system has it: the whole window, its
    // caption included, not its client area alone.
    RECT outer = {};
    QVERIFY(GetWindowRect(reinterpret_cast<HWND>(about.winId()), &outer));
    QVERIFY2(outer.bottom - outer.top > about.height() + 10, "the dialog has no caption");
    const QRect screen = about.screen()->geometry();
    const int offX = (outer.left + outer.right) / 2 - (screen.left() + screen.right() + 1) / 2;
    const int offY = (outer.top + outer.bottom) / 2 - (screen.top() + screen.bottom() + 1) / 2;
    QVERIFY2(qAbs(offX) <= 1 && qAbs(offY) <= 1,
        qPrintable(u"the dialog is %1, %2 off the screen's centre"_s.arg(offX).arg(offY)));
}

// The taskbar labels its button with the caption of the window the button is
// for: that is a window of no size titled "KVIR.QEL" which owns the main
// window, so the main window, owned, has no button, and keeps its caption.
void tst_WindowsLayers::taskbarButtonCarriesTheTitle()
{
    HWND button = nullptr;
    {
        TaskbarWindow window;
        window.setWindowTitle(u"Вы не указали форму оценки"_s);
        window.resize(400, 300);
        TaskbarTitle::set(window, u"KVIR.QEL"_s);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto hwnd = reinterpret_cast<HWND>(window.winId());
        button = GetWindow(hwnd, GW_OWNER);
        QVERIFY2(button, "the window is not owned");
        QCOMPARE(windowText(button), u"KVIR.QEL"_s);
        QCOMPARE(windowText(hwnd), u"Вы не указали форму оценки"_s);
        QCOMPARE(window.windowTitle(), u"Вы не указали форму оценки"_s);
        // What makes a taskbar button: a visible window, owned by none, that
        // is no tool window; the owned one does not ask for one.
        QVERIFY(IsWindowVisible(button));
        QVERIFY(!GetWindow(button, GW_OWNER));
        QVERIFY(!(GetWindowLongPtrW(button, GWL_EXSTYLE) & WS_EX_TOOLWINDOW));
        QVERIFY(!(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW));
        RECT outer = {};
        QVERIFY(GetWindowRect(button, &outer));
        QCOMPARE(outer.right - outer.left, 0);

        // Qt makes a window unowned as it shows it: it stays owned.
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(GetWindow(hwnd, GW_OWNER), button);

        // Minimised, the button shows it so; the button brings it back, in
        // front. A click on the button of the program in front minimises it.
        SendMessageW(hwnd, WM_SYSCOMMAND, WPARAM(SC_MINIMIZE), 0);
        QTRY_VERIFY(IsIconic(hwnd));
        QTRY_VERIFY(IsIconic(button));
        SendMessageW(button, WM_SYSCOMMAND, WPARAM(SC_RESTORE), 0);
        QTRY_VERIFY(!IsIconic(hwnd));
        QVERIFY(!IsIconic(button));
        QTRY_COMPARE(GetForegroundWindow(), hwnd);
        SendMessageW(button, WM_SYSCOMMAND, WPARAM(SC_MINIMIZE), 0);
        QTRY_VERIFY(IsIconic(hwnd));
        QTRY_VERIFY(IsIconic(button));
        SendMessageW(button, WM_SYSCOMMAND, WPARAM(SC_RESTORE), 0);
        QTRY_VERIFY(!IsIconic(hwnd));
        QTRY_COMPARE(GetForegroundWindow(), hwnd);

        // "Close window" on the taskbar closes the window as its close box does.
        SendMessageW(button, WM_SYSCOMMAND, WPARAM(SC_CLOSE), 0);
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(IsWindow(button));
    }
    // Gone with the window.
    QVERIFY(!IsWindow(button));
}

// Wine 8 cannot switch to a layout it has not got (LoadKeyboardLayoutW hands
// back the one in use): the answer must say which is active, and the program
// must go on either way.
void tst_WindowsLayers::russianLayoutOrTheOneInUse()
{
    const bool russian = KeyboardLayout::activateRussian();
    QCOMPARE(russian, LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))) == 0x0419);
}

void tst_WindowsLayers::pointerIsParked()
{
    QVERIFY(SetCursorPos(300, 200));
    ParkPointer(0, 0);
    POINT point = {};
    QTRY_VERIFY(GetCursorPos(&point) && point.x == 0 && point.y == 0);
}

// The clips are the .exe's own WAVE resources, whatever the case of the name
// asked for; playing returns at once, device or not.
void tst_WindowsLayers::soundsStartWithoutWaiting()
{
    const HMODULE program = GetModuleHandleW(nullptr);
    QVERIFY(FindResourceW(program, L"ID_START", L"WAVE"));
    QVERIFY(FindResourceW(program, L"ID_FINISH", L"WAVE"));
    SoundPlayer player;
    QElapsedTimer timer;
    timer.start();
    player.play(u"ID_start"_s);
    player.play(u"ID_Finish"_s);
    player.play(u"no such sound"_s);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(tst_WindowsLayers)
#include "tst_windowslayers.moc"
