// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/Campaign.h"
#include "campaigns/CampaignStatus.h"

#include <QAbstractTableModel>
#include <QStringList>

// The campaign tab's managers, one row each, with the figures kvir-results
// campaign status prints: the self-assessment ✓ or –, each group's answers of
// those expected, whether the comparison can be drawn yet, and who is still
// due. Records dropped on a manager's row are to be assigned to them.
class CampaignStatusModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Name, Position, Self, Boss, Subordinates, Colleagues, Comparable, Due, Columns };
    static constexpr int ManagerIdRole = Qt::UserRole + 1;
    // The mime type of the record ids the records' list drags.
    static constexpr auto RecordIdsMime = "application/x-kvirqel-record-ids";

    explicit CampaignStatusModel(QObject *parent = nullptr);

    void setStatus(const Campaign &campaign, const CampaignStatus::Status &status);
    const CampaignStatus::Status &status() const { return m_status; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
        const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
        const QModelIndex &parent) override;

Q_SIGNALS:
    // Records dragged onto the manager `managerId`.
    void recordsDropped(const QStringList &ids, const QString &managerId);

private:
    CampaignStatus::Status m_status;
};
