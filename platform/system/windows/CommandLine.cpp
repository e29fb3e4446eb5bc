// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/CommandLine.h"

#include <windows.h>

#include <shellapi.h>

namespace CommandLine {

// argv holds the arguments in the ANSI code page, which loses every letter it
// has no place for (Cyrillic among them in a Western set-up); the command line
// itself is UTF-16.
QStringList arguments(int, char *[])
{
    QStringList list;
    int count = 0;
    wchar_t **words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return list;
    for (int index = 1; index < count; ++index)
        list << QString::fromWCharArray(words[index]);
    LocalFree(words);
    return list;
}

void useUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
}

} // namespace CommandLine
