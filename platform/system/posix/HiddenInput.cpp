// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/HiddenInput.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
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

    // The terminal's modes while the echo is off, put back by a Ctrl+C (or
    // a kill) that ends the program at the prompt: a shell left without echo
    // would hide every command typed after.
    termios saved {};
    volatile std::sig_atomic_t echoOff = 0;
    struct sigaction before[2] {};
    constexpr int Signals[2] { SIGINT, SIGTERM };

    void restoreAndEnd(int signal)
    {
        if (echoOff)
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        for (std::size_t index = 0; index < std::size(Signals); ++index) {
            if (Signals[index] == signal)
                ::sigaction(signal, &before[index], nullptr);
        }
        ::raise(signal);
    }

} // namespace

bool readLine(const QString &prompt, QByteArray &line)
{
    if (!isTerminal())
        return readRawLine(line);
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    const bool haveModes = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveModes) {
        struct sigaction restoring
        { };
        restoring.sa_handler = restoreAndEnd;
        sigemptyset(&restoring.sa_mask);
        for (std::size_t index = 0; index < std::size(Signals); ++index)
            ::sigaction(Signals[index], &restoring, &before[index]);
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        hidden.c_lflag |= ECHONL;
        echoOff = 1;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    const bool read = readRawLine(line);
    if (haveModes) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        echoOff = 0;
        for (std::size_t index = 0; index < std::size(Signals); ++index)
            ::sigaction(Signals[index], &before[index], nullptr);
    }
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
