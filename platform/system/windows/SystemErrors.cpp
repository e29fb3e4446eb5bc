// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SystemErrors.h"

#include <cerrno>

#include <windows.h>

namespace SystemErrors {

// The codes are mostly Windows error codes (GetLastError()), but a C runtime
// number comes too where Qt or a test gives one: Qt words four of them
// (ENOSPC, EACCES, ENOENT, EMFILE) with texts of its own, and takes every other
// number for a Windows code. Both kinds are known here; the other C runtime
// numbers are not, since on Windows the same numbers are other errors (5, EIO,
// is "Access is denied").
std::span<const Known> knownErrors()
{
    static const Known Errors[] = {
        { ENOSPC, FileError::Kind::DiskFull },
        { ERROR_DISK_FULL, FileError::Kind::DiskFull },
        { ERROR_HANDLE_DISK_FULL, FileError::Kind::DiskFull },
        { ERROR_WRITE_PROTECT, FileError::Kind::WriteProtected },
        { EACCES, FileError::Kind::NoPermission },
        { ERROR_ACCESS_DENIED, FileError::Kind::NoPermission },
        { ENOENT, FileError::Kind::FolderMissing },
        { ERROR_PATH_NOT_FOUND, FileError::Kind::FolderMissing },
        { ERROR_NOT_READY, FileError::Kind::FolderMissing },
        { ERROR_DEV_NOT_EXIST, FileError::Kind::FolderMissing },
        { ERROR_BAD_NETPATH, FileError::Kind::FolderMissing },
        { ERROR_DIRECTORY, FileError::Kind::FileInTheWay },
        { ERROR_GEN_FAILURE, FileError::Kind::DiskError },
        { ERROR_IO_DEVICE, FileError::Kind::DiskError },
        { ERROR_CRC, FileError::Kind::DiskError },
    };
    return Errors;
}

} // namespace SystemErrors
