// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/ReportPainter.h"

#include "reports/PageAxis.h"
#include "reports/PageParts.h"
#include "reports/PageSheet.h"
#include "reports/ReportText.h"
#include "reports/ScaleMeanings.h"
#include "reports/ScaleProfile.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace PageColours;
using namespace PageParts;

namespace {

// --- profile of one record -------------------------------------------------

// Where the columns right of the chart stand; narrower bars make room for
// the percentiles.
struct ProfileColumns
{
    double barWidth;
    double meanLeft;
    double meanWidth;
    double totalLeft;
    double totalWidth;
    double percentLeft;
    double percentWidth;

    explicit ProfileColumns(bool percentiles)
    {
        using namespace ProfileLayout;
        percentWidth = percentiles ? 16 : 0;
        const double right = Right - percentWidth;
        barWidth = percentiles ? 50 : 63;
        meanLeft = BarLeft + barWidth + 2;
        meanWidth = 14;
        totalLeft = meanLeft + meanWidth + 1;
        totalWidth = right - totalLeft;
        percentLeft = right;
    }
};

double drawProfileHeader(
    PageSheet &sheet, const Record &record, const ReportPainter::ProfileOptions &options)
{
    using namespace ProfileLayout;
    // One subordinate's or colleague's answers are theirs alone: their page is
    // the practitioner's, and says so where it cannot be missed.
    const bool practitionersOnly = ReportPainter::isPractitionersOnly(record);
    sheet.setFont(15, true);
    sheet.text(Left, 12, Right - Left, 9, Qt::AlignLeft | Qt::AlignVCenter, u"Профиль по шкалам"_s);
    sheet.setFont(9, practitionersOnly);
    sheet.text(Left, 12, Right - Left, 9, Qt::AlignRight | Qt::AlignVCenter,
        practitionersOnly ? ReportPainter::PractitionersOnlyMark : u"KVIR.QEL"_s,
        practitionersOnly ? Ink : SecondInk);

    const QString formText = record.formText.simplified().isEmpty() ? u"форма %1"_s.arg(record.form)
                                                                    : record.formText.simplified();
    QList<std::pair<QString, QString>> lines {
        { u"Форма оценки"_s, formText },
        { record.form == 0 ? u"Участник"_s : u"Оцениваемый"_s,
            ReportText::nameAndJob(record.subjectName, record.subjectJob) },
    };
    // The page of someone else's rating goes back to the person rated: the
    // minute it was finished could tell them who sat at the computer, so an
    // anonymous page gives the day only.
    const bool anonymous = record.form != 0 && !options.showAssessor;
    const QString assessor = ReportText::nameAndJob(record.assessorName, record.assessorJob);
    if (anonymous)
        lines.append({ u"Оценивающий"_s, QString() });
    else if (record.form != 0 && !assessor.isEmpty())
        lines.append({ u"Оценивающий"_s, assessor });
    // A record read from its journal says so: its file was never written.
    lines.append({ u"Завершено"_s,
        (anonymous ? ReportText::date(record.finished) : ReportText::dateTime(record.finished))
            + (record.unsealed ? u" (восстановлено по журналу)"_s : QString()) });
    // The id joins the page to the file it came from: only on the
    // practitioner's own copies.
    if (practitionersOnly || options.showAssessor)
        lines.append({ u"Запись"_s, record.id });

    double y = 23;
    for (const auto &[label, value] : std::as_const(lines)) {
        sheet.setFont(9);
        sheet.text(Left, y, 30, 5, Qt::AlignLeft | Qt::AlignVCenter, label + u':', SecondInk);
        if (value.isEmpty()) {
            sheet.setFont(9, false, true);
            sheet.text(Left + 31, y, Right - Left - 31, 5, Qt::AlignLeft | Qt::AlignVCenter,
                practitionersOnly ? u"не указан"_s : u"не указан (страница для оцениваемого)"_s,
                SecondInk);
        } else {
            sheet.fitFont(value, Right - Left - 31, 10, 7.5, label != u"Запись"_s);
            sheet.text(Left + 31, y, Right - Left - 31, 5, Qt::AlignLeft | Qt::AlignVCenter,
                sheet.elided(value, Right - Left - 31));
        }
        y += 5;
    }
    y += 2;
    sheet.line(Left, y, Right, y, 0.3, Ink);
    return y + 1.5;
}

double drawProfileChart(PageSheet &sheet, const Record &record, const NormScores::Reference *norm,
    double top, QStringList &partial)
{
    using namespace ProfileLayout;
    const ProfileColumns columns(norm != nullptr);
    const PageAxis axis { BarLeft, columns.barWidth };
    const auto scores = ScaleProfile::scaleScores(record);

    double y = top;
    sheet.setFont(7.5, true);
    sheet.text(Left, y, NameWidth, 8, Qt::AlignLeft | Qt::AlignBottom, u"Шкала"_s);
    sheet.text(
        columns.meanLeft, y, columns.meanWidth, 8, Qt::AlignRight | Qt::AlignBottom, u"Среднее"_s);
    sheet.text(columns.totalLeft, y, columns.totalWidth, 8, Qt::AlignRight | Qt::AlignBottom,
        u"Сумма /\nпунктов"_s);
    if (norm) {
        sheet.text(columns.percentLeft, y, columns.percentWidth, 8,
            Qt::AlignRight | Qt::AlignBottom, u"Процен-\nтиль / ст."_s);
    }
    sheet.setFont(7.5);
    sheet.text(BarLeft - 4, y, columns.barWidth + 8, 4, Qt::AlignCenter,
        u"средняя оценка по пунктам шкалы"_s, SecondInk);
    axis.drawTicks(sheet, y + 4, 4);
    y += 8.5;

    for (const auto &[first, last] : { std::pair { 0, FirstPartTwoScale - 1 },
             std::pair { FirstPartTwoScale, Scoring::ScaleCount - 1 } }) {
        sheet.setFont(9.5, true);
        sheet.text(Left, y, Right - Left, 7, Qt::AlignLeft | Qt::AlignVCenter, blockTitle(first));
        y += 7;
        const double blockTop = y;
        for (int scale = first; scale <= last; ++scale) {
            const double rowTop = blockTop + (scale - first) * RowHeight;
            if ((scale - first) % 2 == 1)
                sheet.fill(Left, rowTop, Right - Left, RowHeight, Stripe);
        }
        const double blockBottom = blockTop + (last - first + 1) * RowHeight;
        axis.drawGrid(sheet, blockTop, blockBottom);

        for (int scale = first; scale <= last; ++scale) {
            const double rowTop = blockTop + (scale - first) * RowHeight;
            const ScaleProfile::ScaleScore &score = scores[std::size_t(scale)];
            drawScaleName(sheet, scale, Left, rowTop, NameWidth, RowHeight, 8.5);
            if (score.mean) {
                const double barTop = rowTop + (RowHeight - BarHeight) / 2;
                const double end = axis.at(*score.mean);
                sheet.box(BarLeft, barTop, std::max(end - BarLeft, 0.4), BarHeight, BarFill, 0.2);
                sheet.setFont(9.5, true);
                sheet.text(columns.meanLeft, rowTop, columns.meanWidth, RowHeight,
                    Qt::AlignRight | Qt::AlignVCenter, ReportText::decimal(*score.mean));
            } else {
                sheet.setFont(8, false, true);
                sheet.text(BarLeft + 2, rowTop, columns.barWidth, RowHeight,
                    Qt::AlignLeft | Qt::AlignVCenter, u"нет оценок"_s, SecondInk);
            }
            QString totalText
                = ReportText::total(score.total) + u" / "_s + QString::number(score.items);
            if (score.answered < score.items) {
                totalText += u'*';
                partial << u"%1 — %2\u00A0из\u00A0%3"_s.arg(Scoring::scaleLetter(scale))
                               .arg(score.answered)
                               .arg(score.items);
            }
            sheet.setFont(8.5);
            sheet.text(columns.totalLeft, rowTop, columns.totalWidth, RowHeight,
                Qt::AlignRight | Qt::AlignVCenter, totalText);
            if (norm) {
                const QString percent = score.mean
                    ? normPlaceText(Norms::percentile(norm->norm, scale, *score.mean))
                    : u"—"_s;
                sheet.setFont(8.5);
                sheet.text(columns.percentLeft, rowTop, columns.percentWidth, RowHeight,
                    Qt::AlignRight | Qt::AlignVCenter, percent);
            }
        }
        y = blockBottom + 1.5;
    }
    axis.drawTicks(sheet, y - 1.5, 4);
    return y + 3;
}

void drawFlagLine(PageSheet &sheet, double y, bool flagged, const QString &text)
{
    using namespace ProfileLayout;
    if (flagged) {
        sheet.setFont(9, true);
        sheet.text(Left, y, 5, 5, Qt::AlignLeft | Qt::AlignVCenter, ReportText::flagMark());
    }
    sheet.fitFont(text, Right - Left - 5, 9, 7, flagged);
    sheet.text(Left + 5, y, Right - Left - 5, 5, Qt::AlignLeft | Qt::AlignVCenter, text);
}

double drawQualityFlags(PageSheet &sheet, const Record &record, double top)
{
    using namespace ProfileLayout;
    const ScaleProfile::QualityFlags flags = ScaleProfile::qualityFlags(record);
    double y = top;
    sheet.line(Left, y, Right, y, 0.3, Ink);
    y += 1;
    sheet.setFont(10, true);
    sheet.text(Left, y, Right - Left, 6, Qt::AlignLeft | Qt::AlignVCenter,
        u"Качество данных: признаки для проверки, а не оценка ответов"_s);
    y += 6.5;

    QString fast;
    if (flags.timed == 0) {
        fast = u"Время ответов не записано."_s;
    } else {
        fast
            = u"Ответы быстрее 1\u00A0с (от показа пункта до нажатия «Продолжение»): %1\u00A0из\u00A0%2 пунктов"_s
                  .arg(flags.fast)
                  .arg(flags.timed);
        if (flags.timed < Scoring::ItemCount)
            fast += u" с известным временем"_s;
    }
    drawFlagLine(sheet, y, flags.fastFlagged(), fast);
    y += 5;

    QString run = u"Самая длинная серия одинаковых оценок подряд: %1"_s.arg(flags.longestRun);
    if (flags.longestRun > 0) {
        run += u" (оценка %1, пункты %2–%3)"_s.arg(flags.runScore)
                   .arg(flags.runFirstItem)
                   .arg(flags.runFirstItem + flags.longestRun - 1);
    }
    drawFlagLine(sheet, y, flags.runFlagged(), run);
    y += 5;

    drawFlagLine(sheet, y, flags.extremeFlagged(),
        u"Крайние оценки (1 или 7): %1\u00A0из\u00A0%2 оцененных пунктов (%3\u00A0%)"_s
            .arg(flags.extreme)
            .arg(flags.scored)
            .arg(flags.extremePercent()));
    y += 5;
    drawFlagLine(sheet, y, false,
        u"Пункты без оценки (0 — нет ответа, −1 — выбор снят): %1"_s.arg(flags.unscored));
    y += 5.5;

    sheet.setFont(7.5);
    sheet.text(Left, y, Right - Left, 4, Qt::AlignLeft | Qt::AlignVCenter,
        ReportText::flagMark() + u" — признак для проверки: "_s + flagThresholds() + u'.',
        SecondInk);
    return y + 5;
}

} // namespace

namespace ReportPainter {

bool isPractitionersOnly(const Record &record)
{
    return record.form == Comparison::Subordinates || record.form == Comparison::Colleagues;
}

void paintProfile(
    QPainter &painter, double dpi, const Record &record, const ProfileOptions &options)
{
    using namespace ProfileLayout;
    PageSheet sheet(painter, dpi);
    double y = drawProfileHeader(sheet, record, options);
    QStringList partial;
    y = drawProfileChart(sheet, record, options.norm, y, partial);
    y = drawQualityFlags(sheet, record, y);

    sheet.setFont(7.5);
    QString method = u"Среднее — сумма оценок от 1 до 7, деленная на число оцененных пунктов "
                     u"шкалы; пункты без оценки (0 или −1) в среднее не входят. Сумма — как ее "
                     u"подсчитала программа."_s;
    if (!partial.isEmpty())
        method += u" * Оценены не все пункты: "_s + partial.join(u"; "_s) + u'.';
    if (options.norm)
        method += u' ' + normNote(*options.norm, u"в этой оценке"_s);
    method += u' ' + ReportText::tensionReading(false, options.norm != nullptr);
    paragraph(sheet, Left, y, Right - Left, method, SecondInk);
    drawFooter(sheet, Left, Right, 288, u"профиль одной записи"_s, 1, PagesPerReport);
}

} // namespace ReportPainter
