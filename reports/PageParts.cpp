// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PageParts.h"

#include "reports/ReportText.h"
#include "reports/ScaleMeanings.h"
#include "reports/ScaleProfile.h"

#include <QDateTime>

#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace PageColours;

namespace PageParts {

// Any `firstScale` other than 0 gets the second title; the value does not set where the range
// starts.
QString blockTitle(int firstScale)
{
    if (firstScale == 0) {
        return ReportText::scaleRange(0, FirstPartTwoScale - 1)
            + u"   Практика руководителя (пункты 1–100)"_s;
    }
    return ReportText::scaleRange(FirstPartTwoScale, Scoring::ScaleCount - 1)
        + u"   Мотивация и настрой коллектива (пункты 101–145)"_s;
}

void drawScaleName(
    PageSheet &sheet, int scale, double x, double y, double width, double height, double points)
{
    const QString name = ReportText::scaleName(scale);
    double room = width;
    if (ScaleMeanings::higherIsUnfavourable(scale)) {
        // Set before the measuring, because textWidth() uses the painter's current font.
        sheet.setFont(points - 1.5, false, true);
        const QString mark = ReportText::unfavourableMark();
        const double markWidth = sheet.textWidth(mark) + 1;
        sheet.text(x + width - markWidth, y, markWidth, height, Qt::AlignRight | Qt::AlignVCenter,
            mark, SecondInk);
        // The mark takes its own width and a gap from the name. With a `width` of 78 and a mark 10
        // mm wide, `markWidth` is 11 and the name gets 66.
        room -= markWidth + 1;
    }
    // Also leaves the chosen font set for the drawing below. A name still too wide at the smallest
    // size wraps within `room`.
    sheet.fitFont(name, room, points, points - 1.5, false);
    sheet.text(x, y, room, height, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, name);
}

// Measures and draws in the font the caller has set, so setFont() must come first. The caller can
// move down by the returned height.
double paragraph(
    PageSheet &sheet, double x, double y, double width, const QString &text, const QColor &colour)
{
    const QRectF bounds = sheet.painter().boundingRect(
        sheet.rect(x, y, width, 100), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // The extra millimetre gives the last line some slack against rounding; it is not part of the
    // height returned.
    sheet.text(x, y, width, sheet.toMm(bounds.height()) + 1,
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, colour);
    return sheet.toMm(bounds.height());
}

// Halves round away from zero: 62.5 gives 63.
QString percentText(double percent)
{
    return QString::number(std::lround(percent));
}

// Keeps 25 mm free at the right for the program's name. The title first shrinks from 14 to 10
// points, and is cut with an ellipsis if it is still too long.
void drawTitleLine(PageSheet &sheet, double left, double right, const QString &title)
{
    sheet.fitFont(title, right - left - 25, 14, 10, true);
    sheet.text(left, 9, right - left - 25, 8, Qt::AlignLeft | Qt::AlignVCenter,
        sheet.elided(title, right - left - 25));
    sheet.setFont(9);
    sheet.text(
        left, 9, right - left, 8, Qt::AlignRight | Qt::AlignVCenter, u"KVIR.QEL"_s, SecondInk);
}

void drawFooter(
    PageSheet &sheet, double left, double right, double y, const QString &what, int page, int pages)
{
    sheet.setFont(7);
    QString leftText = u"KVIR.QEL %1 · %2"_s.arg(QStringLiteral(KVIR_VERSION), what);
    if (pages > 1)
        leftText += u" · страница %1\u00A0из\u00A0%2"_s.arg(page).arg(pages);
    sheet.text(left, y, right - left, 4, Qt::AlignLeft | Qt::AlignVCenter, leftText, SecondInk);
    sheet.text(left, y, right - left, 4, Qt::AlignRight | Qt::AlignVCenter,
        u"Страница создана %1"_s.arg(ReportText::dateTime(QDateTime::currentDateTime())),
        SecondInk);
}

// The percent signs in the text are followed by a space or punctuation, not a digit, so arg() does
// not take them for places to fill. A valid `frozen` date chooses the wording for a saved norm.
QString normNote(const NormScores::Reference &norm, const QString &what)
{
    QString note = u"Процентиль — доля руководителей организации, у которых «все другие» оценили "
                   u"шкалу ниже, чем %1 (равные — наполовину); станайн — та же доля по девяти "
                   u"ступеням (1 — нижние 4 %, 5 — средние 20 %, 9 — верхние 4 %). "_s.arg(what);
    note += norm.frozen.isValid() ? u"Норма сохранена %1: "_s.arg(ReportText::date(norm.frozen))
                                  : u"Норма по этой папке результатов: "_s;
    note += u"%1 руководителей, у которых «все другие» показаны по всем шкалам, оценки с %2 по %3"_s
                .arg(norm.norm.managers)
                .arg(ReportText::date(norm.firstFinished), ReportText::date(norm.lastFinished));
    if (norm.excludeFlagged)
        note += u", без оценок с %1"_s.arg(ReportText::flagMark());
    return note + u'.';
}

QString normPlaceText(double percentile)
{
    // The stanine is taken from the percentile before rounding, so the rounded figure shown may
    // lie on the other side of a step.
    return percentText(percentile) + u" / "_s + QString::number(NormScores::stanine(percentile));
}

// Built from the constants themselves, so the explanation changes with them.
QString flagThresholds()
{
    return u"от %1 ответов быстрее 1\u00A0с, от %2 одинаковых оценок подряд, от %3\u00A0% крайних оценок"_s
        .arg(ScaleProfile::FastAnswersFlagged)
        .arg(ScaleProfile::RunFlagged)
        .arg(ScaleProfile::ExtremePercentFlagged);
}

} // namespace PageParts
