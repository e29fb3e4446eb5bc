// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordExport.h"

#include "reports/ErrorText.h"
#include "reports/ExportTable.h"
#include "reports/XlsxExport.h"
#include "results/DurableFile.h"

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace RecordExport {

// Gathers records into one table in steps, turns it into CSV or XLSX bytes in memory, and writes
// the file last. Until that write a cancel or a failure has touched nothing on disk. toCsv goes
// through the same write().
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
    // Nobody but the practitioner should read the answers by default, as with
    // the records themselves. The file is written as its rows are made, in
    // libxlsxwriter's constant-memory mode for a workbook, so that an export
    // of any number of records holds one step's rows, never the whole table.
    DurableFile file(path, DurableFile::OwnerOnly);
    ResultsError written;
    // A folder that cannot be written to is said before any row is made.
    if (!file.open(written)) {
        error = ErrorText::line(written);
        return Outcome::Failed;
    }
    bool writeFailed = false;
    const auto append = [&](QByteArrayView piece) {
        writeFailed = !file.append(piece, written);
        return !writeFailed;
    };
    const int total = int(records.size()) + 1; // the rows, then the writing
    qsizetype next = 0;
    bool cancelled = false;
    // The rows of the next step, given to `take`; false after the last, or once cancelled.
    const auto nextStep = [&](const std::function<void(const QList<ExportTable::Cell> &)> &take) {
        if (next == records.size() || cancelled || writeFailed)
            return false;
        for (const qsizetype last = std::min(next + StepSize, records.size()); next < last; ++next)
            take(ExportTable::recordRow(records.at(next)));
        if (progress && !progress(int(next), total))
            cancelled = true;
        return !cancelled;
    };

    bool made = false;
    if (format == Format::Xlsx) {
        made = XlsxExport::writeWorkbook(
            ExportTable::recordHeader(),
            [&](QByteArray &packed) {
                packed.clear();
                return nextStep([&packed](const QList<ExportTable::Cell> &cells) {
                    ExportTable::appendPacked(packed, cells);
                });
            },
            u"Оценки"_s, [&](const QByteArray &piece) { return append(piece); }, error);
    } else {
        QByteArray piece
            = ExportTable::csvStart() + ExportTable::csvLine(ExportTable::recordHeader());
        constexpr qsizetype Piece = 256 * 1024;
        while (nextStep([&piece](const QList<ExportTable::Cell> &cells) {
            piece += ExportTable::csvLine(cells);
        })) {
            if (piece.size() < Piece)
                continue;
            if (!append(piece))
                break;
            piece.clear();
        }
        made = !cancelled && !writeFailed && append(piece);
    }
    if (cancelled)
        return Outcome::Cancelled;
    if (writeFailed || (made && !file.commit(written))) {
        error = ErrorText::line(written);
        return Outcome::Failed;
    }
    if (!made)
        return Outcome::Failed;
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
