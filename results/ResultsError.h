// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// What went wrong with results, as the file-system layer, the store and the
// keeper find it: what kind of failure it is, the system's own error code,
// the file or folder, and the system's message or the reason the program
// found. It holds no sentence: what is shown is worded from it where it is
// shown (ErrorText.h has the lines kvir-results prints), and whatever decides
// what to do next looks at the kind, never at the words, which change with the
// system's language.
struct ResultsError
{
    enum class Kind {
        None, // nothing went wrong
        // What the system refused, told apart by its error code (SystemErrors.h).
        DiskFull,
        WriteProtected,
        NoPermission,
        FolderMissing, // a stick or a network drive gone, or no folder there at all
        FileInTheWay, // a plain file where the folder should be
        DiskError,
        // What the program found.
        NotRegularFile, // a folder, a FIFO, a device or a broken link where a file should be
        TooLarge, // larger than any record or journal
        Vanished, // gone since the folder was listed, or since it was written
        Damaged, // read, but not a valid record or journal; `detail` says why
        ReadBack, // written, but what was read back is not what was written
        DifferingCopies, // copies of the assessment `id` that differ: `copies`
        RunningTest, // the assessment `id` is open in a window: its journal is locked
        UnknownId, // no assessment has the id `id`, nor begins with it
        AmbiguousId, // several assessments begin with `id`
        Other, // anything else: `code` and `detail` say what
    };

    // What was being done, which the words for it name.
    enum class Step {
        Write, // `path` written, made, synced, renamed, locked or opened to be
        Look, // the results folder `path` looked for before it is read
        List, // the folder `path` listed
        Read, // a file of the results read and checked, `path` as messages name it
        Prepare, // the results folder `path` made ready to import into
        Copy, // `source` copied by an import, to `path`
        Order, // the records put in order through the sort's own files
    };

    Kind kind = Kind::None;
    Step step = Step::Write;
    // The system's error number (errno; on Windows GetLastError()'s, or the
    // C runtime's where Qt gives that); 0 where the program found the failure.
    int code = 0;
    QString path;
    // The system's message for `code`, or the reason the program found (a
    // damaged record's, "файла больше нет").
    QString detail;
    QString source; // Copy: the file copied, as messages name it
    QString id; // the assessment it concerns, where there is one
    QStringList copies; // DifferingCopies: the files, as messages name them

    bool failed() const { return kind != Kind::None; }
};
