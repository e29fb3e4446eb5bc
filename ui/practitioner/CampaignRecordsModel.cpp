// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/CampaignRecordsModel.h"

#include "ui/practitioner/CampaignStatusModel.h"

#include "reports/ReportText.h"

#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

// Presents the records a practitioner has to look at as a flat read-only table that can be the
// source of a drag. setStatus flattens three lists of the status into one list of rows, each
// tagged with the list it came from, and data turns that tag into the state text. The campaign is
// kept beside the rows because suggestions hold manager ids, which it spells as names. The visible
// id is cut short, so mimeData takes the full one through RecordIdRole.
CampaignRecordsModel::CampaignRecordsModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void CampaignRecordsModel::setStatus(const Campaign &campaign, const CampaignStatus::Status &status)
{
    // Everything between the two reset calls may change the number and order of rows; attached
    // views drop their indexes and selection.
    beginResetModel();
    m_campaign = campaign;
    m_rows.clear();
    // The order of these three loops is the order of the rows on screen.
    for (const CampaignStatus::RecordLine &line : status.unassigned)
        m_rows << Row { Kind::Unassigned, line };
    for (const CampaignStatus::RecordLine &line : status.toCheck)
        m_rows << Row { Kind::ToCheck, line };
    for (const CampaignStatus::RecordLine &line : status.leftOut)
        m_rows << Row { Kind::LeftOut, line };
    endResetModel();
}

int CampaignRecordsModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has to give 0 rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CampaignRecordsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant CampaignRecordsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const CampaignStatus::RecordLine &line = row.line;
    // Answered before the column is looked at, so a cell of any column gives the full id.
    if (role == RecordIdRole)
        return line.id;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Id:
        return line.id.left(8);
    case Started:
        return line.started.toLocalTime().toString(u"dd.MM.yyyy HH:mm"_s);
    case Typed:
        // Typed names can hold stray spaces or line breaks; simplified puts them on one line.
        return line.subjectName.simplified();
    case Form:
        return ReportText::raterWord(line.form);
    case Assessor:
        // In a self-assessment the assessor is the assessed person, so the cell stays empty.
        return line.form == Campaign::Self ? QString() : line.assessorName.simplified();
    case State:
        switch (row.kind) {
        case Kind::Unassigned:
            return line.complete ? u"не отнесена"_s : u"не отнесена (не завершена)"_s;
        case Kind::ToCheck:
            return u"проверить группу"_s;
        case Kind::LeftOut:
            return u"не учитывается: "_s + line.placement.reason;
        }
        return {};
    case Suggestion: {
        QStringList likely;
        // Several likely managers are joined with «или»; a suggestion made for a named rater also
        // carries the group after a comma.
        for (const CampaignMatch::Suggestion &suggestion : line.placement.suggestions) {
            QString text = m_campaign.spelling(suggestion.manager);
            if (suggestion.reason == CampaignMatch::Suggestion::Reason::NamedRater)
                text += u", "_s + ReportText::raterWord(suggestion.group);
            likely << text;
        }
        return likely.join(u" или "_s);
    }
    }
    return {};
}

QVariant CampaignRecordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles must keep the order of the Column enum, as the section number indexes them.
    static const QStringList Titles { u"Запись"_s, u"Начало"_s, u"Оцениваемый (набрано)"_s,
        u"Форма"_s, u"Оценивающий"_s, u"Состояние"_s, u"Похоже на"_s };
    return Titles.value(section);
}

Qt::ItemFlags CampaignRecordsModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    return index.isValid() ? flags | Qt::ItemIsDragEnabled : flags;
}

QStringList CampaignRecordsModel::mimeTypes() const
{
    return { QString::fromLatin1(CampaignStatusModel::RecordIdsMime) };
}

QMimeData *CampaignRecordsModel::mimeData(const QModelIndexList &indexes) const
{
    QStringList ids;
    // A view passes one index per selected cell, so one selected row arrives seven times, once per
    // column; the contains check keeps its id once.
    for (const QModelIndex &index : indexes) {
        const QString id = index.siblingAtColumn(0).data(RecordIdRole).toString();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    auto *data = new QMimeData;
    // Ids are joined by line feeds, the separator that CampaignStatusModel::dropMimeData splits
    // on.
    data->setData(
        QString::fromLatin1(CampaignStatusModel::RecordIdsMime), ids.join(u'\n').toUtf8());
    return data;
}

Qt::DropActions CampaignRecordsModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}
