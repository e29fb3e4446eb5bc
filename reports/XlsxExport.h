// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/ExportTable.h"

#include <QByteArray>
#include <QString>

#include <functional>

// An ExportTable as an Excel workbook (.xlsx) of one sheet, made with
// libxlsxwriter: the header row frozen, numbers as numbers, times as dates,
// text (Cyrillic included) as text that never runs as a formula.
namespace XlsxExport {

// False in a build made without libxlsxwriter: workbook() then only fails.
bool available();

// The file's bytes; empty, with the reason in `error`, when it cannot be made.
QByteArray workbook(const ExportTable &table, const QString &sheetName, QString &error);

// The same workbook of `header` and the rows `nextRows` fills in turn, packed
// by ExportTable::appendPacked, any number at a time (false after the last),
// in libxlsxwriter's constant-memory mode: a row is written out as the next
// begins, so that a table of any length is never held, and each text stands
// in its cell rather than in one table of texts. The file is handed to
// `append` a piece at a time; false, with the reason in `error` (empty when
// `append` failed), when it cannot be made.
bool writeWorkbook(const QStringList &header,
    const std::function<bool(QByteArray &packedRows)> &nextRows, const QString &sheetName,
    const std::function<bool(const QByteArray &piece)> &append, QString &error);

} // namespace XlsxExport
