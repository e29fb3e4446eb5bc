// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/Campaign.h"
#include "campaigns/CampaignStatus.h"

#include <QAbstractTableModel>

// The records of a campaign the practitioner has to look at: those that count
// for no manager (with the likely ones), those whose rater the roster names
// in another group, and those left out. Rows drag to a manager of the
// campaign tab's managers to be assigned to them.
class CampaignRecordsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Id, Started, Typed, Form, Assessor, State, Suggestion, Columns };
    enum class Kind { Unassigned, ToCheck, LeftOut };
    static constexpr int RecordIdRole = Qt::UserRole + 1;

    explicit CampaignRecordsModel(QObject *parent = nullptr);

    void setStatus(const Campaign &campaign, const CampaignStatus::Status &status);

    struct Row
    {
        Kind kind = Kind::Unassigned;
        CampaignStatus::RecordLine line;
    };
    const Row &row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    Campaign m_campaign;
    QList<Row> m_rows;
};
