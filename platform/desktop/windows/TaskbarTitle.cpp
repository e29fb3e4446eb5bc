// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/TaskbarTitle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const auto ButtonName = u"kvir_taskbar_button"_s;
constexpr wchar_t ButtonClass[] = L"KvirqelTaskbarButton";
// Posted to the button's window as it is activated: the window to hand the
// activation on to is found once the system has finished activating it.
constexpr UINT ActivateOwned = WM_APP + 1;

HWND hwndOf(const QWidget &window)
{
    return reinterpret_cast<HWND>(window.internalWinId());
}

// The window the button stands for, brought back if minimised, and then the
// one most recently active among those the button's window owns, directly or
// through the main window (a dialog), put in front.
void activateOwned(HWND button, HWND owned)
{
    if (!owned)
        return;
    if (IsIconic(owned))
        ShowWindow(owned, SW_RESTORE);
    HWND target = GetLastActivePopup(button);
    if (target == button || !IsWindowVisible(target) || !IsWindowEnabled(target))
        target = owned;
    SetForegroundWindow(target);
}

LRESULT CALLBACK buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto owned = reinterpret_cast<HWND>(GetWindowLongPtrW(button, GWLP_USERDATA));
    switch (message) {
    case WM_ACTIVATE:
        // Chosen on the taskbar or with Alt+Tab: the program's own window goes
        // in front instead of this one, which shows nothing.
        if (LOWORD(wParam) != WA_INACTIVE)
            PostMessageW(button, ActivateOwned, 0, 0);
        return 0;
    case ActivateOwned:
        activateOwned(button, owned);
        return 0;
    case WM_SYSCOMMAND:
        // The taskbar's "Close window" closes the window as its own close box
        // does, which may ask first.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            if (owned)
                PostMessageW(owned, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_SIZE:
        // Minimised from the taskbar (a click on the button of the program in
        // front, or its menu): the window it stands for minimises too.
        if (wParam == SIZE_MINIMIZED && owned && !IsIconic(owned))
            ShowWindow(owned, SW_MINIMIZE);
        break;
    case WM_CLOSE:
        if (owned)
            PostMessageW(owned, WM_CLOSE, 0, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(button, message, wParam, lParam);
}

bool registerButtonClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = buttonProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = ButtonClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered;
}

// The taskbar button's window, as long as the window it stands for. A window of
// the system's own, not of Qt's: Qt would count it among the program's windows,
// and the program would not end when its main window closes.
class TaskbarButton : public QObject
{
public:
    TaskbarButton(QWidget &window, const QString &title)
        : QObject(&window)
        , m_window(window)
    {
        setObjectName(ButtonName);
        if (!registerButtonClass())
            return;
        const HWND owned = hwndOf(window);
        // Of no size, in the middle of the window's screen: a taskbar on
        // each screen shows the button on the window's own.
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(owned, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT &area = monitor.rcWork;
        m_button = CreateWindowExW(0, ButtonClass, reinterpret_cast<const wchar_t *>(title.utf16()),
            WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, (area.left + area.right) / 2,
            (area.top + area.bottom) / 2, 0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
            nullptr);
        if (!m_button)
            return;
        SetWindowLongPtrW(m_button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owned));
        const QIcon icon = window.windowIcon();
        if (!icon.isNull()) {
            m_bigIcon = icon.pixmap(32, 32).toImage().toHICON();
            m_smallIcon = icon.pixmap(16, 16).toImage().toHICON();
            SendMessageW(m_button, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
            SendMessageW(m_button, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
        }
        ShowWindow(m_button, SW_SHOWNOACTIVATE);
        own();
    }

    // Unowned first: a window is destroyed with its owner, and the main window
    // is Qt's to destroy.
    ~TaskbarButton() override
    {
        if (!m_button)
            return;
        const HWND owned = hwndOf(m_window);
        if (owned && IsWindow(owned) && GetWindow(owned, GW_OWNER) == m_button)
            SetWindowLongPtrW(owned, GWLP_HWNDPARENT, 0);
        DestroyWindow(m_button);
        for (HICON icon : { m_bigIcon, m_smallIcon }) {
            if (icon)
                DestroyIcon(icon);
        }
    }

    HWND button() const { return m_button; }

    // Qt makes a window without a transient parent unowned each time it shows
    // it; owned again before it is on screen, it never gets a button of its own.
    void own() const
    {
        const HWND owned = hwndOf(m_window);
        if (m_button && owned && GetWindow(owned, GW_OWNER) != m_button) {
            SetWindowLongPtrW(owned, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_button));
            SetWindowLongPtrW(m_button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owned));
        }
    }

private:
    QWidget &m_window;
    HWND m_button = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

} // namespace

namespace TaskbarTitle {

// The button's window needs the main window's native one, which asking for
// its id makes now. On Qt's other platforms (offscreen, in the tests) there is
// no taskbar, and the title is the icon text as on Linux.
void set(QWidget &window, const QString &title)
{
    if (QGuiApplication::platformName() != u"windows"_s) {
        window.setWindowIconText(title);
        return;
    }
    window.winId();
    if (!window.findChild<TaskbarButton *>(ButtonName, Qt::FindDirectChildrenOnly))
        new TaskbarButton(window, title);
}

// The window minimises as any other (the system keeps a minimised window that
// has no button of its own out of sight); its button's window minimises with
// it, so that the taskbar shows the program minimised and a click on the
// button brings it back.
void routeNativeEvent(QWidget &window, const QByteArray &eventType, void *message)
{
    if (eventType != "windows_generic_MSG")
        return;
    const auto *button = window.findChild<TaskbarButton *>(ButtonName, Qt::FindDirectChildrenOnly);
    if (!button || !button->button())
        return;
    const auto *msg = static_cast<const MSG *>(message);
    switch (msg->message) {
    case WM_SHOWWINDOW:
        if (msg->wParam)
            button->own();
        break;
    case WM_WINDOWPOSCHANGING:
        if (reinterpret_cast<const WINDOWPOS *>(msg->lParam)->flags & SWP_SHOWWINDOW)
            button->own();
        break;
    case WM_SIZE:
        if (msg->wParam == SIZE_MINIMIZED && !IsIconic(button->button()))
            ShowWindow(button->button(), SW_SHOWMINNOACTIVE);
        else if (msg->wParam != SIZE_MINIMIZED && IsIconic(button->button()))
            ShowWindow(button->button(), SW_SHOWNOACTIVATE);
        break;
    default:
        break;
    }
}

} // namespace TaskbarTitle
