// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/Campaign.h"
#include "campaigns/RosterTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The roster the practitioner fills in a spreadsheet: one row per expected
// rater, with the columns "Руководитель", "Должность", "Роль", "Оценивающий"
// (the manager rated, their position, the rater's role, the rater's name where
// it is known). A manager may have a row of their own with no role; every
// manager is expected to rate themselves, so a row for the self-assessment
// only adds nothing.
namespace Roster {

// The role words a roster may hold, in any case, "ё" or "е"; the group numbers
// are the comparison's.
int groupOf(const QString &role); // -1 for a word that names none
QString roleWord(int group); // "руководитель", as the template writes it

// The managers of the roster in `rows`, in the order they first appear. False,
// with the line at fault, when a column is missing, a role is not one of the
// words, or a manager is named with no name.
bool managersFrom(
    const RosterTable::Rows &rows, QList<Campaign::Manager> &managers, QString &error);

// A file's roster, by its name: .xlsx as a workbook, anything else as CSV.
bool read(const QString &path, QList<Campaign::Manager> &managers, QString &error);

// The template the program writes for the practitioner to fill in: the
// header and two example rows, as a CSV file in UTF-8 with its byte-order
// mark, cells split by ';' as spreadsheets in a Russian locale expect.
QByteArray csvTemplate();

} // namespace Roster
