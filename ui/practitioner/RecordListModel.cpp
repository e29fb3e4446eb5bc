// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordListModel.h"

#include "reports/Comparison.h"
#include "reports/ReportText.h"
#include "reports/ScaleProfile.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr quintptr TopRow = 0;

QString person(const QString &name, const QString &job)
{
    return ReportText::nameAndJob(name.simplified(), job.simplified());
}

} // namespace

RecordListModel::RecordListModel(QObject *parent)
    : QAbstractItemModel(parent)
{ }

void RecordListModel::setRecords(const QList<Record> &records)
{
    beginResetModel();
    m_records = records;
    m_flags.clear();
    for (const Record &record : std::as_const(m_records)) {
        const ScaleProfile::QualityFlags flags = ScaleProfile::qualityFlags(record);
        Flags shown;
        const auto mark
            = [](bool raised) { return raised ? u' ' + ReportText::flagMark() : QString(); };
        if (flags.fastFlagged())
            shown.raised << u"быстрые ответы"_s;
        if (flags.runFlagged())
            shown.raised << u"серия"_s;
        if (flags.extremeFlagged())
            shown.raised << u"крайние оценки"_s;
        QStringList lines;
        if (flags.timed > 0) {
            lines << u"Ответы быстрее 1\u00A0с: %1\u00A0из\u00A0%2%3"_s.arg(flags.fast)
                         .arg(flags.timed)
                         .arg(mark(flags.fastFlagged()));
        }
        lines << u"Самая длинная серия одинаковых оценок подряд: %1%2"_s.arg(flags.longestRun)
                     .arg(mark(flags.runFlagged()));
        lines << u"Крайние оценки (1 или 7): %1\u00A0% оцененных пунктов%2"_s
                     .arg(flags.extremePercent())
                     .arg(mark(flags.extremeFlagged()));
        lines << u"Пункты без оценки: %1"_s.arg(flags.unscored);
        shown.details = lines.join(u'\n');
        m_flags << shown;
    }
    regroup();
    endResetModel();
}

void RecordListModel::setGrouped(bool grouped)
{
    if (grouped == m_grouped)
        return;
    beginResetModel();
    m_grouped = grouped;
    endResetModel();
}

// Managers in the order their first assessment started, as the records are.
void RecordListModel::regroup()
{
    m_managers.clear();
    QHash<QString, int> byKey;
    for (int row = 0; row < int(m_records.size()); ++row) {
        const Record &record = m_records.at(row);
        const QString key = Comparison::normalizedName(record.subjectName);
        auto found = byKey.find(key);
        if (found == byKey.end()) {
            found = byKey.insert(key, int(m_managers.size()));
            m_managers.append({ key, record.subjectName.simplified(), {} });
        }
        Manager &manager = m_managers[*found];
        manager.records << row;
        if (record.form == 0 && m_records.at(manager.records.first()).form != 0)
            manager.name = record.subjectName.simplified();
    }
}

const Record *RecordListModel::record(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (!m_grouped)
        return &m_records.at(index.row());
    if (index.internalId() == TopRow)
        return nullptr;
    const Manager &manager = m_managers.at(int(index.internalId() - 1));
    return &m_records.at(manager.records.at(index.row()));
}

bool RecordListModel::isManager(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && m_grouped && index.internalId() == TopRow;
}

QString RecordListModel::managerName(const QString &manager) const
{
    for (const Manager &candidate : m_managers) {
        if (candidate.key == manager)
            return candidate.name;
    }
    return {};
}

QModelIndex RecordListModel::index(int row, int column, const QModelIndex &parent) const
{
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
        return int(m_grouped ? m_managers.size() : m_records.size());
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
    const Record *shown = record(index);
    if (!shown)
        return {};
    return recordData(*shown, index.column(), role);
}

QVariant RecordListModel::recordData(const Record &record, int column, int role) const
{
    if (role == RecordIdRole)
        return record.id;
    if (role == ManagerRole)
        return Comparison::normalizedName(record.subjectName);
    const Flags &flags = m_flags.at(&record - m_records.constData());
    if (role == Qt::ToolTipRole) {
        switch (column) {
        case Subject:
            return person(record.subjectName, record.subjectJob);
        case Assessor:
            return record.form == 0 ? QVariant() : person(record.assessorName, record.assessorJob);
        case Quality:
            return flags.details;
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != SortRole && role != Qt::AccessibleTextRole)
        return {};
    const bool sorting = role == SortRole;
    switch (column) {
    case Started:
        return sorting ? QVariant(record.started) : ReportText::dateTime(record.started);
    case Finished:
        return sorting ? QVariant(record.finished) : ReportText::dateTime(record.finished);
    case Form:
        return sorting ? QVariant(record.form) : record.formText.simplified();
    case Subject:
        return record.subjectName.simplified();
    case Assessor:
        // A self-assessment's assessor is its subject.
        return record.form == 0 ? u"—"_s : record.assessorName.simplified();
    case Status:
        return sorting ? QVariant(record.complete ? Scoring::ItemCount + 1 : record.answeredCount())
                       : ReportText::status(record);
    case Quality:
        if (sorting)
            return int(flags.raised.size());
        // The pages' mark, so that the list and the pages say it alike.
        return flags.raised.isEmpty() ? u"нет"_s
                                      : ReportText::flagMark() + u' ' + flags.raised.join(u", "_s);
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
    for (int row : manager.records) {
        const Record &record = m_records.at(row);
        if (!first.isValid() || record.started < first)
            first = record.started;
        if (record.finished.isValid() && (!last.isValid() || record.finished > last))
            last = record.finished;
        complete += record.complete ? 1 : 0;
        flagged += m_flags.at(row).raised.isEmpty() ? 0 : 1;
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
    static const QStringList headers { u"Начало"_s, u"Окончание"_s, u"Форма"_s, u"Оцениваемый"_s,
        u"Оценивающий"_s, u"Состояние"_s, u"Качество данных"_s };
    return headers.value(section);
}
