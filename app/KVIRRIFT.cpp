#include <QApplication>
#include <QWidget>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Without a display Qt aborts with a long message about platform plugins; a
// person starting the program deserves one plain line instead.
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    if (!haveDisplay()) {
        std::fputs("kvirqel: no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                   "start it from a desktop session\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    // The desktop finds the menu entry, icon and name "KVIR.QEL" through the
    // application id. No display name is set: on X11 Qt would append it to
    // every window title, and the caption carries the program's messages.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KVIR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KVIR_APP_ID));

    QWidget window;
    window.setWindowTitle(u"KVIR.QEL"_s);
    window.resize(1021, 703);
    window.show();
    return app.exec();
}
