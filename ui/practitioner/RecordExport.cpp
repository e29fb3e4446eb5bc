// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordExport.h"

#include "reports/ErrorText.h"
#include "reports/ExportTable.h"
#include "reports/XlsxExport.h"
#include "results/DurableFile.h"

using namespace Qt::Literals::StringLiterals;

namespace RecordExport {

bool xlsxAvailable()
{
    return XlsxExport::available();
}

Outcome write(const QList<Record> &records, const QString &path, Format format,
    const Progress &progress, QString &error)
{
    if (format == Format::Xlsx && !XlsxExport::available()) {
        XlsxExport::workbook(ExportTable({}), QString(), error);
        return Outcome::Failed;
    }
    const int total = int(records.size()) + 1; // the rows, then the writing
    ExportTable table = ExportTable::ofRecords({});
    for (qsizetype first = 0; first < records.size(); first += StepSize) {
        const ExportTable part = ExportTable::ofRecords(records.mid(first, StepSize));
        for (const QList<ExportTable::Cell> &row : part.rows())
            table.addRow(row);
        if (progress && !progress(int(first + part.rows().size()), total))
            return Outcome::Cancelled;
    }

    const QByteArray content
        = format == Format::Xlsx ? XlsxExport::workbook(table, u"Оценки"_s, error) : table.toCsv();
    if (content.isEmpty())
        return Outcome::Failed;
    // Nobody but the practitioner should read the answers by default, as with
    // the records themselves.
    ResultsError written;
    if (!DurableFile::write(path, content, DurableFile::OwnerOnly, written)) {
        error = ErrorText::line(written);
        return Outcome::Failed;
    }
    if (progress)
        progress(total, total);
    return Outcome::Written;
}

Outcome toCsv(
    const QList<Record> &records, const QString &path, const Progress &progress, QString &error)
{
    return write(records, path, Format::Csv, progress, error);
}

} // namespace RecordExport
