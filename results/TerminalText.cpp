// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/TerminalText.h"

namespace {

// Swaps each control or bidirectional control character for one space, so the text keeps its
// length; both public functions share withSpaces() and differ only in whether a line feed
// survives.
bool isBidiControl(char16_t unit)
{
    return unit == 0x061c || unit == 0x200e || unit == 0x200f || (unit >= 0x202a && unit <= 0x202e)
        || (unit >= 0x2066 && unit <= 0x2069);
}

QString withSpaces(const QString &text, bool keepLineBreaks)
{
    QString result = text;
    for (QChar &character : result) {
        // Only the line feed is spared; a tab or carriage return still becomes a space.
        if (keepLineBreaks && character == u'\n')
            continue;
        if (character.category() == QChar::Other_Control || isBidiControl(character.unicode()))
            character = u' ';
    }
    return result;
}

} // namespace

namespace TerminalText {

QString printable(const QString &text)
{
    return withSpaces(text, false);
}

QString printableLines(const QString &text)
{
    return withSpaces(text, true);
}

} // namespace TerminalText
