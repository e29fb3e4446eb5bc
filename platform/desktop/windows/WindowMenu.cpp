// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/WindowMenu.h"

#include <QGuiApplication>
#include <QMainWindow>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const auto RouteName = u"kvir_system_command_route"_s;

// Keeps the handler of one window's system commands, as long as the window.
class SystemCommandRoute : public QObject
{
public:
    SystemCommandRoute(QMainWindow &window, std::function<void(int)> commandHandler)
        : QObject(&window)
        , handler(std::move(commandHandler))
    {
        setObjectName(RouteName);
    }

    std::function<void(int)> handler;
};

} // namespace

namespace WindowMenu {

// The system menu belongs to the native window, which asking for its id makes
// now. On Qt's other platforms (offscreen, in the tests) there is no system
// menu, and the menu bar carries the entry as on Linux.
void addAboutEntry(
    QMainWindow &window, const QString &text, int command, std::function<void(int)> handler)
{
    if (QGuiApplication::platformName() != u"windows"_s) {
        addMenuBarEntry(window, text, command, std::move(handler));
        return;
    }
    HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window.winId()), FALSE);
    if (menu) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, UINT_PTR(unsigned(command)),
            reinterpret_cast<const wchar_t *>(text.utf16()));
    }
    new SystemCommandRoute(window, std::move(handler));
}

// The system sends WM_SYSCOMMAND straight to the window's procedure, past the
// event loop, whether the entry is chosen by mouse or by keyboard (Alt+Space):
// only the window's own nativeEvent sees it. The handler sees every system
// command and consumes none: Qt then passes each on to DefWindowProc, which
// carries out move, minimise, close and the rest, and ignores ours.
void routeNativeEvent(QMainWindow &window, const QByteArray &eventType, void *message)
{
    if (eventType != "windows_generic_MSG")
        return;
    const auto *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_SYSCOMMAND)
        return;
    auto *route = window.findChild<SystemCommandRoute *>(RouteName, Qt::FindDirectChildrenOnly);
    // The whole command word: masking off its low four bits, as the system's
    // own commands allow, would turn 1025 into 1024.
    if (route && route->handler)
        route->handler(int(msg->wParam));
}

} // namespace WindowMenu
