// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsError.h"
#include "results/ResultsStore.h"

#include <QList>
#include <QString>

class CampaignView;
class QTextStream;

// What every kvir-results command shares: its exit codes, how it speaks of the
// results folder and of damaged files, and how typed text reaches a terminal.
namespace Cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// A command line kvir-results cannot take: "kvir-results: PROBLEM (USAGE)" on
// err, USAGE saying how to call the command (without it, where the help is).
// Returns ExitUsage.
int usageError(QTextStream &err, const QString &problem, const QString &usage = QString());

// Says so, one line per folder, when a folder is missing, is not a folder or
// cannot be read (with the system's reason).
bool folderMissing(const ResultsStore &store, QTextStream &err);

// Names every damaged, refused or conflicting file of the folders. A command
// whose folders held one ends with ExitFailure even when its own output was made.
int reportDamaged(QTextStream &err, const ResultsStore::Reading &reading);
int reportDamaged(QTextStream &err, const QList<ResultsError> &errors);
// The records could not be put in order (what did not fit in memory could not
// be put aside or read back): says so, and what else was wrong.
int orderFailed(QTextStream &err, const ResultsStore::Reading &reading);
int orderFailed(QTextStream &err, const ResultsError &failure, const QList<ResultsError> &errors);

// The practitioner's campaigns, which every report and export lays over the
// records it reads (CampaignView). False, said on err, when one cannot be
// read: counting some records corrected and others not would be wrong.
bool campaignView(CampaignView &view, QTextStream &err);

// The line that says what went wrong, as the terminal shows it.
QString errorLine(const ResultsError &error);

// What people typed, or what a file held, goes to a terminal: a control
// character (a line break, an escape sequence) would break a table or drive
// the terminal, and a bidirectional control reorder the line
// (TerminalText::printable()).
QString printable(const QString &text);

// The same for a whole output of several lines: only its line breaks are kept.
QString printableLines(const QString &text);

// A folder or file path as messages show it.
QString shownPath(const QString &path);

} // namespace Cli
