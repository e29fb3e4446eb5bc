// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemErrors.h"

#include <cerrno>

#include <windows.h>

namespace SystemErrors {

// Qt words most failures with the system's text for a Windows error code, but
// four C runtime errors (ENOSPC, EACCES, ENOENT, EMFILE) with texts of its
// own; both kinds are known here. The other C runtime numbers are not: on
// Windows the same numbers are other errors (5, EIO, is "Access is denied").
std::span<const Known> knownErrors()
{
    static const Known Errors[] = {
        { ENOSPC, Kind::DiskFull },
        { ERROR_DISK_FULL, Kind::DiskFull },
        { ERROR_HANDLE_DISK_FULL, Kind::DiskFull },
        { ERROR_WRITE_PROTECT, Kind::WriteProtected },
        { EACCES, Kind::NoPermission },
        { ERROR_ACCESS_DENIED, Kind::NoPermission },
        { ENOENT, Kind::FolderMissing },
        { ERROR_PATH_NOT_FOUND, Kind::FolderMissing },
        { ERROR_NOT_READY, Kind::FolderMissing },
        { ERROR_DEV_NOT_EXIST, Kind::FolderMissing },
        { ERROR_BAD_NETPATH, Kind::FolderMissing },
        { ERROR_DIRECTORY, Kind::FileInTheWay },
        { ERROR_GEN_FAILURE, Kind::DiskError },
        { ERROR_IO_DEVICE, Kind::DiskError },
        { ERROR_CRC, Kind::DiskError },
    };
    return Errors;
}

} // namespace SystemErrors
