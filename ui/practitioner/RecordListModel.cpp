// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordListModel.h"

#include "reports/ReportText.h"
#include "reports/ScaleProfile.h"

#include <QHash>
#include <QSet>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the assessments as one flat list, with an index of managers whose entries hold positions
// in that list, and shows either the flat list or a two-level tree from the same data. An index's
// internal id carries the tree: TopRow marks a top-level row, and a child holds its manager's
// position plus one, so children of manager 0 have id 1. Rows come in through setRows or
// appendRows and are filed by place(); replaceRow and removeRowsAt afterwards work out again who
// names the manager. Since managers store positions, a change to the list has to keep both sides
// in step.
constexpr quintptr TopRow = 0;

} // namespace

RecordListModel::RecordListModel(QObject *parent)
    : QAbstractItemModel(parent)
{ }

void RecordListModel::setRecords(const QList<Record> &records)
{
    QList<RecordRow> rows;
    rows.reserve(records.size());
    for (const Record &record : records)
        rows << RecordRow::from(record);
    setRows(rows);
}

void RecordListModel::setRows(const QList<RecordRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    regroup();
    endResetModel();
}

// The managers are kept up to date in both modes, so switching rebuilds nothing. A reset is still
// needed, because the same row number and id now mean something else to the view.
void RecordListModel::setGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    beginResetModel();
    m_grouped = grouped;
    endResetModel();
}

// An assessment with no start time counts as the earliest, as the store
// orders them.
bool RecordListModel::earlier(const RecordRow &a, const RecordRow &b)
{
    if (a.started.isValid() != b.started.isValid())
        return !a.started.isValid();
    return a.started != b.started ? a.started < b.started : a.readBefore(b);
}

// The row must already be in m_rows, since it is compared there with the manager's current
// earliest and latest self-assessment. One comparison for each is enough, without walking the
// manager's other rows.
bool RecordListModel::place(int row)
{
    const RecordRow &shown = m_rows.at(row);
    auto found = m_managerAt.find(shown.manager);
    const bool added = found == m_managerAt.end();
    if (added) {
        found = m_managerAt.insert(shown.manager, int(m_managers.size()));
        m_managers.append({ shown.manager, shown.subjectName, {}, row, -1 });
    }
    // Taken only after the append above, which may move the list's storage.
    Manager &manager = m_managers[*found];
    manager.records << row;
    if (!added && earlier(shown, m_rows.at(manager.earliest)))
        manager.earliest = row;
    // Form 0 is a self-assessment. Asking for "not earlier" lets a tie go to the row placed last.
    if (shown.form == 0 && (manager.lastSelf < 0 || !earlier(shown, m_rows.at(manager.lastSelf))))
        manager.lastSelf = row;
    nameManager(manager);
    return added;
}

// Managers in the order their first assessment came, as the rows are.
void RecordListModel::regroup()
{
    // Cleared together, as the hash's values are positions in m_managers.
    m_managers.clear();
    m_managerAt.clear();
    for (int row = 0; row < int(m_rows.size()); ++row)
        place(row);
}

void RecordListModel::appendRows(const QList<RecordRow> &rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    const int last = first + int(rows.size()) - 1;
    if (!m_grouped) {
        beginInsertRows({}, first, last);
        m_rows.append(rows);
        for (int row = first; row <= last; ++row)
            place(row);
        endInsertRows();
        return;
    }
    // Grouped, the rows go under their managers: a new manager's row comes
    // with its assessments; a known one's are added under it, and its own
    // row says what they change.
    m_rows.append(rows);
    // Grouped, rowCount reads the managers and not m_rows, so the rows just appended stay unseen
    // until place() files them between the begin and end calls below. With A known, new rows 5
    // (A), 6 (C), 7 (A) and 8 (C) give A the rows 5 and 7, and leave 6 and 8 as newcomers of one
    // new manager.
    QHash<int, QList<int>> under; // known managers' new rows
    QList<int> known; // in the order first met
    QList<int> newcomers;
    QSet<QString> newManagers;
    for (int row = first; row <= last; ++row) {
        const QString &key = m_rows.at(row).manager;
        const auto found = m_managerAt.constFind(key);
        if (found == m_managerAt.cend()) {
            newcomers << row;
            newManagers.insert(key);
            continue;
        }
        auto &rowsOf = under[*found];
        // The first row found for a manager lists it in `known`, so it is listed once and in the
        // order met, which the hash would not keep.
        if (rowsOf.isEmpty())
            known << *found;
        rowsOf << row;
    }
    for (int at : std::as_const(known)) {
        const QModelIndex parent = index(at, 0);
        const QList<int> &added = under[at];
        // place() appends to the manager's records, so the new children form one run from the old
        // count on: 3 records and 2 new rows announce children 3 to 4.
        const int before = int(m_managers.at(at).records.size());
        beginInsertRows(parent, before, before + int(added.size()) - 1);
        for (int row : added)
            place(row);
        endInsertRows();
        // The manager's own row shows counts, dates and a name drawn from its assessments, which
        // the new ones may change.
        Q_EMIT dataChanged(parent, index(at, ColumnCount - 1));
    }
    if (!newcomers.isEmpty()) {
        // The range counts new managers, not new rows: with 3 managers, rows of C, D and C
        // announce top rows 3 to 4. Their children arrive with them and are not announced
        // separately.
        const int managers = int(m_managers.size());
        beginInsertRows({}, managers, managers + int(newManagers.size()) - 1);
        for (int row : std::as_const(newcomers))
            place(row);
        endInsertRows();
    }
}

void RecordListModel::replaceRow(qsizetype at, const RecordRow &row)
{
    // The row is not filed anew, so another manager's key would leave it under the old one.
    Q_ASSERT(m_rows.at(at).manager == row.manager);
    m_rows[at] = row;
    Manager &manager = m_managers[m_managerAt.value(row.manager)];
    // Worked out from all the manager's rows, because the replaced row may have been the earliest
    // or the latest self-assessment and no longer be so.
    renameManager(manager);
    if (!m_grouped) {
        Q_EMIT dataChanged(index(int(at), 0), index(int(at), ColumnCount - 1));
        return;
    }
    const int managerRow = int(&manager - m_managers.constData());
    const QModelIndex parent = index(managerRow, 0);
    // A child's row is its place in the manager's records, not in m_rows: with records 2, 5 and 9,
    // the row at 5 is child 1.
    const int child = int(manager.records.indexOf(int(at)));
    Q_EMIT dataChanged(index(child, 0, parent), index(child, ColumnCount - 1, parent));
    Q_EMIT dataChanged(parent, index(managerRow, ColumnCount - 1));
}

// The manager is named as they named themself in their latest
// self-assessment, where their earliest row is someone else's rating of them.
void RecordListModel::nameManager(Manager &manager) const
{
    const RecordRow &first = m_rows.at(manager.earliest);
    manager.name = first.form != 0 && manager.lastSelf >= 0
        ? m_rows.at(manager.lastSelf).subjectName
        : first.subjectName;
}

// Who names the manager, worked out again from its rows.
void RecordListModel::renameManager(Manager &manager)
{
    // The manager must have at least one record, or `earliest` would stay -1 and nameManager would
    // look up no row. removeRowsAt keeps to this by rebuilding when a manager would be emptied.
    manager.earliest = -1;
    manager.lastSelf = -1;
    for (int each : std::as_const(manager.records)) {
        if (manager.earliest < 0 || earlier(m_rows.at(each), m_rows.at(manager.earliest)))
            manager.earliest = each;
        if (m_rows.at(each).form == 0
            && (manager.lastSelf < 0 || !earlier(m_rows.at(each), m_rows.at(manager.lastSelf))))
            manager.lastSelf = each;
    }
    nameManager(manager);
}

// The positions must be ascending and without repeats: they are taken from the back so that those
// still to go do not shift, and a repeat would be counted twice in `leaving`.
void RecordListModel::removeRowsAt(const QList<qsizetype> &rows)
{
    if (rows.isEmpty())
        return;
    // A manager left with none goes too: the managers after it would move, and
    // with them where their rows are found, so the list is made anew.
    QHash<int, int> leaving; // by manager: how many of its rows go
    for (qsizetype at : rows)
        ++leaving[m_managerAt.value(m_rows.at(at).manager)];
    // Checked before anything is removed, so the call either rebuilds the whole list or takes rows
    // out one by one, never a mix.
    for (auto manager = leaving.cbegin(); manager != leaving.cend(); ++manager) {
        if (manager.value() == m_managers.at(manager.key()).records.size()) {
            // Worked on as a copy, so that m_rows changes only inside the reset in setRows.
            QList<RecordRow> left = m_rows;
            for (auto at = rows.crbegin(); at != rows.crend(); ++at)
                left.removeAt(*at);
            setRows(left);
            return;
        }
    }
    for (auto at = rows.crbegin(); at != rows.crend(); ++at) {
        const int row = int(*at);
        const int managerRow = m_managerAt.value(m_rows.at(row).manager);
        Manager &manager = m_managers[managerRow];
        // Looked up before the positions shift, while the records still hold `row`.
        const int child = int(manager.records.indexOf(row));
        if (m_grouped)
            beginRemoveRows(index(managerRow, 0), child, child);
        else
            beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        manager.records.removeAt(child);
        // Every manager's rows after it move up, and with them the rows that
        // name the manager.
        for (Manager &each : m_managers) {
            // Removing row 4 from a manager with records 1, 4 and 7 leaves 1 and 6.
            for (int &place : each.records)
                place -= place > row ? 1 : 0;
            // A value of -1, meaning none, is never above `row` and stays. One equal to `row` is
            // stale until renameManager below replaces it.
            each.earliest -= each.earliest > row ? 1 : 0;
            each.lastSelf -= each.lastSelf > row ? 1 : 0;
        }
        endRemoveRows();
        renameManager(manager);
        if (m_grouped)
            Q_EMIT dataChanged(index(managerRow, 0), index(managerRow, ColumnCount - 1));
    }
}

// The pointer leads into m_rows, so it should not be kept across a change to the list.
const RecordRow *RecordListModel::record(const QModelIndex &index) const
{
    // An index of another model, such as the sorting proxy, is refused: its row number counts in a
    // different order.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (!m_grouped)
        return &m_rows.at(index.row());
    if (index.internalId() == TopRow)
        return nullptr;
    const Manager &manager = m_managers.at(int(index.internalId() - 1));
    return &m_rows.at(manager.records.at(index.row()));
}

bool RecordListModel::isManager(const QModelIndex &index) const
{
    // The mode has to be asked too, as the flat list's rows also carry TopRow.
    return index.isValid() && index.model() == this && m_grouped && index.internalId() == TopRow;
}

QString RecordListModel::managerName(const QString &manager) const
{
    const auto found = m_managerAt.constFind(manager);
    return found == m_managerAt.cend() ? QString() : m_managers.at(*found).name;
}

QModelIndex RecordListModel::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount is 0 under an assessment, so no index is made below the second level.
    if (row < 0 || column < 0 || column >= ColumnCount || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, TopRow);
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex RecordListModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == TopRow)
        return {};
    return createIndex(int(child.internalId() - 1), 0, TopRow);
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_grouped ? m_managers.size() : m_rows.size());
    // Children hang from column 0 alone, matching the column parent() gives.
    if (isManager(parent) && parent.column() == 0)
        return int(m_managers.at(parent.row()).records.size());
    return 0;
}

int RecordListModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (isManager(index))
        return managerData(m_managers.at(index.row()), index.column(), role);
    const RecordRow *shown = record(index);
    if (!shown)
        return {};
    return recordData(*shown, index.column(), role);
}

QVariant RecordListModel::recordData(const RecordRow &row, int column, int role) const
{
    // The id and the manager's key are the same whichever column is asked.
    if (role == RecordIdRole)
        return row.id;
    if (role == ManagerRole)
        return row.manager;
    if (role == Qt::ToolTipRole) {
        switch (column) {
        case Subject:
            return ReportText::nameAndJob(row.subjectName, row.subjectJob);
        case Assessor:
            return row.form == 0 ? QVariant()
                                 : ReportText::nameAndJob(row.assessorName, row.assessorJob);
        case Quality:
            return row.qualityDetails();
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::AccessibleTextRole)
        return {};
    const bool sorting = role == SortRole;
    switch (column) {
    case Started:
        return sorting ? QVariant(row.started) : ReportText::dateTime(row.started);
    case Finished:
        return sorting ? QVariant(row.finished) : ReportText::dateTime(row.finished);
    case Form:
        return sorting ? QVariant(row.form) : row.formText;
    case Subject:
        return row.subjectName;
    case Assessor:
        // A self-assessment's assessor is its subject.
        return row.form == 0 ? u"—"_s : row.assessorName;
    case Status:
        return sorting ? QVariant(row.statusOrder) : row.status;
    case Quality: {
        const QStringList raised = row.raised();
        // Sorted by how many flags are raised, so two flags come after one whatever they are
        // called.
        if (sorting)
            return int(raised.size());
        // The pages' mark, so that the list and the pages say it alike.
        return raised.isEmpty() ? u"нет"_s : ReportText::flagMark() + u' ' + raised.join(u", "_s);
    }
    default:
        return {};
    }
}

QVariant RecordListModel::managerData(const Manager &manager, int column, int role) const
{
    if (role == ManagerRole)
        return manager.key;
    if (role == RecordIdRole)
        return QString();
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::AccessibleTextRole)
        return {};
    const bool sorting = role == SortRole;
    QDateTime first;
    QDateTime last;
    int complete = 0;
    int flagged = 0;
    // Totals are worked out at each call and not stored, so changing rows needs only a dataChanged
    // for the manager's row.
    for (int row : manager.records) {
        const RecordRow &record = m_rows.at(row);
        if (!first.isValid() || record.started < first)
            first = record.started;
        // Unfinished assessments are passed over; `last` stays invalid when none is finished.
        if (record.finished.isValid() && (!last.isValid() || record.finished > last))
            last = record.finished;
        complete += record.complete ? 1 : 0;
        // Counts assessments with a flag, not flags: one assessment with three flags adds 1.
        flagged += record.flags.anyFlagged() ? 1 : 0;
    }
    const int count = int(manager.records.size());
    switch (column) {
    case Started:
        return sorting ? QVariant(first) : ReportText::dateTime(first);
    case Finished:
        return sorting ? QVariant(last) : ReportText::dateTime(last);
    case Form:
        return sorting ? QVariant(count) : u"записей: %1"_s.arg(count);
    case Subject:
        return manager.name;
    case Assessor:
        // No manager has an assessor here, so this column sorts them as even and the filter model
        // falls back on their start times.
        return sorting ? QVariant(QString()) : QVariant();
    case Status:
        return sorting ? QVariant(complete)
                       : u"завершено %1\u00A0из\u00A0%2"_s.arg(complete).arg(count);
    case Quality:
        return sorting
            ? QVariant(flagged)
            : (flagged == 0 ? u"нет"_s
                            : u"%1 с признаками: %2"_s.arg(ReportText::flagMark()).arg(flagged));
    default:
        return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must follow the Column enum, as `section` is used as the position in this list. A
    // section outside it gives an empty string.
    static const QStringList headers { u"Начало"_s, u"Окончание"_s, u"Форма"_s, u"Оцениваемый"_s,
        u"Оценивающий"_s, u"Состояние"_s, u"Качество данных"_s };
    return headers.value(section);
}
