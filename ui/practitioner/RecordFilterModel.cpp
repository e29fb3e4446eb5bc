// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordFilterModel.h"

#include "reports/Comparison.h"
#include "ui/practitioner/RecordListModel.h"
#include "ui/practitioner/RecordRow.h"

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

void RecordFilterModel::sort(int column, Qt::SortOrder order)
{
    m_sorting = true;
    QSortFilterProxyModel::sort(column, order);
    m_sorting = false;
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
    const RecordRow *row = model->record(index);
    return row && (row->manager.contains(m_wanted) || row->assessor.contains(m_wanted));
}

// Names in Russian alphabetical order, dates and counts as what they are; an
// unfinished assessment (no finish time) sorts before every finished one.
bool RecordFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Two assessments are compared by what was made ready when they were read:
    // a sort of many rows asks this many times each.
    if (const auto *model = qobject_cast<const RecordListModel *>(sourceModel())) {
        const RecordRow *a = model->record(left);
        const RecordRow *b = model->record(right);
        if (a && b)
            return lessRows(*a, *b, left.column());
    }
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    if (a.userType() == QMetaType::QString && b.userType() == QMetaType::QString) {
        const int order = listCollator().compare(a.toString(), b.toString());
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

bool RecordFilterModel::lessRows(const RecordRow &a, const RecordRow &b, int column) const
{
    // What is still even keeps its place when the list is sorted again by
    // another column; rows put in go where the store's order puts them, as
    // they would stand had they come all at once, whichever way the list is
    // sorted (the proxy asks the other way round for a descending sort).
    const auto even = [&] {
        if (m_sorting)
            return false;
        return sortOrder() == Qt::AscendingOrder ? a.readBefore(b) : b.readBefore(a);
    };
    const auto byStart = [&] {
        if (a.started.isValid() != b.started.isValid())
            return !a.started.isValid();
        return a.started != b.started ? a.started < b.started : even();
    };
    const auto byOrder
        = [&](const std::optional<QCollatorSortKey> &x, const std::optional<QCollatorSortKey> &y) {
              const int order = x && y ? x->compare(*y) : 0;
              return order != 0 ? order < 0 : byStart();
          };
    const auto byNumber = [&](int x, int y) { return x != y ? x < y : byStart(); };
    switch (column) {
    case RecordListModel::Finished:
        if (a.finished.isValid() != b.finished.isValid())
            return !a.finished.isValid();
        return a.finished != b.finished ? a.finished < b.finished : byStart();
    case RecordListModel::Form:
        return byNumber(a.form, b.form);
    case RecordListModel::Subject:
        return byOrder(a.subjectOrder, b.subjectOrder);
    case RecordListModel::Assessor:
        return byOrder(a.assessorOrder, b.assessorOrder);
    case RecordListModel::Status:
        return byNumber(a.statusOrder, b.statusOrder);
    case RecordListModel::Quality:
        return byNumber(a.raisedCount(), b.raisedCount());
    default:
        return byStart();
    }
}
