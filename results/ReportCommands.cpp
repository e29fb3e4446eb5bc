/*
 * Answers both commands with one line on the error stream and exit code 2, leaving store,
 * arguments and normal output untouched.
 */
#include "ReportCommands.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int runReportCommand(const RecordStore &, const QStringList &, QTextStream &, QTextStream &err)
{
    err << u"kvir-results: report is not available yet\n"_s;
    return 2;
}

int runCompareCommand(const RecordStore &, const QStringList &, QTextStream &, QTextStream &err)
{
    err << u"kvir-results: compare is not available yet\n"_s;
    // Nonzero, so a calling script does not take the empty output for a result.
    return 2;
}
