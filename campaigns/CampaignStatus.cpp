// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/CampaignStatus.h"

#include "campaigns/CampaignView.h"
#include "reports/Comparison.h"

#include <QHash>

namespace CampaignStatus {

bool ManagerStatus::allIn() const
{
    // Each group must be full by itself: a fourth colleague does not make up for a boss who has
    // not answered. A group with nobody expected passes.
    for (int group = 0; group < Campaign::GroupCount; ++group) {
        if (answered[std::size_t(group)] < expected[std::size_t(group)])
            return false;
    }
    return true;
}

namespace {

    // Whether the page would show subordinates and colleagues anywhere.
    bool showsAnonymous(const Comparison::Result &result)
    {
        for (const Comparison::Row &row : result.rows) {
            // The mean of the others counts only when the row has subordinates or colleagues among
            // its raters; without them it says nothing about these two groups. One such row is
            // enough.
            const bool anonymous = !row.raters[Comparison::Subordinates].isEmpty()
                || !row.raters[Comparison::Colleagues].isEmpty();
            if (row.together.mean || row.groups[Comparison::Subordinates].mean
                || row.groups[Comparison::Colleagues].mean || (anonymous && row.others.mean))
                return true;
        }
        return false;
    }

    RecordLine lineOf(const Record &record, const CampaignMatch::Placement &placement)
    {
        // Filled by position, so the order must follow the fields of RecordLine. The names come
        // from the record before corrections, as typed.
        return { record.id, record.subjectName, record.assessorName, record.form, record.started,
            record.complete, placement };
    }

} // namespace

Status of(const Campaign &campaign, const QList<Record> &records)
{
    Status status;
    // The records as this campaign alone counts them: what its own status
    // says must not depend on another campaign.
    const CampaignView view({ campaign });
    QHash<QString, QList<Record>> counted; // by manager id
    for (const Record &record : records) {
        const CampaignMatch::Placement placement = CampaignMatch::place(campaign, record);
        switch (placement.how) {
        case CampaignMatch::How::Outside:
            break;
        case CampaignMatch::How::LeftOut:
            status.leftOut << lineOf(record, placement);
            break;
        case CampaignMatch::How::Unassigned:
            status.unassigned << lineOf(record, placement);
            break;
        case CampaignMatch::How::Exact:
        case CampaignMatch::How::Assigned: {
            // Such a record is listed for checking and counted as well. Assigned placements carry
            // no suggestions, so assigning the record takes it off this list.
            if (!placement.suggestions.isEmpty())
                status.toCheck << lineOf(record, placement);
            // Corrections are laid over a copy, since the counting below goes by the form and the
            // caller's records must stay as read.
            Record copy = record;
            view.apply(copy);
            counted[placement.manager] << copy;
            break;
        }
        }
    }
    for (const Campaign::Manager &manager : campaign.managers) {
        ManagerStatus line;
        line.id = manager.id;
        line.name = campaign.spelling(manager.id);
        line.position = manager.position;
        // Self is set here and not taken from the roster, which is why the loop starts at
        // Subordinates.
        line.expected[Campaign::Self] = 1;
        for (int group = Campaign::Subordinates; group < Campaign::GroupCount; ++group)
            line.expected[std::size_t(group)] = manager.expected(group);
        // A manager without records gets an empty list, and so still has a line with everyone due.
        const QList<Record> about = counted.value(manager.id);
        QList<QString> answeredBy[Campaign::GroupCount];
        for (const Record &record : about) {
            // An unfinished record is tallied apart and leaves its rater due.
            if (!record.complete) {
                ++line.incomplete;
                continue;
            }
            ++line.answered[std::size_t(record.form)];
            answeredBy[record.form] << Comparison::normalizedName(record.assessorName);
        }
        for (int group = Campaign::Subordinates; group < Campaign::GroupCount; ++group) {
            for (const QString &name : manager.namedRaters(group)) {
                // Each answer is used up by one rater: if the roster names two people alike and
                // one record has come in, one of them stays due.
                if (!answeredBy[group].removeOne(Comparison::normalizedName(name)))
                    line.due[std::size_t(group)] << name;
            }
        }
        // Unfinished records are handed to the comparison too; with no records at all the manager
        // simply stays not comparable.
        if (!about.isEmpty())
            line.comparable = showsAnonymous(Comparison::compare(about, line.name));
        status.managers << line;
    }
    return status;
}

} // namespace CampaignStatus
