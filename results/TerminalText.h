// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Text on its way to a terminal: what people typed, or what a file held, must
// not drive it. A control character (a line break, an escape sequence) would
// break a table or send the terminal commands; a bidirectional control
// (U+202A to U+202E, U+2066 to U+2069, U+200E, U+200F, U+061C) would reorder
// what follows it on the line, so that a name could make a row say something
// else. Each comes out as a space. kvir-results and the window program's own
// messages on stderr both go through here.
namespace TerminalText {

QString printable(const QString &text);
// The same for a whole output of several lines: only its line breaks are kept.
QString printableLines(const QString &text);

} // namespace TerminalText
