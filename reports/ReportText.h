// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include <QStringList>

struct Record;

namespace Comparison {
struct Cell;
struct Row;
struct Result;
} // namespace Comparison

// How numbers, dates and names appear on the report pages and in the terminal
// table, which follow Russian conventions (decimal comma, the minus sign, day
// first), and in the files other programs read (decimal comma, hyphen-minus).
namespace ReportText {

// The terminal table has short words of its own where a cell has no number
// ("<3", "-"); a file keeps the page's words with plain spaces.
enum class Style { Page, Terminal, Data };

QString decimal(double value, Style style = Style::Page); // "4,25", "−0,50"; "-0,50" as Data
QString signedDecimal(double value, Style style = Style::Page); // "+1,25", "−0,50", "0,00"
QString total(double value); // "37", "−5", or "36,50" should a total not be whole
QString dateTime(const QDateTime &when); // "22.12.2026 10:20"
QString date(const QDateTime &when); // "22.12.2026"
QString groupTitle(int group); // "Самооценка", "Подчиненные", ...
// One rater of a group, as the exports and the roster word it: "самооценка",
// "подчиненный", "руководитель", "коллега".
QString raterWord(int group);
QString scaleName(int scale); // as the questionnaire stores it, letter first
QString scaleRange(int firstScale, int lastScale); // "А–O"
QString nameAndJob(const QString &name, const QString &job);
// Where an assessment stands, as the listing and the window's list say it:
// "завершена", "завершена (по журналу)", "не завершена (40 из 145)", or
// "идет оценка (40 из 145)" while a window holds it.
QString status(const Record &record);

// One mark for each meaning, the same on the pages, in the practitioner's
// window and on the command line, each explained where it is used.
QString flagMark(); // "⚑": a rating whose data-quality flags are raised
QString gapMark(double gap); // "▲" self a point or more above all others, "▼" below
QString unfavourableMark(); // "выше — хуже", said beside T wherever its value shows
// "≠": the raters behind a mean disagree (rwg below Agreement::Disagreement),
// so that the mean is read as no consensus.
QString disagreementMark();

// How T reads where gaps or percentiles are shown: a positive gap and a high
// percentile mean the opposite of what they mean on every other scale.
QString tensionReading(bool gaps, bool percentiles);

// A cell of the comparison: "4,25 (3)", "4,25" without the count, "менее 3"
// (with a no-break space; "<3" in a terminal) for too few raters, "вместе" for a group shown only
// with the other anonymous group, "скрыто" for an "all others" that would give a small group away,
// "—" ("-") for none.
QString cell(const Comparison::Cell &cell, bool showCount, Style style = Style::Page);

// The raters counted per group, as the comparison lets them be told:
// "подчиненные — 4 (⚑ 1)" on a page, "подчиненные 4 (с ⚑: 1)" in a terminal;
// subordinates and colleagues as one count, or with their marks together,
// where the group's own would give a rater away.
QStringList raterCounts(const Comparison::Result &result, Style style = Style::Page);
// What was left out on request, "не учтено записей с ⚑: 2 (подчиненные — 1, коллеги — 1)",
// and flagged ratings kept because too few raters would have been left; empty
// when nothing is to be said.
QStringList leftOutNotes(const Comparison::Result &result, Style style = Style::Page);

} // namespace ReportText
