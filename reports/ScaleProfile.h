// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"

#include <array>
#include <optional>

// What one record says per scale, and how its answers look as data: the numbers
// that the report page and the comparison are built from.
namespace ScaleProfile {

inline constexpr int LowestScore = 1;
inline constexpr int HighestScore = 7;
// Nobody reads a statement of the questionnaire, weighs it and presses Continue
// in under a second.
inline constexpr qint64 FastAnswerMs = 1000;

// Levels from which a data-quality observation is raised as a flag on the page.
inline constexpr int FastAnswersFlagged = 10;
inline constexpr int RunFlagged = 10;
inline constexpr int ExtremePercentFlagged = 50;

bool isScore(qint32 answer);

struct ScaleScore
{
    int items = 0; // items of the scale
    int answered = 0; // of them, answered with a score of 1 to 7
    double total = 0; // as the record holds it
    std::optional<double> mean; // of the scored items; none when no item was scored
};

std::array<ScaleScore, Scoring::ScaleCount> scaleScores(const Record &record);

struct QualityFlags
{
    int timed = 0; // items whose time is known
    int fast = 0; // of them, left in under FastAnswerMs
    int scored = 0; // items answered 1 to 7
    int unscored = 0; // items left at 0 or -1
    int extreme = 0; // scored 1 or 7
    int longestRun = 0; // identical scores on consecutive items
    int runScore = 0;
    int runFirstItem = 0;

    int extremePercent() const;
    bool fastFlagged() const { return fast >= FastAnswersFlagged; }
    bool runFlagged() const { return longestRun >= RunFlagged; }
    bool extremeFlagged() const { return scored > 0 && extremePercent() >= ExtremePercentFlagged; }
    bool anyFlagged() const { return fastFlagged() || runFlagged() || extremeFlagged(); }
};

QualityFlags qualityFlags(const Record &record);

} // namespace ScaleProfile
