// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/CampaignStatusModel.h"

#include "reports/ReportText.h"

#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

// Shows one row per manager of a campaign status and accepts record ids dropped on a row.
// setStatus replaces the whole status and resets the views, and data formats each cell from that
// copy. A drop changes nothing in the model: dropMimeData decodes the ids and emits recordsDropped
// with the manager's id. The new figures arrive when the tab has saved the correction and calls
// setStatus again.
CampaignStatusModel::CampaignStatusModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

// The campaign goes unused, as the status lines already carry names and positions.
void CampaignStatusModel::setStatus(const Campaign &, const CampaignStatus::Status &status)
{
    beginResetModel();
    m_status = status;
    endResetModel();
}

int CampaignStatusModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_status.managers.size());
}

int CampaignStatusModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant CampaignStatusModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_status.managers.size())
        return {};
    const CampaignStatus::ManagerStatus &line = m_status.managers.at(index.row());
    if (role == ManagerIdRole)
        return line.id;
    // The group number indexes both arrays, so only valid Campaign groups may be passed.
    const auto counted = [&](int group) {
        // "2 из 3", kept on one line.
        return u"%1\u00A0из\u00A0%2"_s.arg(line.answered[std::size_t(group)])
            .arg(line.expected[std::size_t(group)]);
    };
    // Tooltip and accessible text are handled ahead of the role check below, which would otherwise
    // turn the tooltip away.
    if (role == Qt::ToolTipRole && index.column() == Comparable) {
        return line.comparable
            ? u"подчиненных и коллег достаточно, чтобы показать их оценки"_s
            : u"меньше\u00A03 подчиненных и коллег: их оценки показать нельзя, не раскрыв, кто как "
              u"ответил"_s;
    }
    // A screen reader gets words in place of ✓ or –; the other columns fall through and use their
    // display text for this role.
    if (role == Qt::AccessibleTextRole && index.column() == Self)
        return line.selfDone() ? u"самооценка есть"_s : u"самооценки нет"_s;
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case Name:
        return line.name;
    case Position:
        return line.position;
    case Self:
        return line.selfDone() ? u"✓"_s : u"–"_s;
    case Boss:
        return counted(Campaign::Boss);
    case Subordinates:
        return counted(Campaign::Subordinates);
    case Colleagues:
        return counted(Campaign::Colleagues);
    case Comparable:
        return line.comparable ? u"можно"_s : u"нельзя: менее\u00A03"_s;
    case Due: {
        QStringList due;
        // Groups numbered below Subordinates are not listed. Names are parted by commas and groups
        // by semicolons, and a group with nobody due is skipped, so a manager with no names due
        // gets an empty cell.
        for (int group = Campaign::Subordinates; group < Campaign::GroupCount; ++group) {
            if (!line.due[std::size_t(group)].isEmpty())
                due << ReportText::groupTitle(group).toLower() + u": "_s
                        + line.due[std::size_t(group)].join(u", "_s);
        }
        return due.join(u"; "_s);
    }
    }
    return {};
}

QVariant CampaignStatusModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList Titles { u"Оцениваемый"_s, u"Должность"_s, u"Самооценка"_s,
        u"Руководитель"_s, u"Подчиненные"_s, u"Коллеги"_s, u"Сравнение"_s, u"Еще не ответили"_s };
    return Titles.value(section);
}

Qt::ItemFlags CampaignStatusModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Valid cells alone accept drops; the space around them does not, since it stands for no
    // manager.
    return index.isValid() ? flags | Qt::ItemIsDropEnabled : flags;
}

QStringList CampaignStatusModel::mimeTypes() const
{
    return { QString::fromLatin1(RecordIdsMime) };
}

Qt::DropActions CampaignStatusModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool CampaignStatusModel::canDropMimeData(
    const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &parent) const
{
    // A drop between rows or on the empty area comes with an invalid parent and is refused,
    // because no manager could be read from it.
    return data && data->hasFormat(QString::fromLatin1(RecordIdsMime)) && parent.isValid();
}

bool CampaignStatusModel::dropMimeData(
    const QMimeData *data, Qt::DropAction action, int row, int column, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    // Skipping empty parts makes an empty payload give no ids at all, where a plain split would
    // give one empty id.
    const QStringList ids = QString::fromUtf8(data->data(QString::fromLatin1(RecordIdsMime)))
                                .split(u'\n', Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return false;
    // The tab's slot runs inside this emit and can reset this model through setStatus, so parent
    // must not be used after it.
    Q_EMIT recordsDropped(ids, parent.siblingAtColumn(0).data(ManagerIdRole).toString());
    // The records' list keeps its rows: the drop is a correction, made by the tab.
    return false;
}
