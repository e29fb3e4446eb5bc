// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemErrors.h"

#include <cerrno>

namespace SystemErrors {

std::span<const Known> knownErrors()
{
    static const Known Errors[] = {
        { ENOSPC, Kind::DiskFull },
        { EDQUOT, Kind::DiskFull },
        { EROFS, Kind::WriteProtected },
        { EACCES, Kind::NoPermission },
        { EPERM, Kind::NoPermission },
        { ENOENT, Kind::FolderMissing },
        { ENODEV, Kind::FolderMissing },
        { ENOTDIR, Kind::FileInTheWay },
        { EIO, Kind::DiskError },
    };
    return Errors;
}

} // namespace SystemErrors
