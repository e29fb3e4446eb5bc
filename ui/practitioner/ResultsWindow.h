// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/PageHistory.h"
#include "results/Record.h"
#include "ui/practitioner/PageSettings.h"
#include "ui/practitioner/RecordExport.h"
#include "ui/practitioner/ResultsFolders.h"

#include <QMainWindow>

#include <functional>

class CampaignTab;
class ComparisonTab;
class Dialogs;
class PageTab;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QTreeView;
class QGroupBox;
class RecordFilterModel;
class RecordListModel;

// "KVIR.QEL — Результаты": the practitioner's window over the results folders.
// The first tab lists the assessments; each record, comparison or overview
// opened gets a tab of its own with its page, to save as PDF or PNG or print.
class ResultsWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ResultsWindow(Dialogs &dialogs, QWidget *parent = nullptr);

    static QString windowTitleText();

    // The folders read as one. `lookedUp` says they came from the lookup
    // rather than from the person: a default folder that does not exist yet
    // (no assessment on this computer so far) is then no error.
    void setFolders(const QStringList &folders, bool lookedUp = false);
    const ResultsFolders &folders() const { return m_folders; }

    RecordListModel &listModel() const { return *m_model; }
    RecordFilterModel &filterModel() const { return *m_filter; }

    // What is selected in the list: the assessments (a manager's row stands
    // for their assessments in view), and the managers (by compared name).
    QList<Record> selectedRecords() const;
    QStringList selectedManagers() const;
    QString currentManager() const;

    PageTab *currentPageTab() const;
    // The campaign tab: where the practitioner's campaign stands, and its corrections.
    CampaignTab &campaignTab() const { return *m_campaignTab; }

    void openFolder();
    void addFolder();
    void openCurrent();
    void openRecord(const Record &record);
    void openComparison(const QString &manager);
    void savePage(bool pdf);
    // The current page is about to leave the window; false, said, when not.
    bool releaseCurrentPage(PageTab *tab);
    // The log as other programs have left it, for the pages shown.
    const PageHistory *history();
    void printPage();
    // The managers side by side; empty means those selected in the list.
    void openTeam(const QStringList &managers = {});
    // The selected assessments (or all of them) into a CSV file or an Excel
    // workbook, with a progress dialog that can stop it.
    void exportRecords(bool selectionOnly, RecordExport::Format format = RecordExport::Format::Csv);
    // Other folders copied into the results folder (the first one read), as
    // kvir-results import copies them; the summary is shown in a dialog.
    void importFolders();
    // The scales' reliability over every record read, in a tab of its own.
    void openStatistics();
    // The incomplete assessment under the cursor, taken up again in the
    // questionnaire (kvirqel --resume ID); false, said, when it cannot be.
    bool resumeCurrent();
    // How a program is started beside the window (a test puts its own).
    using ProgramStarter
        = std::function<bool(const QString &program, const QStringList &arguments)>;
    void setProgramStarter(const ProgramStarter &starter) { m_startProgram = starter; }

    const PageSettings &pageSettings() const { return m_settings; }
    // The switches of the Страница menu, as they would be set by hand.
    void setPageSettings(bool norms, bool excludeFlagged, bool showAssessor);

private:
    void makeActions();
    void makeMenus();
    QWidget *makeListTab();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showRecords();
    void rebuildList(const std::function<void()> &change);
    void sizeColumnsOnce();
    void takeArrived();
    void showDamaged();
    void showFolders();
    std::shared_ptr<const Sealing::SecretKey> askForKey();
    void reportMissing(const QStringList &missing);
    void reportUnreachable(const QList<ResultsError> &unreachable);
    void updateActions();
    void showReading();
    void closeTab(int index);
    void openTab(PageTab *tab, const QString &title);
    PageTab *findTab(const QString &key) const;
    void selectFirstIfNone();
    QString dialogStart() const;
    QString suggestedPath(const QString &stem, const QString &suffix) const;
    // The norm for the switch, from every record read, and every tab
    // brought in line with the switches.
    void applySettings();
    void refreshTabs();

    Dialogs &m_dialogs;
    ResultsFolders m_folders;
    // The practitioner's log of the pages handed out for managers: the pages
    // shown are decided against it, and logged as they are saved or printed.
    PageHistory m_history;
    QString m_historyError; // why it could not be read; then no page may leave
    bool m_lookedUp = false;
    // Servers that could not be read are told of once the reading that
    // setFolders() started has ended.
    bool m_reportUnreachable = false;
    QProgressBar *m_readingProgress = nullptr;
    QLabel *m_readingLabel = nullptr;
    QTimer *m_readingTick = nullptr;
    QTimer *m_takeTick = nullptr; // puts the next slice of rows in place
    RecordListModel *m_model = nullptr;
    RecordFilterModel *m_filter = nullptr;
    CampaignTab *m_campaignTab = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTreeView *m_list = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    QLabel *m_folderLabel = nullptr;
    QGroupBox *m_damagedBox = nullptr;
    QTableWidget *m_damaged = nullptr;
    QString m_saveFolder;
    bool m_columnsSized = false;
    bool m_taking = false; // rows handed over are being put in place
    PageSettings m_settings;
    ProgramStarter m_startProgram;

    QAction *m_openFolder = nullptr;
    QAction *m_addFolder = nullptr;
    QAction *m_refresh = nullptr;
    QAction *m_import = nullptr;
    QAction *m_exportSelected = nullptr;
    QAction *m_exportAll = nullptr;
    QAction *m_exportSelectedXlsx = nullptr;
    QAction *m_exportAllXlsx = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_find = nullptr;
    QAction *m_group = nullptr;
    QAction *m_openRecord = nullptr;
    QAction *m_compare = nullptr;
    QAction *m_team = nullptr;
    QAction *m_savePdf = nullptr;
    QAction *m_savePng = nullptr;
    QAction *m_print = nullptr;
    QAction *m_zoomIn = nullptr;
    QAction *m_zoomOut = nullptr;
    QAction *m_fitWidth = nullptr;
    QAction *m_closeTab = nullptr;
    QAction *m_nextTab = nullptr;
    QAction *m_previousTab = nullptr;
    QAction *m_about = nullptr;
    QAction *m_norms = nullptr;
    QAction *m_excludeFlagged = nullptr;
    QAction *m_showAssessor = nullptr;
    QAction *m_statistics = nullptr;
    QAction *m_resume = nullptr;
};
