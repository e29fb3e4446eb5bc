// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ExternalSort.h"

#include <QString>
#include <QStringList>

// Copying the records and journals of other folders (a USB stick, another PC's
// results folder) into the results folder. kvir-results import and the
// practitioner's window both do it through this, so they copy alike.
namespace RecordImport {

struct Summary
{
    int added = 0;
    int present = 0; // already in the target, or a second copy among the sources
    int damaged = 0; // damaged or refused files, none copied
    int differing = 0; // copies that differ from another of the same assessment, none copied
    int failed = 0; // read, but the copy could not be written
    // Journals of tests still going on (a window holds them), left for an
    // import once they have ended: not copied, and no failure.
    int running = 0;
    QStringList errors; // one line per damaged, refused, conflicting or failed file

    bool clean() const { return damaged + differing + failed == 0; }
};

// Copies into `target`, making it first if needed; `sources` must be folders.
// False, with `error`, when the target cannot be made or a folder cannot be
// listed (nothing is copied then), or when what was read could not be put
// together. Each id is decided over the target's copies and the sources'
// together, so that the target never ends up holding two different records
// under one id; an existing file is never replaced. The folders are read as
// the commands read them, through sorts of bounded memory (`budget`), and
// one record at a time is copied: the memory does not grow with the number
// of files.
bool run(const QString &target, const QStringList &sources, Summary &summary, QString &error,
    qsizetype budget = ExternalSort::DefaultBudget);

} // namespace RecordImport
