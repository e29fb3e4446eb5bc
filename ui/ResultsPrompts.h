// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsError.h"

#include <QString>

// What the window asks the participant when results cannot be written, so
// that answers are never collected into nothing and never dropped without a
// word. The window asks with dialogs (SaveDialogs); tests answer directly.
class ResultsPrompts
{
public:
    virtual ~ResultsPrompts() = default;

    // A new test cannot keep its answers in `folder`, for `error`. Returns
    // another folder to try, or an empty string: the test does not start.
    virtual QString startFailed(const QString &folder, const ResultsError &error) = 0;

    // The finished test's record cannot be written to `folder`, for `error`;
    // the answers are still in memory. Returns another folder to try. An empty
    // string means that the participant has chosen, and confirmed, to throw
    // the answers away.
    virtual QString finishFailed(const QString &folder, const ResultsError &error) = 0;
};
