// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/HiddenInput.h"

#include <windows.h>

#include <cstdio>
#include <iterator>

namespace HiddenInput {

namespace {

    HANDLE input()
    {
        return GetStdHandle(STD_INPUT_HANDLE);
    }

    // A console has a mode; a pipe or a file has none.
    bool isConsole(DWORD &mode)
    {
        const HANDLE handle = input();
        return handle != INVALID_HANDLE_VALUE && handle != nullptr
            && GetConsoleMode(handle, &mode) != 0;
    }

    // Bytes up to the line's end, one at a time, so that nothing after it is
    // taken from the input.
    bool readPipedLine(QByteArray &line)
    {
        line.clear();
        for (;;) {
            char c = 0;
            DWORD got = 0;
            if (!ReadFile(input(), &c, 1, &got, nullptr) || got == 0)
                return !line.isEmpty();
            if (c == '\n')
                break;
            line.append(c);
        }
        if (line.endsWith('\r'))
            line.chop(1);
        return true;
    }

} // namespace

bool isTerminal()
{
    DWORD mode = 0;
    return isConsole(mode);
}

// The console's own line editing with its echo off, read as UTF-16 so that a
// Cyrillic passphrase arrives whatever the console's code page.
bool readLine(const QString &prompt, QByteArray &line)
{
    DWORD mode = 0;
    if (!isConsole(mode))
        return readPipedLine(line);
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    SetConsoleMode(input(), (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    QString typed;
    bool ended = false;
    for (;;) {
        wchar_t buffer[64];
        DWORD got = 0;
        if (!ReadConsoleW(input(), buffer, DWORD(std::size(buffer)), &got, nullptr) || got == 0)
            break;
        typed.append(QStringView(reinterpret_cast<const char16_t *>(buffer), qsizetype(got)));
        SecureZeroMemory(buffer, sizeof buffer);
        if (typed.contains(u'\n')) {
            ended = true;
            break;
        }
    }
    SetConsoleMode(input(), mode);
    std::fputs("\n", stderr);
    const qsizetype end = typed.indexOf(u'\n');
    if (end >= 0)
        typed.truncate(end);
    if (typed.endsWith(u'\r'))
        typed.chop(1);
    line = typed.toUtf8();
    typed.fill(u'\0');
    return ended || !line.isEmpty();
}

void wipe(QByteArray &secret)
{
    if (!secret.isEmpty())
        SecureZeroMemory(secret.data(), std::size_t(secret.size()));
    secret.clear();
}

} // namespace HiddenInput
