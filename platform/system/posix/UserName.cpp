// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

// The account of the process, never $USER: a variable anyone may set says
// nothing of who made a change.
QString systemUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry {};
    passwd *found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_name)
        return QString::number(geteuid());
    return QString::fromLocal8Bit(found->pw_name);
}
