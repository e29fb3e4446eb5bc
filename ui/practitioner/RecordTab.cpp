// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/RecordTab.h"

#include "reports/ReportPainter.h"
#include "reports/ReportText.h"
#include "reports/ScaleProfile.h"
#include "ui/practitioner/PageView.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Shows one assessment as a panel of details beside a drawn profile page, or beside a message when
// the assessment is unfinished. The tab keeps its own copy of the record, from which the
// constructor builds the details once and showProfile() sets up the page. Settings affect the page
// alone, so a change of settings goes through showProfile() again and leaves the details
// untouched.
QString person(const QString &name, const QString &job)
{
    return ReportText::nameAndJob(name.simplified(), job.simplified());
}

QLabel *valueLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Names and jobs come from the record; as plain text, anything in them that looks like markup
    // is shown literally instead of being interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// The base class gets its key from the parameter, as m_record is not yet constructed then. Both
// calls in the body read m_record, so they rely on the initialisers having run.
RecordTab::RecordTab(const Record &record, const QList<QAction *> &pageActions,
    const PageSettings &settings, QWidget *parent)
    : PageTab(keyFor(record), pageActions, parent)
    , m_record(record)
    , m_settings(settings)
{
    setObjectName(u"recordTab"_s);
    setSide(makeDetails());
    showProfile();
}

void RecordTab::setSettings(const PageSettings &settings)
{
    m_settings = settings;
    showProfile();
}

void RecordTab::showProfile()
{
    if (m_record.complete) {
        // The page leaves the assessor out, as kvir-results report does unless
        // asked: a profile is handed back to the person assessed. The
        // practitioner reads the assessor in the details beside it, or
        // switches them on for a copy of their own.
        const Record shown = m_record;
        // Shares ownership of the norms, so that the page can still use them after setSettings()
        // has replaced m_settings.
        const std::shared_ptr<const NormScores::Reference> norm = m_settings.norm;
        ReportPainter::ProfileOptions options;
        options.showAssessor = m_settings.showAssessor;
        const QString title = u"Профиль по шкалам: "_s + shown.subjectName.simplified();
        // The painting functions capture by value and touch nothing of the tab, so they can run at
        // any later time and draw the record and settings as they were when the page was set up.
        showPage(PageView::Page { QPageLayout::Portrait, title,
            u"Профиль — "_s + shown.subjectName.simplified(),
            { [shown, norm, options](QPainter &painter, double dpi) {
                 // The captured options are const inside the lambda, hence the copy. The raw norm
                 // pointer is filled in only here, next to the captured shared pointer that keeps
                 // it valid.
                 ReportPainter::ProfileOptions withNorm = options;
                 withNorm.norm = norm.get();
                 ReportPainter::paintProfile(painter, dpi, shown, withNorm);
             },
                [title](QPainter &painter, double dpi) {
                    ReportPainter::paintScaleMeanings(painter, dpi, QPageLayout::Portrait, title);
                } } });
    } else {
        showNoPage(
            u"Оценка не завершена: отвечено %1\u00A0из\u00A0%2 пунктов. Профиль по шкалам строится "
            u"только по завершенной оценке; суммы слева — по данным ответам."_s
                .arg(m_record.answeredCount())
                .arg(Scoring::ItemCount));
    }
}

// Depends on the id alone: two records with the same id get the same key, whatever else differs in
// them.
QString RecordTab::keyFor(const Record &record)
{
    return u"record:"_s + record.id;
}

QString RecordTab::titleFor(const Record &record)
{
    return u"Оценка: "_s + record.subjectName.simplified();
}

// Called once, from the constructor; nothing here may depend on m_settings, because later changes
// to them do not rebuild the panel.
QWidget *RecordTab::makeDetails()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"recordDetails"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *panel = new QWidget(scroll);
    auto *layout = new QVBoxLayout(panel);

    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // The colon belongs to the visible label only; the accessible name goes without it.
    const auto add = [&](const QString &label, const QString &value) {
        QLabel *shown = valueLabel(value, panel);
        shown->setAccessibleName(label);
        form->addRow(label + u':', shown);
    };
    add(u"Форма"_s, m_record.formText.simplified());
    // Form 0 is a self-assessment: the person is labelled as a participant, and the assessor's row
    // below is left out because it would name the same person.
    add(m_record.form == 0 ? u"Участник"_s : u"Оцениваемый"_s,
        person(m_record.subjectName, m_record.subjectJob));
    if (m_record.form != 0)
        add(u"Оценивающий"_s, person(m_record.assessorName, m_record.assessorJob));
    add(u"Начало"_s, ReportText::dateTime(m_record.started));
    add(u"Окончание"_s, ReportText::dateTime(m_record.finished));
    add(u"Состояние"_s,
        m_record.complete
            ? u"завершена"_s
            : u"не завершена, отвечено %1\u00A0из\u00A0%2 пунктов"_s.arg(m_record.answeredCount())
                  .arg(Scoring::ItemCount));
    // Uses the same flags as RecordRow::raised(), but worded with their figures. A fast flag and a
    // run flag together give one line: the mark, then both texts parted by a semicolon.
    const ScaleProfile::QualityFlags flags = ScaleProfile::qualityFlags(m_record);
    QStringList raised;
    if (flags.fastFlagged())
        raised << u"ответов быстрее 1\u00A0с: %1"_s.arg(flags.fast);
    if (flags.runFlagged())
        raised << u"серия одинаковых оценок: %1"_s.arg(flags.longestRun);
    if (flags.extremeFlagged())
        raised << u"крайних оценок: %1\u00A0%"_s.arg(flags.extremePercent());
    add(u"Качество данных"_s,
        raised.isEmpty() ? u"признаков нет"_s
                         : ReportText::flagMark() + u' ' + raised.join(u"; "_s));
    add(u"Запись"_s, m_record.id);
    add(u"Файл"_s, m_record.fileName);
    layout->addLayout(form);

    // The totals as the program summed them and the means as the page draws
    // them: over the items scored 1 to 7.
    auto *totals = new QTableWidget(Scoring::ScaleCount, 5, panel);
    totals->setObjectName(u"scaleTotals"_s);
    totals->setAccessibleName(u"Суммы и средние по шкалам"_s);
    totals->setHorizontalHeaderLabels(
        { u"Шкала"_s, u"Пунктов"_s, u"Оценено"_s, u"Сумма"_s, u"Среднее"_s });
    totals->verticalHeader()->hide();
    totals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    totals->setSelectionBehavior(QAbstractItemView::SelectRows);
    totals->setAlternatingRowColors(true);
    totals->setWordWrap(false);
    // Indexed by scale number, which is also the table row and the argument of scaleName(), so the
    // three must keep one order.
    const auto scores = ScaleProfile::scaleScores(m_record);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const ScaleProfile::ScaleScore &score = scores[std::size_t(scale)];
        // The cells follow the order of the header labels, and there must be five of them to fill
        // the columns. The mean is optional and is read only when present; a scale without one
        // shows a dash.
        const QStringList cells { ReportText::scaleName(scale), QString::number(score.items),
            QString::number(score.answered), ReportText::total(score.total),
            score.mean ? ReportText::decimal(*score.mean) : u"—"_s };
        for (int column = 0; column < int(cells.size()); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item, so it is not deleted here.
            totals->setItem(scale, column, item);
        }
    }
    // The scale names take whatever width is left once the four number columns have been fitted to
    // their contents.
    totals->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 5; ++column)
        totals->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Room for about eight rows, header included, is asked for; at a row height of 30 that is 240
    // pixels. The table scrolls to the others when it gets no more, and the stretch of 1 gives it
    // spare height.
    totals->setMinimumHeight(totals->verticalHeader()->defaultSectionSize() * 8);
    layout->addWidget(totals, 1);

    scroll->setWidget(panel);
    // Lets the panel be narrowed to half the width its contents need, for example 300 where they
    // need 600; below the full width the scroll area scrolls sideways. It is measured last, when
    // all the rows and the table are in the layout.
    scroll->setMinimumWidth(panel->minimumSizeHint().width() / 2);
    return scroll;
}
