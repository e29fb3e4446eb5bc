// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"
#include "ui/practitioner/RecordRow.h"

#include <QAbstractItemModel>
#include <QHash>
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

    // The list made anew: the view sorts and lays out every row again.
    void setRecords(const QList<Record> &records);
    void setRows(const QList<RecordRow> &rows);
    const QList<RecordRow> &rows() const { return m_rows; }
    // Rows put after the others, as the reading hands them over: only they
    // are sorted into the view.
    void appendRows(const QList<RecordRow> &rows);
    // The row at `at` (in rows()) shown anew, the same manager's.
    void replaceRow(qsizetype at, const RecordRow &row);
    // The rows at these places (in rows(), in order) taken out.
    void removeRowsAt(const QList<qsizetype> &rows);

    void setGrouped(bool grouped);
    bool grouped() const { return m_grouped; }

    // The assessment of a row; nullptr for a manager's row.
    const RecordRow *record(const QModelIndex &index) const;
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
        QList<int> records; // indexes into m_rows
        // Whose spelling names the manager: the earliest assessment's where it
        // is the self-assessment, else the latest self-assessment's, else the
        // earliest's.
        int earliest = -1;
        int lastSelf = -1;
    };

    QVariant recordData(const RecordRow &row, int column, int role) const;
    QVariant managerData(const Manager &manager, int column, int role) const;
    void regroup();
    // Puts m_rows[row] under its manager; true where the manager is new.
    bool place(int row);
    static bool earlier(const RecordRow &a, const RecordRow &b);
    void nameManager(Manager &manager) const;
    void renameManager(Manager &manager);

    QList<RecordRow> m_rows;
    QList<Manager> m_managers;
    QHash<QString, int> m_managerAt; // by key
    bool m_grouped = false;
};
