// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/NormScores.h"

#include <QByteArray>
#include <QString>

// A norm kept in a file, so that next year's pages compare against the same
// reference as this year's, whatever records have come or gone since.
namespace FrozenNorm {

inline constexpr int Version = 1;
// A norm of 100,000 managers takes some 40 MB; anything larger is no norm.
inline constexpr qint64 LargestFile = 64 * 1024 * 1024;

enum class Refusal {
    None,
    Missing, // nothing at the path
    Unreadable, // the file could not be read: `reason` says why
    NotJson,
    Foreign, // JSON, but not a norm of this program
    NewerVersion, // a norm written by a later version, in a form this one does not know
    Damaged, // its checksum is missing or does not match its content
    OtherKey, // made with another scoring key: its scales are not these
    Malformed, // a field (`field`) missing or out of its form, the checksum notwithstanding
};

struct Outcome
{
    Refusal refusal = Refusal::None;
    QString field; // Malformed: the field at fault
    QString reason; // Unreadable: the system's reason

    bool accepted() const { return refusal == Refusal::None; }
};

// The file's content: JSON with the norm's version, the scoring key it was
// made with, the time it was frozen (`frozenAt`), the number of managers, the
// time range of the ratings, whether flagged ratings were left out, each
// scale's means in ascending order, and a checksum over all of that.
QByteArray freeze(const NormScores::Reference &reference, const QDateTime &frozenAt);

// The norm back from freeze()'s content; `reference` is set only when it is
// accepted.
Outcome thaw(const QByteArray &content, NormScores::Reference &reference);

// The same from a file, of at most LargestFile bytes.
Outcome load(const QString &path, NormScores::Reference &reference);

} // namespace FrozenNorm
