// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"

#include <QList>
#include <QString>

#include <functional>

// Assessments into a spreadsheet file, in steps that a progress dialog can
// follow and stop. The table is the one kvir-results export writes.
namespace RecordExport {

enum class Outcome { Written, Cancelled, Failed };
enum class Format { Csv, Xlsx };

// False in a build made without the .xlsx export (see XlsxExport).
bool xlsxAvailable();

// Called after each step with how much is done of `total`; returning false
// stops the export.
using Progress = std::function<bool(int done, int total)>;

// Records taken into the table between two calls of `progress`.
inline constexpr int StepSize = 20;

// The file appears whole or not at all: a cancel or a failure leaves any
// file already at `path` as it was. `error` says why on Failed. Both formats
// hold the same table, the one kvir-results export writes.
Outcome write(const QList<Record> &records, const QString &path, Format format,
    const Progress &progress, QString &error);
Outcome toCsv(
    const QList<Record> &records, const QString &path, const Progress &progress, QString &error);

} // namespace RecordExport
