// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/Campaign.h"
#include "results/Record.h"

#include <QList>
#include <QString>

// Which manager of a campaign, and which group, a record counts for. A record
// is placed by itself only when its typed subject is, after the comparison's
// normalisation (Comparison::normalizedName), a spelling of one of the
// campaign's managers; anything less close (a typo, initials for the full
// name) is only suggested, for the practitioner to confirm with an
// assignment. Nothing is ever placed on a guess.
namespace CampaignMatch {

enum class How {
    Outside, // started outside the campaign's dates, and no correction names it
    Exact, // the typed subject is the manager's name
    Assigned, // the practitioner put it there (a correction)
    LeftOut, // the practitioner left it out (a correction)
    Unassigned, // no manager's name: suggestions, if any, are for the practitioner
};

struct Suggestion
{
    QString manager; // the manager's id
    int group = 0;
    // What makes it likely: a typo (edit distance), initials, or, for a record
    // of the manager's own name, a rater the roster names in another group.
    enum class Reason { Typo, Initials, NamedRater } reason = Reason::Typo;
    int distance = 0; // edits between the names, for Typo
};

struct Placement
{
    How how = How::Outside;
    QString manager; // the manager's id, for Exact and Assigned
    int group = -1; // the group it counts in, for Exact and Assigned
    QString reason; // LeftOut: the practitioner's reason
    int correction = 0; // the correction that placed or left it out
    // Unassigned: the managers it may be about, the likeliest first. Exact:
    // another group the roster suggests (the wrong form picked).
    QList<Suggestion> suggestions;

    bool counted() const { return how == How::Exact || how == How::Assigned; }
};

Placement place(const Campaign &campaign, const Record &record);

// Edits (insertions, deletions, substitutions) from one text to the other.
int editDistance(const QString &a, const QString &b);
// Whether `typed` is the name `full` with its given names as initials
// ("Иванова О.Н.", "О. Н. Иванова"), both normalised.
bool initialsOf(const QString &typed, const QString &full);

} // namespace CampaignMatch
