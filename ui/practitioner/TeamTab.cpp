// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/TeamTab.h"

#include "reports/PageHistory.h"

#include "reports/ReportPainter.h"
#include "reports/TeamOverview.h"
#include "ui/practitioner/PageView.h"

#include <QLabel>

#include <memory>

using namespace Qt::Literals::StringLiterals;

// Compares several managers on shared pages. setRecords() keeps the records of the tab's managers,
// builds one result for each manager that can be shown, writes the summary and hands the pages to
// the base class. release() runs the same path again from the kept records, against the history it
// is given, before passing each result to that history. The settings are read while the overview
// is built, so setSettings() has to come before setRecords() to have an effect on it.
TeamTab::TeamTab(const QStringList &managers, const QList<QAction *> &pageActions, QWidget *parent)
    : PageTab(keyFor(managers), pageActions, parent)
    , m_managers(managers)
{
    setObjectName(u"teamTab"_s);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"teamSummary"_s);
    m_summary->setWordWrap(true);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    addHeader(m_summary);
}

// Sorting comes before joining so that order does not matter, and repeated names count once: names
// normalized to b, a, b give "team:a", a line break, then "b".
QString TeamTab::keyFor(const QStringList &managers)
{
    QStringList names;
    for (const QString &manager : managers)
        names << Comparison::normalizedName(manager);
    names.sort();
    names.removeDuplicates();
    return u"team:"_s + names.join(u'\n');
}

QString TeamTab::title() const
{
    return u"Обзор по коллективу (%1)"_s.arg(m_results.size());
}

void TeamTab::setRecords(const QList<Record> &records, int damagedFiles, const PageHistory *history)
{
    // Only the team's own records are kept for the release.
    if (&records != &m_records) {
        // release() passes m_records itself, and clearing it then would empty the list being read;
        // the address test above keeps it as it is. The managers are matched by normalized name,
        // so m_managers must already hold names in that form.
        m_records.clear();
        for (const Record &record : records) {
            if (m_managers.contains(Comparison::normalizedName(record.subjectName)))
                m_records << record;
        }
    }
    m_damagedFiles = damagedFiles;
    QStringList unknown;
    Comparison::Options options;
    options.history = history;
    options.excludeFlagged = m_settings.excludeFlagged;
    // build() also fills `unknown` with the managers it has no result for, which the summary names
    // below.
    m_results = TeamOverview::build(m_records, m_managers, options, unknown);

    QStringList lines;
    lines << u"Руководителей в обзоре: %1. В клетке — среднее «всех других» по шкале, под ним — "
             u"самооценка; «менее\u00A0%2» и «скрыто» — по тем же правилам анонимности, что в "
             u"сравнении оценок."_s.arg(m_results.size())
                 .arg(Comparison::SmallestAnonymousGroup);
    if (!unknown.isEmpty()) {
        // As the people typed the name, not as it is compared.
        QStringList spelled;
        // The first record whose normalized name matches gives the spelling; a manager with no
        // record at all keeps the normalized name.
        for (const QString &name : std::as_const(unknown)) {
            QString shown = name;
            for (const Record &record : records) {
                if (Comparison::normalizedName(record.subjectName) == name) {
                    shown = record.subjectName.simplified();
                    break;
                }
            }
            spelled << shown;
        }
        lines << u"Без завершенных оценок, в обзор не вошли: %1."_s.arg(spelled.join(u", "_s));
    }
    if (damagedFiles > 0) {
        lines << u"В папках есть поврежденные файлы (%1, список на вкладке «Оценки»); если среди "
                 u"них оценки этих руководителей, они не учтены."_s.arg(damagedFiles);
    }
    m_summary->setText(lines.join(u'\n'));
    m_summary->setAccessibleName(lines.join(u' '));

    if (m_results.isEmpty()) {
        showNoPage(u"Ни у одного из выбранных руководителей нет завершенных оценок."_s);
        return;
    }
    // Held by shared pointer because each page's painting reads the same summaries after this
    // method has returned.
    const auto shown
        = std::make_shared<QList<TeamOverview::Manager>>(TeamOverview::summaries(m_results));
    const int rows = ReportPainter::teamRowsPerPage();
    // Rounds up so that a partly filled last page counts: 11 managers at 5 rows a page give (11 +
    // 4) / 5 = 3 pages.
    const int pageCount = int((shown->size() + rows - 1) / rows);
    QList<PageWriter::Painting> pages;
    for (int page = 0; page < pageCount; ++page) {
        pages <<
            [shown, page, pageCount, rows, norm = m_settings.norm](QPainter &painter, double dpi) {
                // The row offset counts from zero and the printed page number from one: with 5
                // rows a page, the third page starts at row 10. The norm is captured as a copy of
                // its smart pointer, so later settings do not change what this page draws.
                ReportPainter::paintTeam(
                    painter, dpi, *shown, page * rows, page + 1, pageCount, norm.get());
            };
    }
    showPage(PageView::Page {
        QPageLayout::Landscape, u"Обзор по коллективу"_s, u"Обзор по коллективу"_s, pages });
}

bool TeamTab::release(PageHistory &history, QString &error)
{
    // The results are rebuilt first, so that what is released was decided against this history and
    // not the one of an earlier call.
    setRecords(m_records, m_damagedFiles, &history);
    // One time is taken before the loop, so all managers of this release carry the same moment.
    // The first failure ends the loop with `error` passed through from the history.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Comparison::Result &result : std::as_const(m_results)) {
        if (!history.release(result, u"team"_s, now, error))
            return false;
    }
    return true;
}
