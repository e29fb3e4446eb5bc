// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/StatisticsTab.h"

#include "reports/ReportPainter.h"
#include "reports/ReportText.h"
#include "reports/ScaleStatistics.h"
#include "reports/StatisticsTable.h"

#include <QLabel>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Turns a set of records into printable reliability pages with a text summary above them. The
// constructor places the summary label in the header, and setRecords() computes the statistics,
// writes the totals into the label and hands the base class one painting for each grouping that
// has records. When no grouping has records, a message takes the place of the pages. The paintings
// share ownership of the computed overview, so they can run after setRecords() has returned.
StatisticsTab::StatisticsTab(const QList<QAction *> &pageActions, QWidget *parent)
    : PageTab(keyFor(), pageActions, parent)
{
    setObjectName(u"statisticsTab"_s);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"statisticsSummary"_s);
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    addHeader(m_summary);
}

QString StatisticsTab::keyFor()
{
    return u"statistics"_s;
}

QString StatisticsTab::title()
{
    return u"Надежность шкал"_s;
}

void StatisticsTab::setRecords(
    const QList<Record> &records, const PageSettings &settings, const QString &folders)
{
    // Of the settings only the flagged switch is used here; the other options keep their defaults,
    // and `smallest` is read back from them for the summary and the pages, so the limit stated is
    // the one computed with.
    ScaleStatistics::Options options;
    options.excludeFlagged = settings.excludeFlagged;
    const auto overview
        = std::make_shared<ScaleStatistics::Overview>(ScaleStatistics::overview(records, options));
    QStringList lines;
    QList<int> shown;
    // Groupings without records get no page, and the rest keep the order given. With 12, 0 and 5
    // records, `shown` holds the first and third, numbered 1 of 2 and 2 of 2.
    for (int grouping : StatisticsTable::groupingOrder()) {
        if (overview->records[std::size_t(grouping)] > 0)
            shown << grouping;
    }
    int computed = 0;
    for (const ScaleStatistics::Reliability &scale : overview->scales[ScaleStatistics::AllForms]) {
        computed += scale.alpha ? 1 : 0;
    }
    lines
        << u"Завершенных оценок: %1; α по всем формам дана для шкал: %2\u00A0из\u00A0%3 (нужно не "
           u"меньше\u00A0%4 записей на каждую пару пунктов шкалы)."_s
               .arg(overview->records[ScaleStatistics::AllForms])
               .arg(computed)
               .arg(Scoring::ScaleCount)
               .arg(options.smallest);
    if (overview->flaggedLeftOut[ScaleStatistics::AllForms] > 0) {
        lines << u"Не учтено оценок с %1: %2."_s.arg(ReportText::flagMark())
                     .arg(overview->flaggedLeftOut[ScaleStatistics::AllForms]);
    }
    lines << u"Все цифры по каждому пункту: kvir-results stats --csv FILE или --xlsx FILE."_s;
    m_summary->setText(lines.join(u'\n'));
    m_summary->setAccessibleName(lines.join(u' '));
    // The label has its text by now, so the totals stand above the message too.
    if (shown.isEmpty()) {
        showNoPage(u"Завершенных оценок нет."_s);
        return;
    }
    ReportPainter::StatisticsOptions pageOptions;
    pageOptions.smallest = options.smallest;
    pageOptions.folders = folders;
    QList<PageWriter::Painting> pages;
    for (int index = 0; index < int(shown.size()); ++index) {
        const int grouping = shown.at(index);
        const int count = int(shown.size());
        pages << [overview, grouping, pageOptions, index, count](QPainter &painter, double dpi) {
            ReportPainter::paintStatistics(
                painter, dpi, *overview, grouping, pageOptions, index + 1, count);
        };
    }
    showPage(PageView::Page { QPageLayout::Landscape, title(), title(), pages });
}
