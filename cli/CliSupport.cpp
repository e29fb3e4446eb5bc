// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CliSupport.h"

#include "campaigns/CampaignView.h"
#include "reports/ErrorText.h"
#include "results/ResultsLocation.h"
#include "results/TerminalText.h"

#include <QDir>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

int usageError(QTextStream &err, const QString &problem, const QString &usage)
{
    // An empty usage, which is the default, is replaced by the pointer to --help, so the
    // parentheses always hold some text.
    err << u"kvir-results: "_s << problem << u" ("_s
        << (usage.isEmpty() ? u"см. kvir-results --help"_s : usage) << u")\n"_s;
    return ExitUsage;
}

// A folder that is there but cannot be read is no empty folder: it is named,
// with the system's reason, and the command reads nothing.
bool folderMissing(const ResultsStore &store, QTextStream &err)
{
    // Asked once, so that the lines printed and the result returned rest on the same list: two
    // unreachable folders give two lines and true, none gives silence and false.
    const QList<ResultsError> unreachable = store.unreachable();
    for (const ResultsError &error : unreachable)
        err << u"kvir-results: "_s << errorLine(error) << u'\n';
    return !unreachable.isEmpty();
}

QString errorLine(const ResultsError &error)
{
    // Cleaning comes last, over the finished line, so that it also covers whatever text the error
    // brought into it.
    return printable(ErrorText::line(error));
}

int reportDamaged(QTextStream &err, const QList<ResultsError> &errors)
{
    for (const ResultsError &error : errors)
        err << u"kvir-results: "_s << errorLine(error) << u'\n';
    // The result can serve as the command's exit code: an empty list prints nothing and gives
    // ExitOk, a single error is enough for ExitFailure.
    return errors.isEmpty() ? ExitOk : ExitFailure;
}

int orderFailed(QTextStream &err, const ResultsStore::Reading &reading)
{
    return orderFailed(err, reading.failure(), reading.errors);
}

int orderFailed(QTextStream &err, const ResultsError &failure, const QList<ResultsError> &errors)
{
    err << u"kvir-results: "_s << errorLine(failure) << u'\n';
    // The returned code is dropped on purpose: with no damaged files it would be ExitOk, though
    // the ordering has failed.
    reportDamaged(err, errors);
    return ExitFailure;
}

int reportDamaged(QTextStream &err, const ResultsStore::Reading &reading)
{
    return reportDamaged(err, reading.errors);
}

QString printable(const QString &text)
{
    return TerminalText::printable(text);
}

QString printableLines(const QString &text)
{
    return TerminalText::printableLines(text);
}

QString shownPath(const QString &path)
{
    return printable(QDir::toNativeSeparators(path));
}

bool campaignView(CampaignView &view, QTextStream &err)
{
    QString error;
    if (CampaignView::load(ResultsLocation::practitionerFolder(), view, error))
        return true;
    // The reason is a plain string, not a ResultsError, so it goes through printable() here
    // instead of errorLine().
    err << u"kvir-results: кампании не прочитаны, исправления не учтены: "_s << printable(error)
        << u'\n';
    return false;
}

} // namespace Cli
