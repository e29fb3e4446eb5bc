// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/CampaignView.h"

#include "campaigns/CampaignFile.h"
#include "reports/Comparison.h"

#include <algorithm>

// Decides which campaign counts a record, and under which manager and group, then rewrites copies
// of records to match. Construction turns each campaign into an Index of corrected record ids and
// normalised manager spellings. place() looks a record up in those indexes, and both apply()
// overloads act on its answer. load() fills a view from the practitioner's folder. The two lists
// share positions: m_indexes.at(i) belongs to m_campaigns.at(i).
CampaignView::CampaignView(const QList<Campaign> &campaigns)
    : m_campaigns(campaigns)
{
    using CampaignMatch::How;
    for (const Campaign &campaign : m_campaigns) {
        Index index;
        // In the order made, so that the last correction not undone that
        // names a record decides, as CampaignMatch::place() has it.
        for (const Campaign::Correction &correction : campaign.corrections) {
            // With correction 1 assigning a record and correction 2 excluding it, undoing 2 makes
            // 1 decide again, because 2 never reaches the index.
            if (correction.undone())
                continue;
            CampaignMatch::Placement placement;
            placement.correction = correction.number;
            if (correction.kind == Campaign::Kind::Exclude) {
                placement.how = How::LeftOut;
                placement.reason = correction.reason;
                for (const QString &record : correction.records)
                    index.corrected.insert(record, placement);
            } else if (correction.kind == Campaign::Kind::Assign) {
                placement.how = How::Assigned;
                for (const Campaign::Move &move : correction.moves) {
                    // A move to a manager the campaign does not have is passed over, so an earlier
                    // correction of the same record stays in force.
                    if (!campaign.manager(move.manager))
                        continue;
                    placement.manager = move.manager;
                    placement.group = move.group;
                    index.corrected.insert(move.record, placement);
                }
            }
        }
        for (const Campaign::Manager &manager : campaign.managers) {
            for (const QString &name : campaign.spellings(manager.id)) {
                const QString key = Comparison::normalizedName(name);
                // Here the first manager to hold a spelling keeps it, whereas among corrections
                // the last insert wins.
                if (!index.managers.contains(key))
                    index.managers.insert(key, manager.id);
            }
        }
        m_indexes << index;
    }
}

bool CampaignView::load(const QString &practitionerFolder, CampaignView &view, QString &error)
{
    view = CampaignView();
    QList<CampaignFile::Entry> entries;
    if (!CampaignFile::readAll(practitionerFolder, entries, error))
        return false;
    QList<Campaign> campaigns;
    for (const CampaignFile::Entry &entry : std::as_const(entries))
        campaigns << entry.campaign;
    view = CampaignView(campaigns);
    return true;
}

CampaignView::Counted CampaignView::place(const Record &record) const
{
    // Corrections of every campaign are searched before any name is compared, so an older
    // campaign's correction beats a newer campaign's matching name.
    for (qsizetype at = 0; at < m_campaigns.size(); ++at) {
        const auto found = m_indexes.at(at).corrected.constFind(record.id);
        if (found != m_indexes.at(at).corrected.cend())
            return { &m_campaigns.at(at), *found };
    }
    // The form becomes the group below, so one outside 0 to GroupCount - 1 cannot be matched by
    // name. A correction has already had its chance.
    if (record.form < 0 || record.form >= Campaign::GroupCount)
        return {};
    const QString typed = Comparison::normalizedName(record.subjectName);
    for (qsizetype at = 0; at < m_campaigns.size(); ++at) {
        const Campaign &campaign = m_campaigns.at(at);
        const auto found = m_indexes.at(at).managers.constFind(typed);
        // The dates limit matches by name alone; a corrected record counts whenever it was
        // started.
        if (found == m_indexes.at(at).managers.cend() || !campaign.inDates(record.started))
            continue;
        CampaignMatch::Placement placement;
        placement.how = CampaignMatch::How::Exact;
        placement.manager = *found;
        placement.group = record.form;
        // The pointer leads into m_campaigns, so it must not outlive this view.
        return { &campaign, placement };
    }
    return {};
}

void CampaignView::apply(Record &record) const
{
    if (m_campaigns.isEmpty())
        return;
    const Counted counted = place(record);
    if (!counted.campaign)
        return;
    const CampaignMatch::Placement &placement = counted.placement;
    if (placement.how == CampaignMatch::How::LeftOut) {
        // A reason is what marks it; an empty one still leaves it out.
        record.leftOut = placement.reason.isEmpty() ? QStringLiteral("-") : placement.reason;
        return;
    }
    if (!placement.counted())
        return;
    const QString spelling = counted.campaign->spelling(placement.manager);
    // The typed fields are filled only when the name or the group really changes.
    if (spelling == record.subjectName && placement.group == record.form)
        return;
    record.typedSubjectName = record.subjectName;
    record.typedForm = record.form;
    record.subjectName = spelling;
    record.form = placement.group;
}

void CampaignView::apply(QList<Record> &records) const
{
    if (m_campaigns.isEmpty())
        return;
    for (Record &record : records)
        apply(record);
    // This relies on the single-record apply() never leaving an empty leftOut on an excluded
    // record.
    records.erase(std::remove_if(records.begin(), records.end(),
                      [](const Record &record) { return !record.leftOut.isEmpty(); }),
        records.end());
}
