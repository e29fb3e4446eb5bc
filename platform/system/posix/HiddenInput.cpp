// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/HiddenInput.h"

#include <cstdio>

#include <termios.h>
#include <unistd.h>

namespace HiddenInput {

bool isTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

bool readLine(QByteArray &line)
{
    line.clear();
    if (!isTerminal())
        return false;
    termios before {};
    if (::tcgetattr(STDIN_FILENO, &before) != 0)
        return false;
    termios hidden = before;
    hidden.c_lflag &= ~tcflag_t(ECHO);
    hidden.c_lflag |= tcflag_t(ECHONL);
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) != 0)
        return false;
    bool ended = false;
    for (;;) {
        char character = 0;
        const ssize_t got = ::read(STDIN_FILENO, &character, 1);
        if (got <= 0) {
            ended = true;
            break;
        }
        if (character == '\n')
            break;
        if (character != '\r')
            line += character;
    }
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    return !ended || !line.isEmpty();
}

} // namespace HiddenInput
