// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/TeamOverview.h"

#include "reports/ReportText.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace TeamOverview {

QList<Comparison::Result> build(const QList<Record> &records, const QStringList &subjects,
    const Comparison::Options &options, QStringList &unknown)
{
    QList<Comparison::Result> managers;
    // The overview shows no agreement nor any rater's range.
    Comparison::Options compared = options;
    compared.agreement = false;
    const Comparison::Managers about = Comparison::byManager(records);
    QSet<QString> seen;
    for (const QString &subject : subjects) {
        const QString name = Comparison::normalizedName(subject);
        if (seen.contains(name))
            continue;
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

    ExportTable::Cell cell(const Comparison::Cell &cell)
    {
        if (cell.mean)
            return *cell.mean;
        if (cell.shown == Comparison::Shown::NoRaters)
            return QString();
        return ReportText::cell(cell, false, ReportText::Style::Data);
    }

} // namespace

ExportTable table(const QList<Comparison::Result> &managers, const NormScores::Reference *norm)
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
    for (const Comparison::Result &manager : managers) {
        QList<ExportTable::Cell> cells { manager.subjectName, manager.subjectJob };
        for (int records : manager.records)
            cells << double(records);
        std::array<std::optional<NormScores::Score>, Scoring::ScaleCount> scores {};
        if (norm)
            scores = NormScores::placement(norm->norm, manager);
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const Comparison::Row &row = manager.rows[std::size_t(scale)];
            cells << cell(row.others) << cell(row.groups[Comparison::Self]);
            if (!norm)
                continue;
            if (const auto &score = scores[std::size_t(scale)]) {
                cells << score->percentile << double(score->stanine);
                if (score->tScore)
                    cells << *score->tScore;
                else
                    cells << QString();
            } else {
                cells << QString() << QString() << QString();
            }
        }
        exported.addRow(cells);
    }
    return exported;
}

} // namespace TeamOverview
