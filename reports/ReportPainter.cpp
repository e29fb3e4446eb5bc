// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportPainter.h"

#include "ReportText.h"
#include "ScaleMeanings.h"
#include "ScaleProfile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both pages are laid out in millimetres and set in points, and reach the
// device through one scale factor; a PDF at 300 dpi and a PNG at 150 dpi then
// differ only in sharpness. Greys and shapes, never colour alone, tell things
// apart, so that a black-and-white print loses nothing.
const QColor Ink = Qt::black;
const QColor SecondInk(0x44, 0x44, 0x44);
const QColor Grid(0xb8, 0xb8, 0xb8);
const QColor Stripe(0xf1, 0xf1, 0xf1);
const QColor BarFill(0x9a, 0x9a, 0x9a);
const QColor OthersFill(0xc4, 0xc4, 0xc4);
const QColor MarkFill(0xea, 0xea, 0xea);

// It splits the 23 scales into a block of 15 (0 to 14) and one of 8 (15 to 22). The charts and the
// page of meanings take their block limits from it.
constexpr int FirstPartTwoScale = 15; // P: the first scale made of items 101 to 145

// Converts millimetres to device units for each drawing call. It borrows the painter, which must
// outlive it, and it is stateful: the font set last is the one that measuring, eliding and text()
// use, so setFont() or fitFont() has to come before them.
class Sheet
{
public:
    Sheet(QPainter &painter, double dpi)
        : m_painter(painter)
        , m_dpi(dpi)
    {
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::TextAntialiasing);
    }

    QPainter &painter() { return m_painter; }
    // At 300 dpi, 10 mm is 118.1 device units; at 150 dpi it is 59.1. toMm() is the exact inverse,
    // used for sizes that Qt reports in device units.
    double mm(double value) const { return value * m_dpi / 25.4; }
    double toMm(double deviceUnits) const { return deviceUnits * 25.4 / m_dpi; }
    QRectF rect(double x, double y, double width, double height) const
    {
        return { mm(x), mm(y), mm(width), mm(height) };
    }

    // The size is in points, which Qt converts with the device's own resolution, so it must not go
    // through mm(). Hinting is turned off because it would fit glyphs to the pixel grid, and line
    // widths would then differ between the PDF and the PNG.
    void setFont(double points, bool bold = false, bool italic = false)
    {
        QFont font;
        font.setFamilies({ u"Liberation Sans"_s, u"DejaVu Sans"_s });
        font.setStyleHint(QFont::SansSerif);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setPointSizeF(points);
        font.setBold(bold);
        font.setItalic(italic);
        m_painter.setFont(font);
    }

    double textWidth(const QString &text) const
    {
        // Measured against the painter's device, not the screen: the two may have different
        // resolutions, and the width would then not match what is drawn.
        return toMm(QFontMetricsF(m_painter.font(), m_painter.device()).horizontalAdvance(text));
    }

    // What fits on one line of `width`, cut with an ellipsis: a name typed by a
    // participant may be any length.
    QString elided(const QString &text, double width) const
    {
        // Text that already fits comes back unchanged. The cut is worked out in the current font,
        // so the text has to be drawn before the font changes.
        return QFontMetricsF(m_painter.font(), m_painter.device())
            .elidedText(text, Qt::ElideRight, mm(width));
    }

    // Shrinks the type, not the text: a scale name is never cut short.
    void fitFont(const QString &text, double width, double points, double smallest, bool bold)
    {
        // The font stays set at the size found, ready for the drawing call that follows. At
        // `smallest` the text may still be too wide, so callers then wrap or elide it. From 8.5
        // down to 7 there are at most six steps of a quarter point.
        setFont(points, bold);
        while (points > smallest && textWidth(text) > width) {
            points -= 0.25;
            setFont(points, bold);
        }
    }

    // The pen is set on each call, so a colour left behind by line() or box() does not matter
    // here. The font is not set: it is whatever the caller chose last.
    void text(double x, double y, double width, double height, int flags, const QString &text,
        const QColor &colour = Ink)
    {
        m_painter.setPen(colour);
        m_painter.drawText(rect(x, y, width, height), flags, text);
    }

    void line(double x1, double y1, double x2, double y2, double width, const QColor &colour,
        Qt::PenStyle style = Qt::SolidLine)
    {
        // A flat cap ends the line exactly at its coordinates; a square one would push grid lines
        // past the top and bottom of their block.
        QPen pen(colour, mm(width), style, Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(QPointF(mm(x1), mm(y1)), QPointF(mm(x2), mm(y2)));
    }

    void fill(double x, double y, double width, double height, const QColor &colour)
    {
        // fillRect draws no outline and leaves the pen and brush as they were, which suits stripes
        // and shades that lie side by side.
        m_painter.fillRect(rect(x, y, width, height), colour);
    }

    void box(
        double x, double y, double width, double height, const QColor &fillColour, double penWidth)
    {
        // The outline is centred on the edge, so half the pen's width falls outside the rectangle.
        // The brush is cleared afterwards so that shapes drawn later are not filled by accident.
        m_painter.setPen(QPen(Ink, mm(penWidth)));
        m_painter.setBrush(fillColour);
        m_painter.drawRect(rect(x, y, width, height));
        m_painter.setBrush(Qt::NoBrush);
    }

private:
    QPainter &m_painter;
    double m_dpi;
};

// The 1-to-7 axis of a chart, placed in millimetres.
struct Axis
{
    double left;
    double width;

    // On an axis at 97 mm that is 63 mm wide, a score of 4 stands at 97 + 3/6 * 63 = 128.5 mm. A
    // score outside the range is held at the nearer end, so a bar or marker cannot leave the
    // chart.
    double at(double score) const
    {
        const double clamped = std::clamp(
            score, double(ScaleProfile::LowestScore), double(ScaleProfile::HighestScore));
        return left
            + (clamped - ScaleProfile::LowestScore)
            / (ScaleProfile::HighestScore - ScaleProfile::LowestScore) * width;
    }

    // Call this after the stripes and before the bars: the stripes would cover the lines, while
    // the bars are meant to cover them. The middle of the scale, 4, is told apart by a darker
    // dashed line.
    void drawGrid(Sheet &sheet, double top, double bottom) const
    {
        for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score) {
            const bool middle = score == 4;
            sheet.line(at(score), top, at(score), bottom, middle ? 0.25 : 0.15,
                middle ? SecondInk : Grid, middle ? Qt::DashLine : Qt::SolidLine);
        }
    }

    // Each number is centred in a 6 mm box around its grid line. On the narrowest chart, 50 mm
    // wide, the lines are 8.3 mm apart, so the boxes do not meet. The call changes the current
    // font.
    void drawTicks(Sheet &sheet, double y, double height) const
    {
        sheet.setFont(7.5);
        for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score)
            sheet.text(at(score) - 3, y, 6, height, Qt::AlignCenter, QString::number(score));
    }
};

// `firstScale` is the first scale of a block: 0 selects the first title, and any other value
// selects the second. The item ranges in the titles are fixed text and have to agree with
// FirstPartTwoScale.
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
    Sheet &sheet, int scale, double x, double y, double width, double height, double points)
{
    const QString name = ReportText::scaleName(scale);
    double room = width;
    if (ScaleMeanings::higherIsUnfavourable(scale)) {
        sheet.setFont(points - 1.5, false, true);
        const QString mark = ReportText::unfavourableMark();
        const double markWidth = sheet.textWidth(mark) + 1;
        sheet.text(x + width - markWidth, y, markWidth, height, Qt::AlignRight | Qt::AlignVCenter,
            mark, SecondInk);
        room -= markWidth + 1;
    }
    sheet.fitFont(name, room, points, points - 1.5, false);
    sheet.text(x, y, room, height, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, name);
}

// Text that wraps within `width`, its height in millimetres.
double paragraph(
    Sheet &sheet, double x, double y, double width, const QString &text, const QColor &colour = Ink)
{
    // The 100 mm are only a box to lay the text out in; what counts is the height of the rectangle
    // that comes back. The text is measured in the current font, so the caller sets the font
    // first.
    const QRectF bounds = sheet.painter().boundingRect(
        sheet.rect(x, y, width, 100), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    // The extra millimetre gives the last line room against rounding. It is not part of the
    // returned height, so callers add their own spacing.
    sheet.text(x, y, width, sheet.toMm(bounds.height()) + 1,
        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, colour);
    return sheet.toMm(bounds.height());
}

QString percentText(double percent)
{
    // Rounded to a whole number, with halves going up: 62.5 prints as 63.
    return QString::number(std::lround(percent));
}

void drawFooter(
    Sheet &sheet, double left, double right, double y, const QString &what, int page, int pages)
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

// `what` completes the sentence after "ниже, чем", so it has to be a phrase in the matching form.
// The number of managers is printed so that the reader can judge how broad the norm is.
QString normNote(const Norms::Norm &norm, const QString &what)
{
    return u"Процентиль — доля руководителей организации, у которых «все другие» оценили шкалу "
           u"ниже, чем %1 (равные — наполовину); норма по %2 руководителям этой папки результатов, "
           u"у которых «все другие» показаны по всем шкалам."_s.arg(what)
               .arg(norm.managers);
}

// --- profile of one record -------------------------------------------------

namespace ProfileLayout {
    // The page is portrait A4. The names end at 94 mm, 3 mm before the bars. The 23 rows of 7 mm
    // take 161 mm of its height, so a taller row moves everything below the chart by 23 times the
    // difference.
    constexpr double Left = 16;
    constexpr double Right = 194;
    constexpr double NameWidth = 78;
    constexpr double BarLeft = 97;
    constexpr double RowHeight = 7.0;
    constexpr double BarHeight = 4.0;
    constexpr double PageHeight = 297;
} // namespace ProfileLayout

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

    // Each position builds on the one before, so the order of assignments matters. Without
    // percentiles the bars are 63 mm wide, the mean starts at 162 and the total fills 177 to 194.
    // With them the bars are 50 mm, the mean starts at 149, the total fills 164 to 178 and the
    // percentile 178 to 194.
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
    Sheet &sheet, const Record &record, const ReportPainter::ProfileOptions &options)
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

double drawProfileChart(
    Sheet &sheet, const Record &record, const Norms::Norm *norm, double top, QStringList &partial)
{
    using namespace ProfileLayout;
    const ProfileColumns columns(norm != nullptr);
    const Axis axis { BarLeft, columns.barWidth };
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
            Qt::AlignRight | Qt::AlignBottom, u"Процен-\nтиль"_s);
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
                    ? percentText(Norms::percentile(*norm, scale, *score.mean))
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

void drawFlagLine(Sheet &sheet, double y, bool flagged, const QString &text)
{
    using namespace ProfileLayout;
    if (flagged) {
        sheet.setFont(9, true);
        sheet.text(Left, y, 5, 5, Qt::AlignLeft | Qt::AlignVCenter, ReportText::flagMark());
    }
    sheet.fitFont(text, Right - Left - 5, 9, 7, flagged);
    sheet.text(Left + 5, y, Right - Left - 5, 5, Qt::AlignLeft | Qt::AlignVCenter, text);
}

QString flagThresholds()
{
    return u"от %1 ответов быстрее 1\u00A0с, от %2 одинаковых оценок подряд, от %3\u00A0% крайних оценок"_s
        .arg(ScaleProfile::FastAnswersFlagged)
        .arg(ScaleProfile::RunFlagged)
        .arg(ScaleProfile::ExtremePercentFlagged);
}

double drawQualityFlags(Sheet &sheet, const Record &record, double top)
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

// --- comparison of one manager's raters -----------------------------------

namespace CompareLayout {
    // The page is landscape A4. The chart ends at 139 mm, and the number columns stand between
    // there and the right margin. The 23 rows of 5.1 mm take 117.3 mm, which leaves room for the
    // legend and its long notes.
    constexpr double Left = 12;
    constexpr double Right = 285;
    constexpr double NameWidth = 74;
    constexpr double ChartLeft = 89;
    constexpr double ChartWidth = 50;
    constexpr double RowHeight = 5.1;
    constexpr double BarHeight = 2.6;
    constexpr double PageHeight = 210;
} // namespace CompareLayout

// Self, subordinates, boss, colleagues, both anonymous groups together, all
// others, the gap and, with a norm, the percentile: their left edges and the
// right edge of the last.
std::vector<double> compareColumnEdges(bool percentiles)
{
    // The columns are set from the right margin backwards: the eight widths add up to 144 and
    // start at 141 mm, the seven to 141.5 and start at 143.5. Either sum has to stay below 146, or
    // the first column would run into the chart.
    const std::vector<double> widths = percentiles
        ? std::vector<double> { 16, 18.5, 19, 17, 21, 18.5, 19, 15 }
        : std::vector<double> { 18, 20, 20.5, 18.5, 23, 20.5, 21 };
    double total = 0;
    for (double width : widths)
        total += width;
    // There is one edge more than there are columns: column i lies between edges i and i + 1. The
    // list has nine edges with percentiles and eight without.
    std::vector<double> edges { CompareLayout::Right - total };
    for (double width : widths)
        edges.push_back(edges.back() + width);
    return edges;
}

enum class Marker { Self, Subordinates, Boss, Colleagues, Together };

// Each shape is built around its centre; y grows downwards, so -r is up. Self is a larger solid
// diamond. The others are white with a black outline, and "Together" is the subordinates' triangle
// turned over, so the shapes can be told apart without colour.
void drawMarker(Sheet &sheet, Marker marker, double x, double y)
{
    QPainter &painter = sheet.painter();
    painter.setPen(QPen(Ink, sheet.mm(0.2)));
    painter.setBrush(marker == Marker::Self ? QBrush(Ink) : QBrush(Qt::white));
    // The factors below shrink or stretch each shape a little within this radius, since a square,
    // a circle and a triangle of equal radius do not look equally large.
    const double r = sheet.mm(marker == Marker::Self ? 1.55 : 1.15);
    const QPointF c(sheet.mm(x), sheet.mm(y));
    switch (marker) {
    case Marker::Self:
        painter.drawPolygon(QPolygonF(
            { c + QPointF(0, -r), c + QPointF(r, 0), c + QPointF(0, r), c + QPointF(-r, 0) }));
        break;
    case Marker::Subordinates:
        painter.drawPolygon(QPolygonF(
            { c + QPointF(0, -r * 1.1), c + QPointF(r, r * 0.8), c + QPointF(-r, r * 0.8) }));
        break;
    case Marker::Boss:
        painter.drawRect(QRectF(c - QPointF(r * 0.85, r * 0.85), c + QPointF(r * 0.85, r * 0.85)));
        break;
    case Marker::Colleagues:
        painter.drawEllipse(c, r * 0.9, r * 0.9);
        break;
    case Marker::Together:
        painter.drawPolygon(QPolygonF(
            { c + QPointF(0, r * 1.1), c + QPointF(r, -r * 0.8), c + QPointF(-r, -r * 0.8) }));
        break;
    }
    // The painter is shared, so a brush left set would fill the next shape drawn with it.
    painter.setBrush(Qt::NoBrush);
}

double drawComparisonHeader(Sheet &sheet, const Comparison::Result &result)
{
    using namespace CompareLayout;
    const QString title = u"Сравнение оценок: "_s + result.subjectName;
    sheet.fitFont(title, Right - Left - 25, 14, 10, true);
    sheet.text(Left, 9, Right - Left - 25, 8, Qt::AlignLeft | Qt::AlignVCenter,
        sheet.elided(title, Right - Left - 25));
    sheet.setFont(9);
    sheet.text(
        Left, 9, Right - Left, 8, Qt::AlignRight | Qt::AlignVCenter, u"KVIR.QEL"_s, SecondInk);

    // The dates always show; a long job title gives way to them.
    const QString dates = u"оценки завершены с %1 по %2"_s.arg(
        ReportText::date(result.firstFinished), ReportText::date(result.lastFinished));
    sheet.setFont(10);
    QString subtitle = dates;
    if (!result.subjectJob.isEmpty()) {
        const QString separator = u" · "_s;
        const double room = Right - Left - sheet.textWidth(dates + separator);
        subtitle = sheet.elided(result.subjectJob, room) + separator + dates;
    }
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter, subtitle);

    QString countLine = u"Учтено завершенных записей: %1 (всего %2)"_s
                            .arg(ReportText::raterCounts(result).join(u", "_s))
                            .arg(result.recordCount());
    if (result.unsealed > 0)
        countLine += u"; восстановлено по журналу: %1"_s.arg(result.unsealed);
    for (const QString &note : ReportText::leftOutNotes(result))
        countLine += u"; "_s + note;
    if (result.incompleteLeftOut > 0)
        countLine += u"; незавершенных не учтено: %1"_s.arg(result.incompleteLeftOut);
    sheet.fitFont(countLine, Right - Left, 9, 6.5, false);
    sheet.text(Left, 22.5, Right - Left, 5, Qt::AlignLeft | Qt::AlignVCenter, countLine, SecondInk);
    sheet.line(Left, 28.5, Right, 28.5, 0.3, Ink);
    return 29.5;
}

double drawComparisonTable(Sheet &sheet, const Comparison::Result &result,
    const ReportPainter::ComparisonOptions &options, double top)
{
    using namespace CompareLayout;
    const Axis axis { ChartLeft, ChartWidth };
    const std::vector<double> edges = compareColumnEdges(options.norm != nullptr);
    QStringList headings { u"Само-\nоценка"_s, u"Подчи-\nненные"_s, u"Руково-\nдитель"_s,
        u"Коллеги"_s, u"Подчиненные\nи коллеги"_s, u"Все\nдругие"_s, u"Разница"_s };
    if (options.norm)
        headings << u"Процен-\nтиль"_s;
    std::array<std::optional<double>, Scoring::ScaleCount> percentiles {};
    if (options.norm)
        percentiles = Norms::placement(*options.norm, result);

    double y = top;
    sheet.setFont(7, true);
    sheet.text(Left, y, NameWidth, 8, Qt::AlignLeft | Qt::AlignBottom, u"Шкала"_s);
    for (int column = 0; column < int(headings.size()); ++column) {
        const double x = edges[std::size_t(column)];
        sheet.text(x, y, edges[std::size_t(column + 1)] - x, 8, Qt::AlignHCenter | Qt::AlignBottom,
            headings.at(column));
    }
    sheet.setFont(7);
    sheet.text(ChartLeft - 4, y, ChartWidth + 8, 4, Qt::AlignCenter, u"средняя оценка, от 1 до 7"_s,
        SecondInk);
    axis.drawTicks(sheet, y + 4, 4);
    y += 8.5;

    for (const auto &[first, last] : { std::pair { 0, FirstPartTwoScale - 1 },
             std::pair { FirstPartTwoScale, Scoring::ScaleCount - 1 } }) {
        sheet.setFont(8.5, true);
        sheet.text(Left, y, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter, blockTitle(first));
        y += 5.5;
        const double blockTop = y;
        for (int scale = first; scale <= last; ++scale) {
            if ((scale - first) % 2 == 1)
                sheet.fill(
                    Left, blockTop + (scale - first) * RowHeight, Right - Left, RowHeight, Stripe);
        }
        const double blockBottom = blockTop + (last - first + 1) * RowHeight;
        axis.drawGrid(sheet, blockTop, blockBottom);

        for (int scale = first; scale <= last; ++scale) {
            const double rowTop = blockTop + (scale - first) * RowHeight;
            const double middle = rowTop + RowHeight / 2;
            const Comparison::Row &row = result.rows[std::size_t(scale)];
            drawScaleName(sheet, scale, Left, rowTop, NameWidth, RowHeight, 7.5);

            if (row.others.mean) {
                sheet.box(ChartLeft, middle - BarHeight / 2,
                    std::max(axis.at(*row.others.mean) - ChartLeft, 0.4), BarHeight, OthersFill,
                    0.15);
            }
            // "Together" is drawn where it stands in for a group held back.
            const bool bothApart = row.groups[Comparison::Subordinates].mean
                && row.groups[Comparison::Colleagues].mean;
            if (row.together.mean && !bothApart)
                drawMarker(sheet, Marker::Together, axis.at(*row.together.mean), middle);
            const std::array<Marker, Comparison::GroupCount> markers { Marker::Self,
                Marker::Subordinates, Marker::Boss, Marker::Colleagues };
            for (int group : { int(Comparison::Subordinates), int(Comparison::Boss),
                     int(Comparison::Colleagues), int(Comparison::Self) }) {
                if (const auto &mean = row.groups[std::size_t(group)].mean)
                    drawMarker(sheet, markers[std::size_t(group)], axis.at(*mean), middle);
            }

            // Self, the three groups, together, then all others; a held-back cell
            // in italics.
            QList<const Comparison::Cell *> cells;
            for (const Comparison::Cell &cell : row.groups)
                cells << &cell;
            cells << &row.together << &row.others;
            for (int column = 0; column < int(cells.size()); ++column) {
                const Comparison::Cell &cell = *cells.at(column);
                const bool heldBack = cell.heldBack();
                const double x = edges[std::size_t(column)];
                sheet.setFont(7.5, false, heldBack);
                sheet.text(x, rowTop, edges[std::size_t(column + 1)] - x, RowHeight,
                    Qt::AlignCenter,
                    ReportText::cell(cell, column != Comparison::Self || cell.raters > 1),
                    heldBack ? SecondInk : Ink);
            }

            const double gapLeft = edges[6];
            const double gapWidth = edges[7] - gapLeft;
            if (row.gap) {
                QString gap = ReportText::signedDecimal(*row.gap);
                if (row.gapMarked) {
                    gap += u' ' + ReportText::gapMark(*row.gap);
                    sheet.box(
                        gapLeft + 1.5, rowTop + 0.5, gapWidth - 3, RowHeight - 1, MarkFill, 0.3);
                }
                sheet.setFont(8, row.gapMarked);
                sheet.text(gapLeft, rowTop, gapWidth, RowHeight, Qt::AlignCenter, gap);
            } else {
                sheet.setFont(7.5);
                sheet.text(gapLeft, rowTop, gapWidth, RowHeight, Qt::AlignCenter, u"—"_s);
            }
            if (options.norm) {
                const auto &percent = percentiles[std::size_t(scale)];
                sheet.setFont(7.5);
                sheet.text(edges[7], rowTop, edges[8] - edges[7], RowHeight, Qt::AlignCenter,
                    percent ? percentText(*percent) : u"—"_s);
            }
        }
        y = blockBottom + 1.5;
    }
    axis.drawTicks(sheet, y - 1.5, 4);
    return y + 3;
}

double drawComparisonLegend(Sheet &sheet, const Comparison::Result &result,
    const ReportPainter::ComparisonOptions &options, double top)
{
    using namespace CompareLayout;
    double x = Left;
    const double middle = top + 2.5;
    sheet.setFont(7.5);
    auto label = [&](const QString &text) {
        const double width = sheet.textWidth(text) + 1;
        sheet.text(x, top, width, 5, Qt::AlignLeft | Qt::AlignVCenter, text);
        x += width + 4;
    };
    sheet.box(x, middle - BarHeight / 2, 7, BarHeight, OthersFill, 0.15);
    x += 8.5;
    label(u"все другие (среднее)"_s);
    const std::array<std::pair<Marker, QString>, 5> markers { {
        { Marker::Self, u"самооценка"_s },
        { Marker::Subordinates, u"подчиненные"_s },
        { Marker::Boss, u"руководитель"_s },
        { Marker::Colleagues, u"коллеги"_s },
        { Marker::Together, u"подчиненные и коллеги вместе"_s },
    } };
    for (const auto &[marker, text] : markers) {
        drawMarker(sheet, marker, x + 1.5, middle);
        x += 4;
        label(text);
    }
    sheet.box(x, top + 0.6, 9, 3.8, MarkFill, 0.3);
    sheet.setFont(7.5, true);
    sheet.text(
        x, top, 9, 5, Qt::AlignCenter, ReportText::gapMark(1) + u' ' + ReportText::gapMark(-1));
    x += 10.5;
    sheet.setFont(7.5);
    label(u"разница от 1,00: самооценка выше / ниже других"_s);

    QStringList notes {
        u"Разница — самооценка минус «все другие». «Все другие» — все оценщики, кроме самого "
        u"оцениваемого; каждый входит в среднее один раз, со средним своих оценок по пунктам "
        u"шкалы, без пунктов, оставленных без оценки (0 или −1). "_s
            + ReportText::tensionReading(true, options.norm != nullptr),
    };
    QString anonymity
        = u"Анонимность: никакое среднее на странице, ни прямо, ни вычитанием одного из другого, "
          u"не относится к менее чем 3 подчиненным и коллегам. Группа показана своим столбцом, "
          u"если в ней не меньше\u00A03 оценщиков, а в другой группе никого или тоже не "
          u"меньше\u00A03; "
          u"иначе подчиненные и коллеги видны только вместе («вместе»; «менее\u00A03» — в группе "
          u"меньше\u00A03 человек). «Скрыто»: «все другие» за вычетом руководителя выдали бы "
          u"среднее "
          u"одного или двух человек. Руководитель показан как есть."_s;
    const bool held = std::any_of(result.rows.begin(), result.rows.end(),
        [](const Comparison::Row &row) { return row.heldForNewest; });
    if (held) {
        anonymity += u" Здесь группы показаны вместе еще на одну оценку: последняя оценка дала "
                     u"одной из них третьего человека, и раздельные столбцы вместе с предыдущей "
                     u"страницей выдали бы среднее двух человек."_s;
    }
    anonymity += u" Страница проверена и вместе со всеми выданными раньше страницами об этом "
                 u"руководителе: никакое их сочетание не выдает среднего менее чем 3 человек."_s;
    if (std::any_of(result.rows.begin(), result.rows.end(),
            [](const Comparison::Row &row) { return row.heldForEarlierPages; })) {
        anonymity += u" Поэтому здесь часть столбцов объединена или скрыта («скрыто»): вместе с "
                     u"выданными раньше страницами они выдали бы оценки отдельных людей. Они "
                     u"откроются, когда придут еще не меньше\u00A03 оценок; выдавайте страницу, "
                     u"когда собраны все оценки."_s;
    }
    if (result.flaggedKept) {
        anonymity += u" Оценки подчиненных и коллег с %1 здесь учтены: их так мало, что число "
                     u"неучтенных выдало бы оценщиков."_s.arg(ReportText::flagMark());
    }
    notes << anonymity;
    QString flags = ReportText::flagMark()
        + u" у числа записей — сколько из них с признаками для проверки ("_s + flagThresholds()
        + u")."_s;
    if (result.flaggedLeftOutCount() > 0)
        flags += u" Записи с %1 в этом сравнении не учтены."_s.arg(ReportText::flagMark());
    if (options.norm)
        flags += u' ' + normNote(*options.norm, u"у этого руководителя"_s);
    notes << flags;

    double y = top + 6;
    sheet.setFont(6.8);
    for (const QString &note : std::as_const(notes))
        y += paragraph(sheet, Left, y, Right - Left, note, SecondInk) + 0.6;
    return y;
}

// --- what the scales mean --------------------------------------------------

void drawMeanings(Sheet &sheet, double left, double right, double top, double bottom)
{
    // The longest texts set the type: the largest size at which all 23 fit.
    const double nameWidth = (right - left) > 200 ? 68 : 52;
    const double textLeft = left + nameWidth + 3;
    const double textWidth = right - textLeft;
    // Laying out a paragraph is most of what the page costs: a size is given
    // up as soon as the texts measured so far are too tall for it, and the
    // heights measured at the size chosen are the ones the texts are drawn in.
    double points = 8.5;
    std::array<double, Scoring::ScaleCount> heights {};
    for (;; points -= 0.25) {
        const bool last = points <= 6;
        double height = 0;
        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            sheet.setFont(points);
            const QRectF bounds
                = sheet.painter().boundingRect(sheet.rect(textLeft, 0, textWidth, 100),
                    Qt::TextWordWrap, ScaleMeanings::meaning(scale));
            heights[std::size_t(scale)] = sheet.toMm(bounds.height());
            height += heights[std::size_t(scale)] + 1.6;
            if (!last && top + height + 14 > bottom)
                break;
        }
        if (top + height + 14 <= bottom || last)
            break;
    }

    double y = top;
    for (const auto &[first, last] : { std::pair { 0, FirstPartTwoScale - 1 },
             std::pair { FirstPartTwoScale, Scoring::ScaleCount - 1 } }) {
        sheet.setFont(points + 1, true);
        sheet.text(left, y, right - left, 6, Qt::AlignLeft | Qt::AlignVCenter, blockTitle(first));
        y += 6.5;
        for (int scale = first; scale <= last; ++scale) {
            const double height = heights[std::size_t(scale)];
            const bool unfavourable = ScaleMeanings::higherIsUnfavourable(scale);
            if (unfavourable)
                sheet.box(left - 1.5, y - 0.6, right - left + 3, height + 1.2, MarkFill, 0.3);
            sheet.setFont(points, true);
            sheet.text(left, y, nameWidth, height + 1,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ReportText::scaleName(scale));
            if (unfavourable) {
                sheet.setFont(points - 0.5, true, true);
                // Ends with the text beside it, inside the highlight box.
                sheet.text(left, y + height / 2, nameWidth, height / 2,
                    Qt::AlignLeft | Qt::AlignBottom, ReportText::unfavourableMark());
            }
            sheet.setFont(points);
            sheet.text(textLeft, y, textWidth, height + 1,
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, ScaleMeanings::meaning(scale));
            y += height + 1.6;
        }
        y += 1.5;
    }
}

// --- several managers on one page ------------------------------------------

namespace TeamLayout {
    // The page is landscape A4. The 23 cells share 285 - 12 - 52 - 12 = 209 mm, about 9.1 mm each.
    // Sixteen rows of 8 mm end at 166.5 mm, and the legend and footer need the rest, so a higher
    // RowsPerPage calls for lower rows.
    constexpr double Left = 12;
    constexpr double Right = 285;
    constexpr double NameWidth = 52;
    constexpr double CountWidth = 12;
    constexpr double TableTop = 31;
    constexpr double HeadHeight = 7;
    constexpr double RowHeight = 8;
    constexpr int RowsPerPage = 16;
    constexpr double CellWidth = (Right - Left - NameWidth - CountWidth) / Scoring::ScaleCount;
} // namespace TeamLayout

// Darker is stronger, so that a department's strong and weak scales show at a
// glance; on T, where a high mean is the unfavourable end, darker is calmer.
QColor teamShade(int scale, double mean)
{
    // The scale is mirrored where high is unfavourable: a mean of 6 is shaded as 1 + 7 - 6 = 2.
    const double score = ScaleMeanings::higherIsUnfavourable(scale)
        ? ScaleProfile::LowestScore + ScaleProfile::HighestScore - mean
        : mean;
    const double share = std::clamp((score - ScaleProfile::LowestScore)
            / (ScaleProfile::HighestScore - ScaleProfile::LowestScore),
        0.0, 1.0);
    // Grey runs from 248 at score 1 down to 70 at score 7; a score of 4 is halfway, at 159. It
    // never reaches white, so even the weakest mean looks different from an empty cell.
    const int grey = int(std::lround(248 - share * (248 - 70)));
    return QColor(grey, grey, grey);
}

// `managers` is the whole list and not just this page's rows, so the count and dates read the same
// on each page of the overview.
void drawTeamHeader(Sheet &sheet, const QList<Comparison::Result> &managers)
{
    using namespace TeamLayout;
    sheet.setFont(14, true);
    sheet.text(
        Left, 9, Right - Left, 8, Qt::AlignLeft | Qt::AlignVCenter, u"Обзор по коллективу"_s);
    sheet.setFont(9);
    sheet.text(
        Left, 9, Right - Left, 8, Qt::AlignRight | Qt::AlignVCenter, u"KVIR.QEL"_s, SecondInk);
    QDateTime first;
    QDateTime last;
    for (const Comparison::Result &manager : managers) {
        // Both dates start invalid, so the first manager sets them and later ones only widen the
        // span.
        if (!first.isValid() || manager.firstFinished < first)
            first = manager.firstFinished;
        if (!last.isValid() || manager.lastFinished > last)
            last = manager.lastFinished;
    }
    sheet.setFont(9.5);
    sheet.text(Left, 17, Right - Left, 5.5, Qt::AlignLeft | Qt::AlignVCenter,
        u"Руководителей: %1 · оценки завершены с %2 по %3 · в клетке: среднее «всех других» "
        u"(крупно) и самооценка (мелко), от 1 до 7"_s.arg(managers.size())
            .arg(ReportText::date(first), ReportText::date(last)));
    sheet.line(Left, 28.5, Right, 28.5, 0.3, Ink);
}

double drawTeamTable(Sheet &sheet, const QList<Comparison::Result> &managers, int firstRow)
{
    using namespace TeamLayout;
    const double scalesLeft = Left + NameWidth + CountWidth;
    double y = TableTop;
    sheet.setFont(7, true);
    sheet.text(Left, y, NameWidth, HeadHeight, Qt::AlignLeft | Qt::AlignBottom, u"Оцениваемый"_s);
    sheet.text(Left + NameWidth, y, CountWidth, HeadHeight, Qt::AlignHCenter | Qt::AlignBottom,
        u"Других\nоценок"_s);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const double x = scalesLeft + scale * CellWidth;
        sheet.setFont(8.5, true);
        sheet.text(x, y, CellWidth, HeadHeight - 2.5, Qt::AlignHCenter | Qt::AlignBottom,
            QString(Scoring::scaleLetter(scale)));
        if (ScaleMeanings::higherIsUnfavourable(scale)) {
            sheet.setFont(5, false, true);
            sheet.text(x - 1, y + HeadHeight - 2.5, CellWidth + 2, 2.5, Qt::AlignCenter,
                ReportText::unfavourableMark(), SecondInk);
        }
    }
    y += HeadHeight + 0.5;
    sheet.line(Left, y - 0.25, Right, y - 0.25, 0.2, Ink);

    const int lastRow = std::min(int(managers.size()), firstRow + RowsPerPage);
    for (int index = firstRow; index < lastRow; ++index) {
        const Comparison::Result &manager = managers.at(index);
        if ((index - firstRow) % 2 == 1)
            sheet.fill(Left, y, NameWidth + CountWidth, RowHeight, Stripe);
        sheet.fitFont(manager.subjectName, NameWidth - 1, 8, 6.5, true);
        sheet.text(Left, y + 0.3, NameWidth - 1, RowHeight / 2, Qt::AlignLeft | Qt::AlignVCenter,
            sheet.elided(manager.subjectName, NameWidth - 1));
        sheet.setFont(6.5);
        sheet.text(Left, y + RowHeight / 2, NameWidth - 1, RowHeight / 2 - 0.3,
            Qt::AlignLeft | Qt::AlignVCenter, sheet.elided(manager.subjectJob, NameWidth - 1),
            SecondInk);

        const int othersCount = manager.recordCount() - manager.records[Comparison::Self];
        const int flagged = manager.flaggedCount() - manager.flagged[Comparison::Self];
        QString count = QString::number(othersCount);
        if (flagged > 0)
            count += u"\n%1 %2"_s.arg(ReportText::flagMark()).arg(flagged);
        sheet.setFont(7.5);
        sheet.text(Left + NameWidth, y, CountWidth, RowHeight, Qt::AlignCenter, count);

        for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
            const Comparison::Row &row = manager.rows[std::size_t(scale)];
            const double x = scalesLeft + scale * CellWidth;
            const QColor shade = row.others.mean ? teamShade(scale, *row.others.mean) : Qt::white;
            sheet.fill(x + 0.15, y + 0.15, CellWidth - 0.3, RowHeight - 0.3, shade);
            const QColor ink = shade.lightness() < 150 ? QColor(Qt::white) : Ink;
            if (row.others.mean) {
                sheet.setFont(7.5, true);
                sheet.text(x, y + 0.4, CellWidth, RowHeight * 0.55, Qt::AlignCenter,
                    ReportText::decimal(*row.others.mean), ink);
            } else {
                sheet.setFont(5.5, false, true);
                sheet.text(x, y + 0.4, CellWidth, RowHeight * 0.55, Qt::AlignCenter,
                    ReportText::cell(row.others, false), SecondInk);
            }
            const Comparison::Cell &self = row.groups[Comparison::Self];
            if (self.mean) {
                sheet.setFont(5.5);
                sheet.text(x, y + RowHeight * 0.55, CellWidth, RowHeight * 0.42, Qt::AlignCenter,
                    ReportText::decimal(*self.mean), ink);
            }
        }
        y += RowHeight;
    }
    sheet.line(Left, y, Right, y, 0.2, Ink);
    return y;
}

void drawTeamLegend(Sheet &sheet, double top)
{
    using namespace TeamLayout;
    double x = Left;
    sheet.setFont(7);
    for (int score = ScaleProfile::LowestScore; score <= ScaleProfile::HighestScore; ++score) {
        const QColor shade = teamShade(0, score);
        sheet.fill(x, top, 7, 4, shade);
        sheet.text(x, top, 7, 4, Qt::AlignCenter, QString::number(score),
            shade.lightness() < 150 ? QColor(Qt::white) : Ink);
        x += 7.3;
    }
    x += 2;
    const QString shades
        = u"Тон клетки — среднее «всех других»: темнее — сильнее; в столбце T "
          u"(выше — хуже) наоборот: темнее — ниже напряженность. Пустая клетка: "
          u"«менее\u00A03», «скрыто» — как в сравнении оценок, по тем же правилам "
          u"анонимности; %1 — оценок с признаками для проверки."_s.arg(ReportText::flagMark());
    paragraph(sheet, x, top - 0.5, Right - x, shades, SecondInk);

    QStringList names;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale)
        names << ReportText::scaleName(scale);
    sheet.setFont(6.3);
    paragraph(sheet, Left, top + 7, Right - Left, names.join(u"  "_s), SecondInk);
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
    Sheet sheet(painter, dpi);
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

// Header and table have fixed heights, so the legend starts at 172.3 mm and has about 30 mm before
// the footer at 203.
void paintComparison(QPainter &painter, double dpi, const Comparison::Result &comparison,
    const ComparisonOptions &options)
{
    using namespace CompareLayout;
    Sheet sheet(painter, dpi);
    double y = drawComparisonHeader(sheet, comparison);
    y = drawComparisonTable(sheet, comparison, options, y);
    drawComparisonLegend(sheet, comparison, options, y);
    drawFooter(sheet, Left, Right, 203, u"сравнение оценок"_s, 1, PagesPerReport);
}

void paintScaleMeanings(
    QPainter &painter, double dpi, QPageLayout::Orientation orientation, const QString &heading)
{
    Sheet sheet(painter, dpi);
    const bool portrait = orientation == QPageLayout::Portrait;
    const double left = portrait ? ProfileLayout::Left : CompareLayout::Left;
    const double right = portrait ? ProfileLayout::Right : CompareLayout::Right;
    const double height = portrait ? ProfileLayout::PageHeight : CompareLayout::PageHeight;

    sheet.setFont(14, true);
    sheet.text(left, 9, right - left, 8, Qt::AlignLeft | Qt::AlignVCenter, u"Что означают шкалы"_s);
    sheet.setFont(9);
    sheet.text(
        left, 9, right - left, 8, Qt::AlignRight | Qt::AlignVCenter, u"KVIR.QEL"_s, SecondInk);
    sheet.fitFont(heading, right - left, 9.5, 7.5, false);
    sheet.text(left, 17, right - left, 5, Qt::AlignLeft | Qt::AlignVCenter,
        sheet.elided(heading, right - left));
    sheet.setFont(8);
    double y = 23;
    y += paragraph(sheet, left, y, right - left,
        u"Каждая шкала — среднее оценок ее пунктов от 1 («совершенно неверно»: высказывание "
        u"совсем не характеризует оцениваемого) до 7 («совершенно верно»: характеризует его "
        u"полностью); 4 — середина шкалы. На всех шкалах, кроме T, чем выше, тем "
        u"благоприятнее; на шкале T «Уровень напряженности» выше — хуже: высокие оценки "
        u"неблагоприятны."_s,
        SecondInk);
    y += 1.5;
    sheet.line(left, y, right, y, 0.3, Ink);
    drawMeanings(sheet, left, right, y + 1.5, height - 10);
    drawFooter(sheet, left, right, height - 9, u"что означают шкалы"_s, 2, PagesPerReport);
}

// Callers divide the managers by this number. For 40 managers that is three pages, with first rows
// 0, 16 and 32 to pass to paintTeam().
int teamRowsPerPage()
{
    return TeamLayout::RowsPerPage;
}

// `first` counts from zero and selects the rows, while `page` is printed as it is and so counts
// from 1. The two are not checked against each other here.
void paintTeam(QPainter &painter, double dpi, const QList<Comparison::Result> &managers, int first,
    int page, int pages)
{
    using namespace TeamLayout;
    Sheet sheet(painter, dpi);
    drawTeamHeader(sheet, managers);
    // The table is drawn while the argument is worked out, and the legend goes 3 mm below its
    // returned edge: at 169.5 mm on a full page.
    drawTeamLegend(sheet, drawTeamTable(sheet, managers, first) + 3);
    drawFooter(sheet, Left, Right, 203, u"обзор по коллективу"_s, page, pages);
}

} // namespace ReportPainter
