// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemErrors.h"

#include <cerrno>

namespace SystemErrors {

// Works back from a failure's message to its kind by comparing it with the system's text for each
// listed errno, so both must be in the same language.
Kind kindOf(const QString &reason)
{
    struct Known
    {
        int error;
        Kind kind;
    };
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
    for (const Known &known : Errors) {
        // Only the end must match, so a prefix such as a file name does no harm.
        if (reason.endsWith(qt_error_string(known.error)))
            return known.kind;
    }
    return Kind::Other;
}

} // namespace SystemErrors
