// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

// The About dialog: title, version, rights and contact lines. It is created
// hidden with the main window and shown without being modal. Its OK button is
// also the way into the assessment: it reveals the main window's choice of
// assessment form, which stays hidden until OK has been pressed once.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    // `formChoice` is the main window's gbForm; the dialog shows it on OK and
    // gives it the focus (which its focus proxy, the combo, takes), but does
    // not own it. `parent` is the main window.
    explicit TAboutBox(QWidget *formChoice, QWidget *parent = nullptr);

    void OKButtonClick();

protected:
    bool event(QEvent *event) override;

private:
    void centreOnScreen();
    void showProgramIcon();

    QPointer<QWidget> m_formChoice;
    QLabel *m_appIcon = nullptr;
    QPushButton *m_okButton = nullptr;
};
