// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/ResultsWindow.h"

#include "platform/system/FileSystem.h"
#include "platform/system/HiddenInput.h"
#include "reports/ErrorText.h"
#include "reports/Norms.h"
#include "results/PractitionerKey.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"
#include "serverstore/ResultsStores.h"
#include "ui/practitioner/CampaignTab.h"
#include "ui/practitioner/ComparisonTab.h"
#include "ui/practitioner/Dialogs.h"
#include "ui/practitioner/PagePrinter.h"
#include "ui/practitioner/PageView.h"
#include "ui/practitioner/RecordExport.h"
#include "ui/practitioner/RecordFilterModel.h"
#include "ui/practitioner/RecordListModel.h"
#include "ui/practitioner/RecordTab.h"
#include "ui/practitioner/StatisticsTab.h"
#include "ui/practitioner/TeamTab.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <atomic>

using namespace Qt::Literals::StringLiterals;

namespace {

// Characters that Windows does not allow in a file name, and the controls;
// a suggested name is made of what people typed.
QString safeFileName(const QString &stem)
{
    // simplified() trims the ends and turns a run of white space, tabs and line ends included,
    // into one space before the loop, so these do not become underscores. The other characters are
    // replaced one for one: "Иванов: 1/2" gives "Иванов_ 1_2".
    QString name;
    for (const QChar c : stem.simplified()) {
        name += (c.category() == QChar::Other_Control || u"\\/:*?\"<>|"_s.contains(c)) ? u'_' : c;
    }
    // Windows drops dots and spaces at the end of a name. They can alternate, so the loop takes
    // off one character a turn: "Петров А. ." loses the dot, the space and the dot before it, and
    // ends as "Петров А".
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    // A stem that was blank or made of dots has nothing left by now; without a word here
    // suggestedPath() would suggest a name that is a suffix and nothing more.
    return name.isEmpty() ? u"отчет"_s : name;
}

// The button takes its text, tooltip, enabled and checked state from its action and follows them
// as they change, so updateActions() sets the actions and leaves the buttons alone. The object
// name is derived from the action's: "actionGroup" gives "actionGroupButton". The action must
// therefore have its name already.
QToolButton *actionButton(QAction *action, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setObjectName(action->objectName() + u"Button"_s);
    return button;
}

} // namespace

// The order of the steps matters: the models come first, then the actions, since the menus and the
// list's tab are filled with them. The slots of the actions use the list and the tabs, which do
// not exist yet when the actions are made; they are looked up through this when an action is
// triggered, by which time they do.
ResultsWindow::ResultsWindow(Dialogs &dialogs, QWidget *parent)
    : QMainWindow(parent)
    , m_dialogs(dialogs)
    , m_saveFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
    , m_startProgram([](const QString &program, const QStringList &arguments) {
        // resumeCurrent() starts the questionnaire through this callable and takes its result as
        // whether the program was started. Started detached, the questionnaire goes on when this
        // window is closed.
        return QProcess::startDetached(program, arguments);
    })
{
    setObjectName(u"resultsWindow"_s);
    setWindowTitle(windowTitleText());
    // The list shows m_filter, which reads m_model. An index taken from the list belongs to
    // m_filter and has to go through mapToSource() before m_model is asked about it; rows and
    // positions of the two models are not the same once the list is sorted or searched.
    m_model = new RecordListModel(this);
    m_filter = new RecordFilterModel(this);
    m_filter->setSourceModel(m_model);

    makeActions();
    makeMenus();

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"tabs"_s);
    m_tabs->setAccessibleName(u"Вкладки"_s);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    m_tabs->addTab(makeListTab(), u"Оц&енки"_s);
    m_campaignTab = new CampaignTab(m_dialogs, m_tabs);
    m_tabs->addTab(m_campaignTab, u"Ка&мпания"_s);
    // The list and the campaign stay; every other tab can be closed.
    for (int index : { 0, 1 }) {
        // On which side of a tab the close button sits depends on the platform's style, so both
        // sides are emptied.
        m_tabs->tabBar()->setTabButton(index, QTabBar::RightSide, nullptr);
        m_tabs->tabBar()->setTabButton(index, QTabBar::LeftSide, nullptr);
    }
    // A correction counts at once, everywhere: the list, the comparisons, the
    // overviews and the exports read the records as the campaigns count them.
    connect(m_campaignTab, &CampaignTab::campaignsChanged, &m_folders, &ResultsFolders::recount);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &ResultsWindow::closeTab);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ResultsWindow::updateActions);
    setCentralWidget(m_tabs);
    m_list->setFocus(Qt::OtherFocusReason);

    // The practitioner's key, asked for once sealed results are found.
    m_folders.setUnlock([this] { return askForKey(); });

    // A non-empty m_historyError is what marks the log of released pages as unusable: history()
    // and releaseCurrentPage() go by it, not by a flag. So an open() that fails without giving a
    // reason gets some words put in, or the failure would pass for success.
    if (!m_history.open(ResultsLocation::practitionerFolder(), m_historyError))
        m_historyError = m_historyError.isEmpty() ? u"не прочитан"_s : m_historyError;
    // reloaded() comes after a reading and after a mere recount of the campaigns, so showRecords()
    // has to find out itself whether a reading is still going on.
    connect(&m_folders, &ResultsFolders::reloaded, this, &ResultsWindow::showRecords);
    // Rows handed over by a reading are taken from this timer, not in the signal's handler. With
    // an interval of 0 it fires once the events already waiting are dealt with; starting it while
    // it runs restarts it, so several rowsArrived() in a row lead to one call of takeArrived(),
    // which starts it again itself while rows are left.
    m_takeTick = new QTimer(this);
    m_takeTick->setSingleShot(true);
    m_takeTick->setInterval(0);
    connect(m_takeTick, &QTimer::timeout, this, &ResultsWindow::takeArrived);
    connect(&m_folders, &ResultsFolders::rowsArrived, m_takeTick, qOverload<>(&QTimer::start));
    // A server's password, where its login needs one and no password file
    // has it, is asked here, and kept by libpq with the connection only.
    m_folders.setPasswordPrompt([this](const QString &server) {
        return m_dialogs.password(this, u"Пароль для сервера результатов"_s,
            u"Пароль для входа на сервер %1:"_s.arg(server));
    });
    statusBar()->setObjectName(u"statusBar"_s);
    // While the folders are read, the status bar says how far it has come;
    // the list shows what was read before until the reading ends.
    m_readingProgress = new QProgressBar(this);
    m_readingProgress->setObjectName(u"readingProgress"_s);
    m_readingProgress->setAccessibleName(u"Чтение оценок"_s);
    // How many there are is known only at the end: the bar says that it goes
    // on, the label how many are read.
    m_readingProgress->setRange(0, 0);
    m_readingProgress->setTextVisible(false);
    m_readingProgress->setMaximumWidth(160);
    m_readingProgress->hide();
    m_readingLabel = new QLabel(this);
    m_readingLabel->setObjectName(u"readingLabel"_s);
    m_readingLabel->hide();
    statusBar()->addPermanentWidget(m_readingLabel);
    statusBar()->addPermanentWidget(m_readingProgress);
    // Runs from readingStarted() until showRecords() finds no reading going on. The count is asked
    // for ten times a second; the reading sends no signal for it.
    m_readingTick = new QTimer(this);
    m_readingTick->setInterval(100);
    connect(m_readingTick, &QTimer::timeout, this, &ResultsWindow::showReading);
    connect(&m_folders, &ResultsFolders::readingStarted, this, [this] {
        // Other folders than those listed: the list fills as they are read.
        if (m_folders.shownRows().isEmpty() && !m_model->rows().isEmpty())
            rebuildList([this] { m_model->setRows({}); });
        // What is being read is named from the start.
        showFolders();
        // Called once by hand before the label is shown: the timer's first tick is 100 ms away,
        // and the label would show the count of the reading before until then.
        showReading();
        m_readingLabel->show();
        m_readingProgress->show();
        m_readingTick->start();
    });

    // A sensible first size on a small screen; the layouts do the rest. The
    // size is the inside of the window: its title bar and borders come on top
    // and must fit as well, or the status line ends below the screen's edge.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // An allowance for borders and title bar, taken off the room the desktop leaves free. With
        // 1280×720 available, 1264×672 is left, and the window gets 1200×672: the width is held by
        // the upper bound, the height by the screen.
        const QSize frame(16, 48);
        const QSize room = screen->availableSize() - frame;
        resize(std::min(room.width(), 1200), std::min(room.height(), 800));
    }
    // Nothing has been read yet, so this greys out what needs a record, a selection or a page. It
    // reads the list, the filter, the tabs and the actions, so it has to come after they are made.
    updateActions();
}

QString ResultsWindow::windowTitleText()
{
    return u"KVIR.QEL — Результаты"_s;
}

void ResultsWindow::makeActions()
{
    // Makes an action and gives it to the window itself as well as to whatever menu or button
    // takes it later, so that its keys work in the whole window. The slot can be a method of the
    // window or a lambda. The first of the keys is the one named in the tooltip.
    const auto make = [this](const QString &name, const QString &text,
                          const QList<QKeySequence> &keys, auto slot) {
        auto *action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // The buttons' tooltips, and so what a screen reader tells of them,
        // name the keys as well.
        if (!keys.isEmpty()) {
            // The mark of the menu's access key and the dots that announce a dialog are taken out:
            // "&Открыть папку…" with Ctrl+O is told as "Открыть папку (Ctrl+O)".
            action->setToolTip(u"%1 (%2)"_s.arg(QString(text).remove(u'&').remove(u'…'),
                keys.first().toString(QKeySequence::NativeText)));
        }
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        return action;
    };
    m_openFolder = make(u"actionOpenFolder"_s, u"&Открыть папку…"_s, { QKeySequence::Open },
        &ResultsWindow::openFolder);
    m_addFolder = make(u"actionAddFolder"_s, u"&Добавить папку…"_s,
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) }, &ResultsWindow::addFolder);
    m_refresh = make(u"actionRefresh"_s, u"Об&новить"_s, { QKeySequence::Refresh },
        [this] { m_folders.reload(); });
    m_import = make(u"actionImport"_s, u"&Импорт папок…"_s, { QKeySequence(Qt::CTRL | Qt::Key_I) },
        &ResultsWindow::importFolders);
    m_exportSelected = make(u"actionExportSelected"_s, u"&Экспорт выбранных в CSV…"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_E) }, [this] { exportRecords(true); });
    m_exportAll = make(u"actionExportAll"_s, u"Экспорт &всех в CSV…"_s,
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E) }, [this] { exportRecords(false); });
    m_exportSelectedXlsx = make(u"actionExportSelectedXlsx"_s, u"Экспорт выбранных в E&xcel…"_s,
        { QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E) },
        [this] { exportRecords(true, RecordExport::Format::Xlsx); });
    m_exportAllXlsx = make(u"actionExportAllXlsx"_s, u"Экспорт всех в Exc&el…"_s,
        { QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E) },
        [this] { exportRecords(false, RecordExport::Format::Xlsx); });
    // A build without the .xlsx export keeps the entries, greyed, and says why
    // and what to do instead, rather than leave the practitioner looking.
    if (!RecordExport::xlsxAvailable()) {
        // The reason is set in three places because each is shown by other means: the status bar,
        // the What's This help and the tooltip. The tooltip replaces the one that make() gave, so
        // the keys are added to it again. exportRecords() takes its message from the status tip of
        // m_exportAllXlsx, which therefore has to stay set here.
        for (QAction *action : { m_exportSelectedXlsx, m_exportAllXlsx }) {
            const QString why = u"Экспорт в Excel (.xlsx) в этой сборке программы недоступен: она "
                                u"собрана без библиотеки libxlsxwriter. Экспортируйте в CSV — "
                                u"такой файл открывает и Excel."_s;
            action->setText(action->text() + u" — нет в этой сборке"_s);
            action->setStatusTip(why);
            action->setWhatsThis(why);
            action->setToolTip(
                u"%1 (%2)"_s.arg(why, action->shortcut().toString(QKeySequence::NativeText)));
        }
    }
    m_quit = make(
        u"actionQuit"_s, u"В&ыход"_s, { QKeySequence(Qt::CTRL | Qt::Key_Q) }, &QWidget::close);
    m_find = make(u"actionFind"_s, u"&Найти…"_s, { QKeySequence::Find }, [this] {
        m_tabs->setCurrentIndex(0);
        m_filterEdit->setFocus(Qt::ShortcutFocusReason);
        // What was searched for before is selected, so that typing replaces it.
        m_filterEdit->selectAll();
    });
    m_group = make(u"actionGroup"_s, u"&Группировать по руководителю"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_G) }, [this](bool grouped) {
            // Goes through rebuildList(), which notes selection, current row and expanded managers
            // before the change and finds them again after it. m_columnsSized is cleared inside
            // the change because rebuildList() ends with sizeColumnsOnce(), which then measures
            // the columns in the new arrangement.
            rebuildList([this, grouped] {
                m_model->setGrouped(grouped);
                m_list->setRootIsDecorated(grouped);
                // The managers' rows say other things, and the first column
                // is indented: the widths are found again.
                m_columnsSized = false;
            });
        });
    m_group->setCheckable(true);
    m_openRecord = make(u"actionOpenRecord"_s, u"&Открыть оценку"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_R) }, &ResultsWindow::openCurrent);
    m_compare = make(u"actionCompare"_s, u"&Сравнение по руководителю"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_M) }, [this] { openComparison(currentManager()); });
    m_team = make(u"actionTeam"_s, u"О&бзор по коллективу"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_T) }, [this] { openTeam(); });
    m_savePdf = make(u"actionSavePdf"_s, u"Сохранить &PDF…"_s, { QKeySequence::Save },
        [this] { savePage(true); });
    m_savePng = make(u"actionSavePng"_s, u"Сохранить P&NG…"_s,
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S) }, [this] { savePage(false); });
    m_print
        = make(u"actionPrint"_s, u"&Печать…"_s, { QKeySequence::Print }, &ResultsWindow::printPage);
    // Where this Qt cannot print, there is no Print to offer.
    m_print->setVisible(PagePrinter::available());
    // Makes a slot that calls one of PageView's zoom methods on the tab in front. The tab is
    // looked up when the action is triggered, not when the slot is made, and nothing happens where
    // the tab in front is not a page.
    const auto onPage = [this](void (PageView::*zoom)()) {
        return [this, zoom] {
            if (PageTab *tab = currentPageTab())
                (tab->pageView()->*zoom)();
        };
    };
    // On many keyboards the plus shares its key with the equals sign and needs Shift; Ctrl with
    // that key alone zooms in too.
    m_zoomIn = make(u"actionZoomIn"_s, u"&Крупнее"_s,
        { QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal) },
        onPage(&PageView::zoomIn));
    m_zoomOut = make(
        u"actionZoomOut"_s, u"&Мельче"_s, { QKeySequence::ZoomOut }, onPage(&PageView::zoomOut));
    m_fitWidth = make(u"actionFitWidth"_s, u"По &ширине окна"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_0) }, onPage(&PageView::fitToWidth));
    m_closeTab = make(u"actionCloseTab"_s, u"&Закрыть вкладку"_s, { QKeySequence::Close },
        [this] { closeTab(m_tabs->currentIndex()); });
    // Wraps round at the end: with three tabs, the one after index 2 is 3 % 3 = 0.
    m_nextTab = make(u"actionNextTab"_s, u"&Следующая вкладка"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_PageDown) },
        [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count()); });
    m_previousTab = make(u"actionPreviousTab"_s, u"&Предыдущая вкладка"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_PageUp) }, [this] {
            // The count is added before 1 is taken off, since % of a negative number is negative
            // in C++. With three tabs, index 0 gives (0 + 3 - 1) % 3 = 2, the last one, where (0 -
            // 1) % 3 would give -1.
            m_tabs->setCurrentIndex(
                (m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count());
        });
    m_statistics = make(u"actionStatistics"_s, u"&Надежность шкал"_s,
        { QKeySequence(Qt::CTRL | Qt::Key_L) }, &ResultsWindow::openStatistics);
    m_resume = make(u"actionResume"_s, u"Про&должить незавершенную оценку"_s,
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R) }, [this] { resumeCurrent(); });
    // The switches of kvir-results' --norms, --exclude-flagged and
    // --show-assessor, for every page the window shows.
    const auto toggle = [&](const QString &name, const QString &text, const QKeySequence &key) {
        // Whichever of the three is switched, all three are read into m_settings, so the settings
        // agree with the check marks after each click. The pointers are read when the action is
        // triggered, so it does not matter that the first switch is made before the other two
        // exist. triggered() does not come from setChecked(); setPageSettings() relies on that.
        QAction *action = make(name, text, { key }, [this] {
            m_settings.norms = m_norms->isChecked();
            m_settings.excludeFlagged = m_excludeFlagged->isChecked();
            m_settings.showAssessor = m_showAssessor->isChecked();
            applySettings();
        });
        action->setCheckable(true);
        return action;
    };
    m_norms = toggle(u"actionNorms"_s, u"&Нормы организации (процентиль, станайн)"_s,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    m_excludeFlagged = toggle(u"actionExcludeFlagged"_s, u"&Без оценок с ⚑"_s,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    m_showAssessor = toggle(u"actionShowAssessor"_s, u"&Оценивающий на профиле (копия практика)"_s,
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    m_about = make(u"actionAbout"_s, u"&О программе"_s, {}, [this] {
        m_dialogs.information(this, u"О программе"_s,
            u"%1, версия %2.\n\nОценки, сохраненные опросом KVIR.QEL: список, профили по шкалам, "
            u"сравнение оценок руководителя и экспорт. Программа — свободное ПО под лицензией "
            u"GNU GPL версии 3 или более поздней."_s.arg(
                windowTitleText(), QStringLiteral(KVIR_VERSION)));
    });
}

void ResultsWindow::makeMenus()
{
    QMenu *file = menuBar()->addMenu(u"&Файл"_s);
    file->addActions({ m_openFolder, m_addFolder, m_refresh });
    file->addSeparator();
    file->addActions({ m_import, m_exportSelected, m_exportAll });
    file->addActions({ m_exportSelectedXlsx, m_exportAllXlsx });
    // The reason an entry is greyed out shows on it.
    file->setToolTipsVisible(true);
    file->addSeparator();
    file->addAction(m_quit);

    QMenu *records = menuBar()->addMenu(u"&Оценки"_s);
    records->addActions({ m_find, m_group });
    records->addSeparator();
    records->addActions({ m_openRecord, m_compare, m_team, m_statistics });
    records->addSeparator();
    records->addAction(m_resume);

    QMenu *page = menuBar()->addMenu(u"С&траница"_s);
    page->addActions({ m_savePdf, m_savePng, m_print });
    page->addSeparator();
    page->addActions({ m_zoomIn, m_zoomOut, m_fitWidth });
    page->addSeparator();
    page->addActions({ m_norms, m_excludeFlagged, m_showAssessor });

    QMenu *view = menuBar()->addMenu(u"&Вкладки"_s);
    view->addActions({ m_nextTab, m_previousTab, m_closeTab });

    QMenu *help = menuBar()->addMenu(u"&Справка"_s);
    help->addAction(m_about);
}

// Builds the first tab and sets the members that the rest of the window works on: the folder
// label, the search field, the list and the panel of damaged files. It needs m_filter and the
// actions, and its slots read m_tabs, so the constructor calls it after these are made.
QWidget *ResultsWindow::makeListTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(u"listTab"_s);
    auto *layout = new QVBoxLayout(tab);

    m_folderLabel = new QLabel(tab);
    m_folderLabel->setObjectName(u"folderLabel"_s);
    m_folderLabel->setWordWrap(true);
    // A path is shown as it is: an ampersand or an angle bracket in a folder's name is not taken
    // for markup.
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_folderLabel);

    auto *searchRow = new QHBoxLayout;
    auto *findLabel = new QLabel(u"&Найти:"_s, tab);
    m_filterEdit = new QLineEdit(tab);
    m_filterEdit->setObjectName(u"filter"_s);
    m_filterEdit->setAccessibleName(u"Найти по имени оцениваемого или оценивающего"_s);
    m_filterEdit->setPlaceholderText(u"фамилия, имя оцениваемого или оценивающего"_s);
    m_filterEdit->setClearButtonEnabled(true);
    findLabel->setBuddy(m_filterEdit);
    // The search can take the selected row out of the list, so a row is selected again after it,
    // and the number shown in the status line is counted anew. With the list grouped, the managers
    // are opened as well: what was found lies under them and would stay hidden in a closed one.
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter->setNameFilter(text);
        if (!text.isEmpty() && m_model->grouped())
            m_list->expandAll();
        selectFirstIfNone();
        updateActions();
    });
    // Enter or Down takes the search to its results.
    connect(m_filterEdit, &QLineEdit::returnPressed, this, [this] {
        selectFirstIfNone();
        m_list->setFocus(Qt::OtherFocusReason);
    });
    m_filterEdit->installEventFilter(this);
    searchRow->addWidget(findLabel);
    searchRow->addWidget(m_filterEdit, 1);
    searchRow->addWidget(actionButton(m_group, tab));
    layout->addLayout(searchRow);

    auto *splitter = new QSplitter(Qt::Vertical, tab);
    splitter->setChildrenCollapsible(false);
    m_list = new QTreeView(splitter);
    m_list->setObjectName(u"records"_s);
    m_list->setAccessibleName(u"Список оценок"_s);
    m_list->setModel(m_filter);
    m_list->setRootIsDecorated(false);
    // Lets the view take one row's height for the others instead of measuring them one by one,
    // which counts with a long list. It holds as long as no row is made taller than the rest.
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view asks its own model, m_filter, to sort, while m_model is changed by positions of its
    // own: RowChanges and appendRows() count in m_model's rows, not in the order seen on the
    // screen. The newest assessments come first to begin with.
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(RecordListModel::Started, Qt::DescendingOrder);
    m_list->header()->setStretchLastSection(true);
    m_list->header()->setSectionsMovable(false);
    connect(m_list, &QTreeView::activated, this, &ResultsWindow::openCurrent);
    // A manager's assessments, opened, say more than the managers' rows; the
    // columns widen to them rather than cut their dates short.
    connect(m_list, &QTreeView::expanded, this, [this] {
        // The last column is left out, since it takes whatever room remains. A column can widen
        // here but not shrink: one that was 120 wide and would need 90 for its contents goes back
        // to 120, so a width chosen by hand is not lost by opening a manager.
        for (int column = 0; column < RecordListModel::ColumnCount - 1; ++column) {
            const int before = m_list->columnWidth(column);
            m_list->resizeColumnToContents(column);
            m_list->setColumnWidth(column, std::max(before, m_list->columnWidth(column)));
        }
    });
    // setModel() gives the view a new selection model, so these connections have to be made after
    // it. Both signals are needed: the current row can move without the selection changing, and
    // the other way round, and updateActions() goes by both.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &ResultsWindow::updateActions);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &ResultsWindow::updateActions);
    splitter->addWidget(m_list);

    m_damagedBox
        = new QGroupBox(u"Поврежденные файлы: не прочитаны, в список не вошли"_s, splitter);
    m_damagedBox->setObjectName(u"damagedPanel"_s);
    auto *damagedLayout = new QVBoxLayout(m_damagedBox);
    m_damaged = new QTableWidget(0, 2, m_damagedBox);
    m_damaged->setObjectName(u"damagedFiles"_s);
    m_damaged->setAccessibleName(u"Поврежденные файлы"_s);
    m_damaged->setHorizontalHeaderLabels({ u"Файл"_s, u"Причина"_s });
    m_damaged->verticalHeader()->hide();
    m_damaged->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_damaged->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_damaged->horizontalHeader()->setStretchLastSection(true);
    damagedLayout->addWidget(m_damaged);
    m_damagedBox->hide();
    splitter->addWidget(m_damagedBox);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *buttons = new QHBoxLayout;
    for (QAction *action : { m_openRecord, m_compare, m_team })
        buttons->addWidget(actionButton(action, tab));
    buttons->addStretch();
    buttons->addWidget(actionButton(m_openFolder, tab));
    buttons->addWidget(actionButton(m_refresh, tab));
    layout->addLayout(buttons);
    return tab;
}

// Installed on the search field. Down does nothing useful in a field of one line, so it takes the
// person to the list, with a row selected for the keys to act on. True is returned for that key,
// so the field does not see it; other events go on as usual.
bool ResultsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        selectFirstIfNone();
        m_list->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Called by m_folders when a reading has found sealed files. Returns the opened key, or null when
// the person cancels, when the key cannot be opened for a reason other than the phrase, or after
// three wrong phrases. Null leaves the sealed files among the damaged, and the question does not
// come again until the folders change.
std::shared_ptr<const Sealing::SecretKey> ResultsWindow::askForKey()
{
    QString text
        = u"В папке результатов есть запечатанные оценки. Введите парольную фразу "
          u"ключа практика (%1):"_s.arg(QDir::toNativeSeparators(PractitionerKey::keyFilePath()));
    for (int attempt = 0; attempt < 3; ++attempt) {
        QByteArray typed;
        if (!m_dialogs.passphrase(this, u"Ключ практика"_s, text, typed))
            return nullptr;
        std::shared_ptr<const Sealing::SecretKey> key;
        ResultsError error;
        const PractitionerKey::Opening opening = PractitionerKey::open(typed, key, error);
        // Wiped as soon as the key has been tried, whatever came of it, and before the branches
        // below: the phrase is not left in memory while an error is shown or the next attempt is
        // waited for.
        HiddenInput::wipe(typed);
        if (opening == PractitionerKey::Opening::Opened)
            return key;
        const QString said = PractitionerKey::openingText(opening, error);
        // Asking again makes sense for a wrong phrase alone. Another failure is told with its
        // reason and ends the attempts at once.
        if (opening != PractitionerKey::Opening::WrongPassphrase) {
            m_dialogs.error(this, u"Ключ практика не открыт"_s,
                u"Запечатанные оценки не прочитаны: %1."_s.arg(said));
            return nullptr;
        }
        text = u"Неверная парольная фраза. Введите ее еще раз:"_s;
    }
    m_dialogs.error(this, u"Ключ практика не открыт"_s,
        u"Неверная парольная фраза: запечатанные оценки не прочитаны. Они показаны среди "
        u"непрочитанных файлов; откройте папку снова, чтобы ввести фразу еще раз."_s);
    return nullptr;
}

// The two flags are set before the folders are handed over, because setFolders() can start a
// reading, and the slots of its signals read them. With lookedUp, a missing folder brings up no
// dialog; the folder line says that there are no assessments on this computer yet.
void ResultsWindow::setFolders(const QStringList &folders, bool lookedUp)
{
    m_lookedUp = lookedUp;
    m_reportUnreachable = true;
    m_folders.setFolders(folders);
    if (!lookedUp)
        reportMissing(m_folders.missing());
    // Where nothing was to be read, it has been read already.
    if (!m_folders.reading()) {
        m_reportUnreachable = false;
        reportUnreachable(m_folders.unreachable());
    }
}

void ResultsWindow::showReading()
{
    m_readingLabel->setText(u"Чтение оценок: прочитано %1…"_s.arg(m_folders.readSoFar()));
}

// Does nothing for an empty list, so callers need not check. It is called once after folders are
// set, not after each poll of a server, or a server that stays away would bring up the dialog
// again and again.
void ResultsWindow::reportUnreachable(const QList<ResultsError> &unreachable)
{
    if (unreachable.isEmpty())
        return;
    m_dialogs.error(this, u"Сервер недоступен"_s,
        u"Оценки с сервера не прочитаны: %1.\n\nОстальное прочитано. Окно прочитает сервер "
        u"снова, когда откроется папка или сервер, или при следующем изменении."_s.arg(
            ErrorText::lines(unreachable, u"; "_s)));
}

void ResultsWindow::reportMissing(const QStringList &missing)
{
    if (missing.isEmpty())
        return;
    QStringList names;
    for (const QString &folder : missing)
        names << u"«"_s + QDir::toNativeSeparators(folder) + u"»"_s;
    m_dialogs.error(this, u"Папка не найдена"_s,
        u"Не удается прочитать %1: такой папки нет, она недоступна или это не папка.\n\n"
        u"Проверьте, подключен ли диск или сетевая папка, и выберите папку результатов: "
        u"Файл → Открыть папку (Ctrl+O)."_s.arg(names.join(u", "_s)));
}

// The dialogs start in the folder now read, or at home when it is not there
// yet (Qt would start in whatever folder the program was started from).
QString ResultsWindow::dialogStart() const
{
    // value(0) gives an empty string where no folder is set, and a server's connection string is
    // not a folder either; in both cases isDir() is false and the dialog starts at home.
    const QString folder = m_folders.folders().value(0);
    return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void ResultsWindow::openFolder()
{
    const QString start = dialogStart();
    const QString folder = m_dialogs.existingFolder(this, u"Открыть папку результатов"_s, start);
    if (folder.isEmpty())
        return;
    setFolders({ folder });
}

void ResultsWindow::addFolder()
{
    const QString folder
        = m_dialogs.existingFolder(this, u"Добавить папку результатов"_s, dialogStart());
    if (folder.isEmpty())
        return;
    // The new folder goes to the end, so the first one stays first: importFolders() copies into
    // it, and dialogStart() begins there.
    setFolders(m_folders.folders() + QStringList { folder });
}

// Writes the line above the list, with at most one remark for a location: the first case that
// holds is taken. Missing folders are dealt with first, so that the question whether others may
// remove files is not asked of a folder that is not there.
void ResultsWindow::showFolders()
{
    QStringList shown;
    for (const QString &folder : m_folders.folders()) {
        QString line = ResultsFolders::shownLocation(folder);
        if (m_folders.missing().contains(folder))
            line += m_lookedUp ? u" (пока нет: оценок на этом компьютере еще не было)"_s
                               : u" (не найдена)"_s;
        else if (ResultsFolders::isServer(folder) && !m_folders.unreachable().isEmpty())
            line += u" (нет связи)"_s;
        else if (FileSystem::othersMayRemoveFiles(folder))
            line += u" (внимание: "_s
                + ErrorText::removableByOthers(QDir::toNativeSeparators(folder)) + u')';
        shown << line;
    }
    m_folderLabel->setText((shown.size() == 1 ? u"Папка результатов: "_s : u"Папки результатов: "_s)
        + shown.join(u"; "_s));
}

void ResultsWindow::showRecords()
{
    // A campaign counted again while the folders are read shows the records
    // of the reading before: the reading goes on, and says so.
    const bool reading = m_folders.reading();
    // The signs of a reading go away when no reading is left, not with each call: a recount can
    // bring this method here in the middle of one.
    if (!reading) {
        m_readingTick->stop();
        m_readingLabel->hide();
        m_readingProgress->hide();
    }
    // Rows put in place as they came, or changed one by one, keep what is
    // selected, current and expanded with them.
    ResultsFolders::RowChanges changes = m_folders.takeRowChanges();
    // The changes are given out once and then emptied, so they were taken into a variable above
    // and are used from there. Where the rows are to be shown anew, rebuildList() carries the
    // selection over by ids, because the old rows are gone.
    if (changes.remade) {
        rebuildList([this] { m_model->setRows(m_folders.shownRows()); });
    } else {
        // The order is fixed by how the positions are counted. Changed rows are named by where
        // they stood before anything was removed: of rows 0 to 4, with 4 changed and 1 removed,
        // row 4 has to be replaced first, for after the removal it is row 3. New rows go after the
        // others, once the removals are done.
        for (const auto &[at, row] : std::as_const(changes.changed))
            m_model->replaceRow(at, row);
        m_model->removeRowsAt(changes.removed);
        m_model->appendRows(changes.added);
    }
    // The campaign tab gets the records as they were read, since a campaign is matched to those;
    // the list and the pages use them as counted.
    m_campaignTab->setRecords(m_folders.readRecords());
    // The keys act on the list from the start: the arrows move in it, Enter
    // opens what is highlighted.
    selectFirstIfNone();
    // Has to run after each reading or recount, even with the switches untouched: the norm is
    // worked out from the records, and the open comparisons, team pages and statistics get their
    // records through it.
    applySettings();
    showFolders();
    showDamaged();
    updateActions();
    // The flag is set by setFolders(), so an unreachable server is told of once for the folders
    // chosen; later polls show it in the folder line without a dialog. It is cleared before the
    // dialog, so that another call coming while the dialog is open does not report the same again.
    if (m_reportUnreachable && !reading) {
        m_reportUnreachable = false;
        reportUnreachable(m_folders.unreachable());
    }
}

// The list is made anew; what was selected, current and expanded stays so.
void ResultsWindow::rebuildList(const std::function<void()> &change)
{
    // What is to be kept is noted as record ids and manager keys, not as indexes: after change()
    // the old indexes may point at nothing or at another row. Whether the current row was a
    // manager's is noted too, since a manager's row and the records under it give the same manager
    // key.
    const QString current = m_list->currentIndex().data(RecordListModel::RecordIdRole).toString();
    const QString currentManagerKey
        = m_list->currentIndex().data(RecordListModel::ManagerRole).toString();
    const bool currentIsManager = m_model->isManager(m_filter->mapToSource(m_list->currentIndex()));
    QSet<QString> selected;
    QSet<QString> selectedManagerRows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) {
        if (m_model->isManager(m_filter->mapToSource(index)))
            selectedManagerRows.insert(index.data(RecordListModel::ManagerRole).toString());
        else
            selected.insert(index.data(RecordListModel::RecordIdRole).toString());
    }
    // Looks at the top rows alone; in a grouped list these are the managers, the rows that have
    // something under them.
    QSet<QString> expanded;
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, 0);
        if (m_list->isExpanded(index))
            expanded.insert(index.data(RecordListModel::ManagerRole).toString());
    }

    change();

    QItemSelection selection;
    QModelIndex newCurrent;
    // Takes the index of a row's first column and adds the whole row to the selection if it was
    // selected before. A manager's row is compared by its key, a record's by its id. The first row
    // that matches becomes the current one, later ones do not replace it.
    const auto restore = [&](const QModelIndex &index) {
        const bool manager = m_model->isManager(m_filter->mapToSource(index));
        const QString id = index.data(RecordListModel::RecordIdRole).toString();
        const QString key = index.data(RecordListModel::ManagerRole).toString();
        if (manager ? selectedManagerRows.contains(key) : selected.contains(id))
            selection.select(index, index.siblingAtColumn(RecordListModel::ColumnCount - 1));
        if (manager == currentIsManager && (manager ? key == currentManagerKey : id == current)
            && !newCurrent.isValid())
            newCurrent = index;
    };
    for (int row = 0; row < m_filter->rowCount(); ++row) {
        const QModelIndex index = m_filter->index(row, 0);
        restore(index);
        // While something is searched for, the managers are opened whether they were open before
        // or not, as they are when the search text is typed.
        if (expanded.contains(index.data(RecordListModel::ManagerRole).toString())
            || (!m_filterEdit->text().isEmpty() && m_model->grouped()))
            m_list->expand(index);
        for (int child = 0; child < m_filter->rowCount(index); ++child)
            restore(m_filter->index(child, 0, index));
    }
    if (newCurrent.isValid()) {
        // In a closed manager the current record would be out of sight, so its manager is opened.
        if (newCurrent.parent().isValid())
            m_list->expand(newCurrent.parent());
        // NoUpdate moves the current row without touching the selection. The selection collected
        // above is then set in one step, which sends one change to updateActions() instead of one
        // for each row.
        m_list->selectionModel()->setCurrentIndex(newCurrent, QItemSelectionModel::NoUpdate);
    }
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    sizeColumnsOnce();
    updateActions();
}

// Measures the columns once there are rows to measure, since an empty list would give the width of
// the headings. After that the widths are left alone, so that the columns do not jump while a
// reading goes on adding rows and those set by hand stay. Clearing m_columnsSized, as the grouping
// does, has them measured again.
void ResultsWindow::sizeColumnsOnce()
{
    if (m_model->rowCount() > 0 && !m_columnsSized) {
        for (int column = 0; column < RecordListModel::ColumnCount; ++column)
            m_list->resizeColumnToContents(column);
        m_columnsSized = true;
    }
}

// The rows a reading hands over are put in place a slice at a time, so that
// the window answers between slices however many come.
void ResultsWindow::takeArrived()
{
    // A call that comes while another is putting rows in place can leave at once: the one at work
    // takes the rows in its loop, or finds them at its end and starts the timer.
    if (m_taking)
        return;
    m_taking = true;
    QElapsedTimer spent;
    spent.start();
    // The time is looked at between slices, so a call can run over by part of a slice. If a slice
    // takes 4 ms, the checks fall at 0, 4, 8, 12 and 16 ms: four slices go in, up to 1024 rows,
    // and the fifth waits for the timer. A large slice would make the window stutter, a tiny one
    // would spend the time on model updates.
    constexpr qsizetype Slice = 256;
    constexpr int SliceMs = 15;
    bool any = false;
    while (spent.elapsed() < SliceMs) {
        const QList<RecordRow> rows = m_folders.takeArrived(Slice);
        if (rows.isEmpty())
            break;
        m_model->appendRows(rows);
        any = true;
    }
    m_taking = false;
    // Done once for the call, not for each slice, since updateActions() counts the rows shown. The
    // selection gives the keys something to act on as soon as the first rows are there.
    if (any) {
        sizeColumnsOnce();
        selectFirstIfNone();
        updateActions();
    }
    // Again from a timer, not a posted call: posted calls that post the next
    // would be run before the window's own timers and input.
    if (m_folders.hasArrived())
        m_takeTick->start();
}

void ResultsWindow::showDamaged()
{
    const QList<ResultsFolders::Damaged> &damaged = m_folders.damaged();
    // Rows left over from a longer list before are dropped here, and the cells that stay get new
    // items; the table owns its items and deletes the ones replaced. The file's cell is empty
    // where the trouble is not that of one file, such as copies that differ.
    m_damaged->setRowCount(int(damaged.size()));
    for (int row = 0; row < int(damaged.size()); ++row) {
        m_damaged->setItem(
            row, 0, new QTableWidgetItem(QDir::toNativeSeparators(damaged.at(row).file)));
        m_damaged->setItem(row, 1, new QTableWidgetItem(damaged.at(row).reason));
    }
    m_damaged->resizeColumnToContents(0);
    m_damagedBox->setVisible(!damaged.isEmpty());
}

// After a search the first result is the one the keys act on, and it is shown
// selected, so that Ctrl+R or Ctrl+M plainly open what is highlighted.
void ResultsWindow::selectFirstIfNone()
{
    // A selection that exists is left as it is, so this can be called after each change to the
    // list without taking the person's choice away.
    if (m_filter->rowCount() == 0 || m_list->selectionModel()->hasSelection())
        return;
    const QModelIndex current = m_list->currentIndex();
    // A current row that is not selected is preferred to the first one, so that the place in the
    // list is kept.
    const QModelIndex first = current.isValid() ? current : m_filter->index(0, 0);
    m_list->selectionModel()->setCurrentIndex(
        first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The records that the selection stands for. A manager's row stands for those of its records that
// the search lets through, so hidden ones are not exported. A record selected itself and also
// through its manager counts once: a manager with three records shown, selected together with one
// of them, gives three records, not four. A row whose record m_folders does not have is passed
// over.
QList<Record> ResultsWindow::selectedRecords() const
{
    QList<Record> records;
    QSet<QString> seen;
    const auto take = [&](const QModelIndex &index) {
        const RecordRow *row = m_model->record(m_filter->mapToSource(index));
        if (row && !seen.contains(row->id)) {
            seen.insert(row->id);
            if (const Record *record = m_folders.record(row->id))
                records << *record;
        }
    };
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) {
        if (m_model->isManager(m_filter->mapToSource(index))) {
            for (int child = 0; child < m_filter->rowCount(index); ++child)
                take(m_filter->index(child, 0, index));
        } else {
            take(index);
        }
    }
    return records;
}

// Rows of both kinds give a manager, so selecting records is enough to choose their managers.
// Names are taken once, in the order of the selection: two records of A and one of B give A and B.
QStringList ResultsWindow::selectedManagers() const
{
    QStringList managers;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows()) {
        const QString manager = index.data(RecordListModel::ManagerRole).toString();
        if (!managers.contains(manager))
            managers << manager;
    }
    return managers;
}

// Works on a manager's row and on a record's row alike. Empty where no row is current;
// openComparison() then does nothing.
QString ResultsWindow::currentManager() const
{
    const QModelIndex current = m_list->currentIndex();
    return current.isValid() ? current.data(RecordListModel::ManagerRole).toString() : QString();
}

PageTab *ResultsWindow::currentPageTab() const
{
    return qobject_cast<PageTab *>(m_tabs->currentWidget());
}

// Works out from the present state which actions can be used, and writes the status line. It keeps
// nothing of its own, so it can be called at any time after construction, and has to be called
// after a change to the rows, the selection, the current row, the tabs or the page shown.
void ResultsWindow::updateActions()
{
    const QModelIndex current = m_list->currentIndex();
    const bool onRecord = m_model->record(m_filter->mapToSource(current)) != nullptr;
    m_openRecord->setEnabled(onRecord);
    const RecordRow *record = m_model->record(m_filter->mapToSource(current));
    // An assessment can be resumed if it was broken off: neither finished nor going on in another
    // window. resumeCurrent() tests the same again, since it also has a message for the other
    // cases.
    m_resume->setEnabled(record && !record->complete && !record->running);
    // What reads the records themselves waits for them while the rows of
    // other folders are still handed over; an assessment opens meanwhile.
    const bool settled = !m_folders.handingOver();
    m_statistics->setEnabled(settled && !m_folders.records().isEmpty());
    // A comparison needs a current row, from which its manager is taken; the team page and the
    // export of a selection need selected rows.
    m_compare->setEnabled(settled && current.isValid());
    const bool selection = settled && m_list->selectionModel()->hasSelection();
    const bool records = settled && !m_folders.records().isEmpty();
    m_team->setEnabled(selection);
    m_exportSelected->setEnabled(selection);
    m_exportAll->setEnabled(records);
    m_exportSelectedXlsx->setEnabled(selection && RecordExport::xlsxAvailable());
    m_exportAllXlsx->setEnabled(records && RecordExport::xlsxAvailable());
    PageTab *tab = currentPageTab();
    const bool page = tab && tab->hasPage();
    for (QAction *action : { m_savePdf, m_savePng, m_print, m_zoomIn, m_zoomOut, m_fitWidth })
        action->setEnabled(page);
    m_closeTab->setEnabled(m_tabs->currentIndex() > 0);

    const int all = int(m_model->rows().size());
    int shown = 0;
    // In a grouped list the top rows are managers, which are no assessments, so their children are
    // counted: two managers with 2 and 3 records shown make 5. The total comes from the model's
    // rows, without the search, and the second number is written where the two differ.
    if (m_model->grouped()) {
        for (int row = 0; row < m_filter->rowCount(); ++row)
            shown += m_filter->rowCount(m_filter->index(row, 0));
    } else {
        shown = m_filter->rowCount();
    }
    QString status = u"Оценок: %1"_s.arg(all);
    if (shown != all)
        status += u", показано: %1"_s.arg(shown);
    if (!m_folders.damaged().isEmpty())
        status += u"; поврежденных файлов: %1"_s.arg(m_folders.damaged().size());
    statusBar()->showMessage(status);
}

// Enter, a double click or the action: a manager's row opens the comparison, a record's row opens
// the assessment.
void ResultsWindow::openCurrent()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    const QModelIndex source = m_filter->mapToSource(current);
    if (m_model->isManager(source)) {
        // A comparison reads the manager's records, not there yet.
        if (!m_folders.handingOver())
            openComparison(current.data(RecordListModel::ManagerRole).toString());
        return;
    }
    if (const RecordRow *row = m_model->record(source)) {
        // The row holds what the list shows, not the whole record. While the reading that brought
        // the row goes on, the record is read from its folder on its own; where that cannot be
        // done, as with a server's before the reading ends, nothing is opened.
        if (const std::optional<Record> record = m_folders.wholeRecord(*row))
            openRecord(*record);
    }
}

void ResultsWindow::openRecord(const Record &record)
{
    // One tab for one record: a second opening brings the tab there is to the front, with its zoom
    // and place kept.
    if (PageTab *open = findTab(RecordTab::keyFor(record))) {
        m_tabs->setCurrentWidget(open);
        return;
    }
    openTab(new RecordTab(record, { m_savePdf, m_savePng, m_print }, m_settings, m_tabs),
        RecordTab::titleFor(record));
}

// setChecked() does not send triggered(), so the slot of the switches does not run here. The
// settings are therefore written by hand next to the check marks and applied once, not three
// times.
void ResultsWindow::setPageSettings(bool norms, bool excludeFlagged, bool showAssessor)
{
    m_norms->setChecked(norms);
    m_excludeFlagged->setChecked(excludeFlagged);
    m_showAssessor->setChecked(showAssessor);
    m_settings.norms = norms;
    m_settings.excludeFlagged = excludeFlagged;
    m_settings.showAssessor = showAssessor;
    applySettings();
}

void ResultsWindow::applySettings()
{
    // Both are emptied first, so that no norm of other records or other switches is left over.
    // Afterwards there are three states: norms off, with both empty; a norm set; or no norm and
    // noNorm saying why. The pages can go by that.
    m_settings.norm.reset();
    m_settings.noNorm.clear();
    if (m_settings.norms) {
        // The norm's managers are a reference, never pages for them.
        Comparison::Options options;
        options.excludeFlagged = m_settings.excludeFlagged;
        auto norm = std::make_shared<NormScores::Reference>(
            NormScores::reference(m_folders.records(), options));
        // Too few managers give no norm at all. The count is of those the reference could use, not
        // of those in the list, so the message can name a smaller number than the list shows.
        if (norm->norm.managers >= Norms::SmallestNorm) {
            m_settings.norm = norm;
        } else {
            m_settings.noNorm = u"для нормы нужно не меньше\u00A0%1 руководителей, у которых в "
                                u"сравнении «все другие» видны по всем шкалам, а в этих папках их "
                                u"%2."_s.arg(Norms::SmallestNorm)
                                    .arg(norm->norm.managers);
        }
    }
    refreshTabs();
    if (m_settings.norms && !m_settings.norm)
        statusBar()->showMessage(u"Нормы не показаны: "_s + m_settings.noNorm);
}

// Brings the open pages in line with the records and the settings. Comparisons, team pages and
// statistics are worked out from many records and get them anew; a page of one record gets the
// settings alone and keeps the record it was opened with.
void ResultsWindow::refreshTabs()
{
    const QList<Record> &records = m_folders.records();
    const int damaged = int(m_folders.damaged().size());
    for (int index = 1; index < m_tabs->count(); ++index) {
        QWidget *widget = m_tabs->widget(index);
        if (auto *comparison = qobject_cast<ComparisonTab *>(widget)) {
            comparison->setSettings(m_settings);
            comparison->setRecords(records, damaged, history());
        } else if (auto *team = qobject_cast<TeamTab *>(widget)) {
            team->setSettings(m_settings);
            team->setRecords(records, damaged, history());
        } else if (auto *record = qobject_cast<RecordTab *>(widget)) {
            record->setSettings(m_settings);
        } else if (auto *statistics = qobject_cast<StatisticsTab *>(widget)) {
            statistics->setRecords(records, m_settings, m_folders.folders().join(u", "_s));
        }
    }
}

void ResultsWindow::openStatistics()
{
    // The key takes no argument, so the window has one statistics tab. It is worked out from the
    // records of the folders read, not from the selection.
    if (PageTab *open = findTab(StatisticsTab::keyFor())) {
        m_tabs->setCurrentWidget(open);
        return;
    }
    auto *tab = new StatisticsTab({ m_savePdf, m_savePng, m_print }, m_tabs);
    tab->setRecords(m_folders.records(), m_settings, m_folders.folders().join(u", "_s));
    openTab(tab, StatisticsTab::title());
}

// Starts the questionnaire on the current record and returns whether it was started; what happens
// in it afterwards is not followed here. An unfinished record is required, and the message tells a
// running one apart from a finished or missing one.
bool ResultsWindow::resumeCurrent()
{
    const QModelIndex current = m_list->currentIndex();
    const RecordRow *record
        = current.isValid() ? m_model->record(m_filter->mapToSource(current)) : nullptr;
    const QString title = u"Продолжить оценку"_s;
    if (!record || record->complete || record->running) {
        m_dialogs.information(this, title,
            record && record->running
                ? u"Эта оценка идет сейчас в другом окне программы."_s
                : u"Выберите в списке незавершенную оценку: завершенную продолжать не нужно."_s);
        return false;
    }
    // The questionnaire lies beside this program, as built and as installed.
    QString program
        = QStandardPaths::findExecutable(u"kvirqel"_s, { QCoreApplication::applicationDirPath() });
    // Tried in turn: beside this program, then in the system's search path. If neither has it, the
    // bare name is used, so that the attempt to start it fails below and the error can name the
    // program and the command to type.
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(u"kvirqel"_s);
    if (program.isEmpty())
        program = u"kvirqel"_s;
    QStringList arguments { u"--resume"_s, record->id };
    // The folder its journal lies in, of those read: the questionnaire would
    // look only in its own.
    for (const QString &folder : m_folders.folders()) {
        // The record names its file relative to its folder, so the first folder that has such a
        // file is taken. The test for an empty name is needed: with one, the path would be the
        // folder itself, which exists, and the first folder would be passed whether it is the
        // right one or not. The path is passed as absolute, so that it does not depend on the
        // directory the questionnaire runs in.
        if (!record->file.isEmpty() && QFileInfo::exists(QDir(folder).filePath(record->file))) {
            arguments << u"--dir"_s << QFileInfo(folder).absoluteFilePath();
            break;
        }
    }
    if (!m_startProgram(program, arguments)) {
        m_dialogs.error(this, title,
            u"Не удалось запустить опрос (%1). Продолжите оценку из командной строки: kvirqel "
            u"--resume %2"_s.arg(QDir::toNativeSeparators(program), record->id));
        return false;
    }
    statusBar()->showMessage(u"Оценка %1 продолжается в окне опроса."_s.arg(record->id.left(8)));
    return true;
}

void ResultsWindow::openComparison(const QString &manager)
{
    if (manager.isEmpty())
        return;
    if (PageTab *open = findTab(ComparisonTab::keyFor(manager))) {
        m_tabs->setCurrentWidget(open);
        return;
    }
    auto *tab = new ComparisonTab(manager, { m_savePdf, m_savePng, m_print }, m_tabs);
    tab->setRecords(m_folders.records(), int(m_folders.damaged().size()), history());
    openTab(tab, tab->title());
}

// Called without managers, it takes those of the selection; the action does so. The key is made
// from the managers chosen, so the same choice finds its open tab and another choice gets a tab of
// its own.
void ResultsWindow::openTeam(const QStringList &managers)
{
    const QStringList chosen = managers.isEmpty() ? selectedManagers() : managers;
    if (chosen.isEmpty()) {
        m_dialogs.information(this, u"Обзор по коллективу"_s,
            u"Не выбран ни один руководитель. Выберите в списке оценки нужных руководителей "
            u"(Shift или Ctrl со стрелками или мышью; Ctrl+G группирует список по руководителю) "
            u"и откройте обзор еще раз."_s);
        return;
    }
    if (PageTab *open = findTab(TeamTab::keyFor(chosen))) {
        m_tabs->setCurrentWidget(open);
        return;
    }
    auto *tab = new TeamTab(chosen, { m_savePdf, m_savePng, m_print }, m_tabs);
    tab->setRecords(m_folders.records(), int(m_folders.damaged().size()), history());
    openTab(tab, tab->title());
}

// Shared by the pages of all kinds. The title goes into the tooltip as well, since a crowded tab
// bar can cut it short. The focus goes to the page, so that the keys act on it at once and not on
// the list.
void ResultsWindow::openTab(PageTab *tab, const QString &title)
{
    const int index = m_tabs->addTab(tab, title);
    m_tabs->setTabToolTip(index, title);
    m_tabs->setCurrentIndex(index);
    tab->pageView()->setFocus(Qt::OtherFocusReason);
    connect(tab->pageView(), &PageView::zoomChanged, this, &ResultsWindow::updateActions);
    updateActions();
}

// The keys of all kinds of pages are compared together, and the first match is returned. So the
// keyFor() of one kind must not give a key that another kind can give, or the wrong page would
// come to the front.
PageTab *ResultsWindow::findTab(const QString &key) const
{
    for (int index = 1; index < m_tabs->count(); ++index) {
        auto *tab = qobject_cast<PageTab *>(m_tabs->widget(index));
        if (tab && tab->key() == key)
            return tab;
    }
    return nullptr;
}

void ResultsWindow::closeTab(int index)
{
    QWidget *tab = m_tabs->widget(index);
    // The action for closing a tab reaches tabs that have no close button, so the campaign tab is
    // refused here as well.
    if (index <= 0 || tab == m_campaignTab)
        return;
    m_tabs->removeTab(index);
    // removeTab() takes the page out of the window but does not delete it. It is deleted later,
    // from the event loop, since the call can come from a signal while events are still being
    // handled.
    tab->deleteLater();
    updateActions();
}

QString ResultsWindow::suggestedPath(const QString &stem, const QString &suffix) const
{
    return QDir(m_saveFolder).filePath(safeFileName(stem) + suffix);
}

// Reads the log of released pages again before giving it to a page, as long as it has been
// readable so far. The first error is kept in m_historyError; from then on the log is not read
// again here, and releaseCurrentPage() lets no page out. The pointer is to a member and holds as
// long as the window does.
const PageHistory *ResultsWindow::history()
{
    QString error;
    if (m_historyError.isEmpty() && !m_history.reread(error))
        m_historyError = error;
    return &m_history;
}

// Logged first: a page whose release could not be logged never leaves.
bool ResultsWindow::releaseCurrentPage(PageTab *tab)
{
    // The steps run in this order and stop at the first that fails: an error kept from before, the
    // lock, the page's own release. The reason is then in error for the dialog. The log is locked
    // while the page is released and unlocked before the dialog, so that it is not held until
    // someone answers.
    QString error = m_historyError;
    const bool released
        = error.isEmpty() && m_history.lock(error) && tab->release(m_history, error);
    m_history.unlock();
    if (!released) {
        m_dialogs.error(this, u"Страница не выдана"_s,
            u"Страница не сохранена и не напечатана: журнал выданных страниц в папке практика "
            u"нельзя прочитать или дополнить, а без него нельзя проверить, что страница вместе с "
            u"выданными раньше никого не выдает.\n\nПодробности: %1"_s.arg(error));
    }
    return released;
}

void ResultsWindow::savePage(bool pdf)
{
    PageTab *tab = currentPageTab();
    if (!tab || !tab->hasPage())
        return;
    const QString suffix = pdf ? u".pdf"_s : u".png"_s;
    QString path = m_dialogs.saveFileName(this, pdf ? u"Сохранить PDF"_s : u"Сохранить PNG"_s,
        suggestedPath(tab->pageView()->page().fileStem, suffix),
        pdf ? u"Документ PDF (*.pdf)"_s : u"Изображение PNG (*.png)"_s);
    // The order of the two tests counts: with the dialog cancelled, the path is empty and
    // releaseCurrentPage() is not called, so a page that was not saved after all is not logged as
    // released.
    if (path.isEmpty() || !releaseCurrentPage(tab))
        return;
    const PageView::Page &page = tab->pageView()->page();
    // The suffix is compared without regard to case: "Отчет.PDF" stays as it is, "Отчет" becomes
    // "Отчет.pdf". The format written is the one chosen by the action, not by the name typed.
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    QString error;
    const bool written
        = PageWriter::write(path, pdf ? PageWriter::Format::Pdf : PageWriter::Format::Png,
            page.orientation, page.title, page.pages, error);
    if (!written) {
        m_dialogs.error(this, u"Файл не сохранен"_s,
            u"Не удалось сохранить «%1». Прежний файл с этим именем, если он был, не изменен.\n\n"
            u"Выберите другую папку или имя, проверьте, есть ли место на диске и можно ли писать "
            u"в эту папку, и сохраните еще раз.\n\nПодробности: %2"_s.arg(
                QDir::toNativeSeparators(path), error));
        return;
    }
    // Remembered after success, so that a folder that could not be written to is not suggested
    // next time.
    m_saveFolder = QFileInfo(path).absolutePath();
    // A PNG holds one page: the others went beside it, and the person should
    // know their names.
    QStringList files { QDir::toNativeSeparators(path) };
    // Page 1 has the path chosen, so the names of the others start at 2: a PNG of three pages
    // lists the path and two names. For a PDF the loop does not run, since one file holds the
    // pages.
    for (int index = 2; !pdf && index <= int(page.pages.size()); ++index)
        files << QFileInfo(PageWriter::pngPagePath(path, index)).fileName();
    statusBar()->showMessage(u"Сохранено: %1"_s.arg(files.join(u", "_s)), 10000);
}

void ResultsWindow::printPage()
{
    PageTab *tab = currentPageTab();
    // The release comes last, after it is known that there is a page and a printer to use. It is
    // logged before printing, so a page whose printing then fails stays logged as released.
    if (!tab || !tab->hasPage() || !PagePrinter::available() || !releaseCurrentPage(tab))
        return;
    QString error;
    if (!PagePrinter::print(this, tab->pageView()->page(), error)) {
        m_dialogs.error(this, u"Страница не напечатана"_s,
            u"Печать не удалась: %1.\n\nПроверьте принтер и попробуйте еще раз или сохраните "
            u"страницу в PDF (Ctrl+S) и напечатайте ее оттуда."_s.arg(error));
    }
}

void ResultsWindow::exportRecords(bool selectionOnly, RecordExport::Format format)
{
    const bool xlsx = format == RecordExport::Format::Xlsx;
    // The greyed actions do not lead here, but the method can be called without them. The message
    // is the reason that makeActions() put into the status tip.
    if (xlsx && !RecordExport::xlsxAvailable()) {
        m_dialogs.information(this, u"Экспорт"_s, m_exportAllXlsx->statusTip());
        return;
    }
    const QString suffix = xlsx ? u".xlsx"_s : u".csv"_s;
    // Everything exported, those the practitioner left out marked so.
    const QList<Record> records = selectionOnly ? selectedRecords() : m_folders.countedRecords();
    // The two sources differ: a selection comes from the list, which lacks the records left out of
    // a campaign, while everything includes them, marked. So the export of everything can write
    // more rows than the list shows.
    if (records.isEmpty()) {
        m_dialogs.information(this, u"Экспорт"_s,
            selectionOnly ? u"Не выбрано ни одной оценки. Выберите оценки в списке (Shift или Ctrl "
                            u"со стрелками или мышью) и повторите экспорт."_s
                          : u"В открытых папках нет ни одной оценки."_s);
        return;
    }
    QString path = m_dialogs.saveFileName(this, u"Экспорт оценок"_s,
        suggestedPath(selectionOnly ? u"оценки (выбранные)"_s : u"оценки"_s, suffix),
        xlsx ? u"Книга Excel (*.xlsx)"_s : u"Таблица CSV (*.csv)"_s);
    if (path.isEmpty())
        return;
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;

    // Shown only when the export takes a while; Cancel stops it with nothing
    // written.
    QProgressDialog progress(u"Экспорт оценок: %1…"_s.arg(records.size()), u"Отменить"_s, 0,
        int(records.size()) + 1, this);
    progress.setObjectName(u"exportProgress"_s);
    progress.setWindowTitle(u"Экспорт"_s);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Written on a thread of its own: the rows, and then libxlsxwriter's
    // compression of a whole sheet, take seconds at a large folder, and the
    // window answers meanwhile. How far it is, and a Cancel, go between the
    // two threads as plain numbers.
    std::atomic<int> done = 0;
    // One step more than there are records, until the writer gives its own count; 12 records start
    // with 13. The bar must not reach its maximum early, for a QProgressDialog that does resets
    // itself and hides.
    std::atomic<int> total = int(records.size()) + 1;
    std::atomic<bool> cancelled = false;
    // Sets the flag and no more. The writer sees it the next time it reports a step and is told to
    // stop by the false it gets back, so a cancelled export ends a little after the click.
    connect(&progress, &QProgressDialog::canceled, this, [&cancelled] { cancelled = true; });
    QString error;
    // The writer's thread fills outcome and error, and this one reads them after wait(), so they
    // need no lock. They, the records, the path and the numbers are locals captured by reference:
    // this method must not return before the thread has ended.
    RecordExport::Outcome outcome = RecordExport::Outcome::Failed;
    const std::unique_ptr<QThread> writer(QThread::create([&] {
        outcome = RecordExport::write(
            records, path, format,
            [&](int step, int steps) {
                done = step;
                total = steps;
                return !cancelled;
            },
            error);
    }));
    // Told through the window's event queue, so that an export that ends at
    // once still ends the loop below.
    QEventLoop writing;
    connect(writer.get(), &QThread::finished, &writing, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer shown;
    shown.setInterval(50);
    // The dialog is touched on the window's thread alone: the writer leaves its numbers, and this
    // timer carries them over 20 times a second, however many steps are reported.
    connect(&shown, &QTimer::timeout, &progress, [&] {
        progress.setMaximum(total);
        progress.setValue(done);
    });
    writer->start();
    shown.start();
    writing.exec();
    // finished() is sent while the thread is still winding up. wait() makes sure it is over, so
    // that outcome and error can be read and the thread object can be deleted.
    writer->wait();
    // Takes the progress off the screen before a message or an error is shown.
    progress.reset();
    switch (outcome) {
    case RecordExport::Outcome::Cancelled:
        statusBar()->showMessage(u"Экспорт отменен; файл не записан."_s, 10000);
        return;
    case RecordExport::Outcome::Failed:
        m_dialogs.error(this, u"Экспорт не выполнен"_s,
            u"Не удалось записать «%1». Прежний файл с этим именем, если он был, не изменен.\n\n"
            u"Выберите другую папку или имя, проверьте, есть ли место на диске и можно ли писать "
            u"в эту папку, и повторите экспорт.\n\nПодробности: %2"_s.arg(
                QDir::toNativeSeparators(path), error));
        return;
    case RecordExport::Outcome::Written:
        break;
    }
    m_saveFolder = QFileInfo(path).absolutePath();
    statusBar()->showMessage(
        u"Экспортировано оценок: %1 в %2"_s.arg(records.size()).arg(QDir::toNativeSeparators(path)),
        10000);
}

void ResultsWindow::importFolders()
{
    // The first location is the one copied into, which can be a server; the others are read by the
    // window but get nothing.
    const QString target = m_folders.folders().value(0);
    if (target.isEmpty()) {
        m_dialogs.error(this, u"Импорт"_s,
            u"Не выбрана папка результатов, в которую копировать. Откройте ее: Файл → Открыть "
            u"папку (Ctrl+O)."_s);
        return;
    }
    const QStringList sources = m_dialogs.existingFolders(
        this, u"Импорт: папки, из которых копировать оценки"_s, QDir::homePath());
    if (sources.isEmpty())
        return;
    QStringList missing;
    // The sources are checked before the first file is copied, so that one missing folder stops
    // the import with nothing done, and the message names the missing ones together.
    for (const QString &source : sources) {
        if (!QFileInfo(source).isDir())
            missing << u"«"_s + QDir::toNativeSeparators(source) + u"»"_s;
    }
    if (!missing.isEmpty()) {
        m_dialogs.error(this, u"Импорт не выполнен"_s,
            u"Не удается прочитать %1: такой папки нет или это не папка. Ничего не скопировано.\n\n"
            u"Проверьте, подключен ли диск, и выберите папки еще раз."_s.arg(
                missing.join(u", "_s)));
        return;
    }

    ResultsStore::ImportSummary summary;
    QList<ResultsError> failure;
    // A store of its own, opened on the target alone. The one m_folders reads with covers the
    // other locations too and can be in use on the reading's thread at this moment.
    const std::unique_ptr<ResultsStore> into
        = ResultsStores::open({ target }, [this](const QString &server) {
              return m_dialogs.password(this, u"Пароль для сервера результатов"_s,
                  u"Пароль для входа на сервер %1:"_s.arg(server));
          });
    // The key is null if it has not been asked for or not opened. The import goes on without it;
    // sealed records are then copied unchecked, and summary.unchecked tells how many.
    into->setKeys({ std::nullopt, m_folders.key() });
    // False means that the target could not be made ready, and nothing was copied. Trouble with
    // single files does not end the import: it is counted in the summary and told below.
    if (!into->importFrom(sources, summary, failure)) {
        m_dialogs.error(this, u"Импорт не выполнен"_s,
            u"Не удается подготовить папку результатов «%1»: %2. Ничего не скопировано.\n\n"
            u"Проверьте, можно ли писать в эту папку, или откройте другую."_s.arg(
                QDir::toNativeSeparators(target), ErrorText::lines(failure, u"; "_s)));
        return;
    }
    // Asked for at once and not left to the watcher, which lets changes settle first, or to the
    // poll, which asks a server every ten seconds. The reading goes on in the background while the
    // summary is shown.
    m_folders.reload();

    QString text = (ResultsFolders::isServer(target)
            ? u"Импорт на %1: добавлено %2, уже были %3, поврежденных %4"_s
            : u"Импорт в папку «%1»: добавлено %2, уже были %3, поврежденных %4"_s)
                       .arg(ResultsFolders::isServer(target) ? ResultsFolders::shownLocation(target)
                                                             : QDir::toNativeSeparators(target))
                       .arg(summary.added)
                       .arg(summary.present)
                       .arg(summary.damaged);
    // The counts that matter in special cases are added when they are not zero, before the full
    // stop that closes the sentence. Unchecked records are named here, ahead of the test below, so
    // they are told of in a successful import too.
    if (summary.differing > 0)
        text += u", различаются %1"_s.arg(summary.differing);
    if (summary.failed > 0)
        text += u", не скопировано %1"_s.arg(summary.failed);
    if (summary.unchecked > 0)
        text += u", из добавленных запечатаны и без ключа не проверены %1"_s.arg(summary.unchecked);
    text += u"."_s;
    if (summary.clean()) {
        m_dialogs.information(this, u"Импорт выполнен"_s, text);
        return;
    }
    text += u"\n\nНе скопированы (остальное скопировано):\n"_s;
    // One line for each error: the file and its reason, or the reason alone where the error does
    // not belong to one file.
    for (const ResultsError &line : std::as_const(summary.errors)) {
        // The import names files by their whole path already.
        const ResultsFolders::Damaged damaged = ResultsFolders::damagedFrom(line, QString());
        text += u"• "_s
            + (damaged.file.isEmpty()
                    ? damaged.reason
                    : QDir::toNativeSeparators(damaged.file) + u" — "_s + damaged.reason)
            + u'\n';
    }
    if (summary.failed > 0)
        text += u"\nПроверьте, есть ли место на диске и можно ли писать в папку результатов, и "
                u"повторите импорт: уже скопированное не повторится."_s;
    m_dialogs.error(this, u"Импорт: не все скопировано"_s, text);
}
