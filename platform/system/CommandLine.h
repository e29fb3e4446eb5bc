// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The program's arguments as the user gave them, without the program's name,
// and a terminal made ready for UTF-8 output. One source file per platform:
// posix/CommandLine.cpp, windows/CommandLine.cpp.
namespace CommandLine {

// Read from the system, not from QCoreApplication::arguments(): a
// QGuiApplication takes Qt's own options (-display, -platform...) out of
// those, and a file may be so named.
QStringList arguments(int argc, char *argv[]);

// Where a console shows text in a code page of its own, it is switched to
// UTF-8, the encoding every output of the tool is written in.
void useUtf8Console();

} // namespace CommandLine
