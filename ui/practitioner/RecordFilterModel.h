// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSortFilterProxyModel>

struct RecordRow;

// The list as shown: sorted by the column clicked, and cut down to the
// assessments whose subject or assessor contains the typed text. Names are
// matched as kvir-results compare matches them: spaces, letter case and ё for
// е do not matter.
class RecordFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit RecordFilterModel(QObject *parent = nullptr);

    void setNameFilter(const QString &text);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    const QString &nameFilter() const { return m_wanted; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    bool lessRows(const RecordRow &a, const RecordRow &b, int column) const;

    QString m_wanted; // normalized
    bool m_sorting = false; // sort() is sorting every row
};
