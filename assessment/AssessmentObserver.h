// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

struct AssessmentState;

// Told of the moments that matter to whoever keeps the results. It is called
// after the controller has finished its own work for the event, so the state it
// sees is the one the screen shows; testStarting() alone comes before.
class AssessmentObserver
{
public:
    virtual ~AssessmentObserver() = default;

    // Enter found every detail present and the test is about to start: `state`
    // holds the form and the details it will start with (the stage is still
    // the present one). The observer calls `decided` once, now or later from
    // the event loop (a keeper of results decides once the test's journal is
    // on the disk, which no key may wait for); false refuses the start, which
    // then changes nothing at all, and a keeper refuses when it has nowhere to
    // keep the results.
    using StartDecided = std::function<void(bool started)>;
    virtual void testStarting(const AssessmentState & /* state */, StartDecided decided)
    {
        decided(true);
    }
    // The test has (re)started: item 1 is on screen and all answers are 0.
    virtual void testStarted(const AssessmentState &state) = 0;
    // An interrupted test goes on: the item where it stopped is on screen, and
    // the answers are those given before the interruption.
    virtual void testResumed(const AssessmentState & /* state */) { }
    // An answer to `item` was recorded (a later one for the same item replaces it).
    virtual void answerRecorded(const AssessmentState &state, int item, int answer) = 0;
    // The participant left `item` with Continue; the next item (or the finish)
    // follows at once.
    virtual void itemContinued(const AssessmentState &state, int item) = 0;
    // The last item was left; the totals are computed and the stage is finished.
    virtual void finished(const AssessmentState &state) = 0;
};
