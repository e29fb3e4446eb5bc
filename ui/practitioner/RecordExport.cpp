// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordExport.h"

#include "ExportTable.h"
#include "PrivateFile.h"

#include <QSaveFile>

namespace RecordExport {

Outcome toCsv(
    const QList<Record> &records, const QString &path, const Progress &progress, QString &error)
{
    const int total = int(records.size()) + 1; // the rows, then the writing
    ExportTable table = ExportTable::ofRecords({});
    for (qsizetype first = 0; first < records.size(); first += StepSize) {
        const ExportTable part = ExportTable::ofRecords(records.mid(first, StepSize));
        for (const QList<ExportTable::Cell> &row : part.rows())
            table.addRow(row);
        if (progress && !progress(int(first + part.rows().size()), total))
            return Outcome::Cancelled;
    }

    // Nobody but the practitioner should read the answers by default, as with
    // the records themselves.
    QSaveFile file(path);
    const QByteArray content = table.toCsv();
    if (!openOwnerOnly(file) || file.write(content) != content.size() || !file.commit()) {
        error = file.errorString();
        return Outcome::Failed;
    }
    if (progress)
        progress(total, total);
    return Outcome::Written;
}

} // namespace RecordExport
