// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/Resource.h"

#include <QtGlobal>

namespace Resource {

namespace {

    template <std::size_t N> QStringList toLines(const std::array<const char *, N> &block)
    {
        QStringList lines;
        lines.reserve(int(N));
        for (const char *line : block)
            lines.append(QString::fromUtf8(line));
        return lines;
    }

} // namespace

// Item numbers are 1-based; callers never ask for a number outside 1..145.
QString itemText(int item)
{
    Q_ASSERT(item >= 1 && item <= ItemCount);
    if (item <= PartOneItemCount)
        return QString::fromUtf8(ItemsPartOne[std::size_t(item - 1)]);
    return QString::fromUtf8(ItemsPartTwo[std::size_t(item - PartTwoFirstItem)]);
}

// Form 0 is self-assessment; forms 1 to 3 assess another manager and share texts.
QStringList mainInstruction(int form)
{
    return form == 0 ? toLines(SelfInstruction) : toLines(OtherInstruction);
}

QStringList partTwoIntroduction(int form)
{
    return form == 0 ? toLines(PartTwoIntroSelf) : toLines(PartTwoIntroOther);
}

} // namespace Resource
