// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ExportTable.h"

#include "content/Resource.h"
#include "reports/Comparison.h"
#include "reports/ReportText.h"
#include "reports/ScaleProfile.h"

#include <cmath>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// A spreadsheet runs a cell that begins with one of these as a formula, so a
// typed name could compute, or reach out to the network. The apostrophe makes
// it text. Only text cells are marked: numbers (an answer of -1) stay numbers.
// A comma is quoted as well as ';': LibreOffice's import splits at both unless
// told otherwise.
QString csvText(const QString &text)
{
    QString cell = text;
    if (!cell.isEmpty() && u"=+-@\t\r"_s.contains(cell.front()))
        cell.prepend(u'\'');
    if (cell.contains(u'"') || cell.contains(u';') || cell.contains(u',') || cell.contains(u'\n')
        || cell.contains(u'\r'))
        cell = u'"' + cell.replace(u"\""_s, u"\"\""_s) + u'"';
    return cell;
}

// Whole numbers as they are; others to the hundredth, as the pages print them,
// with the decimal comma that a ';'-separated file goes with. LibreOffice's
// import takes ',' for a separator too unless told otherwise, so a decimal is
// quoted: a quoted number is still read as a number, but never split in two.
QString csvNumber(double value)
{
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return u'"' + ReportText::decimal(value, ReportText::Style::Data) + u'"';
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

QStringList ExportTable::recordHeader()
{
    QStringList header { u"Запись"_s, u"Состояние"_s, u"Начало"_s, u"Окончание"_s, u"Форма"_s,
        u"Текст формы"_s, u"Оцениваемый"_s, u"Должность оцениваемого"_s, u"Оценивающий"_s,
        u"Должность оценивающего"_s, u"Руководитель"_s, u"Группа"_s, u"Не учитывается"_s,
        u"Версия программы"_s, u"Отвечено пунктов"_s };
    for (int item = 1; item <= Scoring::ItemCount; ++item)
        header << u"Пункт %1"_s.arg(item);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        header << QString::fromUtf8(Resource::ScaleNames[std::size_t(scale)]);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        header << u"%1 среднее"_s.arg(Scoring::scaleLetter(scale));
    header << u"Ответов быстрее 1\u00A0с"_s << u"Самая длинная серия одинаковых"_s
           << u"Крайних оценок, %"_s << u"С признаками для проверки"_s << u"Общее время, с"_s;
    return header;
}

namespace {

// The time spent on the items, in seconds: the sum of the item times known.
double answeringSeconds(const Record &record)
{
    qint64 total = 0;
    for (qint32 ms : record.itemMs) {
        if (ms > 0)
            total += ms;
    }
    return double(total) / 1000.0;
}

// The manager a record counts for: the practitioner's correction as spelled
// there, or else one spelling for every way one person's name was typed, so
// that a pivot table finds one manager.
QString countedManager(const Record &record)
{
    return record.typedForm >= 0 ? record.subjectName.simplified()
                                 : Comparison::capitalisedName(record.subjectName);
}

// The name as the rater typed it, whatever the practitioner corrected.
QString typedSubject(const Record &record)
{
    return record.typedForm >= 0 ? record.typedSubjectName : record.subjectName;
}

} // namespace

QList<ExportTable::Cell> ExportTable::recordRow(const Record &record)
{
    // "по журналу": answered to the end, but the record was never written
    // and was read back from its journal.
    const QString status = record.unsealed ? u"завершена (по журналу)"_s
        : record.complete                  ? u"завершена"_s
                                           : u"не завершена"_s;
    // As typed, and beside it the manager and group it counts for.
    const int typedForm = record.typedForm >= 0 ? record.typedForm : record.form;
    const QString leftOut = record.leftOut == u"-"_s ? u"да"_s : record.leftOut;
    QList<Cell> cells { record.id, status, record.started, record.finished, double(typedForm),
        record.formText, typedSubject(record), record.subjectJob, record.assessorName,
        record.assessorJob, countedManager(record), ReportText::raterWord(record.form), leftOut,
        record.programVersion, double(record.answeredCount()) };
    cells.reserve(cells.size() + Scoring::ItemCount + Scoring::ScaleCount);
    for (qint32 answer : record.answers)
        cells << double(answer);
    for (double total : record.totals)
        cells << total;
    const auto scores = ScaleProfile::scaleScores(record);
    for (const ScaleProfile::ScaleScore &score : scores) {
        if (score.mean)
            cells << *score.mean;
        else
            cells << QString();
    }
    const ScaleProfile::QualityFlags flags = ScaleProfile::qualityFlags(record);
    cells << double(flags.fast) << double(flags.longestRun) << double(flags.extremePercent())
          << double(flags.anyFlagged() ? 1 : 0) << answeringSeconds(record);
    return cells;
}

QStringList ExportTable::longHeader()
{
    return { u"Запись"_s, u"Состояние"_s, u"Окончание"_s, u"Форма"_s, u"Группа"_s, u"Оцениваемый"_s,
        u"Руководитель"_s, u"Пункт"_s, u"Шкала"_s, u"Ответ"_s, u"Время, мс"_s };
}

QList<QList<ExportTable::Cell>> ExportTable::longRows(const Record &record)
{
    const QString status = record.unsealed ? u"завершена (по журналу)"_s
        : record.complete                  ? u"завершена"_s
                                           : u"не завершена"_s;
    const QString group = ReportText::raterWord(record.form);
    const QString manager = countedManager(record);
    QList<QList<Cell>> rows;
    rows.reserve(Scoring::ItemCount);
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        const int scale = Scoring::ScaleOfItem[std::size_t(item - 1)];
        rows.append({ record.id, status, record.finished, double(record.form), group,
            typedSubject(record), manager, double(item), QString(Scoring::scaleLetter(scale)),
            double(record.answers[std::size_t(item - 1)]),
            record.itemMs[std::size_t(item - 1)] >= 0
                ? Cell(double(record.itemMs[std::size_t(item - 1)]))
                : Cell(QString()) });
    }
    return rows;
}

ExportTable ExportTable::ofRecordsLong(const QList<Record> &records)
{
    ExportTable table(longHeader());
    for (const Record &record : records) {
        for (const QList<Cell> &row : longRows(record))
            table.addRow(row);
    }
    return table;
}

ExportTable ExportTable::ofRecords(const QList<Record> &records)
{
    ExportTable table(recordHeader());
    for (const Record &record : records)
        table.addRow(recordRow(record));
    return table;
}

QByteArray ExportTable::csvStart()
{
    // The byte-order mark tells spreadsheets that the file is UTF-8.
    return "\xEF\xBB\xBF";
}

QByteArray ExportTable::csvLine(const QStringList &texts)
{
    QStringList cells;
    cells.reserve(texts.size());
    for (const QString &text : texts)
        cells << csvText(text);
    return cells.join(u';').toUtf8() + "\r\n";
}

QByteArray ExportTable::csvLine(const QList<Cell> &row)
{
    QStringList cells;
    cells.reserve(row.size());
    for (const Cell &cell : row) {
        if (const auto *text = std::get_if<QString>(&cell))
            cells << csvText(*text);
        else if (const auto *number = std::get_if<double>(&cell))
            cells << csvNumber(*number);
        else
            cells << csvTime(std::get<QDateTime>(cell));
    }
    return cells.join(u';').toUtf8() + "\r\n";
}

QString ExportTable::tooManyRows()
{
    return u"в лист Excel помещается не больше %1 строк, заголовок с ними, а в этой таблице их "
           u"больше; такую таблицу можно записать только в CSV"_s.arg(MostSheetRows);
}

// Written whole into the packed rows: no padding to carry.
static_assert(sizeof(ExportTable::PackedTime) == 6 * sizeof(int));

void ExportTable::appendPacked(QByteArray &packed, const QList<Cell> &cells)
{
    const auto put = [&packed](const auto &value) {
        packed.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    for (const Cell &cell : cells) {
        if (const auto *text = std::get_if<QString>(&cell)) {
            // An empty string would make a cell that is there but blank.
            if (text->isEmpty()) {
                packed += char(Packed::Empty);
                continue;
            }
            packed += char(Packed::Text);
            // A typed text this long is nothing a person wrote; cut rather than lose the row.
            QByteArray utf8 = text->size() > LongestText
                ? (text->left(LongestText - 1) + u'…').toUtf8()
                : text->toUtf8();
            // The library takes a C string: a NUL in the text ends it there.
            if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0)
                utf8.truncate(nul);
            packed += utf8;
            packed += '\0';
        } else if (const auto *number = std::get_if<double>(&cell)) {
            // Answers and totals are small whole numbers: a byte each, not
            // eight, in what the sort may keep on disk.
            if (*number >= 0 && *number <= 255 && *number == std::floor(*number)
                && !std::signbit(*number)) {
                packed += char(Packed::SmallNumber);
                packed += char(quint8(*number));
            } else {
                packed += char(Packed::Number);
                put(*number);
            }
        } else if (const QDateTime &when = std::get<QDateTime>(cell); when.isValid()) {
            packed += char(Packed::Time);
            const QDate date = when.date();
            const QTime clock = when.time();
            put(PackedTime { date.year(), date.month(), date.day(), clock.hour(), clock.minute(),
                clock.second() });
        } else {
            packed += char(Packed::Empty);
        }
    }
    packed += char(Packed::RowEnd);
}

bool ExportTable::SheetRows::next(Packed &kind)
{
    if (m_at == m_end)
        return false;
    kind = Packed(*m_at++);
    const auto take = [this](auto &value) {
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
    };
    switch (kind) {
    case Packed::Text:
        m_text = m_at;
        m_at += std::strlen(m_at) + 1;
        break;
    case Packed::SmallNumber:
        m_number = double(quint8(*m_at++));
        break;
    case Packed::Number:
        take(m_number);
        break;
    case Packed::Time:
        take(m_time);
        break;
    case Packed::RowEnd:
    case Packed::Empty:
        break;
    }
    return true;
}

QByteArray ExportTable::toCsv() const
{
    // Each row goes into the file's bytes as it is made: the text of a large
    // table is held once, not as lines, then as one string, then as bytes.
    QByteArray csv = csvStart();
    csv += csvLine(m_header);
    for (const QList<Cell> &row : m_rows)
        csv += csvLine(row);
    return csv;
}
