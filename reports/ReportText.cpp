// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportText.h"

#include "content/Resource.h"
#include "content/ScoringKey.h"
#include "reports/Comparison.h"
#include "results/Record.h"

#include <QLocale>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace ReportText {

namespace {

    // The locale is built on first use and shared by reference after that. Without the group
    // separator 1234.5 reads "1234,50", with no space inside the number.
    const QLocale &russian()
    {
        static const QLocale locale = [] {
            QLocale russian(QLocale::Russian, QLocale::Russia);
            russian.setNumberOptions(QLocale::OmitGroupSeparator);
            return russian;
        }();
        return locale;
    }

    // A text for people writes a negative number with the minus sign; a file
    // that other programs read keeps the hyphen-minus they parse.
    QString withMinusSign(QString number)
    {
        // Only a hyphen-minus in first position is replaced, so this must be given the bare
        // number, before anything is put in front of it.
        if (number.startsWith(u'-'))
            number[0] = u'−';
        return number;
    }

    // Rounded to the hundredth first, so that -0.004 reads as 0,00 and not -0,00.
    double hundredths(double value)
    {
        const double rounded = std::round(value * 100.0) / 100.0;
        // A rounded -0.0 compares equal to 0.0, which is how the sign is dropped here.
        return rounded == 0.0 ? 0.0 : rounded;
    }

} // namespace

QString decimal(double value, Style style)
{
    const QString number = russian().toString(hundredths(value), 'f', 2);
    return style == Style::Data ? number : withMinusSign(number);
}

// The plus is decided on the rounded value so that it agrees with the digits shown: 0.004 rounds
// to zero and gives "0,00", while 0.006 gives "+0,01". A negative value gets its sign from
// decimal(), whose second rounding changes nothing.
QString signedDecimal(double value, Style style)
{
    const double rounded = hundredths(value);
    return (rounded > 0 ? u"+"_s : QString()) + decimal(rounded, style);
}

QString total(double value)
{
    // The bound keeps the cast to qint64 well within range. Fractions, larger values and NaN,
    // which never equals its own floor, go through decimal() and show two places.
    if (value == std::floor(value) && std::abs(value) < 1e9)
        return withMinusSign(QString::number(qint64(value)));
    return decimal(value);
}

QString dateTime(const QDateTime &when)
{
    return when.isValid() ? when.toString(u"dd.MM.yyyy HH:mm"_s) : u"—"_s;
}

QString date(const QDateTime &when)
{
    return when.isValid() ? when.toString(u"dd.MM.yyyy"_s) : u"—"_s;
}

// The order of the tests matters. An unsealed record is reported as read from the journal even if
// it is also marked complete, and `running` only chooses the wording for a record that is neither.
// The no-break spaces keep "40 из 145" on one line.
QString status(const Record &record)
{
    // Every item answered, but the program was stopped while it wrote the
    // record: read from the journal, the totals reckoned from the answers.
    if (record.unsealed)
        return u"завершена (по журналу)"_s;
    if (record.complete)
        return u"завершена"_s;
    return u"%1 (%2\u00A0из\u00A0%3)"_s.arg(record.running ? u"идет оценка"_s : u"не завершена"_s)
        .arg(record.answeredCount())
        .arg(Scoring::ItemCount);
}

QString raterWord(int group)
{
    switch (group) {
    case Comparison::Self:
        return u"самооценка"_s;
    case Comparison::Subordinates:
        return u"подчиненный"_s;
    case Comparison::Boss:
        return u"руководитель"_s;
    case Comparison::Colleagues:
        return u"коллега"_s;
    default:
        return {};
    }
}

// Capitalised to stand alone as a title; raterCounts() and leftOutNotes() lower-case it for use
// inside a list. An unknown group gives an empty string.
QString groupTitle(int group)
{
    switch (group) {
    case Comparison::Self:
        return u"Самооценка"_s;
    case Comparison::Subordinates:
        return u"Подчиненные"_s;
    case Comparison::Boss:
        return u"Руководитель"_s;
    case Comparison::Colleagues:
        return u"Коллеги"_s;
    default:
        return {};
    }
}

QString scaleName(int scale)
{
    // The index is not checked here: `scale` has to be a valid position in Resource::ScaleNames.
    return QString::fromUtf8(Resource::ScaleNames[std::size_t(scale)]);
}

QString scaleRange(int firstScale, int lastScale)
{
    return QString(Scoring::scaleLetter(firstScale)) + u'–' + Scoring::scaleLetter(lastScale);
}

// Whitespace is trimmed and collapsed before the tests, so a job of spaces only counts as missing
// and leaves no dangling comma. With both parts empty the result is empty.
QString nameAndJob(const QString &name, const QString &job)
{
    const QString cleanName = name.simplified();
    const QString cleanJob = job.simplified();
    if (cleanJob.isEmpty())
        return cleanName;
    return cleanName.isEmpty() ? cleanJob : cleanName + u", "_s + cleanJob;
}

QString flagMark()
{
    return u"⚑"_s;
}

QString gapMark(double gap)
{
    // Zero falls to "▼", so the caller decides first whether a gap deserves a mark at all.
    return gap > 0 ? u"▲"_s : u"▼"_s;
}

QString unfavourableMark()
{
    return u"выше — хуже"_s;
}

QString disagreementMark()
{
    return u"≠"_s;
}

// The clauses are joined so that each combination reads as one sentence. The percentile clause
// follows a semicolon after the gap clause and a colon when it stands alone; with neither, only
// the opening statement and the full stop remain.
QString tensionReading(bool gaps, bool percentiles)
{
    QString text = u"На шкале T «Уровень напряженности» выше — хуже"_s;
    if (gaps) {
        text += u", и разница читается наоборот: ▲ значит, что сам оцениваемый видит в "
                u"коллективе больше напряженности, чем другие, ▼ — меньше"_s;
    }
    if (percentiles) {
        text += (gaps ? u"; "_s : u": "_s)
            + u"высокий процентиль на ней значит, что напряженность выше, чем у большинства "
              u"руководителей"_s;
    }
    return text + u'.';
}

// The reason in `shown` decides before the mean is looked at, so a withheld mean is never printed,
// whatever the cell holds. Both hidden cases use the same word, so the text does not tell which
// rule applied.
QString cell(const Comparison::Cell &cell, bool showCount, Style style)
{
    const bool page = style == Style::Page;
    const QString fewer = QString::number(Comparison::SmallestAnonymousGroup);
    switch (cell.shown) {
    case Comparison::Shown::Yes:
        // A cell that may be shown but has no mean leaves the switch and gets the same dash as a
        // group without raters.
        if (cell.mean) {
            return showCount ? u"%1 (%2)"_s.arg(decimal(*cell.mean, style)).arg(cell.raters)
                             : decimal(*cell.mean, style);
        }
        break;
    case Comparison::Shown::TooFew:
        if (style == Style::Terminal)
            return u'<' + fewer;
        return (page ? u"менее\u00A0"_s : u"менее "_s) + fewer;
    case Comparison::Shown::OnlyTogether:
        return u"вместе"_s;
    case Comparison::Shown::WouldExpose:
    case Comparison::Shown::GivenEarlier:
        return u"скрыто"_s;
    case Comparison::Shown::NoRaters:
        break;
    }
    return page ? u"—"_s : u"-"_s;
}

namespace {

    // The mark is added only for a positive `flagged`, so a caller that passes 0 gets the plain
    // count.
    QString counted(const QString &group, int count, int flagged, Style style)
    {
        const bool terminal = style == Style::Terminal;
        QString text = group + (terminal ? u" "_s : u" — "_s) + QString::number(count);
        if (flagged > 0)
            text += terminal ? u" (с %1: %2)"_s.arg(flagMark()).arg(flagged)
                             : u" (%1 %2)"_s.arg(flagMark()).arg(flagged);
        return text;
    }

    const QString TogetherTitle = u"подчиненные и коллеги"_s;

} // namespace

QStringList raterCounts(const Comparison::Result &result, Style style)
{
    using namespace Comparison;
    QStringList counts;
    for (int group = 0; group < GroupCount; ++group) {
        // When the two anonymous groups may only be counted together, neither gets a line of its
        // own. Their sum is written once, in the colleagues' place: 2 subordinates and 3
        // colleagues appear as a single 5.
        if (result.countsOnlyTogether && (group == Subordinates || group == Colleagues)) {
            if (group == Colleagues) {
                counts << counted(TogetherTitle,
                    result.records[Subordinates] + result.records[Colleagues],
                    result.flaggedTogether, style);
            }
            continue;
        }
        counts << counted(groupTitle(group).toLower(), result.records[std::size_t(group)],
            result.flagged[std::size_t(group)], style);
    }
    // The groups' sizes may be told separately while their flags may not; the joint number of
    // flagged ratings then gets an entry of its own. In the joint case above it is already part of
    // the count.
    if (!result.countsOnlyTogether && result.flaggedTogether > 0)
        counts << u"%1 с %2: %3"_s.arg(TogetherTitle, flagMark()).arg(result.flaggedTogether);
    return counts;
}

// The two notes are independent, so the list may hold none, one or both.
QStringList leftOutNotes(const Comparison::Result &result, Style style)
{
    using namespace Comparison;
    QStringList notes;
    if (const int leftOut = result.flaggedLeftOutCount()) {
        QStringList groups;
        for (int group = 0; group < GroupCount; ++group) {
            // Groups with nothing left out are skipped. The 0 keeps counted() from adding a mark,
            // since the sentence around the list already names it.
            if (const int count = result.flaggedLeftOut[std::size_t(group)])
                groups << counted(groupTitle(group).toLower(), count, 0, style);
        }
        if (result.flaggedLeftOutTogether > 0)
            groups << counted(TogetherTitle, result.flaggedLeftOutTogether, 0, style);
        notes << u"не учтено записей с %1: %2 (%3)"_s.arg(flagMark())
                     .arg(leftOut)
                     .arg(groups.join(u", "_s));
    }
    // Says only that flagged ratings were kept, without their number.
    if (result.flaggedKept) {
        notes << u"оценки подчиненных и коллег с %1 учтены: их так мало, что число "
                 u"неучтенных выдало бы оценщиков"_s.arg(flagMark());
    }
    return notes;
}

} // namespace ReportText
