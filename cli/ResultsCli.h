// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Command.h"
#include "reports/ExportTable.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

class QTextStream;

// The commands that draw pages (report, compare, team) and the workbook of
// export --xlsx. They need Qt Gui and libxlsxwriter, which the other commands
// do without: kvir-results-pages has them (ReportCommands.h, pageCommands()),
// kvir-results does not and hands such a command to it (pagesRequested()).
struct PageCommands
{
    QList<Cli::Command> commands;
    bool (*xlsxAvailable)() = nullptr;
    QByteArray (*workbook)(const ExportTable &table, const QString &sheetName, QString &error)
        = nullptr;
    // The workbook of rows as they come, in bounded memory (XlsxExport.h).
    bool (*writeWorkbook)(const QStringList &header,
        const std::function<bool(QByteArray &packedRows)> &nextRows, const QString &sheetName,
        const std::function<bool(const QByteArray &piece)> &append, QString &error)
        = nullptr;
};

// kvir-results, the practitioner's way to the kept assessments. `arguments`
// are those after the program name. Returns the exit code: 0 done, 1 a missing
// folder, a damaged record, an unknown id or a file that could not be written,
// 2 bad usage. A command of `pages` that is not given is refused.
int runResultsCli(const QStringList &arguments, QTextStream &out, QTextStream &err,
    const PageCommands &pages = {});

// Whether the arguments (without the program name) ask for one of the page
// commands: report, compare, team, or export with --xlsx.
bool pagesRequested(const QStringList &arguments);

namespace Cli {

// The command word of kvir-results' arguments (without the program name), as
// the dispatcher reads it: after the program's own options. Empty when there
// is none, or when those options are wrong or ask for the program's help.
QString commandWord(const QStringList &arguments);

} // namespace Cli
