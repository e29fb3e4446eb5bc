// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"

#include <QString>

class QTextStream;

// What every kvir-results command shares: its exit codes, how it speaks of the
// results folder and of damaged files, and how typed text reaches a terminal.
namespace Cli {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// Says so, in one line, when the folder is missing or is not a folder.
bool folderMissing(const RecordStore &store, QTextStream &err);

// Names every damaged file of the folder. A command whose folder held one ends
// with ExitFailure even when its own output was made.
int reportDamaged(QTextStream &err, const RecordStore::Loaded &loaded);

// What people typed goes to a terminal: a control character (a line break, an
// escape sequence) would break a table or drive the terminal.
QString printable(const QString &text);

} // namespace Cli
