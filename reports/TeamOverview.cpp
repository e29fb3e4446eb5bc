// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/TeamOverview.h"

#include "reports/ReportText.h"

#include <QSet>

#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace TeamOverview {

// Turns the figure back into the comparison's cell, so that code written for such cells can word
// it. Only these three fields are carried over; the rest keep their defaults.
Comparison::Cell Manager::Figure::cell() const
{
    Comparison::Cell cell;
    cell.raters = raters;
    cell.mean = mean;
    cell.shown = shown;
    return cell;
}

// Includes the self-assessments; a count of the others has to subtract records[Comparison::Self].
int Manager::recordCount() const
{
    return std::accumulate(records.begin(), records.end(), 0);
}

// The sum starts from flaggedTogether, which belongs to no single group: flagged counts of 0, 1, 2
// and 0 with 1 together give 4.
int Manager::flaggedCount() const
{
    return std::accumulate(flagged.begin(), flagged.end(), flaggedTogether);
}

// A scale without a mean stays empty here, so whoever places these means against a norm gets no
// number for a withheld one.
std::array<std::optional<double>, Scoring::ScaleCount> Manager::othersMeans() const
{
    std::array<std::optional<double>, Scoring::ScaleCount> means {};
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        means[std::size_t(scale)] = others[std::size_t(scale)].mean;
    return means;
}

namespace {

    // The values go in by position, so their order must stay that of Figure's members: mean,
    // raters, shown.
    Manager::Figure figure(const Comparison::Cell &cell)
    {
        return { cell.mean, cell.raters, cell.shown };
    }

} // namespace

// Copies out only what the overview needs, so the comparison itself can be dropped afterwards.
Manager summary(const Comparison::Result &result)
{
    Manager manager;
    manager.subjectName = result.subjectName;
    manager.subjectJob = result.subjectJob;
    manager.records = result.records;
    manager.flagged = result.flagged;
    manager.flaggedTogether = result.flaggedTogether;
    manager.firstFinished = result.firstFinished;
    manager.lastFinished = result.lastFinished;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        manager.others[std::size_t(scale)] = figure(row.others);
        manager.self[std::size_t(scale)] = figure(row.groups[Comparison::Self]);
    }
    return manager;
}

QList<Manager> summaries(const QList<Comparison::Result> &results)
{
    QList<Manager> managers;
    managers.reserve(results.size());
    for (const Comparison::Result &result : results)
        managers << summary(result);
    return managers;
}

// `unknown` is only appended to and never cleared, so the caller passes an empty list if it wants
// this call's names alone. Both lists keep the order of `subjects`.
QList<Comparison::Result> build(const QList<Record> &records, const QStringList &subjects,
    const Comparison::Options &options, QStringList &unknown)
{
    QList<Comparison::Result> managers;
    // The overview shows no agreement nor any rater's range.
    Comparison::Options compared = options;
    compared.agreement = false;
    // The records are grouped by manager once, before the loop, and not searched again for each
    // name.
    const Comparison::Managers about = Comparison::byManager(records);
    QSet<QString> seen;
    for (const QString &subject : subjects) {
        // The normalized name serves for lookup and for spotting repeats; the comparison and
        // `unknown` get the name as it was given. Two spellings that normalize alike yield one
        // entry, under the first spelling.
        const QString name = Comparison::normalizedName(subject);
        if (seen.contains(name))
            continue;
        // Marked as seen before the records are counted, so a repeated name without records is
        // also listed in `unknown` just once.
        seen.insert(name);
        Comparison::Result result = Comparison::compare(about.value(name), subject, compared);
        if (result.recordCount() == 0)
            unknown << subject;
        else
            managers << result;
    }
    return managers;
}

namespace {

    // Three outcomes: a mean goes out as a number, a group without raters as an empty cell, and a
    // mean that exists but is withheld as words, so that the reader can tell the last two apart.
    ExportTable::Cell cell(const Comparison::Cell &cell)
    {
        if (cell.mean)
            return *cell.mean;
        if (cell.shown == Comparison::Shown::NoRaters)
            return QString();
        return ReportText::cell(cell, false, ReportText::Style::Data);
    }

} // namespace

// Header and rows are built by separate loops that must add columns in the same order: six fixed
// ones, then per scale two, or five with a norm.
ExportTable table(const QList<Manager> &managers, const NormScores::Reference *norm)
{
    // No comma in a heading: LibreOffice splits at commas too unless told otherwise.
    QStringList header { u"Оцениваемый"_s, u"Должность"_s, u"Записей самооценки"_s,
        u"Записей подчиненных"_s, u"Записей руководителя"_s, u"Записей коллег"_s };
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const QChar letter = Scoring::scaleLetter(scale);
        header << u"%1 все другие"_s.arg(letter) << u"%1 самооценка"_s.arg(letter);
        if (norm) {
            header << u"%1 процентиль"_s.arg(letter) << u"%1 станайн"_s.arg(letter)
                   << u"%1 T-балл"_s.arg(letter);
        }
    }
    ExportTable exported(header);
    // Depends on the norm alone, so it is worked out once and reused for each manager.
    const NormScores::Spreads spreads
        = norm ? NormScores::spreads(norm->norm) : NormScores::Spreads {};
    for (const Manager &manager : managers) {
        QList<ExportTable::Cell> cells { manager.subjectName, manager.subjectJob };
        // The counts come in the array's index order, so the group headings above must follow the
        // numbering of the comparison's groups.
        for (int records : manager.records)
            cells << double(records);
        std::array<std::optional<NormScores::Score>, Scoring::ScaleCount> scores {};
        if (norm)
            scores = NormScores::placement(norm->norm, manager.othersMeans(), spreads);
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            cells << cell(manager.others[std::size_t(scale)].cell())
                  << cell(manager.self[std::size_t(scale)].cell());
            if (!norm)
                continue;
            if (const auto &score = scores[std::size_t(scale)]) {
                // A score can have a percentile and stanine but no T-score; that column then gets
                // an empty cell of its own.
                cells << score->percentile << double(score->stanine);
                if (score->tScore)
                    cells << *score->tScore;
                else
                    cells << QString();
            } else {
                // Three blanks, one for each norm column; without them the later scales would
                // slide under the wrong headings.
                cells << QString() << QString() << QString();
            }
        }
        exported.addRow(cells);
    }
    return exported;
}

} // namespace TeamOverview
