// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/Campaign.h"
#include "campaigns/CampaignMatch.h"
#include "results/Record.h"

#include <QHash>
#include <QList>
#include <QString>

// The records as the practitioner's campaigns count them: the one seam every
// report, export and window passes the records read through before it groups
// them by manager and group. A record placed in a campaign (its typed subject
// one of the managers' names, or assigned by a correction) counts under the
// manager's spelling now and in the group it was put in; one left out is
// dropped from the reports (and marked in the exports); anything else counts
// as it was typed. The records themselves are copies: nothing here writes
// them, so their files and checks stay as they were.
class CampaignView
{
public:
    CampaignView() = default; // no campaign: every record as typed
    // `campaigns` the newest first, as CampaignFile::readAll() gives them.
    explicit CampaignView(const QList<Campaign> &campaigns);

    // Every campaign in the practitioner's folder. False, with why, when one
    // cannot be read: the view is then left empty.
    static bool load(const QString &practitionerFolder, CampaignView &view, QString &error);

    bool isEmpty() const { return m_campaigns.isEmpty(); }
    const QList<Campaign> &campaigns() const { return m_campaigns; }

    struct Counted
    {
        const Campaign *campaign = nullptr; // null: counted by none of them
        // Assigned, LeftOut or Exact, as CampaignMatch::place() would place
        // it, without the suggestions, which are the status's to make.
        CampaignMatch::Placement placement;
    };
    // A correction naming the record decides first, newest campaign first;
    // then a campaign whose manager it names.
    Counted place(const Record &record) const;

    // The record as it counts (typedSubjectName, typedForm and leftOut set).
    void apply(Record &record) const;
    // Every record as it counts, those left out removed.
    void apply(QList<Record> &records) const;

private:
    // What placing a record needs of a campaign, looked up once: every record
    // of a large folder passes through here on the reading threads.
    struct Index
    {
        QHash<QString, CampaignMatch::Placement> corrected; // by record id
        QHash<QString, QString> managers; // by normalised spelling: the manager's id
    };

    QList<Campaign> m_campaigns;
    QList<Index> m_indexes;
};
