// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/CommandLine.h"

namespace CommandLine {

// File names and words arrive in the locale's encoding.
QStringList arguments(int argc, char *argv[])
{
    QStringList list;
    list.reserve(argc);
    for (int index = 1; index < argc; ++index)
        list << QString::fromLocal8Bit(argv[index]);
    return list;
}

// A terminal shows what the locale says; nothing to switch.
void useUtf8Console() { }

} // namespace CommandLine
