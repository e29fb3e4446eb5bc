// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"

#include <QAbstractItemModel>
#include <QList>

// The assessments of the results folders, one row each: start and finish,
// form, the person assessed, the assessor (this window is the practitioner's,
// so it names them), complete or not, and the data-quality flags. Grouped, the
// top rows are the managers assessed, with their assessments under them.
class RecordListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { Started, Finished, Form, Subject, Assessor, Status, Quality, ColumnCount };
    enum Role {
        SortRole = Qt::UserRole + 1, // a value that sorts as the column should
        RecordIdRole, // the record's id; empty on a manager's row
        ManagerRole, // the manager's name as compared (Comparison::normalizedName)
    };

    explicit RecordListModel(QObject *parent = nullptr);

    void setRecords(const QList<Record> &records);
    const QList<Record> &records() const { return m_records; }

    void setGrouped(bool grouped);
    bool grouped() const { return m_grouped; }

    // The record of a row; nullptr for a manager's row.
    const Record *record(const QModelIndex &index) const;
    bool isManager(const QModelIndex &index) const;
    // The manager's name as the comparison page shows it: the self-assessment's
    // spelling where there is one, else the first rater's.
    QString managerName(const QString &manager) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Manager
    {
        QString key;
        QString name;
        QList<int> records; // indexes into m_records
    };

    struct Flags
    {
        QStringList raised; // one short word per flag raised
        QString details; // every observation, for the tooltip
    };

    QVariant recordData(const Record &record, int column, int role) const;
    QVariant managerData(const Manager &manager, int column, int role) const;
    void regroup();

    QList<Record> m_records;
    QList<Flags> m_flags; // one per record
    QList<Manager> m_managers;
    bool m_grouped = false;
};
