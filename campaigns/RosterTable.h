// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A roster as the practitioner's spreadsheet keeps it: rows of text cells,
// read from a CSV file or from the first sheet of an .xlsx workbook. Both are
// outside input: every size and offset in them is checked before it is used,
// and a workbook is never unpacked beyond LargestPart.
namespace RosterTable {

// No roster comes near this; a part that claims more is refused rather than
// unpacked (a file made to fill the memory).
inline constexpr qint64 LargestPart = 32 * 1024 * 1024;

using Rows = QList<QStringList>;

// A CSV file as spreadsheets write it: cells split by ';' or ',' (whichever
// the first line holds more of), quoted with '"', UTF-8 with or without its
// byte-order mark, or Windows-1251 as Excel on a Russian Windows saves it.
Rows fromCsv(const QByteArray &content);

// The first sheet of a workbook, its cells in their columns (an empty cell
// as an empty string). False, with why, when it is no workbook or is damaged.
bool fromXlsx(const QByteArray &content, Rows &rows, QString &error);

// One part of a zip archive, unpacked: stored or deflated parts only.
bool zipPart(const QByteArray &archive, const QString &name, QByteArray &part, QString &error);

} // namespace RosterTable
