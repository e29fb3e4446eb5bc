// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A call of the file-system layer that failed (FileSystem.h): what kind of
// failure it is, the system's own error code, the file or folder, and the
// system's message or the reason found. It holds no sentence: what is shown is
// worded from it where it is shown, and whatever decides what to do next looks
// at the kind, never at the words, which change with the system's language.
// The kept results take it up whole as the first part of their own error
// value, which adds what the results found (ResultsError.h).
struct FileError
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
        // What the layer found.
        NotRegularFile, // a folder, a FIFO, a device or a broken link where a file should be
        TooLarge, // larger than the reader allows
        Vanished, // gone since it was listed, or since it was written
        Other, // anything else: `code` and `detail` say what
    };

    Kind kind = Kind::None;
    // The system's error number (errno; on Windows GetLastError()'s, or the
    // C runtime's where Qt gives that); 0 where the layer found the failure.
    int code = 0;
    QString path;
    // The system's message for `code`, or the reason the layer found.
    QString detail;

    bool failed() const { return kind != Kind::None; }
};
