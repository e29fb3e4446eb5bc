// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/Comparison.h"

#include "reports/Agreement.h"
#include "reports/ItemFigures.h"
#include "reports/ScaleProfile.h"

#include <QMap>
#include <QSet>

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>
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
// Pages are drawn again as ratings come in, and pages side by side can be
// subtracted too. Every page for a manager is therefore tested against what
// the pages released before for them told (the practitioner's History, an
// exact rank test, see Disclosure): where the new page would let a small set
// follow, its groups are merged, and failing that its cells of subordinates
// and colleagues withheld ("скрыто"). So even the newest rating, which two
// pages around it would give away through "all others", stays hidden until
// three more have come in.
//
// Pages drawn where nothing was logged (on another computer) are guarded only
// by the order in which the practitioner's side first saw the ratings, never
// by a participant's clock: two such pages may give away the newest rating,
// but nothing more. The one move that would is a split straight after a join:
// 2 subordinates and 3 colleagues are shown together, 5 people; a third
// subordinate arrives, and showing the colleagues alone on the new page would
// let anyone subtract them from the old "together", leaving the first two
// subordinates. So when the ratings seen last are the ones that let two joined
// groups stand apart, they stay together on this page (heldForNewest), and
// part with the next rating.
//
// The data-quality marks of subordinates and colleagues are told by the same
// rule, in a count per group or together, and with flagged ratings left out so
// are the numbers of raters counted, which would tell the number left out.
//
// The items page shows each statement's means by the same rule, decided on
// the item's own raters (those who scored it) and never shown where its
// scale's row holds the group back. An answer and its scale's mean are linked
// (a rater's scale mean is made of their answers: all of a scale's items over
// one set tell the scale's sum over it), so each item is tested together with
// its scale: against what was released on the scale and on all its items
// before, and on this page; and a scale against its items as well. Where a
// rater left items out, an item's set differs from its scale's and that test
// holds back more than strictly needed; doubt withholds. Every item decided
// counts as released, listed or not, since the lists are chosen by the
// figures; the lists are chosen only among figures the page may show.
//
// The raters' agreement (rwg(j)) is a figure over the raters of a cell: it is
// shown only where the cell's mean is, and only where every one of them
// scored every item, so that it is over the very set the mean is and tells
// nothing of a smaller one. Their range (lowest and highest mean) is each one
// person's own mean, which no count of raters makes anonymous: it is shown
// only for cells without subordinates or colleagues (several bosses).
//
// tst_reports checks this over every mix up to one boss, six subordinates and
// six colleagues, on single pages and on pairs of pages around a new rating,
// and against a table of attacks over many pages.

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

QString capitalisedName(const QString &name)
{
    QStringList words = normalizedName(name).split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word.at(0).toUpper();
    return words.join(u' ');
}

bool Cell::disagree() const
{
    return rwg && *rwg < Agreement::Disagreement;
}

Disclosure History::scaleAndItems(const QString &manager, int scale) const
{
    Disclosure merged = released(manager, scale);
    for (int item : Scoring::ScaleItems[std::size_t(scale)]) {
        if (item != 0)
            merged.release(released(manager, itemKey(item)).sets());
    }
    return merged;
}

int Result::recordCount() const
{
    return std::accumulate(records.begin(), records.end(), 0);
}

int Result::flaggedCount() const
{
    return std::accumulate(flagged.begin(), flagged.end(), flaggedTogether);
}

int Result::flaggedLeftOutCount() const
{
    return std::accumulate(flaggedLeftOut.begin(), flaggedLeftOut.end(), flaggedLeftOutTogether);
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

    bool anonymousGroup(int form)
    {
        return form == Subordinates || form == Colleagues;
    }

    // How many of `group` were seen before the newest ratings.
    int seenBefore(const QStringList &group, const QSet<QString> &newest)
    {
        return int(std::count_if(
            group.begin(), group.end(), [&](const QString &id) { return !newest.contains(id); }));
    }

    // The groups could stand apart only since the ratings seen last.
    bool apartOnlySinceNewest(
        const QStringList &subordinates, const QStringList &colleagues, const QSet<QString> &newest)
    {
        if (newest.isEmpty() || !apart(int(subordinates.size()), int(colleagues.size())))
            return false;
        const int subordinatesBefore = seenBefore(subordinates, newest);
        const int colleaguesBefore = seenBefore(colleagues, newest);
        return subordinatesBefore > 0 && colleaguesBefore > 0
            && !apart(subordinatesBefore, colleaguesBefore);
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
        cell.rwg.reset();
        cell.lowest.reset();
        cell.highest.reset();
        cell.shown = raters == 0 ? Shown::NoRaters : why;
    }

    // The sets of subordinates and colleagues whose sums the row's shown cells
    // tell; the self-assessment and the boss count as known to the reader.
    QList<QStringList> anonymousSets(const Row &row)
    {
        const QStringList &subordinates = row.raters[Subordinates];
        const QStringList &colleagues = row.raters[Colleagues];
        QList<QStringList> sets;
        if (row.groups[Subordinates].mean)
            sets << subordinates;
        if (row.groups[Colleagues].mean)
            sets << colleagues;
        if ((row.together.mean || row.others.mean)
            && !(subordinates.isEmpty() && colleagues.isEmpty()))
            sets << subordinates + colleagues;
        return sets;
    }

    void setGap(Row &row)
    {
        row.gap.reset();
        row.gapMarked = false;
        const std::optional<double> &self = row.groups[Self].mean;
        if (self && row.others.mean) {
            row.gap = *self - *row.others.mean;
            // Marked by the value the page prints, so that a printed 1,00 is never
            // left unmarked by a rounding error below it.
            row.gapMarked = std::abs(std::round(*row.gap * 100.0)) >= MarkedGap * 100.0;
        }
    }

    // Each rater's scale mean weighs once in a group and in "others", whatever the
    // number of items they left unscored. `newest` holds the ratings the
    // practitioner's side saw last, all at once; empty when there is no telling.
    Row compareScale(const std::array<QList<double>, GroupCount> &raterMeans,
        const std::array<QStringList, GroupCount> &raters, const QSet<QString> &newest)
    {
        Row row;
        row.raters = raters;
        show(row.groups[Self], raterMeans[Self]);
        show(row.groups[Boss], raterMeans[Boss]);

        const QList<double> &subordinateMeans = raterMeans[Subordinates];
        const QList<double> &colleagueMeans = raterMeans[Colleagues];
        const int subordinates = int(subordinateMeans.size());
        const int colleagues = int(colleagueMeans.size());
        const int anonymous = subordinates + colleagues;
        row.heldForNewest = apartOnlySinceNewest(raters[Subordinates], raters[Colleagues], newest);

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

        setGap(row);
        return row;
    }

    // What the row may still show beside the pages released before: the groups
    // merged first, then every cell of subordinates and colleagues withheld.
    void limitToHistory(Row &row, const Disclosure &released)
    {
        if (released.isEmpty() || !released.wouldReveal(anonymousSets(row)))
            return;
        row.heldForEarlierPages = true;
        for (Group group : { Subordinates, Colleagues }) {
            Cell &cell = row.groups[std::size_t(group)];
            if (cell.mean)
                withhold(cell, cell.raters, Shown::OnlyTogether);
        }
        if (!released.wouldReveal(anonymousSets(row)))
            return;
        for (Group group : { Subordinates, Colleagues }) {
            Cell &cell = row.groups[std::size_t(group)];
            if (cell.shown == Shown::OnlyTogether)
                withhold(cell, cell.raters, Shown::GivenEarlier);
        }
        if (row.together.mean)
            withhold(row.together, row.together.raters, Shown::GivenEarlier);
        // Without subordinates and colleagues "all others" tells nothing of them.
        if (row.others.mean
            && !(row.raters[Subordinates].isEmpty() && row.raters[Colleagues].isEmpty()))
            withhold(row.others, row.others.raters, Shown::GivenEarlier);
        setGap(row);
    }

    // Each group's number of raters would tell its number left out.
    void onlyTogether(Row &row)
    {
        for (Group group : { Subordinates, Colleagues }) {
            Cell &cell = row.groups[std::size_t(group)];
            if (cell.raters > 0)
                withhold(cell, cell.raters, Shown::OnlyTogether);
        }
    }

    // An item shows no cell its scale's row holds back, and for the same reason.
    void withinScale(Row &item, const Row &scale)
    {
        const auto limit = [](Cell &cell, const Cell &scaleCell) {
            if (cell.mean && !scaleCell.mean) {
                withhold(cell, cell.raters,
                    scaleCell.shown == Shown::NoRaters ? Shown::TooFew : scaleCell.shown);
            }
        };
        for (int group = 0; group < GroupCount; ++group)
            limit(item.groups[std::size_t(group)], scale.groups[std::size_t(group)]);
        limit(item.together, scale.together);
        limit(item.others, scale.others);
        item.heldForNewest |= scale.heldForNewest;
        item.heldForEarlierPages |= scale.heldForEarlierPages;
        setGap(item);
    }

    // Each shown cell's agreement where it may be told (see the top of the file).
    void setAgreement(Row &row, int scale, const QHash<QString, const Record *> &byId)
    {
        const auto fill = [&](Cell &cell, std::initializer_list<Group> groups) {
            if (!cell.mean)
                return;
            QList<const Record *> raters;
            bool anonymous = false;
            for (Group group : groups) {
                const QStringList &ids = row.raters[std::size_t(group)];
                for (const QString &id : ids)
                    raters << byId.value(id);
                anonymous |= anonymousGroup(group) && !ids.isEmpty();
            }
            const Agreement::ScaleAgreement agreement = Agreement::forScale(raters, scale);
            if (agreement.raters == cell.raters && agreement.complete == agreement.raters)
                cell.rwg = agreement.rwg;
            if (!anonymous) {
                cell.lowest = agreement.lowest;
                cell.highest = agreement.highest;
            }
        };
        for (Group group : { Self, Subordinates, Boss, Colleagues })
            fill(row.groups[std::size_t(group)], { group });
        fill(row.together, { Subordinates, Colleagues });
        fill(row.others, { Subordinates, Boss, Colleagues });
    }

    // Each statement's figures for the items page, and its lists (see the top
    // of the file). `counted` are the records the scales were made of.
    void decideItems(Result &result, const QList<const Record *> &counted,
        const QSet<QString> &newest, const History *history)
    {
        result.itemsDecided = true;
        result.items.assign(std::size_t(Scoring::ItemCount), Row {});
        // What each scale's items are tested against: the pages before, on the
        // scale and all its items, and this page's figures so far.
        std::array<Disclosure, Scoring::ScaleCount> tested;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            Disclosure &released = tested[std::size_t(scale)];
            if (history)
                released = history->scaleAndItems(result.subject, scale);
            released.release(anonymousSets(result.rows[std::size_t(scale)]));
        }
        ItemFigures::Counted groups;
        for (const Record *record : counted) {
            groups.groups[std::size_t(record->form)] << *record;
        }
        for (int item = 1; item <= Scoring::ItemCount; ++item) {
            std::array<QList<double>, GroupCount> answers;
            std::array<QStringList, GroupCount> ids;
            for (const Record *record : counted) {
                const qint32 answer = record->answers[std::size_t(item - 1)];
                if (!ScaleProfile::isScore(answer))
                    continue;
                answers[std::size_t(record->form)] << double(answer);
                ids[std::size_t(record->form)] << record->id;
            }
            const int scale = Scoring::ScaleOfItem[std::size_t(item - 1)];
            Row row = compareScale(answers, ids, newest);
            if (result.countsOnlyTogether)
                onlyTogether(row);
            withinScale(row, result.rows[std::size_t(scale)]);
            limitToHistory(row, tested[std::size_t(scale)]);
            tested[std::size_t(scale)].release(anonymousSets(row));
            result.items[std::size_t(item - 1)] = row;
        }
        ItemFigures::Figures figures
            = ItemFigures::figures(groups, ItemFigures::Reading::Favourable);
        const auto rowOf = [&result](const ItemFigures::Item &item) -> const Row & {
            return result.items[std::size_t(item.item - 1)];
        };
        ItemFigures::rank(
            figures,
            [&](const ItemFigures::Item &item) { return rowOf(item).others.mean.has_value(); },
            [&](const ItemFigures::Item &item) {
                return rowOf(item).others.mean && rowOf(item).groups[Self].mean;
            },
            ItemFigures::Reading::Favourable);
        result.bestItems = figures.highest;
        result.worstItems = figures.lowest;
        result.widestItems = figures.widest;
    }

    bool flaggedRecord(const Record &record)
    {
        return ScaleProfile::qualityFlags(record).anyFlagged();
    }

    // How the marks of subordinates and colleagues may be told, given every
    // rating of theirs (flagged or not) and what earlier pages told of them.
    MarksTold marksTold(const std::array<QStringList, GroupCount> &ids, const QSet<QString> &newest,
        const History *history, const QString &subject)
    {
        const QStringList &subordinates = ids[Subordinates];
        const QStringList &colleagues = ids[Colleagues];
        const int anonymous = int(subordinates.size() + colleagues.size());
        if (anonymous == 0)
            return MarksTold::PerGroup;
        const Disclosure released
            = history ? history->released(subject, History::Marks) : Disclosure();
        QList<QStringList> perGroup;
        for (const QStringList &group : { subordinates, colleagues }) {
            if (!group.isEmpty())
                perGroup << group;
        }
        // As the scales' groups do, the marks part only with the rating after
        // the one that let them.
        if (apart(int(subordinates.size()), int(colleagues.size()))
            && !apartOnlySinceNewest(subordinates, colleagues, newest)
            && !released.wouldReveal(perGroup))
            return MarksTold::PerGroup;
        if (anonymous >= SmallestAnonymousGroup
            && !released.wouldReveal({ subordinates + colleagues }))
            return MarksTold::Together;
        return MarksTold::Withheld;
    }

    // The ratings the practitioner's side saw last, all at once: a page made
    // just before them had all the others. Ratings never seen until now are
    // the newest of all.
    QSet<QString> newestOf(const QList<const Record *> &records, const History *history)
    {
        QSet<QString> newest;
        if (!history || records.isEmpty())
            return newest;
        QDateTime latest;
        bool unseen = false;
        QList<QDateTime> seen;
        for (const Record *record : records) {
            const QDateTime at = history->firstSeen(record->id);
            seen << at;
            if (!at.isValid())
                unseen = true;
            else if (!latest.isValid() || at > latest)
                latest = at;
        }
        for (qsizetype index = 0; index < records.size(); ++index) {
            const QDateTime &at = seen.at(index);
            if (unseen ? !at.isValid() : at == latest)
                newest.insert(records.at(index)->id);
        }
        return newest;
    }

} // namespace

std::array<QList<QStringList>, History::Keys> Result::released() const
{
    std::array<QList<QStringList>, History::Keys> sets;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        sets[std::size_t(scale)] = anonymousSets(rows[std::size_t(scale)]);
    if (itemsDecided) {
        for (int item = 1; item <= Scoring::ItemCount; ++item)
            sets[std::size_t(History::itemKey(item))] = anonymousSets(items[std::size_t(item - 1)]);
    }
    QList<QStringList> &marks = sets[History::Marks];
    const QStringList &subordinates = anonymousIds[Subordinates];
    const QStringList &colleagues = anonymousIds[Colleagues];
    if (marksTold == MarksTold::PerGroup) {
        for (const QStringList &group : { subordinates, colleagues }) {
            if (!group.isEmpty())
                marks << group;
        }
    } else if (marksTold == MarksTold::Together) {
        marks << subordinates + colleagues;
    }
    return sets;
}

Managers byManager(const QList<Record> &records)
{
    Managers managers;
    for (const Record &record : records) {
        if (record.form < 0 || record.form >= GroupCount)
            continue;
        const QString name = normalizedName(record.subjectName);
        if (!name.isEmpty())
            managers[name] << &record;
    }
    return managers;
}

Result compare(const QList<Record> &records, const QString &subject, const Options &options)
{
    const QString wanted = normalizedName(subject);
    QList<const Record *> about;
    for (const Record &record : records) {
        if (record.form >= 0 && record.form < GroupCount
            && normalizedName(record.subjectName) == wanted)
            about << &record;
    }
    return compare(about, subject, options);
}

Result compare(
    const QList<const Record *> &aboutSubject, const QString &subject, const Options &options)
{
    Result result;
    const QString wanted = normalizedName(subject);
    result.subject = wanted;

    QList<const Record *> about;
    for (const Record *record : aboutSubject) {
        if (!record->complete) {
            ++result.incompleteLeftOut;
            continue;
        }
        about << record;
        if (anonymousGroup(record->form))
            result.anonymousIds[std::size_t(record->form)] << record->id;
    }
    const QSet<QString> newest = newestOf(about, options.history);
    result.marksTold = marksTold(result.anonymousIds, newest, options.history, wanted);
    // Where the marks cannot be told, neither can how many were left out:
    // then the flagged ratings of subordinates and colleagues stay in.
    const bool anonymousLeftOut = result.marksTold != MarksTold::Withheld;
    result.countsOnlyTogether = options.excludeFlagged && result.marksTold == MarksTold::Together;
    result.flaggedKept = options.excludeFlagged && !anonymousLeftOut
        && !(result.anonymousIds[Subordinates].isEmpty()
            && result.anonymousIds[Colleagues].isEmpty());

    std::array<std::array<QList<double>, GroupCount>, Scoring::ScaleCount> raterMeans;
    std::array<std::array<QStringList, GroupCount>, Scoring::ScaleCount> raterIds;
    QList<const Record *> counted;
    const Record *self = nullptr;
    for (const Record *record : std::as_const(about)) {
        const std::size_t group = std::size_t(record->form);
        const bool anonymous = anonymousGroup(record->form);
        if (flaggedRecord(*record)) {
            if (options.excludeFlagged && (!anonymous || anonymousLeftOut)) {
                if (anonymous && result.marksTold == MarksTold::Together)
                    ++result.flaggedLeftOutTogether;
                else
                    ++result.flaggedLeftOut[group];
                continue;
            }
            if (!anonymous || result.marksTold == MarksTold::PerGroup)
                ++result.flagged[group];
            else if (result.marksTold == MarksTold::Together)
                ++result.flaggedTogether;
        }
        ++result.records[group];
        counted << record;
        result.unsealed += record->unsealed ? 1 : 0;
        if (record->form == Self && (!self || record->finished >= self->finished))
            self = record;
        if (!result.firstFinished.isValid() || record->finished < result.firstFinished)
            result.firstFinished = record->finished;
        if (!result.lastFinished.isValid() || record->finished > result.lastFinished)
            result.lastFinished = record->finished;

        const auto scores = ScaleProfile::scaleScores(*record);
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            if (const auto mean = scores[std::size_t(scale)].mean) {
                raterMeans[std::size_t(scale)][group] << *mean;
                raterIds[std::size_t(scale)][group] << record->id;
            }
        }
    }
    // The heading is the subject's own spelling, or the practitioner's: a
    // rater's typed text may carry a remark about the person rated.
    if (self) {
        result.subjectName = self->subjectName.simplified();
        result.subjectJob = self->subjectJob.simplified();
    } else {
        result.subjectName = subject.simplified();
    }

    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        Row &row = result.rows[std::size_t(scale)];
        row = compareScale(raterMeans[std::size_t(scale)], raterIds[std::size_t(scale)], newest);
        if (result.countsOnlyTogether)
            onlyTogether(row);
        if (options.history)
            limitToHistory(row, options.history->scaleAndItems(wanted, scale));
    }
    if (options.agreement) {
        QHash<QString, const Record *> byId;
        for (const Record *record : std::as_const(counted))
            byId.insert(record->id, record);
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
            setAgreement(result.rows[std::size_t(scale)], scale, byId);
    }
    if (options.items)
        decideItems(result, counted, newest, options.history);
    return result;
}

namespace {

    // The fields are written as they are held (a string's UTF-16 code units,
    // a number's bytes), with no conversion either way: a folder's every
    // record goes through here.
    template <typename Value> void put(QByteArray &bytes, Value value)
    {
        bytes.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof value));
    }

    void putText(QByteArray &bytes, const QString &text)
    {
        put(bytes, qint32(text.size()));
        bytes.append(reinterpret_cast<const char *>(text.utf16()),
            text.size() * qsizetype(sizeof(char16_t)));
    }

    // How a time was read (UTC, an offset, local time) is kept with it: the
    // pages print it as it was.
    enum class TimeKind : char { Invalid, Utc, Offset, Local, Zone };

    void putTime(QByteArray &bytes, const QDateTime &time)
    {
        if (!time.isValid()) {
            put(bytes, TimeKind::Invalid);
            return;
        }
        switch (time.timeSpec()) {
        case Qt::UTC:
            put(bytes, TimeKind::Utc);
            break;
        case Qt::OffsetFromUTC:
            put(bytes, TimeKind::Offset);
            put(bytes, qint32(time.offsetFromUtc()));
            break;
        case Qt::LocalTime:
            put(bytes, TimeKind::Local);
            break;
        case Qt::TimeZone:
            put(bytes, TimeKind::Zone);
            putText(bytes, QString::fromLatin1(time.timeZone().id()));
            break;
        }
        put(bytes, time.toMSecsSinceEpoch());
    }

    class Unpacking
    {
    public:
        explicit Unpacking(QByteArrayView bytes)
            : m_bytes(bytes)
        { }

        template <typename Value> Value take()
        {
            Value value {};
            if (m_at + qsizetype(sizeof value) <= m_bytes.size())
                std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
            m_at += qsizetype(sizeof value);
            return value;
        }

        QString text()
        {
            const qsizetype size = std::max(take<qint32>(), 0);
            const qsizetype length = size * qsizetype(sizeof(char16_t));
            if (m_at + length > m_bytes.size())
                return {};
            QString text(size, Qt::Uninitialized);
            std::memcpy(text.data(), m_bytes.data() + m_at, std::size_t(length));
            m_at += length;
            return text;
        }

        QDateTime time()
        {
            const auto kind = take<TimeKind>();
            qint32 offset = 0;
            QByteArray zone;
            if (kind == TimeKind::Invalid)
                return {};
            if (kind == TimeKind::Offset)
                offset = take<qint32>();
            if (kind == TimeKind::Zone)
                zone = text().toLatin1();
            const qint64 ms = take<qint64>();
            switch (kind) {
            case TimeKind::Utc:
                return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            case TimeKind::Offset:
                return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
            case TimeKind::Local:
                return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            case TimeKind::Zone:
                return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone(zone));
            case TimeKind::Invalid:
                break;
            }
            return {};
        }

    private:
        QByteArrayView m_bytes;
        qsizetype m_at = 0;
    };

    // An item time as qualityFlags() tells it apart: unknown, fast or not.
    constexpr qint8 UnknownTime = 0;
    constexpr qint8 FastTime = 1;
    constexpr qint8 SlowTime = 2;

} // namespace

QByteArray packed(const Record &record)
{
    QByteArray bytes;
    bytes.reserve(256 + 2 * Scoring::ItemCount);
    putText(bytes, record.id);
    put(bytes, qint32(record.form));
    put(bytes, char((record.complete ? 1 : 0) | (record.unsealed ? 2 : 0)));
    putTime(bytes, record.finished);
    putText(bytes, record.subjectName);
    putText(bytes, record.subjectJob);
    for (int answer : record.answers)
        put(bytes, qint8(answer));
    for (qint64 ms : record.itemMs) {
        put(bytes, ms < 0 ? UnknownTime : ms < ScaleProfile::FastAnswerMs ? FastTime : SlowTime);
    }
    return bytes;
}

Record unpacked(QByteArrayView bytes)
{
    Unpacking in(bytes);
    Record record;
    record.id = in.text();
    record.form = in.take<qint32>();
    const char marks = in.take<char>();
    record.complete = (marks & 1) != 0;
    record.unsealed = (marks & 2) != 0;
    record.finished = in.time();
    record.subjectName = in.text();
    record.subjectJob = in.text();
    for (int &answer : record.answers)
        answer = in.take<qint8>();
    for (qint64 &ms : record.itemMs) {
        const qint8 time = in.take<qint8>();
        ms = time == UnknownTime ? -1 : time == FastTime ? 0 : ScaleProfile::FastAnswerMs;
    }
    return record;
}

QStringList subjects(const QList<Record> &records)
{
    return subjects(byManager(records));
}

QStringList subjects(const Managers &managers)
{
    QMap<QString, QString> spelled; // by normalized name, so in alphabetical order
    for (auto it = managers.cbegin(); it != managers.cend(); ++it) {
        const Record *self = nullptr;
        bool complete = false;
        for (const Record *record : it.value()) {
            complete |= record->complete;
            if (record->complete && record->form == Self)
                self = record;
        }
        if (complete)
            spelled.insert(
                it.key(), self ? self->subjectName.simplified() : capitalisedName(it.key()));
    }
    return spelled.values();
}

} // namespace Comparison
