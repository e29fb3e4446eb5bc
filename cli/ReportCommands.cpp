// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportCommands.h"

#include "CliSupport.h"
#include "Comparison.h"
#include "Norms.h"
#include "PageWriter.h"
#include "RecordStore.h"
#include "ReportPainter.h"
#include "ReportText.h"
#include "ScaleMeanings.h"
#include "TeamOverview.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString ReportUsage = u"usage: kvir-results [--dir DIR] report ID --pdf FILE | --png FILE "
                            u"[--show-assessor] [--norms]"_s;
const QString CompareUsage = u"usage: kvir-results [--dir DIR] compare SUBJECT [--pdf FILE] "
                             u"[--png FILE] [--exclude-flagged] [--norms]"_s;
const QString TeamUsage = u"usage: kvir-results [--dir DIR] team SUBJECT... | --all [--pdf FILE] "
                          u"[--png FILE] [--csv FILE] [--exclude-flagged]"_s;

const QString PagesHelp = uR"(
--pdf and --png may both be given; an existing FILE is replaced. The PDF has
two pages: the report, and what the scales mean. A PNG holds one page, so the
second goes next to FILE with "-2" before its extension (page.png, page-2.png).
)"_s;

const QString ReportHelp = uR"(
Draws the scale profile of one finished assessment: the 23 scales, A to O and
P to W, as bars of their mean per item on the 1-to-7 axis, with total and item
count beside each, and data-quality flags under the chart.
ID is the whole id or its first six or more characters (see kvir-results list).
The page is handed back to the person assessed, so a rating of someone else
leaves out its assessor's name and position and gives the finish day only;
--show-assessor puts them on (for the practitioner's own files).
--norms adds each scale's percentile among the managers of this results folder
(at least 10 whose comparison shows all others on every scale; otherwise it
fails and draws nothing).
)"_s;

const QString CompareHelp = uR"(
Compares every finished assessment of one manager, scale by scale: their
self-assessment, their subordinates, their boss, their colleagues, the
subordinates and colleagues together and all others, with the gap between self
and others marked where it reaches one scale point. SUBJECT is the manager's
name as typed in the assessments; outer and doubled spaces, letter case and ё
for е do not matter. Without --pdf or --png the comparison is printed as a table.
No mean of fewer than 3 subordinates and colleagues can be read off the page;
groups too small to stand alone are shown together.
A rating with a data-quality flag raised is counted with a mark (▲);
--exclude-flagged leaves such ratings out, and the page says how many.
--norms adds each scale's percentile among the managers of this results folder,
as for report.
)"_s;

const QString TeamHelp = uR"(
One row per manager, one column per scale: the mean of all others and, small,
the self-assessment, shaded from light (weak) to dark (strong). The managers
are the SUBJECT names given (each one argument, quoted) or, with --all, every
person assessed in a finished record, in alphabetical order. The anonymity
rules of compare apply; --exclude-flagged as for compare. --csv writes the same
table for a spreadsheet. Without a file the table is printed here. Sixteen
managers fit on a page; more continue on further pages.
)"_s;

struct Arguments
{
    bool help = false;
    QStringList words;
    QString pdf;
    QString png;
    QString csv;
    bool showAssessor = false;
    bool excludeFlagged = false;
    bool norms = false;
    bool all = false;
};

enum Option : unsigned {
    ShowAssessor = 1,
    ExcludeFlagged = 2,
    WithNorms = 4,
    AllSubjects = 8,
    Csv = 16,
};

// Takes "--pdf FILE", "--pdf=FILE" and the same for --png and --csv, and the
// switches in `accepted`; everything else is a word, or after "--" always a
// word, so that a name may begin with "-".
bool parse(const QStringList &arguments, unsigned accepted, Arguments &parsed, QString &error)
{
    const std::array<std::pair<QString, bool Arguments::*>, 4> switches { {
        { u"--show-assessor"_s, &Arguments::showAssessor },
        { u"--exclude-flagged"_s, &Arguments::excludeFlagged },
        { u"--norms"_s, &Arguments::norms },
        { u"--all"_s, &Arguments::all },
    } };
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
        bool known = false;
        for (std::size_t bit = 0; bit < switches.size(); ++bit) {
            if (argument == switches[bit].first && (accepted & (1u << bit))) {
                parsed.*switches[bit].second = true;
                known = true;
            }
        }
        if (known)
            continue;
        const QString option = argument.section(u'=', 0, 0);
        QString *target = option == u"--pdf"_s         ? &parsed.pdf
            : option == u"--png"_s                     ? &parsed.png
            : option == u"--csv"_s && (accepted & Csv) ? &parsed.csv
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

// Every record, or with `idOrPrefix` only what may be that one.
bool loadStore(const RecordStore &store, RecordStore::Loaded &loaded, QTextStream &err,
    const QString &idOrPrefix = QString())
{
    if (Cli::folderMissing(store, err))
        return false;
    loaded = idOrPrefix.isNull() ? store.load() : store.loadMatching(idOrPrefix);
    return true;
}

// Writes every page asked for; stops at the first file that cannot be written.
int writePages(const Arguments &arguments, QPageLayout::Orientation orientation,
    const QString &title, const QList<PageWriter::Painting> &pages, QTextStream &err)
{
    const std::array<std::pair<QString, PageWriter::Format>, 2> outputs { {
        { arguments.pdf, PageWriter::Format::Pdf },
        { arguments.png, PageWriter::Format::Png },
    } };
    for (const auto &[path, format] : outputs) {
        if (path.isEmpty())
            continue;
        QString error;
        if (!PageWriter::write(path, format, orientation, title, pages, error))
            return failure(err, error);
    }
    return Cli::ExitOk;
}

QString padded(const QString &text, int width)
{
    return text.leftJustified(width);
}

QString percentCell(const std::optional<double> &percent)
{
    return percent ? QString::number(std::lround(*percent)) : u"-"_s;
}

void writeTable(const Comparison::Result &result, const Norms::Norm *norm, QTextStream &out)
{
    using ReportText::Style;
    out << u"Comparison for "_s << Cli::printable(result.subjectName).simplified();
    if (!result.subjectJob.isEmpty())
        out << u" ("_s << Cli::printable(result.subjectJob).simplified() << u')';
    out << u'\n';
    const QStringList groups { u"self"_s, u"subordinates"_s, u"boss"_s, u"colleagues"_s };
    QStringList counts;
    QStringList leftOut;
    for (int group = 0; group < Comparison::GroupCount; ++group) {
        QString count
            = groups.at(group) + u' ' + QString::number(result.records[std::size_t(group)]);
        if (const int flagged = result.flagged[std::size_t(group)])
            count += u" (%1 flagged)"_s.arg(flagged);
        counts << count;
        if (const int excluded = result.flaggedLeftOut[std::size_t(group)])
            leftOut << groups.at(group) + u' ' + QString::number(excluded);
    }
    out << u"Finished records: "_s << counts.join(u", "_s) << u" ("_s << result.recordCount()
        << u" in all)"_s;
    if (result.unsealed > 0)
        out << u"; "_s << result.unsealed << u" of them unsealed (read from their journals)"_s;
    if (!leftOut.isEmpty()) {
        out << u"; flagged left out: "_s << result.flaggedLeftOutCount() << u" ("_s
            << leftOut.join(u", "_s) << u')';
    }
    if (result.incompleteLeftOut > 0)
        out << u"; "_s << result.incompleteLeftOut << u" incomplete left out"_s;
    out << u"\n\n"_s;

    QList<int> widths { 7, 7, 14, 10, 12, 11, 10, 9 };
    QStringList headings { u"Scale"_s, u"Self"_s, u"Subordinates"_s, u"Boss"_s, u"Colleagues"_s,
        u"Together"_s, u"Others"_s, u"Gap"_s };
    std::array<std::optional<double>, Scoring::ScaleCount> percentiles {};
    if (norm) {
        widths << 6;
        headings << u"Pct"_s;
        percentiles = Norms::placement(*norm, result);
    }
    for (int column = 0; column < int(widths.size()); ++column)
        out << padded(headings.at(column), widths.at(column));
    out << u"Name\n"_s;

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
                    + (row.gapMarked ? u" *"_s : u""_s)
                          : u"-"_s);
        if (norm)
            cells << percentCell(percentiles[std::size_t(scale)]);
        for (int column = 0; column < int(widths.size()); ++column)
            out << padded(cells.at(column), widths.at(column));
        // The name as stored opens with its letter, already in the first column.
        out << ReportText::scaleName(scale).mid(2);
        if (ScaleMeanings::higherIsUnfavourable(scale))
            out << u" (higher is worse)"_s;
        out << u'\n';
    }
    out << u"\nGap: self minus others, marked * where it reaches 1.00 either way. Each rater "_s
           u"counts once, with their mean over the items they scored.\n"_s
        << u"No mean of fewer than 3 subordinates and colleagues can be read off this table, "_s
           u"directly or by subtracting one mean from another.\n"_s
        << u"<3: fewer than 3 raters. joint: shown only in Together, because the other group "_s
           u"has 1 or 2 raters"_s
        << (std::any_of(result.rows.begin(), result.rows.end(),
                [](const Comparison::Row &row) { return row.heldForNewest; })
                   ? u", or because the newest rating gave a group its third rater (they part "_s
                     u"with the next one)"_s
                   : QString())
        << u". hidden: others minus the boss would give away one or two people's mean.\n"_s;
    if (result.flaggedCount() > 0 || result.flaggedLeftOutCount() > 0) {
        out << u"Flagged: a rating with a data-quality flag raised (as on its profile page); "_s
               u"--exclude-flagged leaves them out.\n"_s;
    }
    if (norm) {
        out << u"Pct: percentile of others' mean among the "_s << norm->managers
            << u" managers of this folder whose comparison shows others on every scale.\n"_s;
    }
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

// The organisation's norm for --norms, or an error saying how far short of one
// the results are.
bool loadNorm(const QList<Record> &records, const Comparison::Options &options, Norms::Norm &norm,
    QTextStream &err)
{
    norm = Norms::build(records, options);
    if (norm.managers >= Norms::SmallestNorm)
        return true;
    failure(err,
        u"--norms needs at least %1 managers whose comparison shows all others on every scale; "_s
        u"this results folder has %2"_s.arg(Norms::SmallestNorm)
            .arg(norm.managers));
    return false;
}

// report ID --pdf FILE | --png FILE: the scale profile of one finished record,
// and what the scales mean.
int runReportCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Arguments parsed;
    QString error;
    if (!parse(arguments, ShowAssessor | WithNorms, parsed, error))
        return usageError(err, error, ReportUsage);
    if (parsed.help) {
        out << ReportUsage << u'\n' << ReportHelp << PagesHelp;
        return Cli::ExitOk;
    }
    if (parsed.words.size() != 1)
        return usageError(err, u"report needs exactly one record id"_s, ReportUsage);
    if (parsed.pdf.isEmpty() && parsed.png.isEmpty())
        return usageError(err, u"report needs --pdf FILE or --png FILE"_s, ReportUsage);

    RecordStore::Loaded loaded;
    if (!loadStore(store, loaded, err, parsed.words.first()))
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
    Norms::Norm norm;
    if (parsed.norms && !loadNorm(loaded.records, {}, norm, err))
        return Cli::ExitFailure;
    const Record chosen = *record;
    ReportPainter::ProfileOptions options;
    options.showAssessor = parsed.showAssessor;
    options.norm = parsed.norms ? &norm : nullptr;
    const QString title = u"Профиль по шкалам: "_s + chosen.subjectName.simplified();
    return writePages(parsed, QPageLayout::Portrait, title,
        { [&](QPainter &painter, double dpi) {
             ReportPainter::paintProfile(painter, dpi, chosen, options);
         },
            [&](QPainter &painter, double dpi) {
                ReportPainter::paintScaleMeanings(painter, dpi, QPageLayout::Portrait, title);
            } },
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
    if (!parse(arguments, ExcludeFlagged | WithNorms, parsed, error))
        return usageError(err, error, CompareUsage);
    if (parsed.help) {
        out << CompareUsage << u'\n' << CompareHelp << PagesHelp;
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
    Comparison::Options options;
    options.excludeFlagged = parsed.excludeFlagged;
    const Comparison::Result result = Comparison::compare(loaded.records, subject, options);
    if (result.recordCount() == 0 && result.flaggedLeftOutCount() == 0) {
        QString problem = u"no finished records about \"%1\""_s.arg(subject);
        if (result.incompleteLeftOut > 0)
            problem += u" (%1 incomplete)"_s.arg(result.incompleteLeftOut);
        const QStringList similar = similarSubjects(loaded.records, subject);
        if (!similar.isEmpty())
            problem += u"; names that contain it: "_s + similar.join(u", "_s);
        return failure(err, problem);
    }
    Norms::Norm norm;
    if (parsed.norms && !loadNorm(loaded.records, options, norm, err))
        return Cli::ExitFailure;
    const Norms::Norm *usedNorm = parsed.norms ? &norm : nullptr;
    if (parsed.pdf.isEmpty() && parsed.png.isEmpty()) {
        writeTable(result, usedNorm, out);
        out.flush();
        return damaged;
    }
    const QString title = u"Сравнение оценок: "_s + result.subjectName;
    const int written = writePages(parsed, QPageLayout::Landscape, title,
        { [&](QPainter &painter, double dpi) {
             ReportPainter::paintComparison(painter, dpi, result, { usedNorm });
         },
            [&](QPainter &painter, double dpi) {
                ReportPainter::paintScaleMeanings(painter, dpi, QPageLayout::Landscape, title);
            } },
        err);
    return written != 0 ? written : damaged;
}

namespace {

void writeTeamTable(const QList<Comparison::Result> &managers, QTextStream &out)
{
    constexpr int NameWidth = 30;
    out << padded(u"Manager"_s, NameWidth) << padded(u"Others"_s, 8);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        out << padded(QString(Scoring::scaleLetter(scale)), 6);
    out << u'\n';
    for (const Comparison::Result &manager : managers) {
        QString name = Cli::printable(manager.subjectName).simplified();
        if (name.size() >= NameWidth)
            name = name.left(NameWidth - 2) + u'…';
        out << padded(name, NameWidth)
            << padded(
                   QString::number(manager.recordCount() - manager.records[Comparison::Self]), 8);
        for (const Comparison::Row &row : manager.rows)
            out << padded(ReportText::cell(row.others, false, ReportText::Style::Terminal), 6);
        out << u'\n';
    }
    out << u"\nThe mean of all others per scale (T: higher is worse); <3 and hidden as for "_s
           u"compare.\n"_s;
}

} // namespace

// team SUBJECT... | --all: several managers side by side, as a page, a CSV
// file or a table here.
int runTeamCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    Arguments parsed;
    QString error;
    if (!parse(arguments, ExcludeFlagged | AllSubjects | Csv, parsed, error))
        return usageError(err, error, TeamUsage);
    if (parsed.help) {
        out << TeamUsage << u'\n' << TeamHelp;
        return Cli::ExitOk;
    }
    if (parsed.all == !parsed.words.isEmpty())
        return usageError(err, u"team needs either names or --all"_s, TeamUsage);

    RecordStore::Loaded loaded;
    if (!loadStore(store, loaded, err))
        return Cli::ExitFailure;
    const int damaged = Cli::reportDamaged(err, loaded);
    Comparison::Options options;
    options.excludeFlagged = parsed.excludeFlagged;
    const QStringList subjects = parsed.all ? Comparison::subjects(loaded.records) : parsed.words;
    QStringList unknown;
    const QList<Comparison::Result> managers
        = TeamOverview::build(loaded.records, subjects, options, unknown);
    if (!unknown.isEmpty()) {
        QStringList quoted;
        for (const QString &name : std::as_const(unknown))
            quoted << u'"' + name + u'"';
        return failure(err, u"no finished records about "_s + quoted.join(u", "_s));
    }
    if (managers.isEmpty()) {
        QStringList folders;
        for (const QString &directory : store.directories())
            folders << Cli::shownPath(directory);
        return failure(err, u"no finished records in "_s + folders.join(u", "_s));
    }

    if (parsed.pdf.isEmpty() && parsed.png.isEmpty() && parsed.csv.isEmpty()) {
        writeTeamTable(managers, out);
        out.flush();
        return damaged;
    }
    if (!parsed.csv.isEmpty()
        && !PageWriter::writeBytes(parsed.csv, TeamOverview::table(managers).toCsv(), error))
        return failure(err, error);

    const int rows = ReportPainter::teamRowsPerPage();
    const int pageCount = int((managers.size() + rows - 1) / rows);
    QList<PageWriter::Painting> pages;
    for (int page = 0; page < pageCount; ++page) {
        pages << [&managers, page, pageCount, rows](QPainter &painter, double dpi) {
            ReportPainter::paintTeam(painter, dpi, managers, page * rows, page + 1, pageCount);
        };
    }
    const int written
        = writePages(parsed, QPageLayout::Landscape, u"Обзор по коллективу"_s, pages, err);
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
        return argument == u"report"_s || argument == u"compare"_s || argument == u"team"_s;
    }
    return false;
}
