// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/HiddenInput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace HiddenInput {

bool isTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

namespace {

    // Reads up to the line's end byte by byte, so that nothing after it is
    // taken from the input (a second passphrase, a script's next line).
    bool readRawLine(QByteArray &line)
    {
        line.clear();
        for (;;) {
            char c = 0;
            const ssize_t got = ::read(STDIN_FILENO, &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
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

bool readLine(const QString &prompt, QByteArray &line)
{
    if (!isTerminal())
        return readRawLine(line);
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios before {};
    const bool haveModes = ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (haveModes) {
        termios hidden = before;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        hidden.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    const bool read = readRawLine(line);
    if (haveModes)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    return read;
}

void wipe(QByteArray &secret)
{
    if (!secret.isEmpty()) {
        volatile char *bytes = secret.data();
        for (qsizetype index = 0; index < secret.size(); ++index)
            bytes[index] = 0;
    }
    secret.clear();
}

} // namespace HiddenInput
