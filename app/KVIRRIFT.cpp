// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArtworkResources.h"
#include "DisplayCheck.h"
#include "RecordStore.h"
#include "ResultsKeeper.h"
#include "TAboutBox.h"
#include "TForm1.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The name the desktop shows for the program. The main window's caption is
// the program's own and carries its messages, so the title reaches the desktop
// by the application id (desktop entry, AppStream entry, icon) and as the
// window's icon text.
const auto ApplicationTitle = u"KVIR.QEL"_s;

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

    // The title. The application name is also the X11 window class, which
    // ties the windows to the desktop entry. No display name is set: on X11
    // Qt would append it to every window title.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KVIR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KVIR_APP_ID));
    initArtworkResources();

    TForm1 Form1;
    // Every answer goes to disk as it is given, under the user's data location.
    ResultsKeeper results(RecordStore::defaultDirectory(), Form1);
    Form1.controller().setObserver(&results);
    Form1.setWindowIconText(ApplicationTitle);
    Form1.showMaximized();

    // Hidden until "О программе" is chosen; its OK reveals the choice of form.
    TAboutBox AboutBox(Form1.findChild<QWidget *>(u"gbForm"_s), &Form1);
    Form1.setAboutBox(&AboutBox);

    const int exitCode = app.exec();
    Form1.controller().setObserver(nullptr);
    return exitCode;
}
