// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/XlsxExport.h"

#include "reports/ExportTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <utility>

#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;

namespace XlsxExport {

static_assert(ExportTable::MostSheetRows == LXW_ROW_MAX);

namespace {

    // A header's text as a cell holds it, cut as the rows' texts are.
    QByteArray cellText(const QString &text)
    {
        QByteArray packed;
        ExportTable::appendPacked(packed, { text });
        ExportTable::SheetRows cells(packed);
        ExportTable::Packed kind {};
        return cells.next(kind) && kind == ExportTable::Packed::Text ? QByteArray(cells.text())
                                                                     : QByteArray();
    }

    // libxlsxwriter owns the workbook until workbook_close(), which also frees it.
    class Book
    {
    public:
        Book(const QByteArray &path, const QByteArray &scratch, bool constantMemory)
        {
            lxw_workbook_options options {};
            options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
            m_scratch = scratch;
            options.tmpdir = m_scratch.data();
            options.use_zip64 = LXW_FALSE;
            m_book = workbook_new_opt(path.constData(), &options);
        }
        ~Book()
        {
            if (m_book)
                workbook_close(m_book);
        }
        Book(const Book &) = delete;
        Book &operator=(const Book &) = delete;

        lxw_workbook *get() const { return m_book; }
        lxw_error close()
        {
            lxw_workbook *book = std::exchange(m_book, nullptr);
            return book ? workbook_close(book) : LXW_ERROR_MEMORY_MALLOC_FAILED;
        }

    private:
        QByteArray m_scratch;
        lxw_workbook *m_book = nullptr;
    };

} // namespace

bool available()
{
    return true;
}

namespace {

    // The workbook of `header` and the rows `nextRows` gives, made in a scratch
    // folder and handed to `append` a piece at a time once it is whole. In
    // constant memory libxlsxwriter writes each row out as the next begins,
    // texts in the cells themselves instead of one table of them.
    bool write(const QStringList &header,
        const std::function<bool(QByteArray &packedRows)> &nextRows, const QString &sheetName,
        bool constantMemory, const std::function<bool(const QByteArray &piece)> &append,
        QString &error)
    {
        // libxlsxwriter writes to a named file and keeps its work in temporary
        // files: both in a folder of our own, readable by its owner only, as
        // the data holds names and ratings.
        QTemporaryDir scratch;
        if (!scratch.isValid()) {
            error = u"не удалось создать временную папку для книги Excel: %1"_s.arg(
                scratch.errorString());
            return false;
        }
        const QString path = scratch.filePath(u"export.xlsx"_s);
        Book book(QFile::encodeName(path), QFile::encodeName(scratch.path()), constantMemory);
        if (!book.get()) {
            error = u"не удалось начать книгу Excel"_s;
            return false;
        }
        lxw_worksheet *sheet
            = workbook_add_worksheet(book.get(), sheetName.left(31).toUtf8().constData());
        lxw_format *bold = workbook_add_format(book.get());
        format_set_bold(bold);
        lxw_format *time = workbook_add_format(book.get());
        format_set_num_format(time, "yyyy-mm-dd hh:mm:ss");
        if (!sheet || !bold || !time) {
            error = u"не удалось начать книгу Excel"_s;
            return false;
        }

        lxw_error failure = LXW_NO_ERROR;
        auto check = [&failure](lxw_error result) {
            if (failure == LXW_NO_ERROR)
                failure = result;
        };
        // Before any row: in constant memory a row once left is written out.
        if (header.size() > 0)
            worksheet_set_column(sheet, 0, lxw_col_t(header.size() - 1), 14, nullptr);
        for (qsizetype column = 0; column < header.size(); ++column) {
            check(worksheet_write_string(
                sheet, 0, lxw_col_t(column), cellText(header.at(column)).constData(), bold));
        }
        worksheet_freeze_panes(sheet, 1, 0);

        // The rows come packed (ExportTable::appendPacked): this thread only
        // hands their bytes to the library, which turns them into XML.
        QByteArray packed;
        lxw_row_t row = 1;
        lxw_col_t col = 0;
        bool tooMany = false;
        while (!tooMany && nextRows(packed)) {
            ExportTable::SheetRows cells(packed);
            ExportTable::Packed kind {};
            while (cells.next(kind)) {
                // A row past the sheet's last is refused by the library cell by
                // cell: the rest of the table is not made only to be refused.
                if (row == lxw_row_t(ExportTable::MostSheetRows)) {
                    tooMany = true;
                    break;
                }
                switch (kind) {
                case ExportTable::Packed::RowEnd:
                    ++row;
                    col = 0;
                    continue;
                case ExportTable::Packed::Empty:
                    break;
                case ExportTable::Packed::Text:
                    check(worksheet_write_string(sheet, row, col, cells.text(), nullptr));
                    break;
                case ExportTable::Packed::SmallNumber:
                case ExportTable::Packed::Number:
                    check(worksheet_write_number(sheet, row, col, cells.number(), nullptr));
                    break;
                case ExportTable::Packed::Time: {
                    const ExportTable::PackedTime &when = cells.time();
                    lxw_datetime value { when.year, when.month, when.day, when.hour, when.minute,
                        double(when.second) };
                    check(worksheet_write_datetime(sheet, row, col, &value, time));
                    break;
                }
                }
                ++col;
            }
        }

        check(book.close());
        if (tooMany) {
            error = u"не удалось создать книгу Excel: %1"_s.arg(ExportTable::tooManyRows());
            return false;
        }
        if (failure != LXW_NO_ERROR) {
            error = u"не удалось создать книгу Excel: %1"_s.arg(
                QString::fromUtf8(lxw_strerror(failure)));
            return false;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = u"не удалось прочитать созданную книгу Excel: %1"_s.arg(file.errorString());
            return false;
        }
        constexpr qint64 Piece = 256 * 1024;
        while (!file.atEnd()) {
            const QByteArray piece = file.read(Piece);
            if (piece.isEmpty() && file.error() != QFileDevice::NoError) {
                error = u"не удалось прочитать созданную книгу Excel: %1"_s.arg(file.errorString());
                return false;
            }
            if (!append(piece))
                return false;
        }
        return true;
    }

} // namespace

QByteArray workbook(const ExportTable &table, const QString &sheetName, QString &error)
{
    constexpr qsizetype RowsAtOnce = 64;
    qsizetype next = 0;
    QByteArray content;
    const bool written = write(
        table.header(),
        [&](QByteArray &packed) {
            if (next == table.rows().size())
                return false;
            packed.clear();
            for (const qsizetype last = std::min(next + RowsAtOnce, table.rows().size());
                 next < last; ++next)
                ExportTable::appendPacked(packed, table.rows().at(next));
            return true;
        },
        sheetName, false,
        [&content](const QByteArray &piece) {
            content += piece;
            return true;
        },
        error);
    return written ? content : QByteArray();
}

bool writeWorkbook(const QStringList &header,
    const std::function<bool(QByteArray &packedRows)> &nextRows, const QString &sheetName,
    const std::function<bool(const QByteArray &piece)> &append, QString &error)
{
    return write(header, nextRows, sheetName, true, append, error);
}

} // namespace XlsxExport
