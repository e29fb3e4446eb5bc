// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/Roster.h"

#include "reports/Comparison.h"
#include "reports/ReportText.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

// Turns a practitioner's spreadsheet into the managers of a campaign and the raters expected for
// each. read() loads the file, has RosterTable split it into rows, and passes them to
// managersFrom(), which finds the header, checks each row and gathers rows of one manager
// together. Role words become group numbers through groupOf(). Errors carry the line at fault, and
// read() puts the path in front. csvTemplate() writes a sample in the same layout.
const QString Columns[] = { u"Руководитель"_s, u"Должность"_s, u"Роль"_s, u"Оценивающий"_s };
// These values index both Columns above and the columns array in managersFrom(), so the two orders
// must stay the same.
enum Column { ManagerColumn, PositionColumn, RoleColumn, RaterColumn };

} // namespace

namespace Roster {

int groupOf(const QString &role)
{
    // The words below are in lower case and spelled with "е", so the typed word has to be
    // normalised before it is compared.
    const QString word = Comparison::normalizedName(role);
    if (word == u"самооценка"_s || word == u"сам"_s || word == u"сама"_s)
        return Campaign::Self;
    if (word == u"подчиненный"_s || word == u"подчиненная"_s || word == u"подчиненные"_s)
        return Campaign::Subordinates;
    if (word == u"руководитель"_s || word == u"начальник"_s)
        return Campaign::Boss;
    if (word == u"коллега"_s || word == u"коллеги"_s)
        return Campaign::Colleagues;
    return -1;
}

QString roleWord(int group)
{
    return ReportText::raterWord(group);
}

bool managersFrom(const RosterTable::Rows &rows, QList<Campaign::Manager> &managers, QString &error)
{
    managers.clear();
    // The header is the first row that is not empty.
    qsizetype headerRow = 0;
    while (headerRow < rows.size() && rows.at(headerRow).join(QString()).trimmed().isEmpty())
        ++headerRow;
    if (headerRow == rows.size()) {
        error = u"в таблице нет строк"_s;
        return false;
    }
    // Position of each known column in the sheet, -1 while it has not been found. The sheet may
    // hold them in any order, among others.
    int columns[4] = { -1, -1, -1, -1 };
    const QStringList &header = rows.at(headerRow);
    for (int column = 0; column < 4; ++column) {
        const QString wanted = Comparison::normalizedName(Columns[column]);
        for (qsizetype at = 0; at < header.size(); ++at) {
            if (Comparison::normalizedName(header.at(at)) == wanted)
                columns[column] = int(at);
        }
    }
    // The position column is left out of this check because a roster may do without it.
    for (const int column : { ManagerColumn, RoleColumn, RaterColumn }) {
        if (columns[column] < 0) {
            error = u"строка %1: нет столбца «%2» (столбцы: %3)"_s.arg(headerRow + 1)
                        .arg(Columns[column], u"Руководитель; Должность; Роль; Оценивающий"_s);
            return false;
        }
    }
    // An absent column and a row shorter than the header both give an empty string, so the checks
    // below need no bounds of their own.
    const auto cell = [&](const QStringList &row, Column column) {
        return columns[column] < 0 ? QString() : row.value(columns[column]).simplified();
    };
    for (qsizetype at = headerRow + 1; at < rows.size(); ++at) {
        const QStringList &row = rows.at(at);
        const QString name = cell(row, ManagerColumn);
        const QString role = cell(row, RoleColumn);
        const QString rater = cell(row, RaterColumn);
        const QString position = cell(row, PositionColumn);
        if (name.isEmpty() && role.isEmpty() && rater.isEmpty() && position.isEmpty())
            continue;
        if (name.isEmpty()) {
            error = u"строка %1: не указан руководитель"_s.arg(at + 1);
            return false;
        }
        const int group = role.isEmpty() ? -1 : groupOf(role);
        if (!role.isEmpty() && group < 0) {
            error = u"строка %1: роль «%2» не из списка: самооценка, руководитель, "
                    u"подчиненный, коллега"_s.arg(at + 1)
                        .arg(role);
            return false;
        }
        // A rater without a role has no group to be expected in, so the row is refused rather than
        // dropped.
        if (role.isEmpty() && !rater.isEmpty()) {
            error = u"строка %1: у оценивающего «%2» не указана роль"_s.arg(at + 1).arg(rater);
            return false;
        }
        const QString key = Comparison::normalizedName(name);
        Campaign::Manager *manager = nullptr;
        // The pointer is looked up afresh for each row, since appending a manager may move the
        // list's elements.
        for (Campaign::Manager &known : managers) {
            if (Comparison::normalizedName(known.name) == key)
                manager = &known;
        }
        if (!manager) {
            managers << Campaign::Manager { .id = {}, .name = name, .position = {}, .raters = {} };
            manager = &managers.last();
        }
        // The first position given for a manager stays; later rows may leave it blank.
        if (manager->position.isEmpty())
            manager->position = position;
        // Rows without a role (-1) and self-assessments stop here, having at most added the
        // manager. A rater with no name is still appended and counts as expected, so the
        // template's four rows give one manager with four raters.
        if (group > Campaign::Self)
            manager->raters << Campaign::Rater { group, rater };
    }
    if (managers.isEmpty()) {
        error = u"в таблице нет ни одного руководителя"_s;
        return false;
    }
    return true;
}

bool read(const QString &path, QList<Campaign::Manager> &managers, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + u": "_s + file.errorString();
        return false;
    }
    // The size is checked before readAll(), so an oversized file never gets into memory.
    if (file.size() > RosterTable::LargestPart) {
        error = path + u": слишком большой файл"_s;
        return false;
    }
    const QByteArray content = file.readAll();
    RosterTable::Rows rows;
    if (QFileInfo(path).suffix().compare(u"xlsx"_s, Qt::CaseInsensitive) == 0) {
        if (!RosterTable::fromXlsx(content, rows, error)) {
            error = path + u": "_s + error;
            return false;
        }
    } else {
        rows = RosterTable::fromCsv(content);
    }
    if (!managersFrom(rows, managers, error)) {
        error = path + u": "_s + error;
        return false;
    }
    return true;
}

QByteArray csvTemplate()
{
    const QString text = u"Руководитель;Должность;Роль;Оценивающий\r\n"
                         u"Иванова Ольга Николаевна;начальник отдела продаж;руководитель;"
                         u"Сидоров Игорь Павлович\r\n"
                         u"Иванова Ольга Николаевна;начальник отдела продаж;подчиненный;"
                         u"Петров Петр Петрович\r\n"
                         u"Иванова Ольга Николаевна;начальник отдела продаж;подчиненный;\r\n"
                         u"Иванова Ольга Николаевна;начальник отдела продаж;коллега;"
                         u"Кузнецова Анна Сергеевна\r\n"_s;
    // The byte-order mark lets Excel recognise UTF-8; decoded() strips it again when the filled-in
    // file is read.
    return "\xEF\xBB\xBF" + text.toUtf8();
}

} // namespace Roster
