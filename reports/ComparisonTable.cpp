// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ComparisonTable.h"

#include "reports/ReportText.h"

using namespace Qt::Literals::StringLiterals;

namespace ComparisonTable {

namespace {

    // An absent figure becomes an empty text cell, so that it cannot be mistaken for a measured 0.
    ExportTable::Cell number(const std::optional<double> &value)
    {
        if (value)
            return *value;
        return QString();
    }

    // Three outcomes: the mean as a number, an empty cell where nobody rated, and otherwise the
    // wording from ReportText, which shows that a figure was held back.
    ExportTable::Cell mean(const Comparison::Cell &cell)
    {
        if (cell.mean)
            return *cell.mean;
        if (cell.shown == Comparison::Shown::NoRaters)
            return QString();
        return ReportText::cell(cell, false, ReportText::Style::Data);
    }

} // namespace

// The header and the rows are built separately and must agree in order and width: 3 leading
// columns, 5 for each of the 6 groups and the gap make 34, or 37 with a norm. A null norm leaves
// out the last three columns.
ExportTable table(const Comparison::Result &result, const NormScores::Reference *norm)
{
    // These labels must keep the order in which the cells are gathered below: the row's groups
    // first, then together, then others. A change in one place alone would put figures under the
    // wrong heading.
    const QStringList groups { u"Самооценка"_s, u"Подчиненные"_s, u"Руководитель"_s, u"Коллеги"_s,
        u"Подчиненные и коллеги"_s, u"Все другие"_s };
    // No comma in a heading: LibreOffice splits at commas too unless told otherwise.
    QStringList header { u"Оцениваемый"_s, u"Шкала"_s, u"Название шкалы"_s };
    for (const QString &group : groups) {
        header << group + u" среднее"_s << group + u" оценщиков"_s << group + u" rwg"_s
               << group + u" от"_s << group + u" до"_s;
    }
    header << u"Разница"_s;
    if (norm)
        header << u"Процентиль"_s << u"Станайн"_s << u"T-балл"_s;
    ExportTable exported(header);
    // Stays empty without a norm, and is then not read.
    std::array<std::optional<NormScores::Score>, Scoring::ScaleCount> scores {};
    if (norm)
        scores = NormScores::placement(norm->norm, result);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const Comparison::Row &row = result.rows[std::size_t(scale)];
        QList<ExportTable::Cell> cells { result.subjectName, QString(Scoring::scaleLetter(scale)),
            ReportText::scaleName(scale) };
        // The pointers refer into the caller's result, which outlives this loop, so no cell is
        // copied.
        QList<const Comparison::Cell *> shown;
        for (const Comparison::Cell &cell : row.groups)
            shown << &cell;
        shown << &row.together << &row.others;
        for (const Comparison::Cell *cell : std::as_const(shown)) {
            // A count that the page would not tell is not told here either.
            const bool counted = cell->mean || cell->shown == Comparison::Shown::NoRaters;
            // Five cells per group, in the order of the headings. A withheld mean leaves the count
            // empty, while a group without raters still gets its count.
            cells << mean(*cell) << (counted ? ExportTable::Cell(double(cell->raters)) : QString())
                  << number(cell->rwg) << number(cell->lowest) << number(cell->highest);
        }
        cells << number(row.gap);
        if (norm) {
            const auto &score = scores[std::size_t(scale)];
            if (score) {
                cells << score->percentile << double(score->stanine) << number(score->tScore);
            } else {
                // A scale without a score still needs three cells, or the row would be shorter
                // than the header.
                cells << QString() << QString() << QString();
            }
        }
        exported.addRow(cells);
    }
    return exported;
}

} // namespace ComparisonTable
