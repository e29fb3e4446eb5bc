// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QTextStream;

// kvir-results, the practitioner's way to the kept assessments. `arguments`
// are those after the program name. Returns the exit code: 0 done, 1 a missing
// folder, a damaged record, an unknown id or a file that could not be written,
// 2 bad usage.
int runResultsCli(const QStringList &arguments, QTextStream &out, QTextStream &err);
