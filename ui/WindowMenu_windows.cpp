// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowMenu.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPointer>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows each WM_SYSCOMMAND of one window to the handler and never consumes it:
// Qt then passes it on to DefWindowProc, which carries out move, minimise,
// close and the rest, and ignores a command of ours. Choosing an entry of the
// system menu by mouse, by keyboard or through Qt's own Alt+Space menu all
// arrive here. It lives as long as the window.
class SystemCommandFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    SystemCommandFilter(QWidget &window, std::function<void(int)> handler)
        : QObject(&window)
        , m_window(&window)
        , m_handler(std::move(handler))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SystemCommandFilter() override
    {
        if (QCoreApplication *application = QCoreApplication::instance())
            application->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG" || !m_window)
            return false;
        const auto *msg = static_cast<const MSG *>(message);
        if (msg->message == WM_SYSCOMMAND
            && msg->hwnd == reinterpret_cast<HWND>(m_window->internalWinId()))
            // The whole command word: masking off its low four bits, as the
            // system's own commands allow, would turn 1025 into 1024.
            m_handler(int(msg->wParam));
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void(int)> m_handler;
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
        const auto id = UINT_PTR(unsigned(command));
        AppendMenuW(menu, MF_SEPARATOR, id, nullptr);
        AppendMenuW(menu, MF_STRING, id, reinterpret_cast<const wchar_t *>(text.utf16()));
    }
    new SystemCommandFilter(window, std::move(handler));
}

} // namespace WindowMenu
