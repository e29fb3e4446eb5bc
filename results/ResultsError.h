// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/system/FileError.h"

#include <QString>
#include <QStringList>

// What went wrong with results, as the file-system layer, the store and the
// keeper find it: what kind of failure it is, the system's own error code,
// the file or folder, and the system's message or the reason the program
// found. It holds no sentence: what is shown is worded from it where it is
// shown (ErrorText.h has the lines kvir-results prints), and whatever decides
// what to do next looks at the kind, never at the words, which change with the
// system's language. The file-system layer's failure (FileError) is taken up
// whole: its kinds are the first of these, with the same names.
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
        // What the file-system layer found.
        NotRegularFile, // a folder, a FIFO, a device or a broken link where a file should be
        TooLarge, // larger than any record or journal
        Vanished, // gone since the folder was listed, or since it was written
        Other, // anything else: `code` and `detail` say what
        // What the results found.
        Damaged, // read, but not a valid record or journal; `detail` says why
        ReadBack, // written, but what was read back is not what was written
        DifferingCopies, // copies of the assessment `id` that differ: `copies`
        RunningTest, // the assessment `id` is open in a window: its journal is locked
        UnknownId, // no assessment has the id `id`, nor begins with it
        AmbiguousId, // several assessments begin with `id`
        // A sealed record or journal (Sealing.h) that no key here opens:
        // `detail` is the fingerprint of the key it is sealed for. Neither is
        // damage: the file is as it was written, for a key that is not here.
        SealedWithoutKey, // the practitioner's key was not opened (none here, or no passphrase)
        SealedForAnotherKey, // the practitioner's key here is not the one it is sealed for
        // What a store on a server found: `path` is the server as messages
        // name it, `detail` libpq's or the server's own words.
        ServerSettings, // its connection string cannot be read; `detail` "password": it holds one
        ServerUnreachable, // no connection could be made (or the server refused the login), or it
                           // was lost
        ServerPasswordNeeded, // the login needs a password, and none was found or given
        ServerNoRights, // the login's role may not do this
        ServerNoStore, // the database holds no results store
        ServerSchemaBehind, // the store is of an older version than the program
        ServerRefused, // the server would not take it: another under its id, or out of its form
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

    ResultsError() = default;
    // The file-system layer's failure, as it was, a write's.
    ResultsError(const FileError &error)
        : kind(Kind(int(error.kind)))
        , code(error.code)
        , path(error.path)
        , detail(error.detail)
    { }

    bool failed() const { return kind != Kind::None; }
};

// The failure a call of the file-system layer tells, for a caller that keeps
// a ResultsError: the call fills in a FileError of its own, which is taken up
// into `error` at the end of the call's full expression when the call failed,
// as std::out_ptr hands a pointer back. `error` is left as it was otherwise.
//     if (!FileSystem::syncFile(file, into(error)))
class FileErrorInto
{
public:
    explicit FileErrorInto(ResultsError &error)
        : m_into(error)
    { }
    ~FileErrorInto()
    {
        if (m_told.failed())
            m_into = m_told;
    }
    FileErrorInto(const FileErrorInto &) = delete;
    FileErrorInto &operator=(const FileErrorInto &) = delete;

    operator FileError &() { return m_told; }
    operator FileError *() { return &m_told; }

private:
    ResultsError &m_into;
    FileError m_told;
};

inline FileErrorInto into(ResultsError &error)
{
    return FileErrorInto(error);
}

// The file-system layer's kinds are the first of ours, in the same order.
static_assert(int(ResultsError::Kind::None) == int(FileError::Kind::None));
static_assert(int(ResultsError::Kind::DiskFull) == int(FileError::Kind::DiskFull));
static_assert(int(ResultsError::Kind::WriteProtected) == int(FileError::Kind::WriteProtected));
static_assert(int(ResultsError::Kind::NoPermission) == int(FileError::Kind::NoPermission));
static_assert(int(ResultsError::Kind::FolderMissing) == int(FileError::Kind::FolderMissing));
static_assert(int(ResultsError::Kind::FileInTheWay) == int(FileError::Kind::FileInTheWay));
static_assert(int(ResultsError::Kind::DiskError) == int(FileError::Kind::DiskError));
static_assert(int(ResultsError::Kind::NotRegularFile) == int(FileError::Kind::NotRegularFile));
static_assert(int(ResultsError::Kind::TooLarge) == int(FileError::Kind::TooLarge));
static_assert(int(ResultsError::Kind::Vanished) == int(FileError::Kind::Vanished));
static_assert(int(ResultsError::Kind::Other) == int(FileError::Kind::Other));
