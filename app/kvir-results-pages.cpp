// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtTranslation.h"
#include "cli/ReportCommands.h"
#include "cli/ResultsCli.h"
#include "platform/system/CommandLine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// kvir-results with the commands that draw pages and write workbooks, which
// kvir-results starts for them. It takes every command and option kvir-results
// takes.
int main(int argc, char *argv[])
{
    const QStringList arguments = CommandLine::arguments(argc, argv);
    CommandLine::useUtf8Console();

    // report and compare paint their pages with Qt's fonts, which need Qt's
    // graphical side, but never a screen: the offscreen platform lets them run
    // on a server with no display, and in a terminal without touching the desktop.
    std::unique_ptr<QCoreApplication> app;
    if (reportCommandRequested(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The window program's name, so that both find the same results folder.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    // Qt's own messages (of files it could not read or write) in Russian too.
    QtTranslation::installRussian();

    QTextStream out(stdout);
    QTextStream err(stderr);
    return runResultsCli(arguments, out, err, pageCommands());
}
