// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordFilterModel.h"

#include "reports/Comparison.h"
#include "ui/practitioner/RecordListModel.h"

#include <QCollator>
#include <QDateTime>

RecordFilterModel::RecordFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(RecordListModel::SortRole);
    // A manager's row stays when one of their assessments is wanted.
    setRecursiveFilteringEnabled(true);
}

void RecordFilterModel::setNameFilter(const QString &text)
{
    const QString wanted = Comparison::normalizedName(text);
    if (wanted == m_wanted)
        return;
    // Qt 6.4 has no begin/endFilterChange; invalidateFilter is its equivalent.
    m_wanted = wanted;
    invalidateFilter();
}

bool RecordFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_wanted.isEmpty())
        return true;
    const auto *model = qobject_cast<const RecordListModel *>(sourceModel());
    if (!model)
        return true;
    const QModelIndex index = model->index(sourceRow, 0, sourceParent);
    if (model->isManager(index))
        return index.data(RecordListModel::ManagerRole).toString().contains(m_wanted);
    const Record *record = model->record(index);
    return record
        && (Comparison::normalizedName(record->subjectName).contains(m_wanted)
            || (record->form != 0
                && Comparison::normalizedName(record->assessorName).contains(m_wanted)));
}

// Names in Russian alphabetical order, dates and counts as what they are; an
// unfinished assessment (no finish time) sorts before every finished one.
bool RecordFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    if (a.userType() == QMetaType::QString && b.userType() == QMetaType::QString) {
        static const QCollator collator = [] {
            QCollator russian { QLocale(QLocale::Russian, QLocale::Russia) };
            russian.setCaseSensitivity(Qt::CaseInsensitive);
            russian.setNumericMode(true);
            return russian;
        }();
        const int order = collator.compare(a.toString(), b.toString());
        if (order != 0)
            return order < 0;
    } else if (a.userType() == QMetaType::QDateTime && b.userType() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        if (x.isValid() != y.isValid())
            return !x.isValid();
        if (x != y)
            return x < y;
    } else {
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Less || order == QPartialOrdering::Greater)
            return order == QPartialOrdering::Less;
    }
    // Ties in the order the assessments started, so that a sort is stable to
    // the eye.
    return left.sibling(left.row(), RecordListModel::Started).data(sortRole()).toDateTime()
        < right.sibling(right.row(), RecordListModel::Started).data(sortRole()).toDateTime();
}
