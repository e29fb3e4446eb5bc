// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/Campaign.h"
#include "campaigns/CampaignMatch.h"
#include "results/Record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// Where a campaign stands: for each manager, who has answered and who is
// still due, and whether the comparison can be drawn yet; and the records the
// practitioner still has to look at. Only complete records count as answers.
namespace CampaignStatus {

struct ManagerStatus
{
    QString id;
    QString name; // the spelling now
    QString position;
    std::array<int, Campaign::GroupCount> answered {}; // complete records counted, per group
    std::array<int, Campaign::GroupCount> expected {}; // self always 1
    // The comparison (Comparison::compare, with its anonymity rule) shows the
    // subordinates' and colleagues' figures, on some scale at least.
    bool comparable = false;
    // The raters the roster names who have not answered, per group.
    std::array<QStringList, Campaign::GroupCount> due {};
    int incomplete = 0; // records about them not finished yet

    bool selfDone() const { return answered[Campaign::Self] > 0; }
    // Every expected rater has answered.
    bool allIn() const;
};

struct RecordLine
{
    QString id;
    QString subjectName; // as typed
    QString assessorName; // as typed
    int form = 0;
    QDateTime started;
    bool complete = false;
    CampaignMatch::Placement placement;
};

struct Status
{
    QList<ManagerStatus> managers;
    // Records within the dates that count for no manager, with suggestions.
    QList<RecordLine> unassigned;
    // Counted records whose rater the roster names in another group.
    QList<RecordLine> toCheck;
    QList<RecordLine> leftOut;
};

// `records` as read, before any campaign is laid over them.
Status of(const Campaign &campaign, const QList<Record> &records);

} // namespace CampaignStatus
