// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/CampaignMatch.h"

#include "reports/Comparison.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The most edits still taken for a typo: two, or one in eight letters of a
// long name. Two managers whose names are this close are both suggested,
// never one picked.
int typoLimit(const QString &name)
{
    // Length counts the spaces of the normalised name too, and the division rounds down: 23
    // characters still allow 2 edits, 24 allow 3.
    return std::max(2, int(name.size() / 8));
}

QStringList words(const QString &normalized)
{
    // Dots part words as spaces do, so "о.н." and "о. н." both give "о" and "н"; the empty piece
    // after the last dot is dropped.
    static const QRegularExpression Separators(u"[\\s.]+"_s);
    return normalized.split(Separators, Qt::SkipEmptyParts);
}

bool initialsMatch(const QStringList &initials, const QStringList &givenNames)
{
    // Fewer initials than given names still match ("иванова о." for a full name with a
    // patronymic), more never do. Their order counts: each is held against the given name in the
    // same place.
    if (initials.isEmpty() || initials.size() > givenNames.size())
        return false;
    for (qsizetype at = 0; at < initials.size(); ++at) {
        if (initials.at(at).size() != 1 || !givenNames.at(at).startsWith(initials.at(at)))
            return false;
    }
    return true;
}

// "он" typed for "о. н.": initials written together, without dots.
QStringList splitInitials(const QStringList &typed)
{
    QStringList split;
    for (const QString &word : typed) {
        // Only a two-word text is split, and in it only words of two or three letters: "иванова
        // он" becomes "иванова", "о", "н", while a text of three words stays as typed.
        if (word.size() <= 3 && word.size() > 1 && typed.size() == 2) {
            for (const QChar letter : word)
                split << QString(letter);
        } else {
            split << word;
        }
    }
    return split;
}

} // namespace

namespace CampaignMatch {

int editDistance(const QString &a, const QString &b)
{
    // One row of the edit table is enough: before each pass row[j] holds the edits from the
    // letters of `a` read so far to the first j letters of `b`. The extra cell stands for an empty
    // prefix, so an empty `b` gives the length of `a`.
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // Keeps the cell up and to the left, which the pass overwrites before it is needed. From
        // "он" to "о" the row goes from 0 1 to 1 0, then to 2 1: one edit.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            row[std::size_t(j)] = std::min({ above + 1, row[std::size_t(j - 1)] + 1,
                diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1) });
            diagonal = above;
        }
    }
    return row.back();
}

bool initialsOf(const QString &typed, const QString &full)
{
    const QStringList name = words(full);
    QStringList given = splitInitials(words(typed));
    // The surname and at least one more word are needed on both sides; this also keeps first() and
    // last() below off an empty list.
    if (name.size() < 2 || given.size() < 2)
        return false;
    const QStringList givenNames = name.mid(1);
    // The surname first ("Иванова О. Н.") or last ("О. Н. Иванова").
    if (given.first() == name.first() && initialsMatch(given.mid(1), givenNames))
        return true;
    return given.last() == name.first() && initialsMatch(given.first(given.size() - 1), givenNames);
}

Placement place(const Campaign &campaign, const Record &record)
{
    // Starts as Outside, which the early return for dates and forms relies on. Corrections are
    // looked at before either, so a record started on another day still counts once assigned.
    Placement placement;
    // The last correction not undone that names the record decides.
    for (auto it = campaign.corrections.crbegin(); it != campaign.corrections.crend(); ++it) {
        // Passing over an undone correction lets the one made before it decide again.
        if (it->undone())
            continue;
        if (it->kind == Campaign::Kind::Exclude && it->records.contains(record.id)) {
            placement.how = How::LeftOut;
            placement.reason = it->reason;
            placement.correction = it->number;
            return placement;
        }
        if (it->kind != Campaign::Kind::Assign)
            continue;
        for (const Campaign::Move &move : it->moves) {
            // A manager who has left the roster takes no record.
            if (move.record == record.id && campaign.manager(move.manager)) {
                placement.how = How::Assigned;
                placement.manager = move.manager;
                placement.group = move.group;
                placement.correction = it->number;
                return placement;
            }
        }
    }
    // The form becomes the group of an exact match, and groups serve as array indexes in
    // CampaignStatus, so a form outside 0 to 3 must not get past here.
    if (!campaign.inDates(record.started) || record.form < 0 || record.form >= Campaign::GroupCount)
        return placement;

    const QString typed = Comparison::normalizedName(record.subjectName);
    for (const Campaign::Manager &manager : campaign.managers) {
        // Renamed managers are matched by the roster's spelling as well as the newer ones, so
        // records typed before a rename keep their place. If two managers share a spelling, the
        // first in the roster takes the record.
        const QStringList names = campaign.spellings(manager.id);
        if (std::none_of(names.begin(), names.end(),
                [&](const QString &name) { return Comparison::normalizedName(name) == typed; }))
            continue;
        placement.how = How::Exact;
        placement.manager = manager.id;
        placement.group = record.form;
        // The wrong form picked: the roster names the rater in another group.
        const QString assessor = Comparison::normalizedName(record.assessorName);
        if (!assessor.isEmpty() && record.form != Campaign::Self) {
            QList<int> named;
            for (const Campaign::Rater &rater : manager.raters) {
                if (Comparison::normalizedName(rater.name) == assessor
                    && !named.contains(rater.group))
                    named << rater.group;
            }
            // A rater named in the record's own group as well raises no doubt. Otherwise the
            // record still counts in the group of its form, and the other groups are only
            // suggested.
            if (!named.isEmpty() && !named.contains(record.form)) {
                for (const int group : named)
                    placement.suggestions
                        << Suggestion { manager.id, group, Suggestion::Reason::NamedRater, 0 };
            }
        }
        return placement;
    }

    placement.how = How::Unassigned;
    // An empty name is within two edits of any two-letter one, so it would draw suggestions that
    // mean nothing.
    if (typed.isEmpty())
        return placement;
    for (const Campaign::Manager &manager : campaign.managers) {
        // Stays -1 until some spelling is within the limit, then holds the distance of the closest
        // one.
        int best = -1;
        bool initials = false;
        for (const QString &name : campaign.spellings(manager.id)) {
            const QString full = Comparison::normalizedName(name);
            const int distance = editDistance(typed, full);
            if (distance <= typoLimit(full) && (best < 0 || distance < best))
                best = distance;
            initials = initials || initialsOf(typed, full);
        }
        // Initials go before a typo, and a manager is suggested once at most. Their distance of 0
        // sorts them ahead of typos, which are at least 1 here because equal names have returned
        // above.
        if (initials)
            placement.suggestions << Suggestion { manager.id, record.form,
                Suggestion::Reason::Initials, 0 };
        else if (best >= 0)
            placement.suggestions << Suggestion { manager.id, record.form, Suggestion::Reason::Typo,
                best };
    }
    // Stable, so managers equally close stay in roster order.
    std::stable_sort(placement.suggestions.begin(), placement.suggestions.end(),
        [](const Suggestion &a, const Suggestion &b) { return a.distance < b.distance; });
    return placement;
}

} // namespace CampaignMatch
