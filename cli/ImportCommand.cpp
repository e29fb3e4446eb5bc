// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ImportCommand.h"

#include "cli/CliSupport.h"
#include "reports/ErrorText.h"
#include "results/ResultsStore.h"
#include "serverstore/ServerConnection.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace Cli;

namespace {

// The copying is the store's, shared with the practitioner's window; this is
// the command's part: its messages and its exit code.
int runImport(const Call &call)
{
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    if (call.store.locations().size() > 1)
        return usageError(
            err, u"import копирует в одну папку результатов: укажите --dir один раз"_s);
    const QString target = call.store.locations().first();
    const bool server = ServerConnection::isConnectionString(target);
    const QStringList sources = call.arguments.words();
    if (folderMissing(*ResultsStore::open(sources), err))
        return ExitFailure;
    QList<ResultsError> failure;
    ResultsStore::ImportSummary summary;
    if (!call.store.importFrom(sources, summary, failure)) {
        err << u"kvir-results: ничего не импортировано: "_s
            << printable(ErrorText::lines(failure, u"; "_s)) << u'\n';
        return ExitFailure;
    }
    reportDamaged(err, summary.errors);
    out << (server ? u"Импорт на сервер "_s + printable(ServerConnection::describe(target.toUtf8()))
                   : u"Импорт в папку "_s + shownPath(target))
        << u": добавлено "_s << summary.added << u", уже были "_s << summary.present
        << u", поврежденных "_s << summary.damaged;
    if (summary.differing > 0)
        out << u", различаются "_s << summary.differing;
    if (summary.failed > 0)
        out << u", не скопировано "_s << summary.failed;
    // A test still going on is no fault: its journal comes with a later import.
    if (summary.running > 0)
        out << u", пропущено (идет оценка) "_s << summary.running;
    // Copied whole, but checked only as far as their form goes.
    if (summary.unchecked > 0)
        out << u", из добавленных запечатаны и без ключа не проверены "_s << summary.unchecked;
    out << u'\n';
    return summary.clean() ? ExitOk : ExitFailure;
}

} // namespace

Cli::Command importCommand()
{
    return { .name = u"import"_s,
        .unknownOption = u"у import нет параметра %1"_s,
        .fewestWords = 1,
        .wrongWords = u"import: укажите папку, из которой копировать"_s,
        .run = runImport };
}
