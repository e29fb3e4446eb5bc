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
    const QString usage = u" (see kvir-results --help)\n"_s;
    if (arguments.isEmpty()) {
        err << u"kvir-results: import needs a folder to copy from"_s << usage;
        return ExitUsage;
    }
    for (const QString &argument : arguments) {
        if (argument.startsWith(u'-')) {
            err << u"kvir-results: import does not take "_s << printable(argument) << usage;
            return ExitUsage;
        }
    }
    if (folderMissing(RecordStore(arguments), err))
        return ExitFailure;
    QString error;
    RecordImport::Summary summary;
    if (!RecordImport::run(target, arguments, summary, error)) {
        err << u"kvir-results: cannot import into "_s << printable(error) << u'\n';
        return ExitFailure;
    }
    reportDamaged(err, summary.errors);
    out << u"Imported into "_s << shownPath(target) << u": "_s << summary.added << u" added, "_s
        << summary.present << u" already present, "_s << summary.damaged << u" damaged"_s;
    if (summary.failed > 0)
        out << u", "_s << summary.failed << u" not copied"_s;
    out << u'\n';
    return summary.clean() ? ExitOk : ExitFailure;
}
