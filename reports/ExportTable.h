// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/Record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <variant>

// A table of results for a spreadsheet: a header row and rows of text, number
// and time cells. The same table becomes a CSV file here, or an Excel workbook
// through XlsxExport, so that both exports always hold the same columns.
class ExportTable
{
public:
    // An invalid QDateTime is an empty cell.
    using Cell = std::variant<QString, double, QDateTime>;

    explicit ExportTable(const QStringList &header);

    // One row per record: the details typed at the start, the 145 answers and
    // the 23 totals; then, for analysis, the rater's group as a word, the
    // manager's name as the comparisons match it, the 23 scale means, the
    // data-quality figures and the total time.
    static ExportTable ofRecords(const QList<Record> &records);
    // That table's header, and its row for one record.
    static QStringList recordHeader();
    static QList<Cell> recordRow(const Record &record);

    // The long table: one row per record and item, with the item's scale,
    // answer and time, as statistics programs read repeated measures.
    static ExportTable ofRecordsLong(const QList<Record> &records);
    static QStringList longHeader();
    static QList<QList<Cell>> longRows(const Record &record);

    void addRow(const QList<Cell> &cells);

    const QStringList &header() const { return m_header; }
    const QList<QList<Cell>> &rows() const { return m_rows; }

    // UTF-8 with a byte-order mark, ';' between cells and CRLF line ends, as
    // spreadsheets in a Russian locale expect; decimals with a comma, quoted.
    QByteArray toCsv() const;
    // The byte-order mark, and one row of the CSV file, its line end included:
    // a large table written as its rows are made is never held whole.
    static QByteArray csvStart();
    static QByteArray csvLine(const QList<Cell> &cells);
    static QByteArray csvLine(const QStringList &texts);

    // Rows packed for a workbook, made on any thread so that the one thread
    // that writes the workbook only walks bytes: each cell a kind and what
    // libxlsxwriter takes for it (a text cut to what a cell holds, in UTF-8
    // and closed by a NUL; a number; a time's parts), each row closed by
    // RowEnd. SheetRows reads them back.
    enum class Packed : char { RowEnd, Empty, Text, SmallNumber, Number, Time };
    static void appendPacked(QByteArray &packed, const QList<Cell> &cells);
    // Excel's limit for the text of one cell, in characters.
    static constexpr qsizetype LongestText = 32767;
    // Excel's limit for the rows of a sheet, the header's included, and what
    // a table of more is told.
    static constexpr qsizetype MostSheetRows = 1048576;
    static QString tooManyRows();

    // A time's parts as packed: the time of day where the assessment was taken.
    struct PackedTime
    {
        int year, month, day, hour, minute, second; // whole seconds, as the CSV has them
    };

    // The cells of packed rows, one at a time.
    class SheetRows
    {
    public:
        explicit SheetRows(const QByteArray &packed)
            : m_at(packed.constData())
            , m_end(packed.constData() + packed.size())
        { }
        // False after the last cell. A RowEnd comes after each row's cells.
        bool next(Packed &kind);
        // The current cell's value, by its kind.
        const char *text() const { return m_text; }
        double number() const { return m_number; }
        const PackedTime &time() const { return m_time; }

    private:
        const char *m_at;
        const char *m_end;
        const char *m_text = nullptr;
        double m_number = 0;
        PackedTime m_time {};
    };

private:
    QStringList m_header;
    QList<QList<Cell>> m_rows;
};
