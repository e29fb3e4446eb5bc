// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportTable.h"

#include "Resource.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A spreadsheet runs a cell that begins with one of these as a formula, so a
// typed name could compute, or reach out to the network. The apostrophe makes
// it text. Only text cells are marked: numbers (an answer of -1) stay numbers.
QString csvText(const QString &text)
{
    QString cell = text;
    if (!cell.isEmpty() && u"=+-@\t\r"_s.contains(cell.front()))
        cell.prepend(u'\'');
    if (cell.contains(u'"') || cell.contains(u';') || cell.contains(u'\n') || cell.contains(u'\r'))
        cell = u'"' + cell.replace(u"\""_s, u"\"\""_s) + u'"';
    return cell;
}

QString csvTime(const QDateTime &time)
{
    return time.isValid() ? time.toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
}

} // namespace

ExportTable::ExportTable(const QStringList &header)
    : m_header(header)
{ }

void ExportTable::addRow(const QList<Cell> &cells)
{
    m_rows.append(cells);
}

ExportTable ExportTable::ofRecords(const QList<Record> &records)
{
    QStringList header { u"id"_s, u"status"_s, u"started"_s, u"finished"_s, u"form"_s,
        u"form text"_s, u"subject name"_s, u"subject position"_s, u"assessor name"_s,
        u"assessor position"_s, u"program version"_s, u"items answered"_s };
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        header << u"item %1"_s.arg(item);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        header << QString::fromUtf8(Resource::ScaleNames[std::size_t(scale)]);

    ExportTable table(header);
    for (const Record &record : records) {
        QList<Cell> cells { record.id,
            record.unsealed       ? u"complete (unsealed)"_s
                : record.complete ? u"complete"_s
                                  : u"incomplete"_s,
            record.started, record.finished, double(record.form), record.formText,
            record.subjectName, record.subjectJob, record.assessorName, record.assessorJob,
            record.programVersion, double(record.answeredCount()) };
        for (qint32 answer : record.answers)
            cells << double(answer);
        for (double total : record.totals)
            cells << total;
        table.addRow(cells);
    }
    return table;
}

QByteArray ExportTable::toCsv() const
{
    QStringList lines;
    QStringList cells;
    for (const QString &title : m_header)
        cells << csvText(title);
    lines << cells.join(u';');

    for (const QList<Cell> &row : m_rows) {
        cells.clear();
        for (const Cell &cell : row) {
            if (const auto *text = std::get_if<QString>(&cell))
                cells << csvText(*text);
            else if (const auto *number = std::get_if<double>(&cell))
                cells << QString::number(*number);
            else
                cells << csvTime(std::get<QDateTime>(cell));
        }
        lines << cells.join(u';');
    }
    // The byte-order mark tells spreadsheets that the file is UTF-8.
    return "\xEF\xBB\xBF" + (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}
