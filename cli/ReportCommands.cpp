// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportCommands.h"

#include "CliSupport.h"
#include "Comparison.h"
#include "PageWriter.h"
#include "RecordStore.h"
#include "ReportPainter.h"
#include "ReportText.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString ReportUsage = u"usage: kvir-results [--dir DIR] report ID --pdf FILE | --png FILE"_s;
const QString CompareUsage
    = u"usage: kvir-results [--dir DIR] compare SUBJECT [--pdf FILE] [--png FILE]"_s;

const QString ReportHelp = uR"(
Draws the scale profile of one finished assessment on one A4 page: the 23
scales, A to O and P to W, as bars of their mean per item on the 1-to-7 axis,
with total and item count beside each, and data-quality flags under the chart.
ID is the whole id or its first six or more characters (see kvir-results list).
--pdf and --png may both be given; an existing FILE is replaced.
)"_s;

const QString CompareHelp = uR"(
Compares every finished assessment of one manager, scale by scale: their
self-assessment, their subordinates, their boss, their colleagues and all
others together, with the gap between self and others marked where it reaches
one scale point. SUBJECT is the manager's name as typed in the assessments;
outer and doubled spaces, letter case and ё for е do not matter. Without --pdf
or --png the comparison is printed as a table. A group of subordinates or
colleagues with fewer than 3 raters shows no mean of its own.
)"_s;

struct Arguments
{
    bool help = false;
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
        if (argument == u"--help"_s || argument == u"-h"_s) {
            parsed.help = true;
            continue;
        }
        const QString option = argument.section(u'=', 0, 0);
        QString *target = option == u"--pdf"_s ? &parsed.pdf
            : option == u"--png"_s             ? &parsed.png
                                               : nullptr;
        if (!target) {
            error = u"unknown option %1"_s.arg(Cli::printable(argument));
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
    return Cli::ExitUsage;
}

int failure(QTextStream &err, const QString &problem)
{
    err << u"kvir-results: "_s << Cli::printable(problem) << u'\n';
    return Cli::ExitFailure;
}

bool loadStore(const RecordStore &store, RecordStore::Loaded &loaded, QTextStream &err)
{
    if (Cli::folderMissing(store, err))
        return false;
    loaded = store.load();
    return true;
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
    return Cli::ExitOk;
}

QString padded(const QString &text, int width)
{
    return text.leftJustified(width);
}

void writeTable(const Comparison::Result &result, QTextStream &out)
{
    using ReportText::Style;
    out << u"Comparison for "_s << Cli::printable(result.subjectName).simplified();
    if (!result.subjectJob.isEmpty())
        out << u" ("_s << Cli::printable(result.subjectJob).simplified() << u')';
    out << u'\n';
    const QStringList groups { u"self"_s, u"subordinates"_s, u"boss"_s, u"colleagues"_s };
    QStringList counts;
    for (int group = 0; group < Comparison::GroupCount; ++group)
        counts << groups.at(group) + u' ' + QString::number(result.records[std::size_t(group)]);
    out << u"Finished records: "_s << counts.join(u", "_s) << u" ("_s << result.recordCount()
        << u" in all)"_s;
    if (result.unsealed > 0)
        out << u"; "_s << result.unsealed << u" of them unsealed (read from their journals)"_s;
    if (result.incompleteLeftOut > 0)
        out << u"; "_s << result.incompleteLeftOut << u" incomplete left out"_s;
    out << u"\n\n"_s;

    constexpr int Widths[] = { 7, 7, 14, 10, 12, 10, 9 };
    const QStringList headings { u"Scale"_s, u"Self"_s, u"Subordinates"_s, u"Boss"_s,
        u"Colleagues"_s, u"Others"_s, u"Gap"_s, u"Name"_s };
    for (int column = 0; column < int(std::size(Widths)); ++column)
        out << padded(headings.at(column), Widths[column]);
    out << headings.last() << u'\n';

    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        QStringList cells { QString(Scoring::scaleLetter(scale)) };
        for (int group = 0; group < Comparison::GroupCount; ++group) {
            const Comparison::Cell &cell = row.groups[std::size_t(group)];
            cells << ReportText::cell(
                cell, group != Comparison::Self || cell.raters > 1, Style::Terminal);
        }
        cells << ReportText::others(row, Style::Terminal);
        cells << (row.gap ? ReportText::signedDecimal(*row.gap, Style::Terminal)
                    + (row.gapMarked ? u" *"_s : u""_s)
                          : u"-"_s);
        for (int column = 0; column < int(std::size(Widths)); ++column)
            out << padded(cells.at(column), Widths[column]);
        // The name as stored opens with its letter, already in the first column.
        out << ReportText::scaleName(scale).mid(2) << u'\n';
    }
    out << u"\nGap: self minus others, marked * where it reaches 1.00 either way. Each rater "_s
           u"counts once, with their mean over the items they scored.\n"_s
        << u"<3: fewer than 3 subordinates or colleagues; their mean is not shown, so that no "_s
           u"one rater's answers can be read off it.\n"_s
        << u"hidden: together with the groups shown it would give away the mean of the groups "_s
           u"held back.\n"_s;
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
        names << u'"' + Cli::printable(record.subjectName).simplified() + u'"';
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
    Arguments parsed;
    QString error;
    if (!parse(arguments, parsed, error))
        return usageError(err, error, ReportUsage);
    if (parsed.help) {
        out << ReportUsage << u'\n' << ReportHelp;
        return Cli::ExitOk;
    }
    if (parsed.words.size() != 1)
        return usageError(err, u"report needs exactly one record id"_s, ReportUsage);
    if (parsed.pdf.isEmpty() && parsed.png.isEmpty())
        return usageError(err, u"report needs --pdf FILE or --png FILE"_s, ReportUsage);

    RecordStore::Loaded loaded;
    if (!loadStore(store, loaded, err))
        return Cli::ExitFailure;
    const Record *record = RecordStore::find(loaded.records, parsed.words.first(), error);
    if (!record) {
        Cli::reportDamaged(err, loaded);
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
    if (parsed.help) {
        out << CompareUsage << u'\n' << CompareHelp;
        return Cli::ExitOk;
    }
    const QString subject = parsed.words.join(u' ').simplified();
    if (subject.isEmpty())
        return usageError(err, u"compare needs the name of the person assessed"_s, CompareUsage);

    RecordStore::Loaded loaded;
    if (!loadStore(store, loaded, err))
        return Cli::ExitFailure;
    // A damaged file may be one of this manager's ratings: say so, since the
    // comparison is then made without it.
    const int damaged = Cli::reportDamaged(err, loaded);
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
        return damaged;
    }
    const int written = writePages(
        parsed, QPageLayout::Landscape, u"Сравнение оценок: "_s + result.subjectName,
        [&result](QPainter &painter, double dpi) {
            ReportPainter::paintComparison(painter, dpi, result);
        },
        err);
    return written != 0 ? written : damaged;
}

// Decided before any application object exists, so it reads the arguments as
// the dispatcher does: `--dir` and its folder may stand before the command word.
bool reportCommandRequested(const QStringList &arguments)
{
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == u"--dir"_s) {
            ++index;
            continue;
        }
        if (argument.startsWith(u'-'))
            continue;
        return argument == u"report"_s || argument == u"compare"_s;
    }
    return false;
}
