// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A passphrase typed where nobody reads it over the shoulder: on a terminal,
// without echo; from the standard input, one line, when it is no terminal (a
// script, a test). Never from an argument or the environment, which other
// users' process listings and the shell's history show. One source file per
// platform: posix/HiddenInput.cpp, windows/HiddenInput.cpp.
namespace HiddenInput {

// Whether the standard input is a terminal (a console), where a prompt is seen.
bool isTerminal();

// Shows `prompt` on the standard error when the input is a terminal, and reads
// one line, its end left off, as UTF-8. False at the end of the input (nothing
// typed, Ctrl+D) or when it cannot be read.
bool readLine(const QString &prompt, QByteArray &line);

// Overwrites `secret` before it goes, so that no copy of it stays in freed memory.
void wipe(QByteArray &secret);

} // namespace HiddenInput
