// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SystemErrors.h"

#include <cerrno>

namespace SystemErrors {

// Hands out a fixed table pairing errno values with kinds of file error; several values may share
// one kind.
std::span<const Known> knownErrors()
{
    // Static because the returned span only points at the table, which must outlive the call.
    static const Known Errors[] = {
        { ENOSPC, FileError::Kind::DiskFull },
        { EDQUOT, FileError::Kind::DiskFull },
        { EROFS, FileError::Kind::WriteProtected },
        { EACCES, FileError::Kind::NoPermission },
        { EPERM, FileError::Kind::NoPermission },
        { ENOENT, FileError::Kind::FolderMissing },
        { ENODEV, FileError::Kind::FolderMissing },
        { ENOTDIR, FileError::Kind::FileInTheWay },
        { EIO, FileError::Kind::DiskError },
    };
    return Errors;
}

} // namespace SystemErrors
