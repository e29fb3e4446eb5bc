// SPDX-License-Identifier: GPL-3.0-or-later
#include "Comparison.h"

#include "ScaleProfile.h"

#include <cmath>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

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

namespace {

    std::optional<double> meanOf(const QList<double> &values)
    {
        if (values.isEmpty())
            return std::nullopt;
        return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    }

    bool anonymous(int group)
    {
        return group == Subordinates || group == Colleagues;
    }

    // Each rater's scale mean weighs once in a group and in "others", whatever the
    // number of items they left unscored.
    Row compareScale(const std::array<QList<double>, GroupCount> &raterMeans)
    {
        Row row;
        QList<double> others;
        int heldBack = 0;
        for (int group = 0; group < GroupCount; ++group) {
            const QList<double> &means = raterMeans[std::size_t(group)];
            Cell &cell = row.groups[std::size_t(group)];
            cell.raters = int(means.size());
            cell.tooFew
                = anonymous(group) && cell.raters > 0 && cell.raters < SmallestAnonymousGroup;
            if (!cell.tooFew)
                cell.mean = meanOf(means);
            if (cell.tooFew)
                heldBack += cell.raters;
            if (group != Self)
                others << means;
        }

        row.others.raters = int(others.size());
        // "Others" minus every group on the page is the mean of the groups held
        // back. With the boss shown and one small group of subordinates hidden, that
        // difference is the hidden group's own mean, which is what hiding it was
        // meant to prevent. So "others" is shown only when nothing is held back, or
        // when what is held back is itself at least SmallestAnonymousGroup raters
        // (two small groups together), whose mean gives away no single person.
        if (others.isEmpty()) {
            row.othersShown = OthersShown::NoRaters;
        } else if (others.size() < SmallestAnonymousGroup) {
            row.othersShown = OthersShown::TooFewRaters;
            row.others.tooFew = true;
        } else if (heldBack > 0 && heldBack < SmallestAnonymousGroup) {
            row.othersShown = OthersShown::WouldExposeSmallGroup;
            row.others.tooFew = true;
        } else {
            row.othersShown = OthersShown::Yes;
            row.others.mean = meanOf(others);
        }

        const std::optional<double> &self = row.groups[Self].mean;
        if (self && row.others.mean) {
            row.gap = *self - *row.others.mean;
            // Marked by the value the page prints, so that a printed 1,00 is never
            // left unmarked by a rounding error below it.
            row.gapMarked = std::abs(std::round(*row.gap * 100.0)) >= MarkedGap * 100.0;
        }
        return row;
    }

} // namespace

Result compare(const QList<Record> &records, const QString &subject)
{
    Result result;
    const QString wanted = normalizedName(subject);
    std::array<std::array<QList<double>, GroupCount>, Scoring::ScaleCount> raterMeans;
    const Record *spelling = nullptr;

    for (const Record &record : records) {
        if (record.form < 0 || record.form >= GroupCount
            || normalizedName(record.subjectName) != wanted)
            continue;
        if (!record.complete) {
            ++result.incompleteLeftOut;
            continue;
        }
        ++result.records[std::size_t(record.form)];
        result.unsealed += record.unsealed ? 1 : 0;
        if (!spelling || (record.form == Self && spelling->form != Self))
            spelling = &record;
        if (!result.firstFinished.isValid() || record.finished < result.firstFinished)
            result.firstFinished = record.finished;
        if (!result.lastFinished.isValid() || record.finished > result.lastFinished)
            result.lastFinished = record.finished;

        const auto scores = ScaleProfile::scaleScores(record);
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            if (const auto mean = scores[std::size_t(scale)].mean)
                raterMeans[std::size_t(scale)][std::size_t(record.form)] << *mean;
        }
    }
    if (spelling) {
        result.subjectName = spelling->subjectName.simplified();
        result.subjectJob = spelling->subjectJob.simplified();
    }
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        result.rows[std::size_t(scale)] = compareScale(raterMeans[std::size_t(scale)]);
    return result;
}

} // namespace Comparison
