#include "ArtworkResources.h"
#include "TForm1.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Without a display Qt aborts with a long message about platform plugins; a
// person starting the program deserves one plain line instead.
bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY")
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
    // No application display name: Qt would append it to every window title.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    QGuiApplication::setDesktopFileName(u"org.kvirqel.Kvirqel"_s);
    initArtworkResources();

    TForm1 Form1;
    // Until the About dialog exists, whose OK reveals the choice of form, the
    // choice is shown at once so that the program can be used.
    Form1.setControlVisible(ViewControl::gbForm, true);
    Form1.showMaximized();
    return app.exec();
}
