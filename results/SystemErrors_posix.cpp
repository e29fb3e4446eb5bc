// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemErrors.h"

#include <cerrno>

namespace SystemErrors {

// Supplies the POSIX errno table that kindOf() searches; several codes may share a kind, as ENOSPC
// and EDQUOT both give DiskFull.
std::span<const Known> knownErrors()
{
    // Static, because the returned span only points at the array, which must outlive the call.
    static const Known Errors[] = {
        { ENOSPC, ResultsError::Kind::DiskFull },
        { EDQUOT, ResultsError::Kind::DiskFull },
        { EROFS, ResultsError::Kind::WriteProtected },
        { EACCES, ResultsError::Kind::NoPermission },
        { EPERM, ResultsError::Kind::NoPermission },
        { ENOENT, ResultsError::Kind::FolderMissing },
        { ENODEV, ResultsError::Kind::FolderMissing },
        { ENOTDIR, ResultsError::Kind::FileInTheWay },
        { EIO, ResultsError::Kind::DiskError },
    };
    return Errors;
}

} // namespace SystemErrors
