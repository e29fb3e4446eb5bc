// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtTranslation.h"
#include "cli/ResultsCli.h"
#include "platform/system/CommandLine.h"
#include "platform/system/FileSystem.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where kvir-results-pages lies: beside this program (a build folder, Windows),
// or where the installation keeps the programs it starts itself.
QStringList pagesFolders()
{
    const QString here = QCoreApplication::applicationDirPath();
    return { here, here + u"/"_s + QStringLiteral(KVIR_PAGES_FROM_PROGRAM) };
}

// The page commands run in kvir-results-pages, on this program's standard
// input, output and error; its exit code is this program's.
int runPagesProgram(const QStringList &arguments)
{
    const QString program = QStandardPaths::findExecutable(u"kvir-results-pages"_s, pagesFolders());
    if (program.isEmpty()) {
        std::fputs(qPrintable(u"kvir-results: не найдена программа kvir-results-pages, которая "
                              u"рисует страницы и пишет .xlsx (искали в %1)\n"_s.arg(
                                  pagesFolders().join(u", "_s))),
            stderr);
        return 1;
    }
    QProcess pages;
    pages.setProcessChannelMode(QProcess::ForwardedChannels);
    pages.setInputChannelMode(QProcess::ForwardedInputChannel);
    pages.start(program, arguments);
    if (!pages.waitForFinished(-1) || pages.exitStatus() != QProcess::NormalExit) {
        std::fputs(qPrintable(u"kvir-results: kvir-results-pages не завершилась: %1\n"_s.arg(
                       pages.errorString())),
            stderr);
        return 1;
    }
    return pages.exitCode();
}

} // namespace

int main(int argc, char *argv[])
{
    // Past a file size limit an export or an import fails as on a full disk,
    // and says so, instead of the program being ended.
    FileSystem::ignoreFileSizeSignal();
    const QStringList arguments = CommandLine::arguments(argc, argv);
    CommandLine::useUtf8Console();

    QCoreApplication app(argc, argv);
    // The window program's name, so that both find the same results folder.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    // Pages and workbooks are made by kvir-results-pages, which alone loads Qt's
    // graphical side and libxlsxwriter: every other command starts without
    // those libraries, whose loading was most of what a small folder's listing
    // cost.
    if (pagesRequested(arguments))
        return runPagesProgram(arguments);
    // Qt's own messages (of files it could not read or write) in Russian too.
    QtTranslation::installRussian();

    QTextStream out(stdout);
    QTextStream err(stderr);
    return runResultsCli(arguments, out, err);
}
