// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/ComparisonTab.h"

#include "reports/PageHistory.h"

#include "reports/ReportPainter.h"
#include "reports/ReportText.h"
#include "ui/practitioner/PageView.h"

#include <QLabel>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the page holds back and why, in the words a practitioner needs to act:
// which group is too small and what more ratings would show.
QStringList anonymityNotes(const Comparison::Result &result)
{
    QStringList notes;
    // The flags are gathered over all the rows before any note is written, so a group is named
    // once however many rows hold it back.
    std::array<bool, Comparison::GroupCount> tooFew {};
    std::array<bool, Comparison::GroupCount> onlyTogether {};
    bool othersHidden = false;
    bool heldForNewest = false;
    bool heldForEarlierPages = false;
    for (const Comparison::Row &row : result.rows) {
        heldForEarlierPages |= row.heldForEarlierPages;
        for (int group = 0; group < Comparison::GroupCount; ++group) {
            const Comparison::Cell &cell = row.groups[std::size_t(group)];
            // A flag once raised stays raised: one row is enough. The cell must be held back and
            // give this very reason, so the two reasons stay apart for the notes below.
            tooFew[std::size_t(group)]
                |= cell.heldBack() && cell.shown == Comparison::Shown::TooFew;
            onlyTogether[std::size_t(group)]
                |= cell.heldBack() && cell.shown == Comparison::Shown::OnlyTogether;
        }
        othersHidden |= row.others.heldBack();
        heldForNewest |= row.heldForNewest;
    }
    // Too few raters goes before shown together. A group that is too small in one row and merged
    // in another gets the first note alone.
    for (int group : { int(Comparison::Subordinates), int(Comparison::Colleagues) }) {
        if (tooFew[std::size_t(group)]) {
            // The second arg() fills both places marked %2, so the threshold is worded alike in
            // the sentence and in the quoted cell text.
            notes << u"%1: меньше\u00A0%2 оценщиков, их среднее не показано («менее\u00A0%2»)."_s
                         .arg(ReportText::groupTitle(group))
                         .arg(Comparison::SmallestAnonymousGroup);
        } else if (onlyTogether[std::size_t(group)]) {
            notes << u"%1: показаны только вместе с другой анонимной группой («вместе»)."_s.arg(
                ReportText::groupTitle(group));
        }
    }
    if (heldForNewest) {
        notes << u"Подчиненные и коллеги остаются вместе еще на одну оценку: иначе по этой и "
                 u"прежней странице можно было бы вычислить оценки отдельных людей."_s;
    }
    if (heldForEarlierPages) {
        notes
            << u"Часть столбцов объединена или скрыта: вместе со страницами об этом руководителе, "
               u"выданными раньше (журнал в папке практика), они выдали бы оценки отдельных "
               u"людей. Они откроются, когда придут еще не меньше\u00A03 оценок."_s;
    }
    if (result.flaggedKept) {
        notes << u"Оценки подчиненных и коллег с %1 учтены: их так мало, что число неучтенных "
                 u"выдало бы оценщиков."_s.arg(ReportText::flagMark());
    }
    if (othersHidden) {
        notes << u"«Все другие» и разница не показаны там, где их слишком мало или где из них "
                 u"можно было бы вычислить среднее скрытой группы."_s;
    }
    // This advice follows when any note above was written. It has to stand before the flagged
    // count, which would otherwise bring it up on its own.
    if (!notes.isEmpty()) {
        notes << u"Чтобы показать все столбцы, нужно не меньше\u00A0%1 оценок от каждой группы."_s
                     .arg(Comparison::SmallestAnonymousGroup);
    }
    const int flagged = result.flaggedCount();
    if (flagged > 0) {
        notes << u"С признаками для проверки (%1) учтено оценок: %2; на странице их число стоит "
                 u"у каждой группы после %1."_s.arg(ReportText::flagMark())
                     .arg(flagged);
    }
    return notes;
}

} // namespace

// The key is made by a static method because it is needed before the base class is built. The
// manager's name is kept as given, and setRecords() compares it with == to each record's
// normalized name: a name in another form would match no record. The tab has no page until
// setRecords() runs.
ComparisonTab::ComparisonTab(
    const QString &manager, const QList<QAction *> &pageActions, QWidget *parent)
    : PageTab(keyFor(manager), pageActions, parent)
    , m_manager(manager)
{
    setObjectName(u"comparisonTab"_s);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"comparisonSummary"_s);
    m_summary->setWordWrap(true);
    // Plain text keeps the line breaks that setRecords() joins the notes with, and shows any
    // markup characters in the inserted texts as they are.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    addHeader(m_summary);
}

QString ComparisonTab::keyFor(const QString &manager)
{
    return u"compare:"_s + manager;
}

// The name comes from the last comparison, so the title can change with setRecords(). Runs of
// spaces and line breaks in it become single spaces.
QString ComparisonTab::title() const
{
    return u"Сравнение: "_s + m_result.subjectName.simplified();
}

void ComparisonTab::setRecords(
    const QList<Record> &records, int damagedFiles, const PageHistory *history)
{
    // Only the manager's own records are kept for the release.
    if (&records != &m_records) {
        // release() passes m_records itself. Clearing it then would empty the very list being
        // read, so the address test above skips the filter; that list holds just this manager's
        // records already.
        m_records.clear();
        for (const Record &record : records) {
            if (Comparison::normalizedName(record.subjectName) == m_manager)
                m_records << record;
        }
    }
    // Kept so that release() can repeat the comparison and write the same note about damaged
    // files.
    m_damagedFiles = damagedFiles;
    Comparison::Options options;
    options.history = history;
    options.items = true;
    options.excludeFlagged = m_settings.excludeFlagged;
    m_result = Comparison::compare(m_records, m_manager, options);
    QStringList counts;
    for (int group = 0; group < Comparison::GroupCount; ++group) {
        counts << u"%1: %2"_s.arg(ReportText::groupTitle(group))
                      .arg(m_result.records[std::size_t(group)]);
    }
    QStringList lines { u"Учтено завершенных оценок: %1 (%2)."_s.arg(m_result.recordCount())
                            .arg(counts.join(u", "_s)) };
    if (m_result.incompleteLeftOut > 0)
        lines << u"Незавершенных не учтено: %1."_s.arg(m_result.incompleteLeftOut);
    lines << ReportText::leftOutNotes(m_result);
    lines << anonymityNotes(m_result);
    if (m_settings.norms && !m_settings.norm)
        lines << u"Нормы не показаны: "_s + m_settings.noNorm;
    // The count covers the folders and not this manager, so the note can only say that such
    // ratings may be among the damaged files.
    if (damagedFiles > 0) {
        lines << u"В папках есть поврежденные файлы (%1, список на вкладке «Оценки»); если среди "
                 u"них оценки этого руководителя, они не учтены."_s.arg(damagedFiles);
    }
    m_summary->setText(lines.join(u'\n'));
    m_summary->setAccessibleName(lines.join(u' '));

    // Tested after the summary is set, so that the label still explains what was left out when
    // nothing was counted. A page from an earlier call is hidden here, and hasPage() turns false.
    if (m_result.recordCount() == 0) {
        showNoPage(u"Завершенных оценок этого руководителя нет."_s);
        return;
    }
    // The painters run later, when the page is drawn or printed, perhaps after another
    // setRecords() has replaced m_result. They share this copy, so every page of one set shows the
    // same comparison.
    const auto shown = std::make_shared<Comparison::Result>(m_result);
    // Held by the painter as well, so the reference lives as long as the page does, even if new
    // settings drop it. Without a norm the pointer handed on is null.
    const std::shared_ptr<const NormScores::Reference> norm = m_settings.norm;
    const QString pageTitle = u"Сравнение оценок: "_s + m_result.subjectName;
    // Three pages in order: the comparison, the meanings of the scales, the items. The second is
    // told its orientation separately, so a change from landscape has to be made in both places.
    showPage(PageView::Page { QPageLayout::Landscape, pageTitle,
        u"Сравнение — "_s + m_result.subjectName.simplified(),
        { [shown, norm](QPainter &painter, double dpi) {
             ReportPainter::paintComparison(painter, dpi, *shown, { norm.get() });
         },
            [pageTitle](QPainter &painter, double dpi) {
                ReportPainter::paintScaleMeanings(painter, dpi, QPageLayout::Landscape, pageTitle);
            },
            [shown](QPainter &painter, double dpi) {
                ReportPainter::paintComparisonItems(painter, dpi, *shown);
            } } });
}

// The comparison is made again first, because what is logged is m_result as decided against this
// history. With no counted records there is no page, so nothing is logged and the result is true.
// After a failure the tab already shows the newly decided page.
bool ComparisonTab::release(PageHistory &history, QString &error)
{
    setRecords(m_records, m_damagedFiles, &history);
    return m_result.recordCount() == 0
        || history.release(m_result, u"compare"_s, QDateTime::currentDateTimeUtc(), error);
}
