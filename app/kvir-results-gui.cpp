// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultsWindowSetUp.h"
#include "platform/system/CommandLine.h"
#include "platform/system/DisplayCheck.h"
#include "platform/system/FileSystem.h"
#include "results/FolderStore.h"
#include "results/ResultsLocation.h"
#include "results/TerminalText.h"
#include "ui/practitioner/GuiArguments.h"
#include "ui/practitioner/ResultsWindow.h"
#include "ui/practitioner/WidgetDialogs.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(TerminalText::printableLines(text).toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // An export or an import past a file size limit fails as on a full disk.
    FileSystem::ignoreFileSizeSignal();
    const QStringList arguments = CommandLine::arguments(argc, argv);
    const GuiArguments parsed = GuiArguments::parse(arguments);
    if (parsed.help) {
        print(stdout, GuiArguments::usage());
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        print(stderr, u"kvir-results-gui: %1 (см. kvir-results-gui --help)\n"_s.arg(parsed.error));
        return 2;
    }
    if (!haveDisplay()) {
        print(stderr,
            u"kvir-results-gui: нет графического экрана (не заданы ни DISPLAY, ни "
            u"WAYLAND_DISPLAY); запустите программу из рабочего стола или используйте "
            u"kvir-results в терминале\n"_s);
        return 1;
    }

    QApplication app(argc, argv);
    // The participant's program's name first, so that the default folder is
    // the one it writes; then this program's own, which the desktop matches
    // to its menu entry.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    const QString defaultFolder = FolderStore::defaultDirectory();
    // Where kvir-results reads without --dir or --store: a store in the
    // settings, else a folder there, else that default folder.
    const QStringList configured = ResultsLocation::stores();
    setUpResultsWindowApplication();
    QCoreApplication::setApplicationVersion(QStringLiteral(KVIR_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(KVIR_RESULTS_APP_ID));

    WidgetDialogs dialogs;
    ResultsWindow window(dialogs);
    window.show();
    // After the window is up, so that a missing folder's message has its
    // window behind it.
    QTimer::singleShot(0, &window, [&] {
        if (!parsed.folders.isEmpty())
            window.setFolders(parsed.folders);
        else
            window.setFolders(configured, configured == QStringList { defaultFolder });
    });
    return app.exec();
}
