// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportCommand.h"

#include "CliSupport.h"
#include "RecordImport.h"
#include "RecordStore.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace Cli;

// The copying is RecordImport's, shared with the practitioner's window; this
// is the command's part: its arguments, its messages and its exit code.
int runImportCommand(
    const QString &target, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const QString usage = u" (см. kvir-results --help)\n"_s;
    if (arguments.isEmpty()) {
        err << u"kvir-results: import: укажите папку, из которой копировать"_s << usage;
        return ExitUsage;
    }
    for (const QString &argument : arguments) {
        if (argument.startsWith(u'-')) {
            err << u"kvir-results: у import нет параметра "_s << printable(argument) << usage;
            return ExitUsage;
        }
    }
    if (folderMissing(RecordStore(arguments), err))
        return ExitFailure;
    QString error;
    RecordImport::Summary summary;
    if (!RecordImport::run(target, arguments, summary, error)) {
        err << u"kvir-results: ничего не импортировано: "_s << printable(error) << u'\n';
        return ExitFailure;
    }
    reportDamaged(err, summary.errors);
    out << u"Импорт в папку "_s << shownPath(target) << u": добавлено "_s << summary.added
        << u", уже были "_s << summary.present << u", поврежденных "_s << summary.damaged;
    if (summary.differing > 0)
        out << u", различаются "_s << summary.differing;
    if (summary.failed > 0)
        out << u", не скопировано "_s << summary.failed;
    // A test still going on is no fault: its journal comes with a later import.
    if (summary.running > 0)
        out << u", пропущено (идет оценка) "_s << summary.running;
    out << u'\n';
    return summary.clean() ? ExitOk : ExitFailure;
}
