// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsError.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A second place the keeper sends what it keeps to, beside its store: the
// server a participant's PC sends each answer to as it is given
// (ServerUploader). It is given the very bytes the store keeps, each journal
// line as the journal holds it (sealed where lines are sealed) and the record
// file as it was written, and it never holds the keeper up: it takes what it
// is given at once, and sends it on its own time.
class ResultsMirror
{
public:
    struct Status
    {
        // Answers given and not yet taken by the mirror, and whether the
        // finished record is.
        int answersWaiting = 0;
        bool recordWaiting = false;
        // Why the last attempt failed; not failed() while all goes well.
        ResultsError error;

        bool operator==(const Status &other) const
        {
            return answersWaiting == other.answersWaiting && recordWaiting == other.recordWaiting
                && error.kind == other.error.kind;
        }
    };

    virtual ~ResultsMirror() = default;

    // A test's journal, from now on the current one, with its lines so far.
    virtual void startJournal(const QString &stem, const QByteArray &lines) = 0;
    // The journal's next lines, whole, `answers` of them answers.
    virtual void appendLines(const QByteArray &lines, int answers) = 0;
    // The current test's finished record, as it was written.
    virtual void putRecord(const QByteArray &content) = 0;
    virtual Status status() const = 0;
    // Called, on any thread, whenever the status may have changed; it must
    // not call back into the mirror but for status(). Set before the first
    // journal.
    virtual void setChanged(std::function<void()> changed) = 0;
};
