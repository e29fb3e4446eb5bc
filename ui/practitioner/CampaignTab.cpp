// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/CampaignTab.h"

#include "campaigns/CampaignStatus.h"
#include "campaigns/Roster.h"
#include "platform/system/UserName.h"
#include "reports/Comparison.h"
#include "reports/ErrorText.h"
#include "reports/ReportText.h"
#include "results/DurableFile.h"
#include "results/ResultsLocation.h"
#include "ui/practitioner/CampaignRecordsModel.h"
#include "ui/practitioner/CampaignStatusModel.h"
#include "ui/practitioner/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the campaign page: it picks one of the campaigns read from the practitioner's folder,
// computes its status from the records in memory, and shows two tables and a log of corrections.
// Corrections share one path: a button or a drop gathers ids, an edit is built for them, change
// applies it to the campaign's file, and reload reads the folder again and has show rebuild the
// widgets. The state behind the widgets is m_entries, m_read, m_chosen and m_error. While m_error
// is set, change refuses to write.
const QString RosterFilter = u"Список (*.csv *.xlsx)"_s;

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    return made;
}

// Common set-up of both tables. The model is set here, before the caller asks for
// selectionModel(), because setModel gives the view a new selection model and connections to an
// earlier one would be lost. The view does not own the model; the tab does, as its parent.
QTableView *table(
    QAbstractItemModel *model, const QString &name, const QString &accessible, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setAccessibleName(accessible);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);
    return view;
}

// Words one correction for the log. Ids are looked up in the campaign as it stands now, so a
// manager who is no longer in it appears as «(нет в списке)». Record ids are cut to eight
// characters, as in the records table: "0123456789" reads "01234567".
QString correctionText(const Campaign &campaign, const Campaign::Correction &correction)
{
    const auto managerName = [&](const QString &id) {
        return campaign.manager(id) ? campaign.spelling(id) : u"(нет в списке)"_s;
    };
    switch (correction.kind) {
    case Campaign::Kind::Assign: {
        QStringList moves;
        for (const Campaign::Move &move : correction.moves)
            moves << u"%1 → %2, %3"_s.arg(move.record.left(8), managerName(move.manager),
                ReportText::groupTitle(move.group).toLower());
        return u"отнесено: "_s + moves.join(u"; "_s);
    }
    case Campaign::Kind::Exclude: {
        QStringList ids;
        for (const QString &id : correction.records)
            ids << id.left(8);
        return u"не учитывать %1: %2"_s.arg(ids.join(u", "_s), correction.reason);
    }
    case Campaign::Kind::Rename: {
        // The lookup gives null for a manager who has left the list, hence the test before name is
        // read.
        const Campaign::Manager *manager = campaign.manager(correction.manager);
        return u"имя «%1» пишется «%2»"_s.arg(
            manager ? manager->name : u"(нет в списке)"_s, correction.name);
    }
    }
    return QString();
}

} // namespace

// Creates the widgets from top to bottom, connects them, and fills them through reload at the end.
// That order is needed: the models must exist before their views, the views before their selection
// models are connected, and every widget before reload, since show and updateButtons use them
// without null checks.
CampaignTab::CampaignTab(Dialogs &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_dialogs(dialogs)
{
    setObjectName(u"campaignTab"_s);
    m_status = new CampaignStatusModel(this);
    m_records = new CampaignRecordsModel(this);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *chooserLabel = new QLabel(u"&Кампания:"_s, this);
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName(u"campaignChooser"_s);
    m_chooser->setAccessibleName(u"Кампания"_s);
    m_chooser->setMinimumContentsLength(24);
    chooserLabel->setBuddy(m_chooser);
    auto *made = button(u"Новая кампания…"_s, u"campaignNew"_s, this);
    auto *sample = button(u"Образец списка…"_s, u"campaignTemplate"_s, this);
    m_roster = button(u"Прочитать список заново…"_s, u"campaignRoster"_s, this);
    top->addWidget(chooserLabel);
    top->addWidget(m_chooser, 1);
    top->addWidget(made);
    top->addWidget(sample);
    top->addWidget(m_roster);
    layout->addLayout(top);
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"campaignSummary"_s);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    // A widget created with the splitter as its parent becomes a pane of it without addWidget, so
    // the three boxes appear in the order they are created.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    auto *managersBox = new QGroupBox(u"Руководители"_s, splitter);
    auto *managersLayout = new QVBoxLayout(managersBox);
    m_managerView = table(m_status, u"campaignManagers"_s, u"Руководители кампании"_s, managersBox);
    // Renaming works on one manager, so at most one row can be selected here, unlike in the
    // records table.
    m_managerView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_managerView->setAcceptDrops(true);
    m_managerView->setDragDropMode(QAbstractItemView::DropOnly);
    m_managerView->setDropIndicatorShown(true);
    managersLayout->addWidget(m_managerView);
    auto *managerButtons = new QHBoxLayout;
    m_rename = button(u"Переименовать…"_s, u"campaignRename"_s, managersBox);
    managerButtons->addWidget(m_rename);
    managerButtons->addStretch();
    managersLayout->addLayout(managerButtons);

    auto *recordsBox = new QGroupBox(
        u"Оценки, которые надо проверить (перетащите оценку на руководителя, чтобы отнести ее к "
        u"нему)"_s,
        splitter);
    auto *recordsLayout = new QVBoxLayout(recordsBox);
    m_recordView = table(m_records, u"campaignRecords"_s, u"Оценки для проверки"_s, recordsBox);
    m_recordView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_recordView->setDragEnabled(true);
    m_recordView->setDragDropMode(QAbstractItemView::DragOnly);
    recordsLayout->addWidget(m_recordView);
    auto *recordButtons = new QHBoxLayout;
    m_accept = button(u"Принять предложение"_s, u"campaignAccept"_s, recordsBox);
    m_managerChoice = new QComboBox(recordsBox);
    m_managerChoice->setObjectName(u"campaignManagerChoice"_s);
    m_managerChoice->setAccessibleName(u"Руководитель, к которому отнести"_s);
    m_groupChoice = new QComboBox(recordsBox);
    m_groupChoice->setObjectName(u"campaignGroupChoice"_s);
    m_groupChoice->setAccessibleName(u"Группа"_s);
    // The data -1 means the group of each record's own form, which assign fills in; the other
    // items hold their group number, from 0 up.
    m_groupChoice->addItem(u"по форме оценки"_s, -1);
    for (int group = 0; group < Campaign::GroupCount; ++group)
        m_groupChoice->addItem(ReportText::groupTitle(group).toLower(), group);
    m_assign = button(u"Отнести"_s, u"campaignAssign"_s, recordsBox);
    m_exclude = button(u"Не учитывать…"_s, u"campaignExclude"_s, recordsBox);
    recordButtons->addWidget(m_accept);
    recordButtons->addSpacing(12);
    recordButtons->addWidget(new QLabel(u"к руководителю"_s, recordsBox));
    recordButtons->addWidget(m_managerChoice, 1);
    recordButtons->addWidget(m_groupChoice);
    recordButtons->addWidget(m_assign);
    recordButtons->addSpacing(12);
    recordButtons->addWidget(m_exclude);
    recordsLayout->addLayout(recordButtons);

    auto *logBox = new QGroupBox(u"Исправления"_s, splitter);
    auto *logLayout = new QVBoxLayout(logBox);
    m_log = new QTreeWidget(logBox);
    m_log->setObjectName(u"campaignLog"_s);
    m_log->setAccessibleName(u"Исправления"_s);
    m_log->setRootIsDecorated(false);
    m_log->setHeaderLabels({ u"№"_s, u"Когда"_s, u"Кто"_s, u"Что"_s, u"Отменено"_s });
    logLayout->addWidget(m_log);
    auto *logButtons = new QHBoxLayout;
    m_undo = button(u"Отменить исправление"_s, u"campaignUndo"_s, logBox);
    logButtons->addWidget(m_undo);
    logButtons->addStretch();
    logLayout->addLayout(logButtons);
    layout->addWidget(splitter, 1);

    // activated fires for the user's choice only. The index changes that show makes while
    // refilling the box do not emit it, so show does not call itself.
    connect(m_chooser, &QComboBox::activated, this, [this] {
        m_chosen = m_chooser->currentText();
        show();
    });
    connect(made, &QPushButton::clicked, this, &CampaignTab::askNewCampaign);
    connect(sample, &QPushButton::clicked, this, &CampaignTab::askTemplate);
    connect(m_roster, &QPushButton::clicked, this, &CampaignTab::askRoster);
    connect(m_rename, &QPushButton::clicked, this, &CampaignTab::askRename);
    connect(m_assign, &QPushButton::clicked, this, &CampaignTab::assignSelected);
    connect(m_accept, &QPushButton::clicked, this, &CampaignTab::acceptSuggestion);
    connect(m_exclude, &QPushButton::clicked, this, &CampaignTab::askExclude);
    connect(m_undo, &QPushButton::clicked, this, &CampaignTab::undoSelected);
    // A drop names a manager but no group, so -1 leaves the group to each record's form.
    connect(m_status, &CampaignStatusModel::recordsDropped, this,
        [this](const QStringList &ids, const QString &manager) { assign(ids, manager, -1); });
    connect(m_managerView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CampaignTab::updateButtons);
    connect(m_recordView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &CampaignTab::updateButtons);
    connect(m_log, &QTreeWidget::currentItemChanged, this, &CampaignTab::updateButtons);
    reload();
}

// Replaces the records that statuses are computed from. The campaign files are read again as well,
// so both sides of the comparison are current.
void CampaignTab::setRecords(const QList<Record> &records)
{
    m_read = records;
    reload();
}

void CampaignTab::reload()
{
    m_error.clear();
    // An empty m_error means success to the rest of the class, so a failure that brings no text
    // gets one here.
    if (!CampaignFile::readAll(ResultsLocation::practitionerFolder(), m_entries, m_error)
        && m_error.isEmpty())
        m_error = u"не прочитаны"_s;
    show();
}

// Looks for the chosen name first; if that fails, a second search with an empty name may still
// find a campaign. The result can be null. Use the pointer only until the next reload, which fills
// m_entries anew.
const CampaignFile::Entry *CampaignTab::current() const
{
    const CampaignFile::Entry *found = nullptr;
    QString unused;
    if (!CampaignFile::find(m_entries, m_chosen, found, unused))
        CampaignFile::find(m_entries, QString(), found, unused);
    return found;
}

// The name is kept even if no campaign bears it yet; current then falls back, and a later reload
// can still find it.
void CampaignTab::choose(const QString &name)
{
    m_chosen = name;
    show();
}

// Rebuilds the whole page from the stored state. Within this class a plain show() means this
// method and not QWidget::show, which it hides.
void CampaignTab::show()
{
    const CampaignFile::Entry *entry = current();
    // Clearing loses the current index, so the shown campaign is selected again by name after the
    // refill.
    m_chooser->clear();
    for (const CampaignFile::Entry &each : std::as_const(m_entries))
        m_chooser->addItem(each.campaign.name);
    if (entry)
        m_chooser->setCurrentText(entry->campaign.name);
    // Emptied before the early return below, so that neither keeps entries of the campaign shown
    // before.
    m_managerChoice->clear();
    m_log->clear();
    // The error is tested first: a failed read can also leave no entry, and the hint to create a
    // campaign would then be wrong.
    if (!m_error.isEmpty()) {
        m_summary->setText(u"Кампании не прочитаны, исправления не учтены: "_s + m_error);
    } else if (!entry) {
        m_summary->setText(u"Кампаний еще нет. Заполните список руководителей и оценивающих "
                           u"(«Образец списка…») и создайте кампанию («Новая кампания…»)."_s);
    }
    // After a read error the tables stay empty even if an entry was found, because figures that
    // leave corrections out would mislead.
    if (!entry || !m_error.isEmpty()) {
        m_status->setStatus({}, {});
        m_records->setStatus({}, {});
        updateButtons();
        return;
    }
    const Campaign &campaign = entry->campaign;
    // The status is never stored with the campaign; it is worked out afresh from the records each
    // time the page is rebuilt.
    const CampaignStatus::Status status = CampaignStatus::of(campaign, m_read);
    m_status->setStatus(campaign, status);
    m_records->setStatus(campaign, status);
    // The box shows the spelling but carries the id, which assignSelected reads back.
    for (const Campaign::Manager &manager : campaign.managers)
        m_managerChoice->addItem(campaign.spelling(manager.id), manager.id);
    const int comparable = int(std::count_if(status.managers.begin(), status.managers.end(),
        [](const CampaignStatus::ManagerStatus &line) { return line.comparable; }));
    const int allIn = int(std::count_if(status.managers.begin(), status.managers.end(),
        [](const CampaignStatus::ManagerStatus &line) { return line.allIn(); }));
    QString summary = u"Руководителей: %1; сравнение можно строить: %2; ответили все: %3"_s
                          .arg(status.managers.size())
                          .arg(comparable)
                          .arg(allIn);
    // Records left out are not counted, as they need no decision: 3 unassigned, 2 to check and 4
    // left out give 5.
    if (!status.unassigned.isEmpty() || !status.toCheck.isEmpty())
        summary
            += u"; проверить оценок: %1"_s.arg(status.unassigned.size() + status.toCheck.size());
    // Either end of the period may be open and is then shown as "…": a campaign with only a start
    // reads «Оценки с 01.03.2024 по …».
    if (campaign.from.isValid() || campaign.to.isValid())
        summary += u". Оценки с %1 по %2"_s.arg(
            campaign.from.isValid() ? campaign.from.toString(u"dd.MM.yyyy"_s) : u"…"_s,
            campaign.to.isValid() ? campaign.to.toString(u"dd.MM.yyyy"_s) : u"…"_s);
    m_summary->setText(summary + u'.');
    for (const Campaign::Correction &correction : campaign.corrections) {
        // Passing m_log as the parent adds the item to the tree, which then owns it. The fifth
        // text stays empty unless the correction was undone, and updateButtons relies on that.
        auto *item = new QTreeWidgetItem(m_log,
            { QString::number(correction.number), ReportText::dateTime(correction.at),
                correction.by, correctionText(campaign, correction),
                correction.undone()
                    ? ReportText::dateTime(correction.undoneAt) + u", "_s + correction.undoneBy
                    : QString() });
        // The number is also kept as data, so undoSelected need not parse the visible text.
        item->setData(0, Qt::UserRole, correction.number);
    }
    for (int column = 0; column < m_log->columnCount(); ++column)
        m_log->resizeColumnToContents(column);
    m_managerView->resizeColumnsToContents();
    m_recordView->resizeColumnsToContents();
    // A model reset clears the selection without emitting selectionChanged, so the buttons have to
    // be brought up to date by hand.
    updateButtons();
}

// Derives each button's state from the current campaign and selections, keeping no state of its
// own. It can therefore be called after any change, once the constructor has made the widgets.
void CampaignTab::updateButtons()
{
    const bool campaign = current() && m_error.isEmpty();
    const bool records = campaign && !selectedRecordIds().isEmpty();
    m_roster->setEnabled(campaign);
    m_rename->setEnabled(campaign && !selectedManagerId().isEmpty());
    m_assign->setEnabled(records && m_managerChoice->count() > 0);
    m_exclude->setEnabled(records);
    bool suggested = false;
    for (const QModelIndex &index : m_recordView->selectionModel()->selectedRows()) {
        // No proxy model sits between the view and m_records, so the view's row number indexes the
        // model directly. With a sorting proxy it would have to be mapped first.
        const CampaignRecordsModel::Row &row = m_records->row(index.row());
        // One row with exactly one suggestion is enough. If the selected rows have 0, 1 and 2
        // suggestions, the button is enabled and acceptSuggestion moves the second record alone.
        suggested |= row.line.placement.suggestions.size() == 1;
    }
    m_accept->setEnabled(records && suggested);
    const QTreeWidgetItem *item = m_log->currentItem();
    // Column 4 holds the time and user of the undoing, so an empty text means that the correction
    // still stands.
    m_undo->setEnabled(campaign && item && item->text(4).isEmpty());
}

// selectedRows gives each fully selected row once, which suits a view that selects whole rows; no
// duplicates need removing.
QStringList CampaignTab::selectedRecordIds() const
{
    QStringList ids;
    for (const QModelIndex &index : m_recordView->selectionModel()->selectedRows())
        ids << index.data(CampaignRecordsModel::RecordIdRole).toString();
    return ids;
}

// Gives an empty string when nothing is selected, which callers take as "no manager".
QString CampaignTab::selectedManagerId() const
{
    const QModelIndexList rows = m_managerView->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString()
                          : rows.first().data(CampaignStatusModel::ManagerIdRole).toString();
}

// Sends an edit to the campaign's file and refreshes the page. The edit returns false to refuse
// and puts the reason in its second argument, which is then shown in the error dialog. It must
// work on the campaign it is handed, not on the entry in memory. The result is true only if the
// file was changed.
bool CampaignTab::change(const std::function<bool(Campaign &, QString &)> &edit)
{
    const CampaignFile::Entry *entry = current();
    if (!entry || !m_error.isEmpty())
        return false;
    Campaign changed;
    QString error;
    if (!CampaignFile::change(entry->path, edit, changed, error)) {
        m_dialogs.error(this, u"Кампания не изменена"_s, error);
        // Reloading after a failure too lets the page show what the files hold now. The entry
        // pointer must not be used from here on.
        reload();
        return false;
    }
    // The page is rebuilt before the signal goes out, so listeners that ask this tab find the new
    // state.
    reload();
    Q_EMIT campaignsChanged();
    return true;
}

// Turns ids into moves to one manager and saves them together. A negative group stands for the
// record's own form: with group -1 a record of form 2 moves into group 2, while with group 1 it
// moves into group 1 whatever its form.
bool CampaignTab::assign(const QStringList &ids, const QString &managerId, int group)
{
    QList<Campaign::Move> moves;
    for (const QString &id : ids) {
        const auto record = std::find_if(
            m_read.cbegin(), m_read.cend(), [&](const Record &each) { return each.id == id; });
        // An id that is not among the records read is skipped, since its form cannot be looked up;
        // the others still go.
        if (record == m_read.cend())
            continue;
        moves << Campaign::Move { id, managerId, group >= 0 ? group : record->form };
    }
    // Without moves or a manager nothing is written, and no dialog appears.
    if (moves.isEmpty() || managerId.isEmpty())
        return false;
    return change([&](Campaign &campaign, QString &error) {
        // Checked inside the edit, on the campaign being changed, because the manager may have
        // gone since the page was drawn.
        if (!campaign.manager(managerId)) {
            error = u"этого руководителя больше нет в кампании"_s;
            return false;
        }
        campaign.assign(moves, systemUserName(), QDateTime::currentDateTimeUtc());
        return true;
    });
}

// Both ids and a reason are required; the reason later stands in the log and in the records
// table's state column.
bool CampaignTab::exclude(const QStringList &ids, const QString &reason)
{
    if (ids.isEmpty() || reason.isEmpty())
        return false;
    return change([&](Campaign &campaign, QString &) {
        campaign.exclude(ids, reason, systemUserName(), QDateTime::currentDateTimeUtc());
        return true;
    });
}

// Gives a manager the spelling to use, refusing a name that belongs to another one. Runs of spaces
// are reduced first, so "  Anna   Berg " is saved as "Anna Berg", and a name of spaces alone is
// turned down before any file is touched.
bool CampaignTab::rename(const QString &managerId, const QString &name)
{
    const QString spelled = name.simplified();
    if (managerId.isEmpty() || spelled.isEmpty())
        return false;
    return change([&](Campaign &campaign, QString &error) {
        const QString wanted = Comparison::normalizedName(spelled);
        for (const Campaign::Manager &manager : std::as_const(campaign.managers)) {
            // The manager's own spellings are passed over, so returning to a name they already had
            // is no clash.
            if (manager.id == managerId)
                continue;
            // Every spelling of the others counts, not just the one in use, and both sides are
            // compared in normalized form; otherwise one name could point to two managers.
            for (const QString &each : campaign.spellings(manager.id)) {
                if (Comparison::normalizedName(each) == wanted) {
                    error = u"«%1» — уже другой руководитель кампании"_s.arg(spelled);
                    return false;
                }
            }
        }
        if (!campaign.manager(managerId)) {
            error = u"этого руководителя больше нет в кампании"_s;
            return false;
        }
        campaign.rename(managerId, spelled, systemUserName(), QDateTime::currentDateTimeUtc());
        return true;
    });
}

// Campaign::undo decides whether the number can be undone; its refusal becomes the error text, and
// change then reports it.
bool CampaignTab::undo(int number)
{
    return change([&](Campaign &campaign, QString &error) {
        if (campaign.undo(number, systemUserName(), QDateTime::currentDateTimeUtc()))
            return true;
        error = u"исправление %1 уже отменено"_s.arg(number);
        return false;
    });
}

// Creates a campaign from a roster file and makes it the chosen one. It does not go through
// change, which needs an existing entry, so it reports errors and emits campaignsChanged itself.
bool CampaignTab::newCampaign(const QString &name, const QString &roster)
{
    QList<Campaign::Manager> managers;
    QString error;
    Campaign campaign;
    campaign.name = name.simplified();
    campaign.createdBy = systemUserName();
    campaign.created = QDateTime::currentDateTimeUtc();
    QString path;
    // The tests run from left to right and stop at the first failure. The comma expression sets
    // the managers and then gives the outcome of create, so the file is written with its managers,
    // and not at all if the name is empty or the roster cannot be read.
    if (campaign.name.isEmpty() || !Roster::read(roster, managers, error)
        || (campaign.setManagers(managers),
            !CampaignFile::create(ResultsLocation::practitionerFolder(), campaign, path, error))) {
        // An empty name leaves error empty, so that case ends without a dialog.
        if (!error.isEmpty())
            m_dialogs.error(this, u"Кампания не создана"_s, error);
        return false;
    }
    // Set ahead of reload, so that the rebuilt page opens on the new campaign.
    m_chosen = campaign.name;
    reload();
    Q_EMIT campaignsChanged();
    return true;
}

// Asks for the roster first and the name second, offering the current month and year as the name.
// An empty answer to either ends the matter with nothing created.
void CampaignTab::askNewCampaign()
{
    const QString roster = m_dialogs.openFileName(this, u"Список руководителей и оценивающих"_s,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), RosterFilter);
    if (roster.isEmpty())
        return;
    const QString name = m_dialogs.line(this, u"Новая кампания"_s, u"Название кампании:"_s,
        QDate::currentDate().toString(u"MMMM yyyy"_s));
    if (!name.isEmpty())
        newCampaign(name, roster);
}

void CampaignTab::askTemplate()
{
    const QString path = m_dialogs.saveFileName(this, u"Образец списка"_s,
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(u"список кампании.csv"_s),
        u"Таблица CSV (*.csv)"_s);
    if (path.isEmpty())
        return;
    ResultsError error;
    if (!DurableFile::write(path, Roster::csvTemplate(), DurableFile::OwnerOnly, error))
        m_dialogs.error(this, u"Образец не записан"_s, ErrorText::written(error));
    else
        m_dialogs.information(this, u"Образец списка"_s,
            u"Образец записан в %1. Заполните его в электронной таблице: по строке на каждого "
            u"оценивающего."_s.arg(QDir::toNativeSeparators(path)));
}

// The roster is read in full before change is called, so an unreadable file leaves the campaign as
// it was.
void CampaignTab::askRoster()
{
    if (!current())
        return;
    const QString roster = m_dialogs.openFileName(this, u"Список кампании заново"_s,
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), RosterFilter);
    if (roster.isEmpty())
        return;
    QList<Campaign::Manager> managers;
    QString error;
    if (!Roster::read(roster, managers, error)) {
        m_dialogs.error(this, u"Список не прочитан"_s, error);
        return;
    }
    change([&](Campaign &campaign, QString &) {
        campaign.setManagers(managers);
        return true;
    });
}

void CampaignTab::askRename()
{
    const QString manager = selectedManagerId();
    const CampaignFile::Entry *entry = current();
    if (manager.isEmpty() || !entry)
        return;
    // The present spelling is offered as the starting text. The entry is read before the dialog
    // opens, and only the id is used after it closes, so a reload in between does no harm.
    const QString name = m_dialogs.line(this, u"Имя руководителя"_s, u"Как писать имя в отчетах:"_s,
        entry->campaign.spelling(manager));
    if (!name.isEmpty())
        rename(manager, name);
}

void CampaignTab::askExclude()
{
    // The ids are copied before the question is asked, so the exclusion applies to the records
    // selected at that moment.
    const QStringList ids = selectedRecordIds();
    if (ids.isEmpty())
        return;
    const QString reason = m_dialogs.line(
        this, u"Не учитывать оценки"_s, u"Почему (тестовая, повтор, ошибка):"_s, QString());
    if (!reason.isEmpty())
        exclude(ids, reason);
}

// Both choices travel as item data: the manager's id, and a group number or -1 for the record's
// form. An empty manager box gives an empty id, which assign refuses.
void CampaignTab::assignSelected()
{
    assign(selectedRecordIds(), m_managerChoice->currentData().toString(),
        m_groupChoice->currentData().toInt());
}

// Each selected record with one likely manager goes to them; in the group the
// roster suggests, or its own.
void CampaignTab::acceptSuggestion()
{
    QList<Campaign::Move> moves;
    for (const QModelIndex &index : m_recordView->selectionModel()->selectedRows()) {
        const CampaignRecordsModel::Row &row = m_records->row(index.row());
        // With no suggestion there is no target, and with several the choice is the
        // practitioner's, so these rows are passed over.
        if (row.line.placement.suggestions.size() != 1)
            continue;
        const CampaignMatch::Suggestion &suggestion = row.line.placement.suggestions.first();
        moves << Campaign::Move { row.line.id, suggestion.manager, suggestion.group };
    }
    if (moves.isEmpty())
        return;
    // All moves go into one edit, so the file is changed and the page rebuilt once however many
    // records are accepted.
    change([&](Campaign &campaign, QString &) {
        campaign.assign(moves, systemUserName(), QDateTime::currentDateTimeUtc());
        return true;
    });
}

void CampaignTab::undoSelected()
{
    // With no current item nothing happens. The number identifies the correction, so the row's
    // position in the log does not matter.
    if (const QTreeWidgetItem *item = m_log->currentItem())
        undo(item->data(0, Qt::UserRole).toInt());
}
