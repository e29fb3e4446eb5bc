// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/Disclosure.h"
#include "results/Record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// One manager seen from four sides: their self-assessment and the ratings of
// their subordinates, their boss and their colleagues, scale by scale.
namespace Comparison {

// The rater groups, numbered as the forms that produce them: form 1 is filled
// in by a subordinate about their boss, form 2 by the boss about a subordinate.
enum Group : int { Self = 0, Subordinates = 1, Boss = 2, Colleagues = 3 };
inline constexpr int GroupCount = 4;

// Fewer anonymous raters than this behind a mean, and the mean would tell one
// person's answers to anyone who knows the others'.
inline constexpr int SmallestAnonymousGroup = 3;
inline constexpr double MarkedGap = 1.0;

// Two spellings name the same person when they differ only in outer or doubled
// spaces, letter case, or "ё" written as "е".
QString normalizedName(const QString &name);
// A name as one person's whatever its spelling, as the pages and the exports
// spell a manager no self-assessment spells: normalizedName() with each word
// capitalised.
QString capitalisedName(const QString &name);

// What a cell shows, and when it shows no mean, why.
enum class Shown {
    Yes,
    NoRaters,
    TooFew, // fewer than SmallestAnonymousGroup raters
    OnlyTogether, // enough raters, but shown only within "subordinates and colleagues"
    WouldExpose, // "all others": with the cells shown it would give a small group away
    GivenEarlier, // with the pages released before for this manager it would give a small group
                  // away
};

struct Cell
{
    int raters = 0; // records with at least one scored item on the scale
    std::optional<double> mean; // present only when shown
    Shown shown = Shown::NoRaters;
    // How far the raters agree (Agreement's rwg(j)), on a scale's row only:
    // present where the mean is shown, from Agreement::SmallestGroup raters,
    // each of whom scored every item of the scale, so that it is a figure
    // over the very raters the mean is.
    std::optional<double> rwg;
    // The lowest and highest of the raters' own means: each is one person's
    // mean, which no number of raters makes anonymous, so only where no
    // subordinate or colleague is among them.
    std::optional<double> lowest;
    std::optional<double> highest;

    bool heldBack() const { return raters > 0 && !mean; }
    bool disagree() const;
};

struct Row
{
    std::array<Cell, GroupCount> groups {};
    Cell together; // subordinates and colleagues as one anonymous column
    Cell others; // every rater but the subject, each weighed once
    std::optional<double> gap; // self minus others, when both are shown
    bool gapMarked = false; // |gap| reaches MarkedGap as printed, to the hundredth
    // Both groups have SmallestAnonymousGroup raters, but the newest rating is
    // the one that gave the smaller its third: they stay together for one more.
    bool heldForNewest = false;
    // Cells merged or withheld because of what earlier pages released.
    bool heldForEarlierPages = false;
    // Who is behind each group's figures on this scale (record ids): the
    // raters who scored at least one of its items; on an item's row, those
    // who scored it.
    std::array<QStringList, GroupCount> raters {};
};

// What the pages released before for a manager let a reader work out, and
// when each rating was first seen by the practitioner's side (never a
// participant's clock). Consulted for every page meant for the manager.
class History
{
public:
    // What a page released is kept per figure: scales 0 to 22 by their index,
    // then what the rater counts and the data-quality marks told (Marks),
    // which concern other values, then each statement of the items page, item
    // n at itemKey(n). A statement's answer and its scale's mean are linked
    // (the mean is made of the answers), so a scale and its items are tested
    // together (scaleAndItems()); scales, and items of different scales, are
    // not.
    static constexpr int Marks = Scoring::ScaleCount;
    static constexpr int FirstItem = Marks + 1;
    static constexpr int Keys = FirstItem + Scoring::ItemCount;
    static constexpr int itemKey(int item) { return FirstItem + item - 1; }

    virtual ~History() = default;
    // What was released about the subordinates and colleagues of `manager`
    // (a normalizedName()) on the figure `key`: a scale, Marks or an item.
    virtual Disclosure released(const QString &manager, int key) const = 0;
    // What was released on `scale` and on every item of it, as one.
    Disclosure scaleAndItems(const QString &manager, int scale) const;
    // When the rating `id` was first seen; invalid when never until now.
    virtual QDateTime firstSeen(const QString &id) const = 0;
};

// How the rater counts and marks of subordinates and colleagues are told:
// each group's own, only the two together, or not at all. With flagged
// ratings left out, the number of raters in a group tells its number of
// flagged ratings too, so it follows the same rule.
enum class MarksTold { PerGroup, Together, Withheld };

struct Options
{
    bool excludeFlagged = false; // leave out ratings with a data-quality flag raised
    // What earlier pages for the manager released; none for a figure that is
    // never shown to the manager (a norm's reference managers).
    const History *history = nullptr;
    // Decide each statement's figures as well, for the items page; they are
    // then released with the page.
    bool items = false;
    // Each shown cell's agreement and its raters' range (Cell::rwg, lowest,
    // highest): most of a comparison's work, and neither a norm nor a team
    // overview shows them.
    bool agreement = true;
};

struct Result
{
    QString subject; // as the practitioner asked for it, normalizedName()'d
    // As the subject spelled it in the self-assessment; else as the
    // practitioner asked for it, never from one rater's typed text.
    QString subjectName;
    QString subjectJob; // the self-assessment's, else empty
    std::array<int, GroupCount> records {}; // complete records counted, per group
    MarksTold marksTold = MarksTold::PerGroup;
    // Of them, with a data-quality flag raised; for subordinates and colleagues
    // only with MarksTold::PerGroup, and together in flaggedTogether with
    // MarksTold::Together.
    std::array<int, GroupCount> flagged {};
    int flaggedTogether = 0;
    // Flagged records left out on request, told as the flagged ones are.
    std::array<int, GroupCount> flaggedLeftOut {};
    int flaggedLeftOutTogether = 0;
    // Flagged ratings of subordinates and colleagues were to be left out, but
    // so few raters that saying how many would give someone away: kept.
    bool flaggedKept = false;
    // With flagged ratings left out and marks told only together, the numbers
    // of subordinates and of colleagues counted are told only as one number.
    bool countsOnlyTogether = false;
    // Every complete rating of a subordinate and of a colleague, flagged or
    // not, by record id.
    std::array<QStringList, GroupCount> anonymousIds {};
    int unsealed = 0; // of those, the ones read from a journal (see Record::unsealed)
    int incompleteLeftOut = 0;
    QDateTime firstFinished;
    QDateTime lastFinished;
    std::array<Row, Scoring::ScaleCount> rows {};
    // With Options::items: each statement's figures (item n at n - 1), decided
    // by the rule the scales are, within its scale's decision, and tested with
    // its scale against the pages before; and the statements the items page
    // lists, chosen among the figures it may show: the best and the worst
    // rated by all others (the tension scale's turned over, so that best is
    // the most favourable on every scale) and the widest apart from the
    // self-assessment, Listed of each at most.
    // The statements' rows are held only once decided (ItemCount of them):
    // a team overview keeps a result per manager, and they would be most of it.
    bool itemsDecided = false;
    std::vector<Row> items;
    QList<int> bestItems;
    QList<int> worstItems;
    QList<int> widestItems;

    int recordCount() const;
    int flaggedCount() const;
    int flaggedLeftOutCount() const;

    // What this page tells of the subordinates and colleagues: for each of
    // History's keys, the sets of record ids whose sums it shows. Every item
    // decided counts, listed or not: the lists were chosen by their figures.
    std::array<QList<QStringList>, History::Keys> released() const;
};

// Every complete record whose subject is `subject`, compared scale by scale.
// With a history, nothing is shown that would, together with the pages
// released before, let anyone work out the mean of fewer than
// SmallestAnonymousGroup subordinates and colleagues.
Result compare(const QList<Record> &records, const QString &subject, const Options &options = {});
// The same of the records about `subject` already picked out (byManager()).
Result compare(
    const QList<const Record *> &aboutSubject, const QString &subject, const Options &options = {});

// Each manager's records, by normalizedName(), made in one pass: a norm or a
// team overview of every manager compares each without reading all records
// again for each.
using Managers = QHash<QString, QList<const Record *>>;
Managers byManager(const QList<Record> &records);

// What compare(), subjects() and a norm read of a record, as bytes, and the
// record they make again: it compares as the whole record does. Of the item
// times only whether each is known, and under ScaleProfile::FastAnswerMs, is
// kept; the rest of the record (the rater's details, the form's text, the
// start) is left out. A manager's records are sorted as these, a folder of
// them at a time.
QByteArray packed(const Record &record);
Record unpacked(QByteArrayView bytes);

// Everyone assessed in a complete record, once each, in alphabetical order:
// as spelled in their self-assessment, else their normalized name with each
// word capitalised (never one rater's own spelling).
QStringList subjects(const QList<Record> &records);
QStringList subjects(const Managers &managers);

} // namespace Comparison
