// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/NormScores.h"

#include <QString>

#include <memory>

// What the practitioner has switched on for the pages the window shows: the
// same choices as kvir-results' --norms, --exclude-flagged and
// --show-assessor.
struct PageSettings
{
    bool excludeFlagged = false;
    // The assessor named on a profile of someone else's rating: the
    // practitioner's own copy, never one to hand back.
    bool showAssessor = false;
    bool norms = false;
    // The organisation's norm when asked for and there is one; else, when
    // asked for, why there is none.
    std::shared_ptr<const NormScores::Reference> norm;
    QString noNorm;
};
