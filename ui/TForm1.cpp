// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TForm1.h"

#include "assessment/AssessmentForm.h"
#include "content/Resource.h"
#include "platform/desktop/KeyboardLayout.h"
#include "platform/desktop/ParkPointer.h"
#include "platform/desktop/SoundPlayer.h"
#include "platform/desktop/TaskbarTitle.h"
#include "platform/desktop/WindowMenu.h"
#include "results/ResultsKeeper.h"
#include "ui/AccessibleNames.h"
#include "ui/AnswerButton.h"
#include "ui/DesignScale.h"
#include "ui/GlyphButton.h"
#include "ui/PaintedGroupBox.h"
#include "ui/PaintedPushButton.h"
#include "ui/ResultsSaver.h"
#include "ui/StatusBar.h"
#include "ui/StatusLabel.h"
#include "ui/TAboutBox.h"
#include "ui/VirtualKeyCode.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

#include <functional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// All geometry is in pixels at 96 dpi, from the top-left corner of the client
// area (the central widget); Qt's high-dpi scaling takes care of other
// densities, and DesignScale of screens too small for the window at theirs.
// Every designed length below goes through the window's DesignScale.
constexpr QSize DesignedClientSize(1021, 703);

// Continue sits in the free middle of the scale, under the axis and between the
// two end labels (straight up from where the designed 1021 x 703 layout had it,
// under the status bar). There it stays clear of the status bar in any client
// area at least 600 + 30 + 22 px high, which the minimum size below ensures. A
// maximised window on a 1024 x 768 screen, less a title bar, a menu bar and a
// desktop panel, keeps a client area of about 650 to 690 px.
constexpr QRect ContinueGeometry(400, 600, 222, 30);
constexpr int StatusBarHeight = 22;
// Narrow enough for a 1024 px wide screen with a window frame; wide enough to
// show the whole scale and the item.
constexpr QSize MinimumClientSize(1000, 600 + 30 + StatusBarHeight);

constexpr QColor Maroon(0x80, 0x00, 0x00);
constexpr QColor Blue(0x00, 0x00, 0xFF);
constexpr QColor Red(0xFF, 0x00, 0x00);
constexpr QColor Black(0x00, 0x00, 0x00);

// The window's faces are Windows ones, which a Linux desktop does not have:
// every font of them asked for while the window is built (each size, each
// weight) had fontconfig search again for what stands in for the face. Each
// face is looked up once, and what it found is given as its substitute from
// then on: the same face, without the search. Where the face is installed,
// its substitute is itself. A face the program's start has already found a
// substitute for is not looked up again.
void substituteDesignFaces()
{
    static const bool done = [] {
        for (const QString &face : TForm1::designFaces()) {
            if (QFont::substitute(face).compare(face, Qt::CaseInsensitive) != 0)
                continue;
            const QString found = QFontInfo(QFont(face)).family();
            if (!found.isEmpty() && found != face)
                QFont::insertSubstitution(face, found);
        }
        return true;
    }();
    Q_UNUSED(done);
}

QFont designFont(const QString &face, int pixels, bool bold = false)
{
    substituteDesignFaces();
    QFont font(face);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// The instruction lines are wrapped by hand for a monospaced font at up to 87
// characters. Hinted advances (11 px at 19 px) keep them on one memo line each,
// as on the system the texts were written for; unhinted ones (11.4 px) would
// make the longest lines wrap.
constexpr int InstructionColumns = 87;
// The items wrap in the memo, each in at most two lines at the 66 characters a
// line the designed memo has (14 px advances at 23 px).
constexpr int QuestionColumns = 66;

QFont monospacedFont(int pixels)
{
    QFont font = designFont(u"Courier New"_s, pixels);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// A new item is laid out at every step, and shaping its text took most of
// that. Cyrillic and Latin text in a monospaced face looks the same placed by
// the font's own advances (it has no ligatures and no kerning to apply);
// scripts that need shaping are shaped all the same.
QFont itemFont()
{
    QFont font = monospacedFont(23);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

// Only a new colour changes the palette: a changed one is handed down to every
// child and has the widget painted again.
void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    if (palette.isBrushSet(QPalette::Active, role)
        && palette.color(QPalette::Active, role) == colour
        && palette.color(QPalette::Inactive, role) == colour
        && palette.color(QPalette::Disabled, role) == colour)
        return;
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Puts a control at its designed place with its designed font, at the
// window's scale now and whenever that changes.
void place(DesignScale &design, QWidget *widget, const QRect &geometry, const QFont &font)
{
    design.bind(widget, [widget, geometry, font](const DesignScale &scale) {
        widget->setGeometry(scale.rect(geometry));
        widget->setFont(scale.font(font));
    });
}

template <typename Group = QGroupBox>
QGroupBox *createGroup(DesignScale &design, const QString &name, const QString &caption,
    const QRect &geometry, const QFont &font, QWidget *parent)
{
    auto *group = new Group(caption, parent);
    group->setObjectName(name);
    place(design, group, geometry, font);
    setColour(group, QPalette::WindowText, Maroon);
    return group;
}

// The font, at most its given size, with which `columns` characters of it fit
// one line of the monospaced memo. At the designed size they do; at another
// scale the hinted advance may not shrink as much as the memo does.
QFont fitColumns(const QPlainTextEdit *memo, QFont font, int columns)
{
    int room = memo->width() - 2 * memo->frameWidth()
        - 2 * qCeil(memo->document()->documentMargin()) - 1; // the text cursor
    if (memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        room -= memo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, memo);
    while (
        font.pixelSize() > 1 && columns * QFontMetricsF(font, memo).horizontalAdvance(u'Ш') > room)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// A read-only memo as the test page uses them: white, plain text, monospaced,
// at least `columns` characters a line.
QPlainTextEdit *createMemo(DesignScale &design, const QString &name, const QRect &geometry,
    const QFont &font, int columns, Qt::ScrollBarPolicy scrollBar, QWidget *parent)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setVerticalScrollBarPolicy(scrollBar);
    design.bind(memo, [memo, geometry, font, columns](const DesignScale &scale) {
        memo->setGeometry(scale.rect(geometry));
        memo->setFont(fitColumns(memo, scale.font(font), columns));
    });
    memo->setReadOnly(true);
    // Read-only: nothing to undo, and no record kept of each new text.
    memo->setUndoRedoEnabled(false);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setColour(memo, QPalette::Base, Qt::white);
    setColour(memo, QPalette::Text, Black);
    // Not the group's maroon: the scroll bar draws its arrows in this colour.
    setColour(memo, QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    return memo;
}

// A label as large as its text, in the font of its group.
QLabel *createLabel(
    DesignScale &design, const QString &name, const QString &text, QPoint position, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    design.bind(label, [label, position](const DesignScale &scale) {
        label->move(scale.rect({ position, QSize() }).topLeft());
        label->adjustSize();
    });
    return label;
}

QLineEdit *createEdit(
    DesignScale &design, const QString &name, const QRect &geometry, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    place(design, edit, geometry, designFont(u"MS Sans Serif"_s, 16));
    setColour(edit, QPalette::Text, Black);
    return edit;
}

// The inside of the two details groups: a name edit and a position edit, each
// under its label, in that tab order.
void createDetails(
    DesignScale &design, QGroupBox *group, const QString &prefix, QLineEdit *&name, QLineEdit *&job)
{
    createLabel(design, u"lb%1Name"_s.arg(prefix), u"Фамилия И.О."_s, { 24, 32 }, group);
    createLabel(design, u"lb%1Job"_s.arg(prefix), u"Должность"_s, { 24, 96 }, group);
    name = createEdit(design, u"ed%1Name"_s.arg(prefix), { 16, 60, 305, 28 }, group);
    job = createEdit(design, u"ed%1Job"_s.arg(prefix), { 16, 124, 305, 28 }, group);
}

// Runs an action once, just after a window first comes on screen (is first
// exposed), and is gone.
class OnFirstExpose : public QObject
{
public:
    OnFirstExpose(QWindow *window, std::function<void()> action)
        : QObject(window)
        , m_action(std::move(action))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()
            && m_action) {
            QTimer::singleShot(0, watched, std::exchange(m_action, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

QIcon glyph(const QString &name)
{
    QIcon icon;
    icon.addFile(u":/artwork/%1.png"_s.arg(name), {}, QIcon::Normal);
    icon.addFile(u":/artwork/%1-disabled.png"_s.arg(name), {}, QIcon::Disabled);
    return icon;
}

GlyphButton *createGlyphButton(DesignScale &design, const QString &name, const QString &caption,
    const QRect &geometry, const QString &glyphName, int spacing, QWidget *parent)
{
    auto *button = new GlyphButton(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setIcon(glyph(glyphName));
    place(design, button, geometry, designFont(u"MS Sans Serif"_s, 16));
    design.bind(button, [button, spacing](const DesignScale &scale) {
        button->setIconSize(scale.size({ 18, 18 }));
        button->setGlyphSpacing(scale.length(spacing));
    });
    button->hide();
    return button;
}

// One thin black line of the scale drawing.
void createLine(DesignScale &design, const QString &name, const QRect &geometry, QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setObjectName(name);
    design.bind(line,
        [line, geometry](const DesignScale &scale) { line->setGeometry(scale.rect(geometry)); });
    line->setAutoFillBackground(true);
    setColour(line, QPalette::Window, Black);
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
    , m_controller(*this)
    , m_saveDialogs(this)
    , m_sounds(new SoundPlayer(this))
    , m_design(std::make_unique<DesignScale>())
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"KVIR - Опросник Тиворан"_s);
    setFont(designFont(u"MS Sans Serif"_s, 11));
    // The sizes title bars, task bars and window switchers show a window's own
    // icon at, up to twice 32 pixels for a screen at 200 %. The desktop shows
    // the program larger from its desktop entry's icons (the .exe's own on
    // Windows); decoding the 128 and 256 pixel pictures here, as every start
    // did, was a good part of the window's start and bought nothing.
    QIcon icon;
    for (int size : { 16, 22, 24, 32, 48, 64 })
        icon.addFile(u":/artwork/kvirqel-%1.png"_s.arg(size), { size, size });
    setWindowIcon(icon);

    // The two pages lie on top of each other; a stacked widget hides the one
    // behind, so that the start page's controls cannot take the focus during the
    // test (Tab and then Enter on BtnEnter would otherwise start it anew).
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"pages"_s);
    // The pages' font, the window's default, follows the scale; the menu bar
    // keeps the window's own.
    m_design->bind(m_pages, [this](const DesignScale &scale) {
        m_pages->setFont(scale.font(designFont(u"MS Sans Serif"_s, 11)));
        m_pages->setMinimumSize(scale.size(MinimumClientSize));
    });
    // The test page, hidden until the test starts, is built when first needed.
    createStartPanel();
    setCentralWidget(m_pages);

    // The window previews every key before the focused control.
    qApp->installEventFilter(this);

    FormCreate();
    AccessibleNames::describe(this);

    fitToScreen();
    resizeToDesign();
}

QStringList TForm1::designFaces()
{
    return { u"MS Sans Serif"_s, u"Courier New"_s, u"Arial"_s, u"Times New Roman"_s, u"System"_s };
}

TForm1::~TForm1()
{
    qApp->removeEventFilter(this);
}

int TForm1::Tag() const
{
    return m_controller.state().stage;
}

void TForm1::FormCreate()
{
    // The start sound plays as the window comes on screen. Its player is set
    // up on first use, which takes as long as a good part of the window's own
    // start; played from here, it would hold the window back.
    m_startSoundDue = true;

    // Names are typed in Cyrillic; where the keyboard map has no Russian
    // group, or the platform none we can switch, the layout stays as it was.
    KeyboardLayout::activateRussian();

    m_pages->setCurrentWidget(PaPassword);

    // The system menu on Windows, the window's menu bar elsewhere.
    WindowMenu::addAboutEntry(*this, u"О программе"_s, AboutCommandId,
        [this](int command) { HandleSysCommand(command); });
}

// On Windows the system menu's commands arrive as native events of the window.
bool TForm1::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    WindowMenu::routeNativeEvent(*this, eventType, message);
    TaskbarTitle::routeNativeEvent(*this, eventType, message);
    return QMainWindow::nativeEvent(eventType, message, result);
}

void TForm1::setResultsKeeper(ResultsKeeper *keeper)
{
    m_controller.setObserver(nullptr);
    m_saver.reset();
    m_keeper = keeper;
    if (keeper)
        m_saver = std::make_unique<ResultsSaver>(*keeper, *this, &m_saveDialogs);
    m_controller.setObserver(m_saver.get());
}

void TForm1::setAboutBox(TAboutBox *aboutBox)
{
    m_aboutBox = aboutBox;
    if (aboutBox)
        AccessibleNames::describe(aboutBox);
}

// The command is compared whole, with no bits masked off; any other command
// leaves everything as it is.
void TForm1::HandleSysCommand(int command)
{
    if (command != AboutCommandId || !m_aboutBox)
        return;
    m_aboutBox->show();
    m_aboutBox->raise();
    m_aboutBox->activateWindow();
}

void TForm1::FormShow()
{
    // Nothing to do when the window is shown.
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (windowHandle())
        connect(windowHandle(), &QWindow::screenChanged, this, &TForm1::fitToScreen,
            Qt::UniqueConnection);
    fitToScreen();
    if (m_startSoundDue && windowHandle()) {
        m_startSoundDue = false;
        new OnFirstExpose(windowHandle(), [this] { playSound(u"ID_start"_s); });
    }
    if (!event->spontaneous())
        FormShow();
}

// Nothing is lost while the window is open: answers that live in memory only
// go with it only when the participant says so.
void TForm1::closeEvent(QCloseEvent *event)
{
    while (m_keeper && m_keeper->hasUnsavedAnswers()) {
        switch (m_saveDialogs.askBeforeClosing(m_keeper->location(), m_keeper->lastError())) {
        case SaveDialogs::CloseChoice::KeepOpen:
            event->ignore();
            return;
        case SaveDialogs::CloseChoice::CloseWithoutSaving:
            event->accept();
            return;
        case SaveDialogs::CloseChoice::SaveElsewhere: {
            // A folder that fails too is asked about again, with its reason.
            const QString folder = m_saveDialogs.chooseFolder(m_keeper->location());
            ResultsError error;
            if (!folder.isEmpty())
                m_saver->saveTo(folder, error);
            break;
        }
        }
    }
    QMainWindow::closeEvent(event);
}

// The window frame is known only once the desktop has framed the window,
// which it follows with a resize (maximising it).
void TForm1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitToScreen();
}

// The largest scale up to the designed one at which the whole designed client
// area, with the menu bar and the window frame, fits the screen's available
// area: at 200 % a 1920 x 1080 screen has room for 960 x 540 logical pixels,
// not the 1021 x 703 of the design.
void TForm1::fitToScreen()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QSize frame = frameGeometry().size() - geometry().size();
    const int menu = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    const qreal factor = DesignScale::fittingFactor(DesignedClientSize, frame + QSize(0, menu),
        screen->availableGeometry().size(), screen->devicePixelRatio());
    if (qFuzzyCompare(factor, m_design->factor()))
        return;
    m_design->setFactor(factor);
    resizeToDesign();
}

// Shown normally, the window has its designed client size with the menu bar
// on top; maximised, the desktop sizes it.
void TForm1::resizeToDesign()
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // The window's minimum size follows the pages' only once its layout has
    // run; until then it would hold the window at the size of the old scale.
    if (layout())
        layout()->activate();
    const int menu = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    resize(m_design->size(DesignedClientSize) + QSize(0, menu));
}

void TForm1::createStartPanel()
{
    PaPassword = new QWidget(m_pages);
    PaPassword->setObjectName(u"PaPassword"_s);
    m_pages->addWidget(PaPassword);
    const QFont groupFont = designFont(u"MS Sans Serif"_s, 16);

    DesignScale &design = *m_design;
    gbForm = createGroup(design, u"gbForm"_s, u"Укажите форму оценки"_s, { 319, 88, 338, 81 },
        groupFont, PaPassword);
    gbForm->hide();
    cbForm = new QComboBox(gbForm);
    cbForm->setObjectName(u"cbForm"_s);
    // The About dialog's OK focuses the group, which means its combo.
    gbForm->setFocusProxy(cbForm);
    // The face that stands in for "MS Sans Serif" runs wider than the original;
    // slightly condensed, the longest form names fit the combo whole instead of
    // losing their first letter.
    QFont comboFont = groupFont;
    comboFont.setStretch(95);
    place(design, cbForm, { 64, 34, 209, 28 }, comboFont);
    setColour(cbForm, QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
    cbForm->setEditable(true);
    // Typed text is free text: it never becomes an item, and it is not completed
    // into one behind the participant's back.
    cbForm->setInsertPolicy(QComboBox::NoInsert);
    cbForm->setCompleter(nullptr);
    // All at once: the combo measures itself again after each insertion.
    QStringList forms;
    for (int form = 0; form < AssessmentFormCount; ++form)
        forms << assessmentFormText(form);
    cbForm->addItems(forms);
    for (int form = 0; form < AssessmentFormCount; ++form) {
        const QString explanation = assessmentFormExplanation(form);
        cbForm->setItemData(form, explanation, Qt::ToolTipRole);
        cbForm->setItemData(form, explanation, Qt::AccessibleDescriptionRole);
    }
    design.bind(cbForm, [this](const DesignScale &scale) {
        for (int form = 0; form < cbForm->count(); ++form)
            cbForm->setItemData(form, scale.size({ 0, 20 }), Qt::SizeHintRole);
    });
    cbForm->setCurrentIndex(-1);
    cbForm->setEditText(u"Форма оценки"_s);
    explainFormChoice();
    connect(cbForm, &QComboBox::editTextChanged, this, [this] {
        explainFormChoice();
        m_controller.cbFormChange();
    });
    connect(cbForm, &QComboBox::currentIndexChanged, this, [this] {
        explainFormChoice();
        m_controller.cbFormChange();
    });

    gbSubject = createGroup(design, u"gbSubject"_s, u"Данные оцениваемого"_s,
        { 319, 208, 338, 170 }, groupFont, PaPassword);
    gbSubject->hide();
    createDetails(design, gbSubject, u"Subject"_s, edSubjectName, edSubjectJob);

    gbAssessor = createGroup(
        design, u"gbAssessor"_s, u"Ваши данные"_s, { 319, 384, 338, 170 }, groupFont, PaPassword);
    gbAssessor->hide();
    createDetails(design, gbAssessor, u"Assessor"_s, edAssessorName, edAssessorJob);

    BtnEnter = createGlyphButton(design, u"BtnEnter"_s, u"Enter - Ввод"_s, { 288, 608, 145, 33 },
        u"enter-glyph"_s, 12, PaPassword);
    BtnExit = createGlyphButton(design, u"BtnExit"_s, u"Esc - Выход"_s, { 552, 608, 145, 33 },
        u"exit-glyph"_s, 8, PaPassword);
    connect(BtnEnter, &QPushButton::clicked, this, [this] { m_controller.BtnEnterClick(); });
    connect(BtnExit, &QPushButton::clicked, this, [this] { m_controller.BtnExitClick(); });
}

// Built the first time the test page or one of its controls is needed, not
// with the window: until the participant starts the test it is never seen, and
// building it is a good part of what the window's start would cost.
void TForm1::ensureTestPanel()
{
    if (paTest)
        return;
    createTestPanel();
    AccessibleNames::describe(this);
}

void TForm1::createTestPanel()
{
    paTest = new QWidget(m_pages);
    paTest->setObjectName(u"paTest"_s);
    m_pages->addWidget(paTest);
    const QFont groupFont = designFont(u"Arial"_s, 19);

    DesignScale &design = *m_design;
    gbInstr = createGroup(
        design, u"gbInstr"_s, u" Инструкция "_s, { 8, 8, 1008, 353 }, groupFont, paTest);
    mInstruction = createMemo(design, u"mInstruction"_s, { 8, 24, 990, 321 }, monospacedFont(19),
        InstructionColumns, Qt::ScrollBarAlwaysOn, gbInstr);
    replaceInstruction(Resource::mainInstruction(ManagerAssessment));

    gbQuestions = createGroup(design, u"gbQuestions"_s, u" Панель вопросов. Характеризуемый - "_s,
        { 28, 381, 968, 103 }, groupFont, paTest);
    mQuestion = createMemo(design, u"mQuestion"_s, { 14, 24, 940, 70 }, itemFont(), QuestionColumns,
        Qt::ScrollBarAsNeeded, gbQuestions);
    mQuestion->setPlainText(u"69. Выполнение задач, которые вы ставите перед коллективом, дает \n"
                            u"работникам возможность сделать важный вклад в общее дело."_s);

    gbAnswer = createGroup<PaintedGroupBox>(
        design, u"gbAnswer"_s, u"Шкала"_s, { 32, 506, 961, 167 }, groupFont, paTest);
    createScale();

    bbContinue = new PaintedPushButton(u"Enter - Продолжение"_s, paTest);
    bbContinue->setObjectName(u"bbContinue"_s);
    place(design, bbContinue, ContinueGeometry, designFont(u"MS Sans Serif"_s, 16, true));
    bbContinue->setEnabled(false);
    connect(bbContinue, &QPushButton::clicked, this, [this] { m_controller.bbContinueClick(); });

    // The status bar keeps to the bottom edge of the page whatever its height.
    auto *statusBar = new StatusBar(paTest);
    sbShotInstr = statusBar;
    sbShotInstr->setObjectName(u"sbShotInstr"_s);
    sbShotInstr->setSizeGripEnabled(false);
    design.bind(sbShotInstr, [this](const DesignScale &scale) {
        sbShotInstr->setFixedHeight(scale.length(StatusBarHeight));
    });
    m_statusPanel = new StatusLabel(
        u"Для перехода к следующему пункту нажмите кнопку Продолжение."_s, sbShotInstr);
    m_statusPanel->setObjectName(u"sbShotInstrPanel0"_s);
    m_statusPanel->setAlignment(Qt::AlignCenter);
    design.bind(m_statusPanel, [this](const DesignScale &scale) {
        m_statusPanel->setFont(scale.font(designFont(u"Times New Roman"_s, 17)));
    });
    statusBar->addLine(m_statusPanel);
    auto *layout = new QVBoxLayout(paTest);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addWidget(sbShotInstr);
    sbShotInstr->raise();
}

// The scale inside gbAnswer: the axis, a tick under each answer button and the
// two end labels. The answer buttons come when the test starts.
void TForm1::createScale()
{
    DesignScale &design = *m_design;
    createLine(design, u"shAxis"_s, { 72, 86, 817, 1 }, gbAnswer);
    for (int tick = 1; tick <= AnswerButtonCount; ++tick)
        createLine(design, u"shTick%1"_s.arg(tick), { 72 + 136 * (tick - 1), 56, 1, 31 }, gbAnswer);

    const struct
    {
        const char16_t *name;
        const char16_t *text;
        QRect geometry;
    } ends[] = {
        { u"lbCompletelyFalse", u"Совершенно\nневерно", { 8, 94, 130, 55 } },
        { u"lbCompletelyTrue", u"Совершенно\nверно", { 824, 96, 130, 55 } },
    };
    for (const auto &end : ends) {
        auto *label = new QLabel(QString::fromUtf16(end.text), gbAnswer);
        label->setObjectName(QString::fromUtf16(end.name));
        place(design, label, end.geometry, monospacedFont(19));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        setColour(label, QPalette::WindowText, Black);
    }
}

// Hands each key press to the controller before the focused control sees it,
// once, and lets it go on to that control. QApplication offers a key that the
// control ignored to its parents in turn; those deliveries are not new presses.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyRelease) {
        m_keyInFlight = nullptr;
        return false;
    }
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (receiver->window() != this)
        return false;
    if (event == m_keyInFlight && m_keyReceiver && receiver != m_keyReceiver
        && receiver->isAncestorOf(m_keyReceiver))
        return false;
    m_keyInFlight = event;
    m_keyReceiver = receiver;
    if (!keyIsTheWindows(receiver))
        return false;
    return previewKeyPress(receiver, *static_cast<QKeyEvent *>(event));
}

// A key belongs to the window's controls unless something else has taken the
// keyboard for a while: the menu bar after Alt (Enter there chooses the entry,
// Esc leaves the menu), or an open popup such as the form combo's list. Such
// a key does its one thing there and nothing here; the key handler never sees
// it, so that one Enter cannot both open the About dialog and run the start
// check, nor Esc leave the menu and close the program.
bool TForm1::keyIsTheWindows(const QWidget *receiver) const
{
    if (QApplication::activePopupWidget() || QWidget::keyboardGrabber())
        return false;
    const QWidget *menu = menuWidget();
    return !menu || (receiver != menu && !menu->isAncestorOf(receiver));
}

// Enter on a focused push button clicks it, as dialog keys do on the desktop
// the program comes from, and is then finished with: the key handler does not
// see it, so that it cannot act a second time. Every other key goes to the
// controller and on to the focused control.
bool TForm1::previewKeyPress(QWidget *receiver, const QKeyEvent &event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        for (QPushButton *button : { static_cast<QPushButton *>(BtnEnter),
                 static_cast<QPushButton *>(BtnExit), bbContinue }) {
            if (receiver == button) {
                if (button->isEnabled())
                    button->click();
                return true;
            }
        }
    }
    m_controller.FormKeyDown(virtualKeyCode(event));
    return false;
}

QWidget *TForm1::viewControl(ViewControl control)
{
    // The test page's controls exist once the page is built.
    switch (control) {
    case ViewControl::gbForm:
        return gbForm;
    case ViewControl::gbSubject:
        return gbSubject;
    case ViewControl::gbAssessor:
        return gbAssessor;
    case ViewControl::BtnEnter:
        return BtnEnter;
    case ViewControl::BtnExit:
        return BtnExit;
    case ViewControl::gbQuestions:
        ensureTestPanel();
        return gbQuestions;
    case ViewControl::gbAnswer:
        ensureTestPanel();
        return gbAnswer;
    case ViewControl::bbContinue:
        ensureTestPanel();
        return bbContinue;
    case ViewControl::sbShotInstr:
        ensureTestPanel();
        return sbShotInstr;
    }
    return nullptr;
}

QPushButton *TForm1::answerButton(int button) const
{
    if (button < 1 || button > AnswerButtonCount)
        return nullptr;
    return AnswerButtons[std::size_t(button - 1)];
}

void TForm1::setCaption(const QString &caption)
{
    setWindowTitle(caption);
}

void TForm1::setControlVisible(ViewControl control, bool visible)
{
    if (QWidget *widget = viewControl(control))
        widget->setVisible(visible);
}

void TForm1::setGroupCaption(CaptionedGroup group, const QString &caption)
{
    if (group == CaptionedGroup::gbQuestions)
        ensureTestPanel();
    (group == CaptionedGroup::gbSubject ? gbSubject : gbQuestions)->setTitle(caption);
    if (group == CaptionedGroup::gbSubject)
        AccessibleNames::nameSubjectDetails(this, formIndex() == SelfAssessment);
}

// One memo line per entry, in order: empty entries stay empty lines, one-space
// entries stay one-space lines, leading spaces stay.
void TForm1::replaceInstruction(const QStringList &lines)
{
    ensureTestPanel();
    mInstruction->setPlainText(lines.join(u'\n'));
}

void TForm1::setQuestionText(const QString &text)
{
    ensureTestPanel();
    // One edit in place of the old text, not a clearing and then an insertion:
    // the memo lays the item out once instead of after each.
    QTextCursor all(mQuestion->document());
    all.beginEditBlock();
    all.select(QTextCursor::Document);
    all.insertText(text);
    all.endEditBlock();
    AccessibleNames::announceItem(
        mQuestion, gbAnswer, m_controller.state().CurrentItem, Resource::ItemCount, text);
}

void TForm1::setContinueEnabled(bool enabled)
{
    ensureTestPanel();
    bbContinue->setEnabled(enabled);
}

bool TForm1::isContinueEnabled() const
{
    return bbContinue && bbContinue->isEnabled();
}

void TForm1::setStatusText(const QString &text)
{
    ensureTestPanel();
    m_statusPanel->setText(text);
}

// The seven answer buttons, one over each tick. The controller creates them
// once per test start; a second start replaces them instead of stacking new
// ones over the old.
void TForm1::createAnswerButtons()
{
    ensureTestPanel();
    for (QPushButton *&button : AnswerButtons) {
        delete button;
        button = nullptr;
    }
    delete m_answerGroup;
    m_answerGroup = new QButtonGroup(this);
    m_answerGroup->setObjectName(u"AnswerButtons"_s);
    m_answerGroup->setExclusive(true);

    const QFont font = designFont(u"System"_s, 32, true);
    for (int n = 1; n <= AnswerButtonCount; ++n) {
        auto *button = new AnswerButton(n, gbAnswer);
        button->setObjectName(u"sbAnswer%1"_s.arg(n));
        place(*m_design, button, { 52 + 136 * (n - 1), 30, 40, 36 }, font);
        setColour(button, QPalette::ButtonText, Black);
        m_answerGroup->addButton(button, n);
        connect(
            button, &QPushButton::clicked, this, [this] { m_controller.sbAnswerSelectClick(); });
        button->show();
        AnswerButtons[std::size_t(n - 1)] = button;
    }
}

void TForm1::setAnswerButtonDown(int button)
{
    if (QPushButton *answer = answerButton(button))
        answer->setChecked(true);
}

// An exclusive group keeps one button down; it has to be lifted for all seven
// to come up.
void TForm1::raiseAnswerButtons()
{
    if (!m_answerGroup)
        return;
    m_answerGroup->setExclusive(false);
    for (QPushButton *button : AnswerButtons)
        button->setChecked(false);
    m_answerGroup->setExclusive(true);
}

bool TForm1::isAnswerButtonDown(int button) const
{
    const QPushButton *answer = answerButton(button);
    return answer && answer->isChecked();
}

void TForm1::setAnswerButtonColour(int button, CaptionColour colour)
{
    if (QPushButton *answer = answerButton(button))
        setColour(answer, QPalette::ButtonText, colour == CaptionColour::Red ? Red : Black);
}

void TForm1::showTestPanel()
{
    ensureTestPanel();
    m_pages->setCurrentWidget(paTest);
}

void TForm1::focusScale()
{
    ensureTestPanel();
    gbAnswer->setFocus(Qt::OtherFocusReason);
}

void TForm1::parkPointer()
{
    ParkPointer(0, 0);
}

void TForm1::playSound(const QString &name)
{
    m_sounds->play(name);
}

void TForm1::prepareSound(const QString &name)
{
    m_sounds->prepare(name);
}

// The memo's own font grows to 32 px bold, blue and centred; the group around it
// keeps its caption.
void TForm1::showClosingMessage()
{
    ensureTestPanel();
    mInstruction->clear();
    QFont font = monospacedFont(32);
    font.setBold(true);
    m_design->bind(mInstruction,
        [this, font](const DesignScale &scale) { mInstruction->setFont(scale.font(font)); });
    setColour(mInstruction, QPalette::Text, Blue);
    QTextOption option = mInstruction->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    mInstruction->document()->setDefaultTextOption(option);
    replaceInstruction(
        { QString(), QString(), u"Ответы на вопросы закончены."_s, u"Спасибо за работу."_s });
}

void TForm1::closeWindow()
{
    close();
}

QString TForm1::subjectName() const
{
    return edSubjectName->text();
}

QString TForm1::subjectJob() const
{
    return edSubjectJob->text();
}

QString TForm1::assessorName() const
{
    return edAssessorName->text();
}

QString TForm1::assessorJob() const
{
    return edAssessorJob->text();
}

// The names of the forms read either way round: the combo says who rates
// whom in the form it shows, or in each while it shows none.
void TForm1::explainFormChoice()
{
    const int form = formIndex();
    cbForm->setToolTip(
        form < 0 ? assessmentFormChoiceExplanation() : assessmentFormExplanation(form));
    AccessibleNames::describeFormChoice(this, form);
}

// A form counts as chosen only while the combo shows exactly the chosen item's
// text; anything typed over it is free text.
int TForm1::formIndex() const
{
    const int index = cbForm->currentIndex();
    if (index < 0 || cbForm->currentText() != cbForm->itemText(index))
        return NoForm;
    return index;
}

QString TForm1::formText() const
{
    const int index = formIndex();
    return index < 0 ? QString() : cbForm->itemText(index);
}
