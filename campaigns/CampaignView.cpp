// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/CampaignView.h"

#include "campaigns/CampaignFile.h"

#include <algorithm>

CampaignView::CampaignView(const QList<Campaign> &campaigns)
    : m_campaigns(campaigns)
{ }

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
    using CampaignMatch::How;
    Counted inDates;
    Counted exact;
    for (const Campaign &campaign : m_campaigns) {
        const CampaignMatch::Placement placement = CampaignMatch::place(campaign, record);
        if (placement.how == How::Assigned || placement.how == How::LeftOut)
            return { &campaign, placement };
        if (placement.how == How::Exact && !exact.campaign)
            exact = { &campaign, placement };
        else if (placement.how == How::Unassigned && !inDates.campaign)
            inDates = { &campaign, placement };
    }
    return exact.campaign ? exact : inDates;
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
    records.erase(std::remove_if(records.begin(), records.end(),
                      [](const Record &record) { return !record.leftOut.isEmpty(); }),
        records.end());
}
