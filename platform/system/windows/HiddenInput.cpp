// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/HiddenInput.h"

#include <QString>

#include <windows.h>

namespace HiddenInput {

bool isTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// Read as UTF-16 from the console itself, so that any letter comes whole
// whatever the console's code page.
bool readLine(QByteArray &line)
{
    line.clear();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD before = 0;
    if (!GetConsoleMode(input, &before))
        return false;
    if (!SetConsoleMode(input, (before & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT))
        return false;
    QString typed;
    bool ended = false;
    for (;;) {
        wchar_t character = 0;
        DWORD got = 0;
        if (!ReadConsoleW(input, &character, 1, &got, nullptr) || got == 0) {
            ended = true;
            break;
        }
        if (character == L'\n')
            break;
        if (character != L'\r')
            typed += QChar(character);
    }
    SetConsoleMode(input, before);
    // The line end the echo would have given.
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_ERROR_HANDLE), L"\r\n", 2, &written, nullptr);
    line = typed.toUtf8();
    typed.fill(QChar(u'\0'));
    return !ended || !line.isEmpty();
}

} // namespace HiddenInput
