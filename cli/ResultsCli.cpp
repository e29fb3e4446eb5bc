// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ResultsCli.h"

#include "campaigns/CampaignView.h"
#include "cli/CampaignCommand.h"
#include "cli/CliSupport.h"
#include "cli/Command.h"
#include "cli/ImportCommand.h"
#include "cli/KeyCommand.h"
#include "cli/StoreCommand.h"
#include "cli/TerminalPassword.h"
#include "content/Resource.h"
#include "platform/system/FileSystem.h"
#include "reports/ErrorText.h"
#include "reports/ExportTable.h"
#include "reports/ReportText.h"
#include "reports/ScaleProfile.h"
#include "results/DurableFile.h"
#include "results/Record.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"
#include "serverstore/ResultsStores.h"
#include "serverstore/ServerConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace Cli;

namespace Cli {

// The output of a command that says it straight out rather than through the
// buffers, once all it has to say on err is said: the listing of a large
// folder is written as its rows are laid out, not held again whole.
class DirectOut
{
public:
    DirectOut(QTextStream &out, QTextStream &err, QTextStream &bufferedErr, QString &errText)
        : m_out(out)
        , m_err(err)
        , m_bufferedErr(bufferedErr)
        , m_errText(errText)
    { }

    // Errors first, as runResultsCli() has them; the command has said
    // nothing on its buffered out.
    void start()
    {
        m_bufferedErr.flush();
        m_err << printableLines(m_errText);
        m_err.flush();
        m_errText.clear();
    }

    // Whole lines of UTF-8, passed on in pieces.
    void write(QByteArrayView lines)
    {
        m_piece += lines;
        if (m_piece.size() >= Piece)
            passOn();
    }

    void finish()
    {
        if (!m_piece.isEmpty())
            passOn();
    }

private:
    static constexpr qsizetype Piece = 64 * 1024;

    void passOn()
    {
        m_out << printableLines(QString::fromUtf8(m_piece));
        m_out.flush();
        m_piece.clear();
    }

    QTextStream &m_out;
    QTextStream &m_err;
    QTextStream &m_bufferedErr;
    QString &m_errText;
    QByteArray m_piece;
};

} // namespace Cli

namespace {

const QString Usage = uR"(Вызов: kvir-results [--dir DIR] list
       kvir-results [--dir DIR] show ID
       kvir-results [--dir DIR] export [--csv FILE] [--xlsx FILE] [--long] [--folder DIR]
       kvir-results [--dir DIR] report ID --pdf FILE | --png FILE [--show-assessor]
                                [--norms | --norms-file FILE]
       kvir-results [--dir DIR] compare SUBJECT [--pdf FILE] [--png FILE]
                                [--exclude-flagged] [--norms | --norms-file FILE]
       kvir-results [--dir DIR] team SUBJECT... | --all [--pdf FILE] [--png FILE]
                                [--csv FILE] [--exclude-flagged]
       kvir-results [--dir DIR] stats [--pdf FILE] [--png FILE] [--csv FILE]
                                [--xlsx FILE] [--exclude-flagged]
       kvir-results [--dir DIR] norms freeze FILE [--exclude-flagged]
       kvir-results [--dir DIR] import SRC...
       kvir-results key new | key show
       kvir-results store init URI
       kvir-results [--dir DIR] campaign new|status|assign|exclude|rename|log|undo ...
       kvir-results --help

Читает оценки, которые kvirqel хранит в папке результатов или на сервере
(%1).

Команды:
  list               все оценки: время начала и окончания, форма, оцениваемый,
                     состояние (завершена, завершена (по журналу) или
                     не завершена) и id
  show ID            одна оценка и ее суммы по 23 шкалам; ID — id целиком
                     или его первые шесть и более знаков
  export             все оценки, по строке на оценку, для электронной таблицы:
                     --csv FILE (UTF-8, ячейки через «;»), --xlsx FILE (Excel)
                     или оба; --long — по строке на оценку и пункт, с временем
                     ответа; --folder DIR копирует записи и журналы, как их
                     хранит папка результатов, в папку DIR (например, с
                     сервера)
  report ID          профиль по шкалам одной завершенной оценки и что означают
                     шкалы, в PDF или PNG (можно оба); оценивающий не указан,
                     если нет --show-assessor
  compare SUBJECT    все завершенные оценки одного руководителя: самооценка,
                     подчиненные, руководитель, коллеги и все другие, по шкалам;
                     таблицей здесь или страницами с --pdf или --png
  team SUBJECT...    несколько руководителей (или --all) рядом: среднее всех
                     других по каждой шкале, страницей, файлом CSV или таблицей
                     здесь
  stats              надежность шкал по всем оценкам: α Кронбаха с интервалом,
                     α без каждого пункта, корреляции пунктов с остальными;
                     таблицей здесь, страницами, файлом CSV или Excel
  norms freeze FILE  сохраняет норму руководителей этой папки в файл, чтобы
                     позже сравнивать с ней (--norms-file FILE у report и
                     compare)
  import SRC...      копирует записи и журналы из папок SRC (флешка, папка
                     результатов другого компьютера) в папку результатов:
                     каждый файл сначала проверяется, уже имеющиеся не
                     копируются повторно, поврежденные называются и пропускаются
  key new | show     ключ практика: сделать пару ключей под парольной фразой или
                     показать открытый ключ (kvir-results key --help)
  store init URI     создает хранилище результатов на сервере PostgreSQL URI
                     или обновляет его (kvir-results store --help)
  campaign ...       кампания: кого оценивают и кто должен оценить, кто еще не
                     ответил, и исправления (чья оценка, в какой группе, как
                     пишется имя, какую не учитывать), не меняющие файлы оценок;
                     подробно: kvir-results campaign --help

Запечатанные оценки (программе участника дан открытый ключ практика)
читаются так же, как обычные: программа спрашивает парольную фразу ключа
практика, если в папках есть запечатанные файлы.

Оценка учитывается один раз, сколько бы ее копий ни было в папках;
различающиеся копии с одним id называются, и ни одна из них не учитывается.
Оценка в состоянии «завершена (по журналу)» пройдена до конца, но ее запись
не была сохранена (программа остановилась во время записи): она прочитана
из журнала, а суммы вычислены по ответам.

Параметры:
  --dir DIR          читать папку результатов DIR; если указан несколько раз,
                     все папки читаются как одна (import пишет только в одну)
  --store STORE      читать хранилище STORE: папку результатов или сервер
                     PostgreSQL (строка подключения libpq или URI
                     postgresql://…, без пароля: он берется из файла паролей
                     libpq или запрашивается); вместе с --dir и другими
                     --store все читаются как одно
  --help             показать этот текст
)"_s;

// A page command where this program has none: kvir-results hands them on
// before it gets here, so only a caller that gave no PageCommands meets it.
int pageCommandElsewhere(QTextStream &err, const QString &command)
{
    err << u"kvir-results: %1 выполняет программа kvir-results-pages\n"_s.arg(command);
    return ExitFailure;
}

QString elided(const QString &text, qsizetype width)
{
    return text.size() <= width ? text : text.left(width - 1) + u'…';
}

QString shortTime(const QDateTime &time)
{
    return time.isValid() ? time.toString(u"yyyy-MM-dd HH:mm"_s) : u"-"_s;
}

QString fullTime(const QDateTime &time)
{
    return time.isValid() ? time.toString(u"yyyy-MM-dd HH:mm:ss t"_s) : u"-"_s;
}

// Columns two spaces apart; `rightAligned` holds one flag per column.
void printTable(QTextStream &out, const QList<QStringList> &rows, const QList<bool> &rightAligned)
{
    QList<qsizetype> widths(rightAligned.size(), 0);
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row.at(column).size());
    }
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (column > 0)
                line += u"  "_s;
            line += rightAligned.at(column) ? row.at(column).rightJustified(widths[column])
                                            : row.at(column).leftJustified(widths[column]);
        }
        while (line.endsWith(u' '))
            line.chop(1);
        out << line << u'\n';
    }
}

// A folder as a shell would take it back: quoted unless it is plain.
QString shellWord(const QString &text)
{
    static const QRegularExpression Plain(u"^[A-Za-z0-9_./:@%+=,-]+$"_s);
    if (Plain.match(text).hasMatch())
        return text;
    QString quoted = text;
    quoted.replace(u"'"_s, u"'\\''"_s);
    return u"'"_s + quoted + u"'"_s;
}

// A row held as UTF-8, each cell followed by a control character, which no
// cell holds (printable() has turned any into a space).
constexpr char CellEnd = '\x1f';

QByteArray joinedCells(const QStringList &cells)
{
    QString row;
    for (const QString &cell : cells)
        row += cell + QLatin1Char(CellEnd);
    // toUtf8() leaves room for three bytes a character; a row held for every
    // record keeps only what it uses.
    QByteArray utf8 = row.toUtf8();
    utf8.squeeze();
    return utf8;
}

// The width a cell of joinedCells() has as a QString: every UTF-8 sequence is
// one UTF-16 unit, those of four bytes two.
qsizetype utf16Length(QByteArrayView utf8)
{
    qsizetype length = 0;
    for (const char byte : utf8) {
        const auto unit = static_cast<unsigned char>(byte);
        if ((unit & 0xc0) != 0x80)
            ++length;
        if (unit >= 0xf0)
            ++length;
    }
    return length;
}

// The widths of the columns of rows of joinedCells(), measured one row at a
// time, for printing them as printTable() would, all left-aligned.
class JoinedWidths
{
public:
    void measure(QByteArrayView row)
    {
        qsizetype column = 0;
        for (qsizetype at = 0, end; (end = row.indexOf(CellEnd, at)) >= 0; at = end + 1) {
            if (column == m_widths.size())
                m_widths << 0;
            m_widths[column] = std::max(m_widths[column], utf16Length(row.sliced(at, end - at)));
            ++column;
        }
    }

    void print(DirectOut &out, QByteArrayView row)
    {
        m_line.clear();
        qsizetype column = 0;
        for (qsizetype at = 0, end; (end = row.indexOf(CellEnd, at)) >= 0; at = end + 1) {
            if (column > 0)
                m_line += "  ";
            const QByteArrayView cell = row.sliced(at, end - at);
            m_line += cell;
            m_line += QByteArray(m_widths[column] - utf16Length(cell), ' ');
            ++column;
        }
        while (m_line.endsWith(' '))
            m_line.chop(1);
        m_line += '\n';
        out.write(m_line);
    }

private:
    QList<qsizetype> m_widths;
    QByteArray m_line;
};

// How to go on with each incomplete assessment: the window program's command,
// with the folder when the program would not find it by itself.
void printResumeCommands(QTextStream &out, const ResultsStore &store, const QList<Record> &records)
{
    QStringList commands;
    const QString usual = QDir::cleanPath(ResultsLocation::find().path);
    QStringList folders;
    QStringList servers; // as a record read from one names its file
    for (const QString &location : store.locations()) {
        if (ServerConnection::isConnectionString(location))
            servers << ServerConnection::describe(location.toUtf8()) + u'/';
        else
            folders << location;
    }
    for (const Record &record : records) {
        // A running test goes on in its own window; one on a server goes on
        // from the folder of the PC it was taken on.
        if (record.complete || record.running
            || std::any_of(servers.cbegin(), servers.cend(),
                [&](const QString &server) { return record.fileName.startsWith(server); }))
            continue;
        const QString folder
            = QDir::cleanPath(folders.size() == 1 ? QFileInfo(folders.first()).absoluteFilePath()
                                                  : QFileInfo(record.fileName).absolutePath());
        QString command = u"  kvirqel --resume "_s + printable(record.id);
        if (folder != usual)
            command += u" --results "_s + shellWord(shownPath(folder));
        commands << command;
    }
    if (commands.isEmpty())
        return;
    out << (commands.size() == 1 ? u"\nЧтобы продолжить незавершенную оценку:\n"_s
                                 : u"\nЧтобы продолжить одну из незавершенных оценок:\n"_s)
        << commands.join(u'\n') << u'\n';
}

int listCommand(const Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    DirectOut &direct = call.direct;
    if (folderMissing(store, err))
        return ExitFailure;
    // Of each record only its row is kept, in UTF-8, and of an incomplete one
    // also what its resume command needs.
    enum { Row, Id, FileName };
    constexpr qsizetype TextWidth = 40;
    const QByteArray header = joinedCells(
        { u"Начало"_s, u"Окончание"_s, u"Форма"_s, u"Оцениваемый"_s, u"Состояние"_s, u"Запись"_s });
    JoinedWidths widths;
    widths.measure(header);
    ResultsStore::ReadRequest request;
    request.keep = [&](Record &&record) {
        QByteArray fields;
        ExternalSort::appendField(fields,
            joinedCells({ shortTime(record.started), shortTime(record.finished),
                elided(printable(record.formText), TextWidth),
                elided(printable(record.subjectName), TextWidth), ReportText::status(record),
                printable(record.id) }));
        const bool resumable = !record.complete && !record.running;
        ExternalSort::appendField(fields, resumable ? record.id.toUtf8() : QByteArray());
        ExternalSort::appendField(fields, resumable ? record.fileName.toUtf8() : QByteArray());
        return fields;
    };
    request.spillFolder = QDir::tempPath();
    request.counted
        = [&](QByteArrayView fields) { widths.measure(ExternalSort::field(fields, Row)); };
    ResultsStore::Reading kept = store.read(request);
    if (kept.failure().failed())
        return orderFailed(err, kept);
    // A folder that could not be read is no empty one: it is named among the errors.
    if (kept.count() == 0 && !kept.incomplete) {
        QStringList folders;
        for (const QString &directory : store.locations())
            folders << shownPath(directory);
        out << u"Нет оценок в "_s << folders.join(u", "_s) << u".\n"_s;
        return reportDamaged(err, kept.errors);
    }
    const int code = reportDamaged(err, kept.errors);
    direct.start();
    widths.print(direct, header);
    QList<Record> incomplete;
    QByteArray row;
    while (kept.next(row)) {
        widths.print(direct, ExternalSort::field(row, Row));
        if (!ExternalSort::field(row, Id).isEmpty()) {
            Record resumable;
            resumable.id = QString::fromUtf8(ExternalSort::field(row, Id));
            resumable.fileName = QString::fromUtf8(ExternalSort::field(row, FileName));
            incomplete << std::move(resumable);
        }
    }
    if (kept.failure().failed()) {
        direct.finish();
        return orderFailed(err, kept);
    }
    QString resume;
    {
        QTextStream resumeOut(&resume);
        printResumeCommands(resumeOut, store, incomplete);
    }
    direct.write(resume.toUtf8());
    return code;
}

int showCommand(const Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    const QString id = call.arguments.words().first();
    if (folderMissing(store, err))
        return ExitFailure;
    ResultsStore::ReadRequest request;
    request.idPrefix = id;
    const ResultsStore::Reading loaded = store.read(request);
    // What could not be read may hold it, or another copy of it.
    if (loaded.incomplete)
        return reportDamaged(err, loaded);
    ResultsError error;
    const Record *record = ResultsStore::find(loaded.records, id, error);
    if (!record) {
        err << u"kvir-results: "_s << errorLine(error) << u'\n';
        // The one asked for may be among the damaged files.
        reportDamaged(err, loaded);
        return ExitFailure;
    }

    auto person = [](const QString &name, const QString &job) {
        return printable(job.isEmpty() ? name : name + u", "_s + job);
    };
    out << u"Оценка "_s << printable(record->id) << u'\n';
    out << u"Состояние:    "_s
        << (record->unsealed ? u"завершена (по журналу): ответы даны на все пункты, но запись "_s
                               u"не была сохранена; прочитана из журнала"_s
                   : record->complete
                   ? u"завершена"_s
                   : u"%1, отвечено %2\u00A0из\u00A0%3 пунктов; суммы только по ним"_s
                         .arg(record->running ? u"идет оценка (тест открыт в окне программы)"_s
                                              : u"не завершена"_s)
                         .arg(record->answeredCount())
                         .arg(Scoring::ItemCount))
        << u'\n';
    out << u"Форма:        "_s << printable(record->formText) << u'\n';
    out << u"Оцениваемый:  "_s << person(record->subjectName, record->subjectJob) << u'\n';
    if (record->form != 0)
        out << u"Оценивающий:  "_s << person(record->assessorName, record->assessorJob) << u'\n';
    out << u"Начало:       "_s << fullTime(record->started) << u'\n';
    out << u"Окончание:    "_s << fullTime(record->finished)
        << (record->unsealed ? u" (вычислено по времени пунктов)"_s : u""_s) << u'\n';
    out << u"Файл:         "_s << printable(record->fileName) << u"\n\n"_s;

    // The mean is the report's: over the items scored 1 to 7, so that an item
    // left unanswered does not pull a scale down.
    const auto scores = ScaleProfile::scaleScores(*record);
    QList<QStringList> rows { { u"Шкала"_s, u"Название"_s, u"Сумма"_s, u"Пунктов"_s, u"Оценено"_s,
        u"Среднее"_s } };
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const ScaleProfile::ScaleScore &score = scores[std::size_t(scale)];
        rows << QStringList { QString(Scoring::scaleLetter(scale)),
            ReportText::scaleName(scale).mid(2), ReportText::total(score.total),
            QString::number(score.items), QString::number(score.answered),
            score.mean ? ReportText::decimal(*score.mean, ReportText::Style::Terminal) : u"-"_s };
    }
    printTable(out, rows, { false, false, true, true, true, true });
    return ExitOk;
}

struct ExportFile
{
    QString path;
    bool xlsx = false;
};

// The CSV files alone: each record's line is made on the reading threads,
// the lines come back in the records' order (those that do not fit in memory
// wait in hidden files beside the first output, on its disk), and go to every
// file a piece at a time, never joined into the whole file.
// The long table's lines of a record are kept together, as one piece.
int exportCsv(const ResultsStore &store, const CampaignView &view, const QList<ExportFile> &outputs,
    bool longTable, QTextStream &out, QTextStream &err)
{
    ResultsStore::ReadRequest request;
    if (longTable) {
        request.keep = [&view](Record &&record) {
            view.apply(record);
            QByteArray lines;
            for (const QList<ExportTable::Cell> &row : ExportTable::longRows(record))
                lines += ExportTable::csvLine(row);
            return lines;
        };
    } else {
        request.keep = [&view](Record &&record) {
            view.apply(record);
            return ExportTable::csvLine(ExportTable::recordRow(record));
        };
    }
    request.spillFolder = QFileInfo(outputs.first().path).absolutePath();
    ResultsStore::Reading kept = store.read(request);
    if (kept.failure().failed())
        return orderFailed(err, kept);
    // No table of part of the assessments is written as if it were all of them.
    if (kept.incomplete)
        return reportDamaged(err, kept.errors);
    const auto failed = [&](const ResultsError &error) {
        err << u"kvir-results: не удалось записать "_s << errorLine(error) << u'\n';
        reportDamaged(err, kept.errors);
        return ExitFailure;
    };
    std::vector<std::unique_ptr<DurableFile>> files;
    for (const ExportFile &output : outputs)
        files.push_back(std::make_unique<DurableFile>(output.path, DurableFile::OwnerOnly));
    ResultsError error;
    const auto append = [&](const QByteArray &piece) {
        for (const auto &file : files) {
            if (!file->append(piece, error))
                return false;
        }
        return true;
    };
    constexpr qsizetype Piece = 256 * 1024;
    QByteArray piece = ExportTable::csvStart()
        + ExportTable::csvLine(longTable ? ExportTable::longHeader() : ExportTable::recordHeader());
    QByteArray line;
    while (kept.next(line)) {
        piece += line;
        if (piece.size() >= Piece) {
            if (!append(piece))
                return failed(error);
            piece.clear();
        }
    }
    if (kept.failure().failed())
        return orderFailed(err, kept);
    if (!append(piece))
        return failed(error);
    for (qsizetype index = 0; index < outputs.size(); ++index) {
        if (!files[std::size_t(index)]->commit(error))
            return failed(error);
        out << u"Экспортировано оценок: %1 в %2\n"_s.arg(kept.count())
                   .arg(shownPath(outputs.at(index).path));
    }
    return reportDamaged(err, kept.errors);
}

// With a workbook among the files: each record's rows are made and packed
// for the workbook on the reading threads (with their CSV lines, when a CSV
// file is wanted too), and come back in the records' order through the bounded
// sort (as for the CSV files alone); this thread only hands them on, to every
// CSV file and into every workbook, as they come. libxlsxwriter holds one row
// at a time.
int exportWithWorkbooks(const ResultsStore &store, const CampaignView &view,
    const PageCommands &pages, const QList<ExportFile> &outputs, bool longTable, QTextStream &out,
    QTextStream &err)
{
    const bool withCsv = std::any_of(
        outputs.cbegin(), outputs.cend(), [](const ExportFile &file) { return !file.xlsx; });
    ResultsStore::ReadRequest request;
    // The packed rows, then (with a CSV file) their CSV lines and those lines' length.
    request.keep = [&view, longTable, withCsv](Record &&record) {
        view.apply(record);
        const QList<QList<ExportTable::Cell>> rows = longTable
            ? ExportTable::longRows(record)
            : QList<QList<ExportTable::Cell>> { ExportTable::recordRow(record) };
        QByteArray item;
        for (const QList<ExportTable::Cell> &cells : rows)
            ExportTable::appendPacked(item, cells);
        if (withCsv) {
            const qsizetype packedSize = item.size();
            for (const QList<ExportTable::Cell> &cells : rows)
                item += ExportTable::csvLine(cells);
            const auto csvSize = quint32(item.size() - packedSize);
            item.append(reinterpret_cast<const char *>(&csvSize), sizeof csvSize);
        }
        return item;
    };
    request.spillFolder = QFileInfo(outputs.first().path).absolutePath();
    ResultsStore::Reading kept = store.read(request);
    if (kept.failure().failed())
        return orderFailed(err, kept);
    if (kept.incomplete)
        return reportDamaged(err, kept.errors);
    // The long table's rows are known now: a sheet that cannot hold them is
    // said before any is written.
    if (longTable && 1 + kept.count() * Scoring::ItemCount > ExportTable::MostSheetRows) {
        err << u"kvir-results: не удалось создать книгу Excel: "_s << ExportTable::tooManyRows()
            << u'\n';
        reportDamaged(err, kept.errors);
        return ExitFailure;
    }
    std::vector<std::unique_ptr<DurableFile>> csvFiles;
    std::vector<std::unique_ptr<DurableFile>> books;
    for (const ExportFile &output : outputs) {
        (output.xlsx ? books : csvFiles)
            .push_back(std::make_unique<DurableFile>(output.path, DurableFile::OwnerOnly));
    }
    ResultsError written;
    bool writeFailed = false;
    const auto appendTo
        = [&](std::vector<std::unique_ptr<DurableFile>> &files, const QByteArray &piece) {
              for (const auto &file : files) {
                  if (!file->append(piece, written)) {
                      writeFailed = true;
                      return false;
                  }
              }
              return true;
          };
    constexpr qsizetype Piece = 256 * 1024;
    const QStringList header = longTable ? ExportTable::longHeader() : ExportTable::recordHeader();
    QByteArray csvPiece = ExportTable::csvStart() + ExportTable::csvLine(header);
    bool orderLost = false;
    const auto nextRows = [&](QByteArray &packed) {
        if (writeFailed || !kept.next(packed)) {
            orderLost = kept.failure().failed();
            return false;
        }
        if (withCsv) {
            quint32 csvSize = 0;
            std::memcpy(
                &csvSize, packed.constData() + packed.size() - sizeof csvSize, sizeof csvSize);
            const qsizetype csvStart = packed.size() - qsizetype(sizeof csvSize) - csvSize;
            csvPiece.append(packed.constData() + csvStart, csvSize);
            packed.truncate(csvStart);
            if (csvPiece.size() >= Piece) {
                if (!appendTo(csvFiles, csvPiece))
                    return false;
                csvPiece.clear();
            }
        }
        return true;
    };
    QString error;
    const bool made = pages.writeWorkbook(
        header, nextRows, u"Оценки"_s,
        [&](const QByteArray &piece) { return appendTo(books, piece); }, error);
    if (orderLost)
        return orderFailed(err, kept);
    const auto failedWrite = [&] {
        err << u"kvir-results: не удалось записать "_s << errorLine(written) << u'\n';
        reportDamaged(err, kept.errors);
        return ExitFailure;
    };
    if (writeFailed)
        return failedWrite();
    if (!made) {
        err << u"kvir-results: "_s << printable(error) << u'\n';
        reportDamaged(err, kept.errors);
        return ExitFailure;
    }
    if (withCsv && !appendTo(csvFiles, csvPiece))
        return failedWrite();
    std::size_t csvIndex = 0;
    std::size_t bookIndex = 0;
    for (const ExportFile &output : outputs) {
        DurableFile &file = output.xlsx ? *books[bookIndex++] : *csvFiles[csvIndex++];
        if (!file.commit(written))
            return failedWrite();
        out << u"Экспортировано оценок: %1 в %2\n"_s.arg(kept.count()).arg(shownPath(output.path));
    }
    return reportDamaged(err, kept.errors);
}

// Every record and journal written into `folder` as the store holds them;
// what the folder has already is skipped, a copy there that differs named.
int exportToFolder(
    const ResultsStore &store, const QString &folder, QTextStream &out, QTextStream &err)
{
    ResultsStore::ImportSummary summary;
    QList<ResultsError> failure;
    if (!store.exportTo(folder, summary, failure)) {
        err << u"kvir-results: ничего не экспортировано: "_s
            << printable(ErrorText::lines(failure, u"; "_s)) << u'\n';
        return ExitFailure;
    }
    reportDamaged(err, summary.errors);
    out << u"Экспорт в папку "_s << shownPath(folder) << u": записано "_s << summary.added
        << u", уже были "_s << summary.present;
    if (summary.differing > 0)
        out << u", различаются "_s << summary.differing;
    if (summary.failed > 0)
        out << u", не записано "_s << summary.failed;
    if (summary.running > 0)
        out << u", пропущено (идет оценка) "_s << summary.running;
    out << u'\n';
    return summary.clean() ? ExitOk : ExitFailure;
}

// The files in the order they were given, each --csv or --xlsx.
QList<ExportFile> exportFiles(const ArgumentParser &arguments)
{
    QList<ExportFile> files;
    const QStringList csv = arguments.values(u"csv"_s);
    const QStringList xlsx = arguments.values(u"xlsx"_s);
    for (const QString &option : arguments.optionNames()) {
        const bool isXlsx = option == u"xlsx"_s;
        if (isXlsx || option == u"csv"_s) {
            const qsizetype given = std::count_if(files.cbegin(), files.cend(),
                [&](const ExportFile &file) { return file.xlsx == isXlsx; });
            files << ExportFile { (isXlsx ? xlsx : csv).at(given), isXlsx };
        }
    }
    return files;
}

int exportCommand(const Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    const PageCommands &pages = call.pages;
    const QList<ExportFile> outputs = exportFiles(call.arguments);
    const QString folder = call.arguments.value(u"folder"_s);
    if (outputs.isEmpty() && folder.isEmpty())
        return usageError(err, u"export: укажите --csv FILE, --xlsx FILE или --folder DIR"_s);
    if (!folder.isEmpty()) {
        if (folderMissing(store, err))
            return ExitFailure;
        const int copied = exportToFolder(store, folder, out, err);
        if (outputs.isEmpty() || copied == ExitUsage)
            return copied;
    }
    // Said before anything is read or written, so that no CSV is left half done.
    const bool xlsxWanted = std::any_of(
        outputs.cbegin(), outputs.cend(), [](const ExportFile &file) { return file.xlsx; });
    if (xlsxWanted && !pages.workbook)
        return pageCommandElsewhere(err, u"export --xlsx"_s);
    if (xlsxWanted && !pages.xlsxAvailable()) {
        QString error;
        pages.workbook(ExportTable({}), QString(), error);
        err << u"kvir-results: "_s << error << u'\n';
        return ExitFailure;
    }
    if (folderMissing(store, err))
        return ExitFailure;

    // Every record is exported, those the practitioner left out marked so.
    CampaignView view;
    if (!campaignView(view, err))
        return ExitFailure;
    const bool longTable = call.arguments.isSet(u"long"_s);
    if (!xlsxWanted)
        return exportCsv(store, view, outputs, longTable, out, err);
    return exportWithWorkbooks(store, view, pages, outputs, longTable, out, err);
}

// The program's own options, taken before the command word and after it.
QList<QCommandLineOption> programOptions()
{
    return { QCommandLineOption(u"dir"_s, QString(), u"DIR"_s),
        QCommandLineOption(u"store"_s, QString(), u"STORE"_s),
        QCommandLineOption({ u"h"_s, u"help"_s }, QString()) };
}

// kvir-results itself, for its errors: those before the command word, and
// those of --dir wherever it stands.
const Command &program()
{
    static const Command command { .name = u"kvir-results"_s,
        .missingValue = u"после --dir укажите папку"_s };
    return command;
}

const QList<Command> &ownCommands()
{
    static const QList<Command> commands {
        { .name = u"list"_s,
            .unknownOption = u"у list нет аргументов"_s,
            .mostWords = 0,
            .wrongWords = u"у list нет аргументов"_s,
            .run = listCommand },
        { .name = u"show"_s,
            .unknownOption = u"у show нет параметра %1"_s,
            .fewestWords = 1,
            .mostWords = 1,
            .wrongWords = u"show: укажите один ID"_s,
            .run = showCommand,
            .readsOnly
            = [](const ArgumentParser &arguments) { return arguments.words().first(); } },
        { .name = u"export"_s,
            .options = { QCommandLineOption(u"csv"_s, QString(), u"FILE"_s),
                QCommandLineOption(u"xlsx"_s, QString(), u"FILE"_s),
                QCommandLineOption(u"long"_s, QString()),
                QCommandLineOption(u"folder"_s, QString(), u"DIR"_s) },
            .once = { u"folder"_s },
            .unknownOption = u"у export нет параметра %1"_s,
            .missingValue = u"после %1 укажите файл"_s,
            .mostWords = 0,
            .wrongWords = u"у export нет параметра %1"_s,
            .run = exportCommand },
        importCommand(),
        keyCommand(),
        storeCommand(),
        campaignCommand(),
    };
    return commands;
}

// The commands kvir-results-pages runs (PageCommands); a caller without them
// says where they are.
const QStringList PageCommandNames { u"report"_s, u"compare"_s, u"team"_s, u"stats"_s, u"norms"_s };

const Command *findCommand(const QString &name, const PageCommands &pages)
{
    for (const QList<Command> *table : { &ownCommands(), &pages.commands }) {
        for (const Command &command : *table) {
            if (command.name == name)
                return &command;
        }
    }
    return nullptr;
}

ArgumentParser programLine()
{
    return ArgumentParser(programOptions(), {}, ArgumentParser::Scope::UpToFirstWord);
}

// Each command takes the program's options too: `--dir` may follow the
// command word, and `--help` there asks for the command's own help.
ArgumentParser commandLine(const Command &command)
{
    return ArgumentParser(command.options + programOptions(), command.once);
}

QString said(QString text, const QString &argument)
{
    return text.replace(u"%1"_s, printable(argument));
}

int refused(QTextStream &err, const Command &command, const ArgumentParser::Problem &problem)
{
    if (problem.name == u"store"_s && problem.fault == ArgumentParser::Fault::MissingValue)
        return usageError(err, u"после --store укажите папку или сервер"_s);
    if (problem.name == u"dir"_s && &command != &program())
        return refused(err, program(), problem);
    switch (problem.fault) {
    case ArgumentParser::Fault::UnknownOption:
        return usageError(err, said(command.unknownOption, problem.argument), command.usage);
    case ArgumentParser::Fault::MissingValue:
        return usageError(err, said(command.missingValue, problem.option), command.usage);
    case ArgumentParser::Fault::GivenTwice:
        return usageError(err, said(command.givenTwice, problem.option), command.usage);
    case ArgumentParser::Fault::None:
        break;
    }
    return ExitUsage;
}

// The folders and stores the command line gave, --dir and --store alike, in
// the order given.
QStringList locationsGiven(const ArgumentParser &parsed)
{
    const QStringList dirs = parsed.values(u"dir"_s);
    const QStringList stores = parsed.values(u"store"_s);
    QStringList given;
    qsizetype dir = 0;
    qsizetype store = 0;
    for (const QString &name : parsed.optionNames()) {
        if (name == u"dir"_s && dir < dirs.size())
            given << dirs.at(dir++);
        else if (name == u"store"_s && store < stores.size())
            given << stores.at(store++);
    }
    return given;
}

QString programHelp()
{
    QStringList shown;
    for (const QString &location : ResultsLocation::stores()) {
        shown << (ServerConnection::isConnectionString(location)
                ? printable(ServerConnection::describe(location.toUtf8()))
                : shownPath(location));
    }
    return Usage.arg(shown.join(u", "_s));
}

int dispatch(const QStringList &arguments, QTextStream &out, QTextStream &err, DirectOut &direct,
    const PageCommands &pages)
{
    ArgumentParser line = programLine();
    if (!line.parse(arguments))
        return refused(err, program(), line.problem());
    if (line.isSet(u"help"_s)) {
        out << programHelp();
        return ExitOk;
    }
    if (line.words().isEmpty())
        return usageError(err, u"не указана команда"_s);
    const QString name = line.words().first();
    const Command *command = findCommand(name, pages);
    if (!command) {
        return PageCommandNames.contains(name)
            ? pageCommandElsewhere(err, name)
            : usageError(err, u"неизвестная команда %1"_s.arg(printable(name)));
    }

    ArgumentParser parsed = commandLine(*command);
    if (!parsed.parse(line.words().mid(1)))
        return refused(err, *command, parsed.problem());
    if (parsed.isSet(u"help"_s)) {
        out << (command->help.isEmpty() ? programHelp() : command->help);
        return ExitOk;
    }
    const QStringList words = parsed.words();
    if (words.size() < command->fewestWords
        || (command->mostWords >= 0 && words.size() > command->mostWords))
        return usageError(
            err, said(command->wrongWords, words.value(command->mostWords)), command->usage);

    const QStringList given = locationsGiven(line) + locationsGiven(parsed);
    const std::unique_ptr<ResultsStore> store
        = ResultsStores::open(ResultsLocation::stores(given), terminalPasswordPrompt());
    // Said first, whatever the command: a shared folder where participants
    // delete each other's files loses results before anyone reads them.
    if (command->name != u"key"_s) {
        for (const QString &location : store->locations()) {
            if (FileSystem::othersMayRemoveFiles(location))
                err << u"kvir-results: внимание: "_s
                    << printable(ErrorText::removableByOthers(shownPath(location))) << u'\n';
        }
    }
    // An import reads its sources with the key too: what it opens, it checks.
    if (command->name == u"import"_s)
        unlockFor(*store, err, *ResultsStore::open(words));
    else if (command->name != u"key"_s && command->name != u"store"_s)
        unlockFor(*store, err, *store, command->readsOnly ? command->readsOnly(parsed) : QString());
    return command->run({ *store, parsed, out, err, direct, pages });
}

} // namespace

// Everything a command says passes through printableLines() on its way out, so
// that no text from a file or from the command line, wherever a message quotes
// it, can reach the terminal as a control sequence.
int runResultsCli(
    const QStringList &arguments, QTextStream &out, QTextStream &err, const PageCommands &pages)
{
    // The output is held as UTF-8, and passed on in pieces of whole lines: a
    // listing of a large folder is not held again as it goes out.
    QByteArray outText;
    QString errText;
    int code = ExitFailure;
    {
        QTextStream bufferedOut(&outText, QIODevice::WriteOnly);
        QTextStream bufferedErr(&errText);
        DirectOut direct(out, err, bufferedErr, errText);
        code = dispatch(arguments, bufferedOut, bufferedErr, direct, pages);
        direct.finish();
    }
    // Errors first, as they come when both streams reach one terminal: a
    // summary line (import, export) then ends the output.
    err << printableLines(errText);
    err.flush();
    constexpr qsizetype Piece = 64 * 1024;
    for (qsizetype at = 0; at < outText.size();) {
        const qsizetype newline = outText.indexOf('\n', std::min(at + Piece, outText.size()) - 1);
        const qsizetype end = newline < 0 ? outText.size() : newline + 1;
        out << printableLines(QString::fromUtf8(outText.constData() + at, end - at));
        out.flush();
        at = end;
    }
    out.flush();
    return code;
}

// Decided before any application object exists.
bool pagesRequested(const QStringList &arguments)
{
    const QString word = Cli::commandWord(arguments);
    if (PageCommandNames.contains(word))
        return true;
    const Command *exporting = findCommand(u"export"_s, {});
    if (word != exporting->name)
        return false;
    ArgumentParser line = programLine();
    ArgumentParser parsed = commandLine(*exporting);
    return line.parse(arguments) && parsed.parse(line.words().mid(1)) && !parsed.isSet(u"help"_s)
        && parsed.isSet(u"xlsx"_s);
}

QString Cli::commandWord(const QStringList &arguments)
{
    ArgumentParser line = programLine();
    if (!line.parse(arguments) || line.isSet(u"help"_s) || line.words().isEmpty())
        return QString();
    return line.words().first();
}
