// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ReportCommands.h"

#include "campaigns/CampaignView.h"
#include "cli/CliSupport.h"
#include "reports/Comparison.h"
#include "reports/ComparisonSummary.h"
#include "reports/ComparisonTable.h"
#include "reports/ErrorText.h"
#include "reports/FrozenNorm.h"
#include "reports/NormScores.h"
#include "reports/Norms.h"
#include "reports/PageHistory.h"
#include "reports/PageWriter.h"
#include "reports/ReportPainter.h"
#include "reports/ReportText.h"
#include "reports/ScaleMeanings.h"
#include "reports/ScaleStatistics.h"
#include "reports/StatisticsTable.h"
#include "reports/TeamOverview.h"
#include "reports/XlsxExport.h"
#include "results/ExternalSort.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"

#include <QDir>
#include <QSet>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString ReportUsage = u"вызов: kvir-results [--dir DIR] report ID --pdf FILE | --png FILE "
                            u"[--show-assessor] [--norms | --norms-file FILE]"_s;
const QString CompareUsage = u"вызов: kvir-results [--dir DIR] compare SUBJECT [--pdf FILE] "
                             u"[--png FILE] [--csv FILE] [--xlsx FILE] [--exclude-flagged] "
                             u"[--norms | --norms-file FILE]"_s;
const QString NormsUsage
    = u"вызов: kvir-results [--dir DIR] norms freeze FILE [--exclude-flagged]"_s;
const QString TeamUsage = u"вызов: kvir-results [--dir DIR] team SUBJECT... | --all [--pdf FILE] "
                          u"[--png FILE] [--csv FILE] [--xlsx FILE] [--exclude-flagged] "
                          u"[--norms | --norms-file FILE]"_s;

const QString StatsUsage = u"вызов: kvir-results [--dir DIR] stats [--pdf FILE] [--png FILE] "
                           u"[--csv FILE] [--xlsx FILE] [--exclude-flagged]"_s;

// The help texts are raw: where a number must not be parted from its word by a
// line break, they hold a no-break space (U+00A0) typed as itself.
const QString PagesHelp = uR"(
--pdf и --png можно указать вместе; существующий FILE заменяется. В PDF две
страницы: сам отчет и что означают шкалы (у сравнения третья — пункты). В PNG
одна страница, поэтому следующие ложатся рядом с FILE, под тем же именем с
добавкой перед расширением (page.png, page-2.png, page-3.png).
)"_s;

const QString ReportHelp = uR"(
Рисует профиль по шкалам одной завершенной оценки: 23 шкалы, от A до O и от P
до W, столбиками среднего по пункту на оси от 1 до 7, с суммой и числом пунктов
рядом с каждой, и признаки для проверки качества данных под диаграммой.
ID — id целиком или его первые шесть и более знаков (см. kvir-results list).
Страницу отдают оцениваемому, поэтому в оценке другим человеком не указаны
имя и должность оценивающего, а время окончания дано только днем;
--show-assessor указывает их (для собственных файлов специалиста).
--norms добавляет процентиль и станайн каждой шкалы среди руководителей этой
папки результатов (не меньше 10, у которых в сравнении «все другие» видны по
всем шкалам; иначе команда завершается ошибкой и ничего не рисует).
--norms-file FILE берет норму из файла, сохраненного командой norms freeze,
чтобы сравнивать с той же нормой, что и в прошлый раз.
)"_s;

const QString CompareHelp = uR"(
Сравнивает все завершенные оценки одного руководителя по шкалам: самооценку,
подчиненных, руководителя, коллег, подчиненных и коллег вместе и всех других,
и отмечает разницу между самооценкой и другими, если она достигает одного
балла. SUBJECT — имя руководителя, как оно набрано в оценках; пробелы по краям
и двойные, регистр букв и «ё» вместо «е» не важны. Без --pdf и --png сравнение
печатается таблицей.
Со страницы нельзя узнать среднее менее чем 3 подчиненных и коллег;
слишком малые группы показаны вместе.
Оценка с признаками для проверки учитывается с отметкой ⚑;
--exclude-flagged не учитывает такие оценки, и страница говорит, сколько их.
--norms и --norms-file добавляют процентиль и станайн каждой шкалы среди
руководителей организации, как для report.
--csv и --xlsx записывают сравнение таблицей для анализа: по строке на шкалу,
у каждой группы среднее, число оценщиков, согласие rwg и разброс, где его
можно показать, разница, а с нормой — процентиль, станайн и T-балл.
)"_s;

const QString NormsHelp = uR"(
norms freeze FILE сохраняет норму руководителей этой папки результатов
(средние «всех других» по каждой шкале у каждого руководителя, у которого они
видны по всем шкалам, не меньше 10) в файл, с датой, числом руководителей и
временем оценок. Страницы с --norms-file FILE сравнивают с этой нормой и
через год, какие бы оценки ни пришли с тех пор. --exclude-flagged не учитывает
в норме оценки с признаками для проверки.
)"_s;

const QString TeamHelp = uR"(
По строке на руководителя, по столбцу на шкалу: среднее всех других и мелко
самооценка, тоном от светлого (слабо) до темного (сильно). Руководители — это
указанные имена SUBJECT (каждое одним аргументом, в кавычках) или, с --all, все
оцениваемые в завершенных записях, по алфавиту. Правила анонимности те же, что
у compare; --exclude-flagged — как у compare. --csv и --xlsx записывают ту же
таблицу для электронной таблицы. --norms и --norms-file, как у compare,
добавляют в клетку станайн, а в таблицу — процентиль, станайн и T-балл. Без файла таблица печатается здесь. На странице
умещаются шестнадцать руководителей; остальные идут на следующих страницах.
)"_s;

const QString StatsHelp = uR"(
Надежность шкал по всем завершенным оценкам прочитанных папок: для каждой
шкалы по всем формам вместе и по каждой форме отдельно — число записей,
среднее и SD, α Кронбаха с 95 % интервалом, α без каждого пункта и
корреляция каждого пункта с остальными пунктами шкалы. α дается только при
не меньше 30 записях на каждую пару пунктов шкалы; при меньшем числе сказано,
что записей мало. --pdf и --png: страница на каждую форму, где есть записи;
--csv и --xlsx: все цифры, строка на шкалу и на каждый ее пункт. Без файла
таблица по шкалам печатается здесь. --exclude-flagged не учитывает оценки с
признаками для проверки.
)"_s;

// Where the pages go: --pdf FILE, --png FILE, either or both.
struct Outputs
{
    QString pdf;
    QString png;
};

Outputs outputsOf(const ArgumentParser &arguments)
{
    return { arguments.value(u"pdf"_s), arguments.value(u"png"_s) };
}

// The whole message is cleaned, so a line break in it becomes a space and the error stays on one
// line.
int failure(QTextStream &err, const QString &problem)
{
    err << u"kvir-results: "_s << Cli::printable(problem) << u'\n';
    return Cli::ExitFailure;
}

// Every record, or with `idOrPrefix` only what may be that one.
bool loadStore(const ResultsStore &store, ResultsStore::Reading &loaded, QTextStream &err,
    const QString &idOrPrefix = QString())
{
    if (Cli::folderMissing(store, err))
        return false;
    ResultsStore::ReadRequest request;
    request.idPrefix = idOrPrefix;
    loaded = store.read(request);
    return true;
}

// Writes every page asked for; stops at the first file that cannot be written.
int writePages(const Outputs &arguments, QPageLayout::Orientation orientation, const QString &title,
    const QList<PageWriter::Painting> &pages, QTextStream &err, const QByteArray &drawnPdf = {})
{
    const std::array<std::pair<QString, PageWriter::Format>, 2> outputs { {
        { arguments.pdf, PageWriter::Format::Pdf },
        { arguments.png, PageWriter::Format::Png },
    } };
    for (const auto &[path, format] : outputs) {
        if (path.isEmpty())
            continue;
        QString error;
        if (!PageWriter::write(path, format, orientation, title, pages, error, drawnPdf))
            return failure(err, error);
    }
    return Cli::ExitOk;
}

// --csv FILE and --xlsx FILE of a table, either or both; the workbook's
// absence in this build is said before anything is read.
bool xlsxRefused(const QString &xlsx, QTextStream &err)
{
    if (xlsx.isEmpty() || XlsxExport::available())
        return false;
    QString error;
    XlsxExport::workbook(ExportTable({}), QString(), error);
    failure(err, error);
    return true;
}

bool writeTableFiles(const ExportTable &table, const QString &csv, const QString &xlsx,
    const QString &sheet, QTextStream &err)
{
    QString error;
    if (!csv.isEmpty() && !PageWriter::writeBytes(csv, table.toCsv(), error)) {
        failure(err, error);
        return false;
    }
    if (!xlsx.isEmpty()) {
        const QByteArray workbook = XlsxExport::workbook(table, sheet, error);
        if (workbook.isEmpty() || !PageWriter::writeBytes(xlsx, workbook, error)) {
            failure(err, error);
            return false;
        }
    }
    return true;
}

QString padded(const QString &text, int width)
{
    // Pads but does not cut: a text as wide as its column or wider runs straight into the next
    // one, so widths must leave room for the longest cell.
    return text.leftJustified(width);
}

QString percentCell(const std::optional<double> &percent)
{
    // Rounds to a whole percent, halves away from zero: 62.5 prints as 63. A scale without a
    // percentile prints "-".
    return percent ? QString::number(std::lround(*percent)) : u"-"_s;
}

void writeTable(
    const Comparison::Result &result, const NormScores::Reference *norm, QTextStream &out)
{
    using ReportText::Style;
    out << u"Сравнение оценок: "_s << Cli::printable(result.subjectName).simplified();
    if (!result.subjectJob.isEmpty())
        out << u" ("_s << Cli::printable(result.subjectJob).simplified() << u')';
    out << u'\n';
    out << u"Завершенные записи: "_s
        << ReportText::raterCounts(result, Style::Terminal).join(u", "_s) << u" (всего "_s
        << result.recordCount() << u')';
    if (result.unsealed > 0)
        out << u"; из них восстановлено по журналу: "_s << result.unsealed;
    for (const QString &note : ReportText::leftOutNotes(result, Style::Terminal))
        out << u"; "_s << note;
    if (result.incompleteLeftOut > 0)
        out << u"; незавершенных не учтено: "_s << result.incompleteLeftOut;
    out << u"\n\n"_s;

    QList<int> widths { 7, 12, 13, 14, 11, 11, 12, 9 };
    QStringList headings { u"Шкала"_s, u"Самооценка"_s, u"Подчиненные"_s, u"Руководитель"_s,
        u"Коллеги"_s, u"Вместе"_s, u"Все другие"_s, u"Разница"_s };
    std::array<std::optional<double>, Scoring::ScaleCount> percentiles {};
    if (norm) {
        widths << 12 << 9;
        headings << u"Процентиль"_s << u"Станайн"_s;
        percentiles = Norms::placement(norm->norm, result);
    }
    for (int column = 0; column < int(widths.size()); ++column)
        out << padded(headings.at(column), widths.at(column));
    out << u"Название\n"_s;

    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        QStringList cells { QString(Scoring::scaleLetter(scale)) };
        for (int group = 0; group < Comparison::GroupCount; ++group) {
            const Comparison::Cell &cell = row.groups[std::size_t(group)];
            cells << ReportText::cell(
                cell, group != Comparison::Self || cell.raters > 1, Style::Terminal);
        }
        cells << ReportText::cell(row.together, true, Style::Terminal);
        cells << ReportText::cell(row.others, true, Style::Terminal);
        cells << (row.gap ? ReportText::signedDecimal(*row.gap, Style::Terminal)
                    + (row.gapMarked ? u' ' + ReportText::gapMark(*row.gap) : QString())
                          : u"-"_s);
        if (norm) {
            const auto &percent = percentiles[std::size_t(scale)];
            cells << percentCell(percent)
                  << (percent ? QString::number(NormScores::stanine(*percent)) : u"-"_s);
        }
        for (int column = 0; column < int(widths.size()); ++column)
            out << padded(cells.at(column), widths.at(column));
        // The name as stored opens with its letter, already in the first column.
        out << ReportText::scaleName(scale).mid(2);
        if (ScaleMeanings::higherIsUnfavourable(scale))
            out << u" ("_s << ReportText::unfavourableMark() << u')';
        out << u'\n';
    }
    out << u"\nРазница: самооценка минус все другие, отмечена ▲ (самооценка выше) или ▼ "_s
           u"(ниже), если достигает 1,00. Каждый оценщик учтен один раз, со средним своих "_s
           u"оценок по пунктам.\n"_s
        << ReportText::tensionReading(true, norm != nullptr) << u'\n'
        << u"Из этой таблицы нельзя узнать среднее менее чем 3 подчиненных и коллег ни прямо, "_s
           u"ни вычитанием одного среднего из другого.\n"_s
        << u"<3: меньше\u00A03 оценщиков. вместе: показано только в столбце «Вместе», потому что "_s
           u"в другой группе 1 или 2 оценщика"_s
        << (std::any_of(result.rows.begin(), result.rows.end(),
                [](const Comparison::Row &row) { return row.heldForNewest; })
                   ? u", или потому что последняя оценка дала группе третьего оценщика (группы "_s
                     u"разделятся со следующей)"_s
                   : QString())
        << u". скрыто: все другие за вычетом руководителя выдали бы среднее одного или двух "_s
           u"человек"_s
        << (std::any_of(result.rows.begin(), result.rows.end(),
                [](const Comparison::Row &row) { return row.heldForEarlierPages; })
                   ? u", или это сделали бы вместе с ним страницы, выданные раньше (откроется, "_s
                     u"когда придут еще не меньше\u00A03 оценок)"_s
                   : QString())
        << u".\n"_s;
    if (result.flaggedCount() > 0 || result.flaggedLeftOutCount() > 0) {
        out << ReportText::flagMark()
            << u": оценка с признаками для проверки (как на странице ее профиля); "_s
               u"--exclude-flagged не учитывает такие оценки.\n"_s;
    }
    if (norm) {
        out << u"Процентиль: доля руководителей этой папки, у которых все другие оценили "_s
               u"шкалу ниже (равные — наполовину); норма по "_s
            << norm->norm.managers
            << u" руководителям, у которых в сравнении все другие видны по всем шкалам, оценки с "_s
            << ReportText::date(norm->firstFinished) << u" по "_s
            << ReportText::date(norm->lastFinished);
        if (norm->frozen.isValid())
            out << u", сохранена "_s << ReportText::date(norm->frozen);
        out << u". Станайн: та же доля по девяти ступеням, от 1 (нижние 4\u00A0%) до 9 "_s
               u"(верхние 4\u00A0%).\n"_s;
    }

    // Where the raters disagree, with their rwg: the page marks these ≠.
    QStringList disagreeing;
    const QStringList groupWords { u"самооценка"_s, u"подчиненные"_s, u"руководитель"_s,
        u"коллеги"_s, u"вместе"_s, u"все другие"_s };
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        QList<const Comparison::Cell *> cells;
        for (const Comparison::Cell &cell : row.groups)
            cells << &cell;
        cells << &row.together << &row.others;
        QStringList where;
        for (int index = 0; index < int(cells.size()); ++index) {
            if (cells.at(index)->disagree()) {
                where << groupWords.at(index) + u' '
                        + ReportText::decimal(*cells.at(index)->rwg, Style::Terminal);
            }
        }
        if (!where.isEmpty())
            disagreeing << QString(Scoring::scaleLetter(scale)) + u' ' + where.join(u", "_s);
    }
    // The range of the raters' own means, only where no subordinate or
    // colleague is among them (several bosses): one person's mean at each end.
    QStringList ranges;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        QList<const Comparison::Cell *> cells;
        for (const Comparison::Cell &cell : row.groups)
            cells << &cell;
        cells << &row.together << &row.others;
        for (int index = 0; index < int(cells.size()); ++index) {
            const Comparison::Cell &cell = *cells.at(index);
            if (cell.lowest && cell.highest) {
                ranges << u"%1 %2 %3 - %4"_s.arg(Scoring::scaleLetter(scale))
                              .arg(groupWords.at(index),
                                  ReportText::decimal(*cell.lowest, Style::Terminal),
                                  ReportText::decimal(*cell.highest, Style::Terminal));
            }
        }
    }
    if (!ranges.isEmpty())
        out << u"Разброс средних оценщиков: "_s << ranges.join(u"; "_s) << u".\n"_s;
    if (!disagreeing.isEmpty()) {
        out << ReportText::disagreementMark()
            << u" оценщики расходятся (согласие rwg ниже 0,50, их среднее не общее мнение): "_s
            << disagreeing.join(u"; "_s) << u".\n"_s;
    }

    // The summary, as the page's top gives it.
    using namespace ComparisonSummary;
    const Scales scales = fromComparison(result);
    const Reference reference = norm ? normReference(norm->norm) : profileReference(scales);
    const auto placements = classify(scales, reference);
    const std::array<std::pair<Kind, QString>, 3> lists { {
        { Kind::Strength, u"Сильные стороны"_s },
        { Kind::BlindSpot, u"Слепые зоны"_s },
        { Kind::HiddenStrength, u"Скрытые сильные стороны"_s },
    } };
    out << u'\n';
    for (const auto &[kind, title] : lists) {
        QStringList named;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const Placement &placement = placements[std::size_t(scale)];
            if (placement.kind != kind)
                continue;
            named << QString(Scoring::scaleLetter(scale)) + u" ("_s
                    + (kind == Kind::Strength
                            ? ReportText::decimal(*placement.others, Style::Terminal)
                            : ReportText::signedDecimal(*placement.gap, Style::Terminal))
                    + u')';
        }
        out << title << u": "_s << (named.isEmpty() ? u"нет"_s : named.join(u", "_s)) << u'\n';
    }
    out << u"Сильная сторона: все другие на 0,50 и больше выше уровня ("_s
        << (norm ? u"среднего по шкале у руководителей нормы"_s
                 : u"среднего всех других по всем шкалам у этого руководителя"_s)
        << u"), в скобках их среднее; скрытая сильная сторона: к тому же самооценка на 1,00 и "_s
           u"больше ниже других; слепая зона: самооценка на 1,00 и больше выше других, которые не "_s
           u"выше уровня на 0,50, в скобках разница. На T числа прочитаны наоборот (8 минус "_s
           u"среднее).\n"_s;
}

// Names are matched whole, so that "Петров" never merges two Petrovs; but a
// surname typed alone should lead to the full name.
QStringList similarSubjects(const QList<Record> &records, const QString &subject)
{
    // Keeps the error message short when a common piece of a name was typed.
    constexpr qsizetype MostShown = 5;
    // Both sides are normalised the same way, so the search forgives the same differences in
    // spelling as the normalised names do.
    const QString wanted = Comparison::normalizedName(subject);
    QStringList seen;
    QStringList names;
    for (const Record &record : records) {
        const QString name = Comparison::normalizedName(record.subjectName);
        // Unfinished records are passed over, since offering their names would lead to another
        // failed comparison. `seen` holds normalised names, so several spellings of one name are
        // offered once, as the first record has it.
        if (!record.complete || !name.contains(wanted) || seen.contains(name))
            continue;
        seen << name;
        names << u'«' + Cli::printable(record.subjectName).simplified() + u'»';
        if (names.size() == MostShown)
            break;
    }
    return names;
}

} // namespace

namespace {

// Every record of the folder whose subject's name holds `subject`'s, as
// read() would have them; the rest are never held. False, said on err, when
// the records could not be put in order.
bool loadAbout(const ResultsStore &store, const QString &subject, const CampaignView &view,
    ResultsStore::Reading &loaded, QTextStream &err)
{
    const QString wanted = Comparison::normalizedName(subject);
    ResultsStore::ReadRequest request;
    // The name as the campaigns count it: a record typed with a typo and
    // assigned to the manager is theirs.
    request.wanted = [&wanted, &view](const Record &record) {
        if (view.isEmpty())
            return Comparison::normalizedName(record.subjectName).contains(wanted);
        Record counted = record;
        view.apply(counted);
        return Comparison::normalizedName(counted.subjectName).contains(wanted);
    };
    request.spillFolder = QDir::tempPath();
    loaded = store.read(request);
    if (!loaded.failure().failed()) {
        view.apply(loaded.records);
        return true;
    }
    Cli::orderFailed(err, loaded);
    return false;
}

// Every manager's records in turn (those of one normalised name as the
// campaigns count it, in the order a whole reading gives them), the managers
// in the order of their names: of each record read, what a comparison reads
// of it (Comparison::packed()) goes into a sort by name that holds no more
// than its budget and puts the rest aside in the system's temporary folder,
// so that only one manager's records are ever held, and only that of them.
// A record left out by the campaigns, or of no manager, is passed over.
// `each` may stop the walk by returning false. What the folder's reading
// found damaged is left in `reading`. False, said on err, when the records
// could not be put in order.
bool forEachManager(const ResultsStore &store, const CampaignView &view,
    ResultsStore::Reading &reading, const std::function<bool(const QList<Record> &records)> &each,
    QTextStream &err)
{
    ResultsStore::ReadRequest request;
    request.keep = [&view](Record &&record) {
        view.apply(record);
        QByteArray item;
        if (!record.leftOut.isEmpty() || record.form < 0 || record.form >= Comparison::GroupCount)
            return item;
        const QString name = Comparison::normalizedName(record.subjectName);
        if (name.isEmpty())
            return item;
        ExternalSort::appendField(item, ExternalSort::orderedText(name));
        ExternalSort::appendField(item, Comparison::packed(record));
        return item;
    };
    request.spillFolder = QDir::tempPath();
    reading = store.read(request);
    // The name, then the place in the reading: each manager's records stay
    // in the order they were read.
    ExternalSort byName(2, QDir::tempPath());
    QByteArray kept;
    qint64 order = 0;
    while (reading.next(kept)) {
        if (kept.isEmpty())
            continue;
        QByteArray item;
        ExternalSort::appendField(item, ExternalSort::field(kept, 0));
        ExternalSort::appendField(item, ExternalSort::orderedNumber(order++));
        ExternalSort::appendField(item, ExternalSort::field(kept, 1));
        if (!byName.add(item))
            break;
    }
    if (reading.failure().failed()) {
        Cli::orderFailed(err, reading);
        return false;
    }
    if (!byName.error().isEmpty() || !byName.finish()) {
        failure(err, u"записи не удалось упорядочить: "_s + byName.error());
        return false;
    }
    QList<Record> records;
    QByteArray name;
    QByteArray item;
    while (byName.next(item)) {
        const QByteArrayView itemName = ExternalSort::field(item, 0);
        if (itemName != name && !records.isEmpty()) {
            if (!each(records))
                return true;
            records.clear();
        }
        name = itemName.toByteArray();
        records << Comparison::unpacked(ExternalSort::field(item, 2));
    }
    if (!byName.error().isEmpty()) {
        failure(err, u"записи не удалось упорядочить: "_s + byName.error());
        return false;
    }
    if (!records.isEmpty())
        each(records);
    return true;
}

// The two pages of a record's profile report.
QList<PageWriter::Painting> profilePages(
    const Record &record, const ReportPainter::ProfileOptions &options, const QString &title)
{
    // Keeps a reference to the record but copies the options, so the record must outlive the
    // returned list. So must the norm, because the copied options hold only a pointer to it.
    return { [&record, options](QPainter &painter, double dpi) {
                ReportPainter::paintProfile(painter, dpi, record, options);
            },
        [title](QPainter &painter, double dpi) {
            ReportPainter::paintScaleMeanings(painter, dpi, QPageLayout::Portrait, title);
        } };
}

QString profileTitle(const Record &record)
{
    // Both the PDF drawn ahead and the one drawn after the reading take their title from here, so
    // the two agree for the same record.
    return u"Профиль по шкалам: "_s + record.subjectName.simplified();
}

// The files that may hold `id`, read on a thread of their own while this one
// draws the report of the first record named for it: in a large folder the
// reading is mostly the system listing every name, and the drawing then adds
// nothing to it. `drawn` is what was drawn, of `guessed`; the caller keeps it
// only if the whole reading chooses that same record.
ResultsStore::Reading loadWhileDrawing(const ResultsStore &store, const QString &id,
    const ReportPainter::ProfileOptions &options, Record &guessed, QByteArray &drawn)
{
    std::mutex lock;
    std::condition_variable told;
    bool named = false;
    bool done = false;
    ResultsStore::Reading loaded;
    std::unique_ptr<QThread> reading(QThread::create([&] {
        ResultsStore::ReadRequest request;
        request.idPrefix = id;
        request.named = [&](const Record &record) {
            const std::lock_guard<std::mutex> guard(lock);
            if (!named) {
                guessed = record;
                named = true;
                told.notify_one();
            }
        };
        loaded = store.read(request);
        const std::lock_guard<std::mutex> guard(lock);
        done = true;
        told.notify_one();
    }));
    reading->start();
    bool guessedOne = false;
    {
        std::unique_lock<std::mutex> locked(lock);
        told.wait(locked, [&] { return done || named; });
        guessedOne = named;
    }
    if (guessedOne && guessed.complete) {
        const QString title = profileTitle(guessed);
        drawn
            = PageWriter::pdf(QPageLayout::Portrait, title, profilePages(guessed, options, title));
    }
    reading->wait();
    return loaded;
}

// The organisation's norm made one manager at a time: what
// NormScores::reference() makes of all the records together, since each
// manager's place in it, and the time range of their ratings, is their own.
bool streamNorm(const ResultsStore &store, const CampaignView &view,
    const Comparison::Options &options, NormScores::Reference &norm, ResultsStore::Reading &reading,
    QTextStream &err)
{
    norm = {};
    norm.excludeFlagged = options.excludeFlagged;
    const bool read = forEachManager(
        store, view, reading,
        [&](const QList<Record> &records) {
            const NormScores::Reference one = NormScores::reference(records, options);
            norm.norm.managers += one.norm.managers;
            for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
                norm.norm.means[std::size_t(scale)] << one.norm.means[std::size_t(scale)];
            if (one.firstFinished.isValid()
                && (!norm.firstFinished.isValid() || one.firstFinished < norm.firstFinished))
                norm.firstFinished = one.firstFinished;
            if (one.lastFinished.isValid()
                && (!norm.lastFinished.isValid() || one.lastFinished > norm.lastFinished))
                norm.lastFinished = one.lastFinished;
            return true;
        },
        err);
    for (QList<double> &means : norm.norm.means)
        std::sort(means.begin(), means.end());
    return read;
}

// The norm a page is set against, or an error saying how far short of one the
// results are.
bool normLargeEnough(const NormScores::Reference &norm, QTextStream &err)
{
    if (norm.norm.managers >= Norms::SmallestNorm)
        return true;
    failure(err,
        u"для --norms нужно не меньше\u00A0%1 руководителей, у которых в сравнении все другие "_s
        u"видны по всем шкалам; в этой папке результатов их %2"_s.arg(Norms::SmallestNorm)
            .arg(norm.norm.managers));
    return false;
}

QString frozenNormRefusal(const QString &path, const FrozenNorm::Outcome &outcome)
{
    using FrozenNorm::Refusal;
    const QString shown = Cli::shownPath(path);
    switch (outcome.refusal) {
    case Refusal::None:
        return {};
    case Refusal::Missing:
        return u"файла нормы нет: "_s + shown;
    case Refusal::Unreadable:
        return u"файл нормы %1 не прочитан: %2"_s.arg(shown, outcome.reason);
    case Refusal::NotJson:
    case Refusal::Foreign:
        return u"%1 — не файл нормы KVIR.QEL"_s.arg(shown);
    case Refusal::NewerVersion:
        return u"файл нормы %1 записан более новой версией программы"_s.arg(shown);
    case Refusal::Damaged:
        return u"файл нормы %1 поврежден: его контрольная сумма не сходится"_s.arg(shown);
    case Refusal::OtherKey:
        return u"норма %1 сделана с другим ключом шкал, ее шкалы — не эти"_s.arg(shown);
    case Refusal::Malformed:
        return u"файл нормы %1 поврежден: поле «%2» неверно"_s.arg(shown, outcome.field);
    }
    return {};
}

// --norms builds the norm of the folder, read apart; --norms-file FILE takes
// one frozen before. `wanted` is false when neither was asked for.
bool loadNorm(const ArgumentParser &arguments, const ResultsStore &store, const CampaignView &view,
    const Comparison::Options &options, NormScores::Reference &norm, bool &wanted, QTextStream &err)
{
    const QString file = arguments.value(u"norms-file"_s);
    wanted = arguments.isSet(u"norms"_s) || !file.isEmpty();
    if (!wanted)
        return true;
    if (file.isEmpty()) {
        ResultsStore::Reading reading;
        return streamNorm(store, view, options, norm, reading, err) && normLargeEnough(norm, err);
    }
    const FrozenNorm::Outcome outcome = FrozenNorm::load(file, norm);
    if (outcome.accepted())
        return true;
    failure(err, frozenNormRefusal(file, outcome));
    return false;
}

// The practitioner's log of the pages handed out for managers, read and held
// for the command: its page is decided against every page released before.
bool openHistory(PageHistory &history, QTextStream &err)
{
    QString error;
    if (history.open(ResultsLocation::practitionerFolder(), error) && history.lock(error))
        return true;
    failure(err, u"журнал выданных страниц не прочитан, страница не построена: "_s + error);
    return false;
}

// What the pages about to be written tell goes into the log first: a page
// whose release could not be logged is never written.
// The command ends with them: the history is closed as they are logged.
bool release(PageHistory &history, PageHistory::Lines lines, QTextStream &err)
{
    QString error;
    if (history.releaseAndClose(std::move(lines), error))
        return true;
    failure(err, u"выданная страница не записана в журнал, она не построена: "_s + error);
    return false;
}

bool release(PageHistory &history, const QList<Comparison::Result> &results, const QString &page,
    QTextStream &err)
{
    PageHistory::Lines lines;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (const Comparison::Result &result : results)
        history.addRelease(lines, PageHistory::releaseOf(result), page, at);
    return release(history, std::move(lines), err);
}

// report ID --pdf FILE | --png FILE: the scale profile of one finished record,
// and what the scales mean.
int runReport(const Cli::Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &err = call.err;
    const Outputs outputs = outputsOf(call.arguments);
    const QString id = call.arguments.words().first();
    const bool withNorms = call.arguments.isSet(u"norms"_s);
    if (outputs.pdf.isEmpty() && outputs.png.isEmpty())
        return Cli::usageError(err, u"report: укажите --pdf FILE или --png FILE"_s, ReportUsage);
    if (withNorms && call.arguments.isSet(u"norms-file"_s))
        return Cli::usageError(
            err, u"report: укажите --norms или --norms-file FILE, не оба"_s, ReportUsage);

    ReportPainter::ProfileOptions options;
    options.showAssessor = call.arguments.isSet(u"show-assessor"_s);
    // Only the files whose names can hold the id are read for the record, and
    // without a norm the PDF of one record can be drawn while they are. The
    // norm's managers are read apart, one at a time, as compare's are.
    ResultsStore::Reading loaded;
    Record guessed;
    QByteArray drawn;
    // A norm's columns are drawn only once the norm is known.
    if (!withNorms && !call.arguments.isSet(u"norms-file"_s) && !outputs.pdf.isEmpty()) {
        if (Cli::folderMissing(store, err))
            return Cli::ExitFailure;
        loaded = loadWhileDrawing(store, id, options, guessed, drawn);
    } else if (!loadStore(store, loaded, err, id)) {
        return Cli::ExitFailure;
    }
    ResultsError notFound;
    const Record *record = ResultsStore::find(loaded.records, id, notFound);
    if (!record) {
        Cli::reportDamaged(err, loaded);
        return failure(err, ErrorText::line(notFound));
    }
    if (!record->complete) {
        return failure(err,
            u"оценка %1 не завершена (отвечено %2\u00A0из\u00A0%3 пунктов); отчет строится только по "_s
            u"завершенной оценке"_s.arg(record->id)
                .arg(record->answeredCount())
                .arg(Scoring::ItemCount));
    }
    CampaignView view;
    if (!Cli::campaignView(view, err))
        return Cli::ExitFailure;
    Record chosen = *record;
    view.apply(chosen);
    NormScores::Reference norm;
    bool normWanted = false;
    if (!loadNorm(call.arguments, store, view, {}, norm, normWanted, err))
        return Cli::ExitFailure;
    options.norm = normWanted ? &norm : nullptr;
    // What was drawn ahead is of the same record only if it reads the same.
    if (drawn.isEmpty() || guessed.toJson() != chosen.toJson())
        drawn.clear();
    const QString title = profileTitle(chosen);
    return writePages(
        outputs, QPageLayout::Portrait, title, profilePages(chosen, options, title), err, drawn);
}

// compare SUBJECT [--pdf FILE] [--png FILE]: every finished record about one
// manager, grouped by who rated them. Without a file, a table on standard
// output. The words of SUBJECT may come quoted or not.
int runCompare(const Cli::Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    const Outputs outputs = outputsOf(call.arguments);
    const bool withNorms = call.arguments.isSet(u"norms"_s);
    const QString subject = call.arguments.words().join(u' ').simplified();
    if (subject.isEmpty())
        return Cli::usageError(err, u"compare: укажите имя оцениваемого"_s, CompareUsage);
    if (withNorms && call.arguments.isSet(u"norms-file"_s))
        return Cli::usageError(
            err, u"compare: укажите --norms или --norms-file FILE, не оба"_s, CompareUsage);
    const QString csv = call.arguments.value(u"csv"_s);
    const QString xlsx = call.arguments.value(u"xlsx"_s);
    if (xlsxRefused(xlsx, err))
        return Cli::ExitFailure;

    // Only the records whose subject's name holds the one asked for bear on
    // the comparison, or on the names offered when there is none; the norm is
    // made apart, one manager at a time.
    CampaignView view;
    if (!Cli::campaignView(view, err))
        return Cli::ExitFailure;
    ResultsStore::Reading loaded;
    if (Cli::folderMissing(store, err) || !loadAbout(store, subject, view, loaded, err))
        return Cli::ExitFailure;
    // A damaged file may be one of this manager's ratings: say so, since the
    // comparison is then made without it.
    const int damaged = Cli::reportDamaged(err, loaded);
    PageHistory history;
    if (!openHistory(history, err))
        return Cli::ExitFailure;
    Comparison::Options options;
    options.excludeFlagged = call.arguments.isSet(u"exclude-flagged"_s);
    options.history = &history;
    const bool pages = !outputs.pdf.isEmpty() || !outputs.png.isEmpty();
    const bool table = !pages && csv.isEmpty() && xlsx.isEmpty();
    // The items page goes with the pages only; the tables have no items.
    options.items = pages;
    const Comparison::Result result = Comparison::compare(loaded.records, subject, options);
    if (result.recordCount() == 0 && result.flaggedLeftOutCount() == 0) {
        QString problem = u"нет завершенных оценок оцениваемого «%1»"_s.arg(subject);
        if (result.incompleteLeftOut > 0)
            problem += u" (незавершенных: %1)"_s.arg(result.incompleteLeftOut);
        const QStringList similar = similarSubjects(loaded.records, subject);
        if (!similar.isEmpty())
            problem += u"; имена, в которых оно есть: "_s + similar.join(u", "_s);
        return failure(err, problem);
    }
    NormScores::Reference norm;
    // The norm's managers are a reference, not pages for them.
    Comparison::Options normOptions = options;
    normOptions.history = nullptr;
    normOptions.items = false;
    bool normWanted = false;
    if (!loadNorm(call.arguments, store, view, normOptions, norm, normWanted, err))
        return Cli::ExitFailure;
    const NormScores::Reference *usedNorm = normWanted ? &norm : nullptr;
    if (!release(history, { result }, table ? u"compare table"_s : u"compare"_s, err))
        return Cli::ExitFailure;
    if (table) {
        writeTable(result, usedNorm, out);
        out.flush();
        return damaged;
    }
    if (!writeTableFiles(ComparisonTable::table(result, usedNorm), csv, xlsx, u"Сравнение"_s, err))
        return Cli::ExitFailure;
    if (!pages)
        return damaged;
    const QString title = u"Сравнение оценок: "_s + result.subjectName;
    const int written = writePages(outputs, QPageLayout::Landscape, title,
        { [&](QPainter &painter, double dpi) {
             ReportPainter::paintComparison(painter, dpi, result, { usedNorm });
         },
            [&](QPainter &painter, double dpi) {
                ReportPainter::paintScaleMeanings(painter, dpi, QPageLayout::Landscape, title);
            },
            [&](QPainter &painter, double dpi) {
                ReportPainter::paintComparisonItems(painter, dpi, result);
            } },
        err);
    return written != 0 ? written : damaged;
}

void writeTeamTable(const QList<TeamOverview::Manager> &managers, QTextStream &out)
{
    constexpr int NameWidth = 30;
    out << padded(u"Руководитель"_s, NameWidth) << padded(u"Других"_s, 8);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        out << padded(QString(Scoring::scaleLetter(scale)), 7);
    out << u'\n';
    for (const TeamOverview::Manager &manager : managers) {
        QString name = Cli::printable(manager.subjectName).simplified();
        if (name.size() >= NameWidth)
            name = name.left(NameWidth - 2) + u'…';
        out << padded(name, NameWidth)
            << padded(
                   QString::number(manager.recordCount() - manager.records[Comparison::Self]), 8);
        for (const TeamOverview::Manager::Figure &others : manager.others)
            out << padded(ReportText::cell(others.cell(), false, ReportText::Style::Terminal), 7);
        out << u'\n';
    }
    out << u"\nСреднее всех других по шкале (T: выше — хуже); <3 и скрыто — как в "_s
           u"compare.\n"_s;
}

// team SUBJECT... | --all: several managers side by side, as a page, a CSV
// file or a table here.
int runTeam(const Cli::Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    const Outputs outputs = outputsOf(call.arguments);
    const QString csv = call.arguments.value(u"csv"_s);
    const QString xlsx = call.arguments.value(u"xlsx"_s);
    const bool all = call.arguments.isSet(u"all"_s);
    const QStringList names = call.arguments.words();
    if (all == !names.isEmpty())
        return Cli::usageError(err, u"team: укажите имена или --all"_s, TeamUsage);
    if (xlsxRefused(xlsx, err))
        return Cli::ExitFailure;
    if (call.arguments.isSet(u"norms"_s) && call.arguments.isSet(u"norms-file"_s))
        return Cli::usageError(
            err, u"team: укажите --norms или --norms-file FILE, не оба"_s, TeamUsage);

    CampaignView view;
    if (!Cli::campaignView(view, err))
        return Cli::ExitFailure;
    if (Cli::folderMissing(store, err))
        return Cli::ExitFailure;
    Comparison::Options options;
    options.excludeFlagged = call.arguments.isSet(u"exclude-flagged"_s);
    // Everyone: one manager at a time, in the order of their names, as
    // Comparison::subjects() gives them, each page's lines for the log made
    // as it is decided and only what the overview shows of it kept. The
    // managers named: only their records are read.
    const bool table
        = outputs.pdf.isEmpty() && outputs.png.isEmpty() && csv.isEmpty() && xlsx.isEmpty();
    const QString logged = table ? u"team table"_s : u"team"_s;
    ResultsStore::Reading loaded;
    PageHistory history;
    QList<TeamOverview::Manager> managers;
    QList<Comparison::Result> named;
    PageHistory::Lines released;
    // The time the pages are decided at, as the log tells it.
    const QDateTime decided = QDateTime::currentDateTimeUtc();
    QStringList unknown;
    // With flagged ratings left out, a manager of --all may have none left:
    // that manager is left off the overview, not the whole overview refused.
    QStringList noneLeft;
    if (all) {
        // The log is wanted as each manager is decided, and is read first.
        if (!openHistory(history, err))
            return Cli::ExitFailure;
        options.history = &history;
        const bool read = forEachManager(
            store, view, loaded,
            [&](const QList<Record> &records) {
                for (const Comparison::Result &result : TeamOverview::build(
                         records, Comparison::subjects(records), options, noneLeft)) {
                    history.addRelease(released, PageHistory::releaseOf(result), logged, decided);
                    managers << TeamOverview::summary(result);
                }
                return true;
            },
            err);
        if (!read)
            return Cli::ExitFailure;
    } else {
        QSet<QString> wanted;
        for (const QString &name : names)
            wanted.insert(Comparison::normalizedName(name));
        ResultsStore::ReadRequest request;
        // The name as the campaigns count it, as compare's.
        request.wanted = [&wanted, &view](const Record &record) {
            if (view.isEmpty())
                return wanted.contains(Comparison::normalizedName(record.subjectName));
            Record counted = record;
            view.apply(counted);
            return wanted.contains(Comparison::normalizedName(counted.subjectName));
        };
        request.spillFolder = QDir::tempPath();
        loaded = store.read(request);
        if (loaded.failure().failed())
            return Cli::orderFailed(err, loaded);
        view.apply(loaded.records);
    }
    const int damaged = Cli::reportDamaged(err, loaded);
    if (!all) {
        if (!openHistory(history, err))
            return Cli::ExitFailure;
        options.history = &history;
        named = TeamOverview::build(loaded.records, names, options, unknown);
        managers = TeamOverview::summaries(named);
    }
    if (!unknown.isEmpty()) {
        QStringList quoted;
        for (const QString &name : std::as_const(unknown))
            quoted << u'«' + name + u'»';
        return failure(err, u"нет завершенных оценок оцениваемых "_s + quoted.join(u", "_s));
    }
    if (!noneLeft.isEmpty() && !managers.isEmpty()) {
        QStringList quoted;
        for (const QString &name : std::as_const(noneLeft))
            quoted << u'«' + name + u'»';
        err << u"kvir-results: не показаны (все их оценки с ⚑, а они не учитываются): "_s
            << Cli::printable(quoted.join(u", "_s)) << u'\n';
    }
    if (managers.isEmpty()) {
        QStringList folders;
        for (const QString &directory : store.locations())
            folders << Cli::shownPath(directory);
        return failure(err, u"нет завершенных оценок в "_s + folders.join(u", "_s));
    }

    // The norm's managers are a reference, not pages for them.
    NormScores::Reference norm;
    Comparison::Options normOptions = options;
    normOptions.history = nullptr;
    bool normWanted = false;
    if (!loadNorm(call.arguments, store, view, normOptions, norm, normWanted, err))
        return Cli::ExitFailure;
    const NormScores::Reference *usedNorm = normWanted ? &norm : nullptr;
    if (all ? !release(history, std::move(released), err) : !release(history, named, logged, err))
        return Cli::ExitFailure;
    if (table) {
        writeTeamTable(managers, out);
        out.flush();
        return damaged;
    }
    if (!writeTableFiles(
            TeamOverview::table(managers, usedNorm), csv, xlsx, u"Обзор по коллективу"_s, err))
        return Cli::ExitFailure;

    const int rows = ReportPainter::teamRowsPerPage();
    const int pageCount = int((managers.size() + rows - 1) / rows);
    QList<PageWriter::Painting> pages;
    for (int page = 0; page < pageCount; ++page) {
        pages << [&managers, page, pageCount, rows, usedNorm](QPainter &painter, double dpi) {
            ReportPainter::paintTeam(
                painter, dpi, managers, page * rows, page + 1, pageCount, usedNorm);
        };
    }
    const int written
        = writePages(outputs, QPageLayout::Landscape, u"Обзор по коллективу"_s, pages, err);
    return written != 0 ? written : damaged;
}

void writeStatisticsTable(const ScaleStatistics::Overview &overview, int smallest, QTextStream &out)
{
    using ReportText::Style;
    const auto figure = [](const std::optional<double> &value) {
        return value ? ReportText::decimal(*value, Style::Terminal) : u"-"_s;
    };
    const QList<int> widths { 7, 9, 9, 7, 7, 15 };
    const QStringList headings { u"Шкала"_s, u"Записей"_s, u"Среднее"_s, u"SD"_s, u"α"_s,
        u"95\u00A0% интервал"_s };
    bool first = true;
    for (int grouping : StatisticsTable::groupingOrder()) {
        if (overview.records[std::size_t(grouping)] == 0)
            continue;
        if (!first)
            out << u'\n';
        first = false;
        out << StatisticsTable::groupingTitle(grouping) << u": записей "_s
            << overview.records[std::size_t(grouping)];
        if (overview.flaggedLeftOut[std::size_t(grouping)] > 0)
            out << u", не учтено с "_s << ReportText::flagMark() << u": "_s
                << overview.flaggedLeftOut[std::size_t(grouping)];
        out << u'\n';
        for (int column = 0; column < int(widths.size()); ++column)
            out << padded(headings.at(column), widths.at(column));
        out << u"Примечание\n"_s;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const ScaleStatistics::Reliability &figures
                = overview.scales[std::size_t(grouping)][std::size_t(scale)];
            const QStringList cells { QString(Scoring::scaleLetter(scale)),
                QString::number(figures.records), figure(figures.mean), figure(figures.sd),
                figure(figures.alpha),
                figures.lower && figures.upper
                    ? figure(figures.lower) + u" - "_s + figure(figures.upper)
                    : u"-"_s };
            for (int column = 0; column < int(widths.size()); ++column)
                out << padded(cells.at(column), widths.at(column));
            out << StatisticsTable::statusText(figures, smallest) << u'\n';
        }
    }
    out << u"\nα Кронбаха с 95\u00A0% интервалом по Фельдту, только при не меньше\u00A0"_s
        << smallest
        << u" записях на каждую пару пунктов шкалы. α без каждого пункта и корреляции пунктов с "_s
           u"остальными: --csv или --xlsx.\n"_s;
}

// stats: the scales' reliability over every finished record read, as pages,
// a CSV file, a workbook or a table here.
int runStats(const Cli::Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    const Outputs outputs = outputsOf(call.arguments);
    const QString csv = call.arguments.value(u"csv"_s);
    const QString xlsx = call.arguments.value(u"xlsx"_s);
    if (xlsxRefused(xlsx, err))
        return Cli::ExitFailure;
    ResultsStore::Reading loaded;
    if (!loadStore(store, loaded, err))
        return Cli::ExitFailure;
    const int damaged = Cli::reportDamaged(err, loaded);
    ScaleStatistics::Options options;
    options.excludeFlagged = call.arguments.isSet(u"exclude-flagged"_s);
    const ScaleStatistics::Overview overview = ScaleStatistics::overview(loaded.records, options);
    QStringList folders;
    for (const QString &directory : store.locations())
        folders << Cli::shownPath(directory);
    if (overview.records[ScaleStatistics::AllForms] == 0
        && overview.flaggedLeftOut[ScaleStatistics::AllForms] == 0)
        return failure(err, u"нет завершенных оценок в "_s + folders.join(u", "_s));

    const bool table
        = outputs.pdf.isEmpty() && outputs.png.isEmpty() && csv.isEmpty() && xlsx.isEmpty();
    if (table) {
        writeStatisticsTable(overview, options.smallest, out);
        out.flush();
        return damaged;
    }
    const ExportTable figures = StatisticsTable::table(overview, options.smallest);
    QString error;
    if (!csv.isEmpty() && !PageWriter::writeBytes(csv, figures.toCsv(), error))
        return failure(err, error);
    if (!xlsx.isEmpty()) {
        const QByteArray workbook = XlsxExport::workbook(figures, u"Надежность шкал"_s, error);
        if (workbook.isEmpty() || !PageWriter::writeBytes(xlsx, workbook, error))
            return failure(err, error);
    }
    QList<int> shown;
    for (int grouping : StatisticsTable::groupingOrder()) {
        if (overview.records[std::size_t(grouping)] > 0)
            shown << grouping;
    }
    ReportPainter::StatisticsOptions pageOptions;
    pageOptions.smallest = options.smallest;
    pageOptions.folders = folders.join(u", "_s);
    QList<PageWriter::Painting> pages;
    for (int index = 0; index < int(shown.size()); ++index) {
        const int grouping = shown.at(index);
        const int pageCount = int(shown.size());
        pages <<
            [&overview, grouping, pageOptions, index, pageCount](QPainter &painter, double dpi) {
                ReportPainter::paintStatistics(
                    painter, dpi, overview, grouping, pageOptions, index + 1, pageCount);
            };
    }
    const int written
        = writePages(outputs, QPageLayout::Landscape, u"Надежность шкал"_s, pages, err);
    return written != 0 ? written : damaged;
}

// norms freeze FILE: the norm of the folder read, kept for later pages.
int runNormsFreeze(const Cli::Call &call)
{
    const ResultsStore &store = call.store;
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    const QStringList words = call.arguments.words();
    if (words.first() != u"freeze"_s)
        return Cli::usageError(err,
            u"norms: неизвестное действие «%1»"_s.arg(Cli::printable(words.first())), NormsUsage);
    const QString file = words.at(1);
    if (Cli::folderMissing(store, err))
        return Cli::ExitFailure;
    Comparison::Options options;
    options.excludeFlagged = call.arguments.isSet(u"exclude-flagged"_s);
    NormScores::Reference norm;
    ResultsStore::Reading loaded;
    if (!streamNorm(store, CampaignView(), options, norm, loaded, err))
        return Cli::ExitFailure;
    const int damaged = Cli::reportDamaged(err, loaded);
    if (!normLargeEnough(norm, err))
        return Cli::ExitFailure;
    QString error;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!PageWriter::writeBytes(file, FrozenNorm::freeze(norm, now), error))
        return failure(err, error);
    out << u"Норма по %1 руководителям (оценки с %2 по %3%4) сохранена в %5\n"_s
               .arg(norm.norm.managers)
               .arg(ReportText::date(norm.firstFinished), ReportText::date(norm.lastFinished),
                   norm.excludeFlagged ? u", без оценок с "_s + ReportText::flagMark() : QString(),
                   Cli::shownPath(file));
    out.flush();
    return damaged;
}

QCommandLineOption fileOption(const QString &name)
{
    return QCommandLineOption(name, QString(), u"FILE"_s);
}

QCommandLineOption switchOption(const QString &name)
{
    return QCommandLineOption(name, QString());
}

} // namespace

PageCommands pageCommands()
{
    PageCommands pages;
    pages.commands = {
        { .name = u"report"_s,
            .usage = ReportUsage,
            .help = ReportUsage + u'\n' + ReportHelp + PagesHelp,
            .options
            = { fileOption(u"pdf"_s), fileOption(u"png"_s), switchOption(u"show-assessor"_s),
                switchOption(u"norms"_s), fileOption(u"norms-file"_s) },
            .once = { u"pdf"_s, u"png"_s, u"norms-file"_s },
            .fewestWords = 1,
            .mostWords = 1,
            .wrongWords = u"report: укажите ровно один id оценки"_s,
            .run = runReport,
            // A norm made of the folder reads every record.
            .readsOnly =
                [](const ArgumentParser &arguments) {
                    return arguments.isSet(u"norms"_s) ? QString() : arguments.words().first();
                } },
        // The words of SUBJECT may come quoted or not; after "--" a name may
        // begin with "-".
        { .name = u"compare"_s,
            .usage = CompareUsage,
            .help = CompareUsage + u'\n' + CompareHelp + PagesHelp,
            .options = { fileOption(u"pdf"_s), fileOption(u"png"_s), fileOption(u"csv"_s),
                fileOption(u"xlsx"_s), switchOption(u"exclude-flagged"_s), switchOption(u"norms"_s),
                fileOption(u"norms-file"_s) },
            .once = { u"pdf"_s, u"png"_s, u"csv"_s, u"xlsx"_s, u"norms-file"_s },
            .run = runCompare },
        { .name = u"team"_s,
            .usage = TeamUsage,
            .help = TeamUsage + u'\n' + TeamHelp,
            .options = { fileOption(u"pdf"_s), fileOption(u"png"_s), fileOption(u"csv"_s),
                fileOption(u"xlsx"_s), switchOption(u"exclude-flagged"_s), switchOption(u"all"_s),
                switchOption(u"norms"_s), fileOption(u"norms-file"_s) },
            .once = { u"pdf"_s, u"png"_s, u"csv"_s, u"xlsx"_s, u"norms-file"_s },
            .run = runTeam },
        { .name = u"stats"_s,
            .usage = StatsUsage,
            .help = StatsUsage + u'\n' + StatsHelp + PagesHelp,
            .options = { fileOption(u"pdf"_s), fileOption(u"png"_s), fileOption(u"csv"_s),
                fileOption(u"xlsx"_s), switchOption(u"exclude-flagged"_s) },
            .once = { u"pdf"_s, u"png"_s, u"csv"_s, u"xlsx"_s },
            .mostWords = 0,
            .wrongWords = u"stats: команда не принимает имен и id"_s,
            .run = runStats },
        { .name = u"norms"_s,
            .usage = NormsUsage,
            .help = NormsUsage + u'\n' + NormsHelp,
            .options = { switchOption(u"exclude-flagged"_s) },
            .fewestWords = 2,
            .mostWords = 2,
            .wrongWords = u"norms: укажите freeze и файл"_s,
            .run = runNormsFreeze },
    };
    pages.xlsxAvailable = XlsxExport::available;
    pages.workbook = XlsxExport::workbook;
    pages.writeWorkbook = XlsxExport::writeWorkbook;
    return pages;
}

// Decided before any application object exists, as the dispatcher reads the
// command line.
bool reportCommandRequested(const QStringList &arguments)
{
    const QString word = Cli::commandWord(arguments);
    const PageCommands pages = pageCommands();
    return std::any_of(pages.commands.cbegin(), pages.commands.cend(),
        [&](const Cli::Command &command) { return command.name == word; });
}
