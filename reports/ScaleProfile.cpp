// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ScaleProfile.h"

#include <cmath>

namespace ScaleProfile {

bool isScore(qint32 answer)
{
    return answer >= LowestScore && answer <= HighestScore;
}

// A 0 (never answered) or -1 (the choice taken back before Continue) is not a
// rating. Counting it as a score would pull the mean towards "completely
// untrue" for no reason the participant gave, so means are taken over the
// scored items only and the page says how many those were. The total stays as
// the program summed it, so that it matches every other place it is shown.
std::array<ScaleScore, Scoring::ScaleCount> scaleScores(const Record &record)
{
    std::array<ScaleScore, Scoring::ScaleCount> scores {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        ScaleScore &score = scores[std::size_t(scale)];
        int sum = 0;
        for (int item : Scoring::ScaleItems[std::size_t(scale)]) {
            if (item == 0)
                continue;
            ++score.items;
            const qint32 answer = record.answers[std::size_t(item - 1)];
            if (isScore(answer)) {
                ++score.answered;
                sum += answer;
            }
        }
        score.total = record.totals[std::size_t(scale)];
        if (score.answered > 0)
            score.mean = double(sum) / score.answered;
    }
    return scores;
}

int QualityFlags::extremePercent() const
{
    return scored > 0 ? int(std::lround(100.0 * extreme / scored)) : 0;
}

QualityFlags qualityFlags(const Record &record)
{
    QualityFlags flags;
    int run = 0;
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        const qint32 answer = record.answers[std::size_t(item - 1)];
        const qint64 ms = record.itemMs[std::size_t(item - 1)];
        if (ms >= 0) {
            ++flags.timed;
            flags.fast += ms < FastAnswerMs ? 1 : 0;
        }
        if (!isScore(answer)) {
            ++flags.unscored;
            run = 0; // a gap is not "the same answer again"
            continue;
        }
        ++flags.scored;
        flags.extreme += answer == LowestScore || answer == HighestScore ? 1 : 0;
        const bool continues = item > 1 && record.answers[std::size_t(item - 2)] == answer;
        run = continues ? run + 1 : 1;
        if (run > flags.longestRun) {
            flags.longestRun = run;
            flags.runScore = answer;
            flags.runFirstItem = item - run + 1;
        }
    }
    return flags;
}

} // namespace ScaleProfile
