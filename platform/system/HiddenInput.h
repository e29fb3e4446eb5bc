// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

// A secret typed at the terminal (the password a server asks for), read
// without being shown. One source file per platform: posix/HiddenInput.cpp
// (termios), windows/HiddenInput.cpp (the console's mode).
namespace HiddenInput {

// Whether the standard input is a terminal someone types at; a program run
// with its input from a file or a pipe is never asked.
bool isTerminal();

// Reads one line from the terminal with its echo off, as UTF-8 without its
// line end, and puts the echo back as it was. False when there is no
// terminal, or its input ended.
bool readLine(QByteArray &line);

} // namespace HiddenInput
