// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

class QLabel;

// The keystroke baseline: a window whose one small label shows the name of
// each key pressed, repainting that label alone: the least a window can do to
// answer a key on screen.
class LabelWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit LabelWindow(QWidget *parent = nullptr);

    QString shownText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_label = nullptr;
};
