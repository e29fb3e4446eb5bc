// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class ExportTable;

// An ExportTable as an Excel workbook (.xlsx) of one sheet, made with
// libxlsxwriter: the header row frozen, numbers as numbers, times as dates,
// text (Cyrillic included) as text that never runs as a formula.
namespace XlsxExport {

// False in a build made without libxlsxwriter: workbook() then only fails.
bool available();

// The file's bytes; empty, with the reason in `error`, when it cannot be made.
QByteArray workbook(const ExportTable &table, const QString &sheetName, QString &error);

} // namespace XlsxExport
