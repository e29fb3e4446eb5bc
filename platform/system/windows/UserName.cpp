// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/UserName.h"

#include <windows.h>

#include <lmcons.h>

QString systemUserName()
{
    wchar_t name[UNLEN + 1] {};
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size) || size == 0)
        return QString();
    // The size counts the closing NUL.
    return QString::fromWCharArray(name, int(size) - 1);
}
