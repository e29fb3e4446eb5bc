#include "ReportCommands.h"

#include "Comparison.h"
#include "PageWriter.h"
#include "RecordStore.h"
#include "ReportPainter.h"
#include "ReportText.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int Failed = 1;
constexpr int BadUsage = 2;

const QString ReportUsage = u"usage: kvir-results report ID --pdf FILE | --png FILE"_s;
const QString CompareUsage = u"usage: kvir-results compare SUBJECT [--pdf FILE] [--png FILE]"_s;

struct Arguments
{
    QStringList words;
    QString pdf;
    QString png;
};

// Takes "--pdf FILE", "--pdf=FILE" and the same for --png; everything else is
// a word, or after "--" always a word, so that a name may begin with "-".
bool parse(const QStringList &arguments, Arguments &parsed, QString &error)
{
    bool optionsEnded = false;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-"_s) {
            parsed.words << argument;
            continue;
        }
        if (argument == u"--"_s) {
            optionsEnded = true;
            continue;
        }
        const QString option = argument.section(u'=', 0, 0);
        QString *target = option == u"--pdf"_s ? &parsed.pdf
            : option == u"--png"_s             ? &parsed.png
                                               : nullptr;
        if (!target) {
            error = u"unknown option %1"_s.arg(argument);
            return false;
        }
        if (!target->isEmpty()) {
            error = u"%1 given twice"_s.arg(option);
            return false;
        }
        if (argument.contains(u'=')) {
            *target = argument.section(u'=', 1);
        } else if (index + 1 < arguments.size()) {
            *target = arguments.at(++index);
        }
        if (target->isEmpty()) {
            error = u"%1 needs a file name"_s.arg(option);
            return false;
        }
    }
    return true;
}

int usageError(QTextStream &err, const QString &problem, const QString &usage)
{
    err << u"kvir-results: "_s << problem << u" ("_s << usage << u")\n"_s;
    return BadUsage;
}

int failure(QTextStream &err, const QString &problem)
{
    err << u"kvir-results: "_s << problem << u'\n';
    return Failed;
}

bool loadStore(const RecordStore &store, RecordStore::Loaded &loaded, QTextStream &err)
{
    if (!store.exists()) {
        failure(err, u"no results folder at %1"_s.arg(store.directory()));
        return false;
    }
    loaded = store.load();
    return true;
}

void warnDamaged(const RecordStore::Loaded &loaded, QTextStream &err)
{
    for (const QString &damaged : loaded.errors)
        err << u"kvir-results: skipped damaged file "_s << damaged << u'\n';
}

// Writes every page asked for; stops at the first file that cannot be written.
int writePages(const Arguments &arguments, QPageLayout::Orientation orientation,
    const QString &title, const PageWriter::Painting &paint, QTextStream &err)
{
    const std::array<std::pair<QString, PageWriter::Format>, 2> outputs { {
        { arguments.pdf, PageWriter::Format::Pdf },
        { arguments.png, PageWriter::Format::Png },
    } };
    for (const auto &[path, format] : outputs) {
        if (path.isEmpty())
            continue;
        QString error;
        if (!PageWriter::write(path, format, orientation, title, paint, error))
            return failure(err, error);
    }
    return 0;
}

QString padded(const QString &text, int width)
{
    return text.leftJustified(width);
}

void writeTable(const Comparison::Result &result, QTextStream &out)
{
    out << u"Сравнение оценок: "_s << result.subjectName;
    if (!result.subjectJob.isEmpty())
        out << u" ("_s << result.subjectJob << u')';
    out << u'\n';
    QStringList counts;
    for (int group = 0; group < Comparison::GroupCount; ++group) {
        counts << u"%1 %2"_s.arg(ReportText::groupTitle(group).toLower())
                      .arg(result.records[std::size_t(group)]);
    }
    out << u"Записей: "_s << counts.join(u", "_s) << u" (всего "_s << result.recordCount() << u')';
    if (result.incompleteLeftOut > 0)
        out << u"; незавершённых не учтено: "_s << result.incompleteLeftOut;
    out << u"\n\n"_s;

    constexpr int Widths[] = { 4, 12, 13, 14, 10, 13, 10 };
    const QStringList headings { u"Шк."_s, u"Самооценка"_s, u"Подчиненные"_s, u"Руководитель"_s,
        u"Коллеги"_s, u"Все другие"_s, u"Разница"_s, u"Шкала"_s };
    for (int column = 0; column < int(std::size(Widths)); ++column)
        out << padded(headings.at(column), Widths[column]);
    out << headings.last() << u'\n';

    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        QStringList cells { QString(Scoring::scaleLetter(scale)) };
        for (int group = 0; group < Comparison::GroupCount; ++group) {
            const Comparison::Cell &cell = row.groups[std::size_t(group)];
            cells << ReportText::cell(cell, group != Comparison::Self || cell.raters > 1);
        }
        cells << ReportText::others(row);
        cells << (row.gap ? ReportText::signedDecimal(*row.gap) + (row.gapMarked ? u" *"_s : u""_s)
                          : u"—"_s);
        for (int column = 0; column < int(std::size(Widths)); ++column)
            out << padded(cells.at(column), Widths[column]);
        // The name as stored opens with its letter, already in the first column.
        out << ReportText::scaleName(scale).mid(2) << u'\n';
    }
    out << u"\nРазница = самооценка − все другие; * — не меньше 1,00 по модулю.\n"_s
        << u"менее 3: в группе меньше 3 оценщиков, её среднее не показывается.\n"_s
        << u"скрыто: вместе с показанными группами выдало бы среднее скрытых групп, "_s
           u"в которых меньше 3 человек.\n"_s;
}

// Names are matched whole, so that "Петров" never merges two Petrovs; but a
// surname typed alone should lead to the full name.
QStringList similarSubjects(const QList<Record> &records, const QString &subject)
{
    constexpr qsizetype MostShown = 5;
    const QString wanted = Comparison::normalizedName(subject);
    QStringList seen;
    QStringList names;
    for (const Record &record : records) {
        const QString name = Comparison::normalizedName(record.subjectName);
        if (!record.complete || !name.contains(wanted) || seen.contains(name))
            continue;
        seen << name;
        names << u'"' + record.subjectName.simplified() + u'"';
        if (names.size() == MostShown)
            break;
    }
    return names;
}

} // namespace

// report ID --pdf FILE | --png FILE: the one-page scale profile of one finished
// record.
int runReportCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    Arguments parsed;
    QString error;
    if (!parse(arguments, parsed, error))
        return usageError(err, error, ReportUsage);
    if (parsed.words.size() != 1)
        return usageError(err, u"report needs exactly one record id"_s, ReportUsage);
    if (parsed.pdf.isEmpty() && parsed.png.isEmpty())
        return usageError(err, u"report needs --pdf FILE or --png FILE"_s, ReportUsage);

    RecordStore::Loaded loaded;
    if (!loadStore(store, loaded, err))
        return Failed;
    const Record *record = RecordStore::find(loaded.records, parsed.words.first(), error);
    if (!record) {
        warnDamaged(loaded, err);
        return failure(err, error);
    }
    if (!record->complete) {
        return failure(err,
            u"record %1 is incomplete (%2 of %3 items answered); a report needs a finished record"_s
                .arg(record->id)
                .arg(record->answeredCount())
                .arg(Scoring::ItemCount));
    }
    const Record chosen = *record;
    return writePages(
        parsed, QPageLayout::Portrait, u"Профиль по шкалам: "_s + chosen.subjectName.simplified(),
        [&chosen](
            QPainter &painter, double dpi) { ReportPainter::paintProfile(painter, dpi, chosen); },
        err);
}

// compare SUBJECT [--pdf FILE] [--png FILE]: every finished record about one
// manager, grouped by who rated them. Without a file, a table on standard
// output. The words of SUBJECT may come quoted or not.
int runCompareCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Arguments parsed;
    QString error;
    if (!parse(arguments, parsed, error))
        return usageError(err, error, CompareUsage);
    const QString subject = parsed.words.join(u' ').simplified();
    if (subject.isEmpty())
        return usageError(err, u"compare needs the name of the person assessed"_s, CompareUsage);

    RecordStore::Loaded loaded;
    if (!loadStore(store, loaded, err))
        return Failed;
    // A damaged file may be one of this manager's ratings: say so, since the
    // comparison is then made without it.
    warnDamaged(loaded, err);
    const Comparison::Result result = Comparison::compare(loaded.records, subject);
    if (result.recordCount() == 0) {
        QString problem = u"no finished records about \"%1\""_s.arg(subject);
        if (result.incompleteLeftOut > 0)
            problem += u" (%1 incomplete)"_s.arg(result.incompleteLeftOut);
        const QStringList similar = similarSubjects(loaded.records, subject);
        if (!similar.isEmpty())
            problem += u"; names that contain it: "_s + similar.join(u", "_s);
        return failure(err, problem);
    }
    if (parsed.pdf.isEmpty() && parsed.png.isEmpty()) {
        writeTable(result, out);
        out.flush();
        return 0;
    }
    return writePages(
        parsed, QPageLayout::Landscape, u"Сравнение оценок: "_s + result.subjectName,
        [&result](QPainter &painter, double dpi) {
            ReportPainter::paintComparison(painter, dpi, result);
        },
        err);
}
