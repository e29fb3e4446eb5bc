// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "assessment/AssessmentController.h"
#include "assessment/MainView.h"
#include "ui/SaveDialogs.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>

class DesignScale;
class GlyphButton;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStatusBar;
class ResultsKeeper;
class ResultsSaver;
class SoundPlayer;
class TAboutBox;

// The command of the window menu's entry "О программе", which opens the About
// dialog.
inline constexpr int AboutCommandId = 1025;

// The program's working window, `Form1`: the start page (`PaPassword`) with the
// choice of form and the participant's details, and the test page (`paTest`)
// with the instruction, the item, the seven-point scale and Continue. It owns
// the assessment controller and carries out its view operations on the
// controls; every key pressed in the window reaches the controller first.
class TForm1 : public QMainWindow, public MainView
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The faces the window's design names, all of them Windows ones; the
    // program's start may find what stands in for them ahead (FontWarmUp).
    static QStringList designFaces();

    AssessmentController &controller() { return m_controller; }
    const AssessmentController &controller() const { return m_controller; }
    // The assessment's stage: 0 start, 2 test, 4 finished.
    int Tag() const;

    // The keeper of this window's results: it follows the assessment, the
    // caption says how the keeping goes, and the window's dialogs ask for
    // another folder when the results cannot be written there. Closing the
    // window with answers it could not save asks first. Null detaches it; it
    // must outlive the window or be detached first.
    void setResultsKeeper(ResultsKeeper *keeper);
    SaveDialogs &saveDialogs() { return m_saveDialogs; }

    // The About dialog that "О программе" shows. It is made after the window,
    // as the program starts; the window does not own it.
    void setAboutBox(TAboutBox *aboutBox);
    // Answers a command of the window menu: AboutCommandId shows the About
    // dialog, without waiting for it; other commands are not ours.
    void HandleSysCommand(int command);

    // MainView
    void setCaption(const QString &caption) override;
    void setControlVisible(ViewControl control, bool visible) override;
    void setGroupCaption(CaptionedGroup group, const QString &caption) override;
    void replaceInstruction(const QStringList &lines) override;
    void setQuestionText(const QString &text) override;
    void setContinueEnabled(bool enabled) override;
    bool isContinueEnabled() const override;
    void setStatusText(const QString &text) override;
    void createAnswerButtons() override;
    void setAnswerButtonDown(int button) override;
    void raiseAnswerButtons() override;
    bool isAnswerButtonDown(int button) const override;
    void setAnswerButtonColour(int button, CaptionColour colour) override;
    void showTestPanel() override;
    void focusScale() override;
    void parkPointer() override;
    void playSound(const QString &name) override;
    void prepareSound(const QString &name) override;
    void showClosingMessage() override;
    void closeWindow() override;
    QString subjectName() const override;
    QString subjectJob() const override;
    QString assessorName() const override;
    QString assessorJob() const override;
    int formIndex() const override;
    QString formText() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void FormShow();

    void fitToScreen();
    void resizeToDesign();
    void createStartPanel();
    void explainFormChoice();
    void ensureTestPanel();
    void createTestPanel();
    void createScale();
    bool keyIsTheWindows(const QWidget *receiver) const;
    bool previewKeyPress(QWidget *receiver, const QKeyEvent &event);
    QWidget *viewControl(ViewControl control);
    QPushButton *answerButton(int button) const;

    AssessmentController m_controller;
    SaveDialogs m_saveDialogs;
    ResultsKeeper *m_keeper = nullptr;
    std::unique_ptr<ResultsSaver> m_saver;
    QPointer<TAboutBox> m_aboutBox;
    SoundPlayer *m_sounds = nullptr;
    // Declared before the controls, which it lays out.
    std::unique_ptr<DesignScale> m_design;

    QStackedWidget *m_pages = nullptr;

    QWidget *PaPassword = nullptr;
    QGroupBox *gbForm = nullptr;
    QComboBox *cbForm = nullptr;
    QGroupBox *gbSubject = nullptr;
    QLineEdit *edSubjectName = nullptr;
    QLineEdit *edSubjectJob = nullptr;
    QGroupBox *gbAssessor = nullptr;
    QLineEdit *edAssessorName = nullptr;
    QLineEdit *edAssessorJob = nullptr;
    GlyphButton *BtnEnter = nullptr;
    GlyphButton *BtnExit = nullptr;

    QWidget *paTest = nullptr;
    QGroupBox *gbInstr = nullptr;
    QPlainTextEdit *mInstruction = nullptr;
    QGroupBox *gbQuestions = nullptr;
    QPlainTextEdit *mQuestion = nullptr;
    QGroupBox *gbAnswer = nullptr;
    QPushButton *bbContinue = nullptr;
    QStatusBar *sbShotInstr = nullptr;
    QLabel *m_statusPanel = nullptr;

    QButtonGroup *m_answerGroup = nullptr;
    std::array<QPushButton *, AnswerButtonCount> AnswerButtons {};

    // Set when the window is made, cleared when it is first shown: the start
    // sound is then due at its first exposure.
    bool m_startSoundDue = false;
    // The key press being handed up from the focused control to its parents,
    // so that the window previews it once only.
    const QEvent *m_keyInFlight = nullptr;
    QPointer<QWidget> m_keyReceiver;
};
