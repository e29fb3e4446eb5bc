// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/ScoringKey.h"

#include "content/Resource.h"

#include <QString>

namespace Scoring {

int scaleItemCount(int scale)
{
    int count = 0;
    for (int item : ScaleItems[std::size_t(scale)])
        count += item != 0 ? 1 : 0;
    return count;
}

QChar scaleLetter(int scale)
{
    return QString::fromUtf8(Resource::ScaleNames[std::size_t(scale)]).at(0);
}

// Answers are added as they were recorded: 0 (never answered) adds nothing and
// -1 (the answer routine ran with no button down) takes one off. The totals are
// reset first, so running it again on the same answers gives the same result.
void ComputeScaleTotals(const Answers &answers, ScaleTotals &totals)
{
    totals.fill(0.0);
    for (int item = 1; item <= ItemCount; ++item)
        totals[std::size_t(ScaleOfItem[std::size_t(item - 1)])]
            += double(answers[std::size_t(item - 1)]);
}

} // namespace Scoring
