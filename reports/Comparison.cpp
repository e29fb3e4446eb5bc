// SPDX-License-Identifier: GPL-3.0-or-later
#include "Comparison.h"

#include "ScaleProfile.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

// How the comparison keeps subordinates and colleagues anonymous
//
// Every mean on the page comes with its number of raters, so each shown cell
// tells the sum of its raters' scale means. Sums can be added and subtracted:
// what a reader learns is every set of raters whose sum follows from the cells
// shown. The self-assessment and the boss are not anonymous (the boss may well
// read the page knowing their own answers), so they count as known. The rule:
// no set of fewer than SmallestAnonymousGroup subordinates and colleagues may
// have a sum that follows from the page.
//
// All cells are unions of whole groups, so with s subordinates and c colleagues
// (per scale: those who scored an item of it) a page can give away only the
// subordinates' sum, the colleagues' sum and the sum of both. Hence:
// - "subordinates and colleagues" together is shown once s + c >= 3 (with both
//   groups present; with one alone it would only repeat that group);
// - "all others" is shown once it has at least 3 raters and s + c is 0 or at
//   least 3: minus the boss it is the two anonymous groups together;
// - a group in its own column needs 3 raters, and so does the other group
//   unless it is empty: the other would be "together" minus this one. With 3
//   subordinates and 2 colleagues both are shown only together.
// One boss and 2 subordinates therefore show the boss and no "all others",
// since others minus the boss would be the pair: no page can give that gap.
//
// A page knows too which rating came last (by finish time), and so what the
// page made just before it showed. Two such pages may give away the newest
// rating itself, through "all others"; that cannot be helped, and is why a page
// is best handed back once every rating is in. They must give away nothing
// more. The one move that would is a split straight after a join: 2
// subordinates and 3 colleagues are shown together, 5 people; a third
// subordinate arrives, and showing the colleagues alone on the new page would
// let anyone subtract them from the old "together", leaving the first two
// subordinates. So when the newest rating is the one that lets two joined
// groups stand apart, they stay together on this page (heldForNewest), and
// part with the next rating, when the page before it already had both groups
// of three and its "together" minus either group is three people at least.
//
// tst_reports checks this over every mix up to one boss, six subordinates and
// six colleagues, on single pages and on pairs of pages around a new rating.

namespace Comparison {

QString normalizedName(const QString &name)
{
    // Composing first turns an "е" followed by a combining diaeresis into "ё",
    // so that it meets the same fate as a typed "ё".
    return name.normalized(QString::NormalizationForm_C)
        .simplified()
        .toCaseFolded()
        .replace(u'ё', u'е');
}

int Result::recordCount() const
{
    return std::accumulate(records.begin(), records.end(), 0);
}

int Result::flaggedCount() const
{
    return std::accumulate(flagged.begin(), flagged.end(), 0);
}

int Result::flaggedLeftOutCount() const
{
    return std::accumulate(flaggedLeftOut.begin(), flaggedLeftOut.end(), 0);
}

namespace {

    std::optional<double> meanOf(const QList<double> &values)
    {
        if (values.isEmpty())
            return std::nullopt;
        return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    }

    // A group of `own` anonymous raters may stand in its own column beside a
    // group of `other`: neither it nor "together" minus it is a small set.
    bool standsAlone(int own, int other)
    {
        return own >= SmallestAnonymousGroup && (other == 0 || other >= SmallestAnonymousGroup);
    }

    bool apart(int subordinates, int colleagues)
    {
        return standsAlone(subordinates, colleagues) && standsAlone(colleagues, subordinates);
    }

    void show(Cell &cell, const QList<double> &means)
    {
        cell.raters = int(means.size());
        cell.mean = meanOf(means);
        cell.shown = means.isEmpty() ? Shown::NoRaters : Shown::Yes;
    }

    void withhold(Cell &cell, int raters, Shown why)
    {
        cell.raters = raters;
        cell.mean.reset();
        cell.shown = raters == 0 ? Shown::NoRaters : why;
    }

    // Each rater's scale mean weighs once in a group and in "others", whatever the
    // number of items they left unscored. `newest` is the group of the rating
    // that came last, when it scored an item of this scale; -1 otherwise.
    Row compareScale(const std::array<QList<double>, GroupCount> &raterMeans, int newest)
    {
        Row row;
        show(row.groups[Self], raterMeans[Self]);
        show(row.groups[Boss], raterMeans[Boss]);

        const QList<double> &subordinateMeans = raterMeans[Subordinates];
        const QList<double> &colleagueMeans = raterMeans[Colleagues];
        const int subordinates = int(subordinateMeans.size());
        const int colleagues = int(colleagueMeans.size());
        const int anonymous = subordinates + colleagues;

        if (newest == Subordinates || newest == Colleagues) {
            const int subordinatesBefore = newest == Subordinates ? subordinates - 1 : subordinates;
            const int colleaguesBefore = newest == Colleagues ? colleagues - 1 : colleagues;
            row.heldForNewest = apart(subordinates, colleagues) && subordinatesBefore > 0
                && colleaguesBefore > 0 && !apart(subordinatesBefore, colleaguesBefore);
        }

        for (const auto &[group, own, other] :
            { std::tuple { Subordinates, subordinates, colleagues },
                std::tuple { Colleagues, colleagues, subordinates } }) {
            Cell &cell = row.groups[std::size_t(group)];
            if (standsAlone(own, other) && !row.heldForNewest)
                show(cell, raterMeans[std::size_t(group)]);
            else
                withhold(
                    cell, own, own < SmallestAnonymousGroup ? Shown::TooFew : Shown::OnlyTogether);
        }

        const QList<double> together = subordinateMeans + colleagueMeans;
        if (subordinates == 0 || colleagues == 0)
            withhold(row.together, 0, Shown::NoRaters);
        else if (anonymous >= SmallestAnonymousGroup)
            show(row.together, together);
        else
            withhold(row.together, anonymous, Shown::TooFew);

        const QList<double> others = raterMeans[Boss] + together;
        if (others.size() < SmallestAnonymousGroup)
            withhold(row.others, int(others.size()), Shown::TooFew);
        else if (anonymous > 0 && anonymous < SmallestAnonymousGroup)
            withhold(row.others, int(others.size()), Shown::WouldExpose);
        else
            show(row.others, others);

        const std::optional<double> &self = row.groups[Self].mean;
        if (self && row.others.mean) {
            row.gap = *self - *row.others.mean;
            // Marked by the value the page prints, so that a printed 1,00 is never
            // left unmarked by a rounding error below it.
            row.gapMarked = std::abs(std::round(*row.gap * 100.0)) >= MarkedGap * 100.0;
        }
        return row;
    }

    bool flaggedRecord(const Record &record)
    {
        return ScaleProfile::qualityFlags(record).anyFlagged();
    }

} // namespace

Result compare(const QList<Record> &records, const QString &subject, const Options &options)
{
    Result result;
    const QString wanted = normalizedName(subject);
    std::array<std::array<QList<double>, GroupCount>, Scoring::ScaleCount> raterMeans;
    const Record *spelling = nullptr;
    const Record *newest = nullptr;

    for (const Record &record : records) {
        if (record.form < 0 || record.form >= GroupCount
            || normalizedName(record.subjectName) != wanted)
            continue;
        if (!record.complete) {
            ++result.incompleteLeftOut;
            continue;
        }
        const std::size_t group = std::size_t(record.form);
        if (flaggedRecord(record)) {
            if (options.excludeFlagged) {
                ++result.flaggedLeftOut[group];
                continue;
            }
            ++result.flagged[group];
        }
        ++result.records[group];
        result.unsealed += record.unsealed ? 1 : 0;
        if (!spelling || (record.form == Self && spelling->form != Self))
            spelling = &record;
        if (!result.firstFinished.isValid() || record.finished < result.firstFinished)
            result.firstFinished = record.finished;
        // Of two finished at the same moment, the later in the folder counts as newer.
        if (!result.lastFinished.isValid() || record.finished >= result.lastFinished) {
            result.lastFinished = record.finished;
            newest = &record;
        }

        const auto scores = ScaleProfile::scaleScores(record);
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            if (const auto mean = scores[std::size_t(scale)].mean)
                raterMeans[std::size_t(scale)][group] << *mean;
        }
    }
    if (spelling) {
        result.subjectName = spelling->subjectName.simplified();
        result.subjectJob = spelling->subjectJob.simplified();
    }
    std::array<ScaleProfile::ScaleScore, Scoring::ScaleCount> newestScores {};
    if (newest)
        newestScores = ScaleProfile::scaleScores(*newest);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const int newestGroup = newest && newestScores[std::size_t(scale)].mean ? newest->form : -1;
        result.rows[std::size_t(scale)] = compareScale(raterMeans[std::size_t(scale)], newestGroup);
    }
    return result;
}

QStringList subjects(const QList<Record> &records)
{
    QList<std::pair<QString, QString>> found; // normalized, as spelled
    QSet<QString> seen;
    for (const Record &record : records) {
        const QString name = normalizedName(record.subjectName);
        if (!record.complete || record.form < 0 || record.form >= GroupCount || name.isEmpty()
            || seen.contains(name))
            continue;
        seen.insert(name);
        found.append({ name, record.subjectName.simplified() });
    }
    std::sort(found.begin(), found.end());
    QStringList names;
    for (const auto &[normalized, spelled] : std::as_const(found))
        names << spelled;
    return names;
}

} // namespace Comparison
