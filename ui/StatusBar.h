// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QStatusBar>

// The test page's status bar. A new text of its line asks the bar to lay
// itself out again, and a plain status bar then repaints all of itself, and
// with it every widget beneath it up to the window, at every key. This one
// reformats itself when the height its items need changes, as the plain one
// does, and otherwise leaves the repaint to the line that changed. Like the
// painted widgets it has no Q_OBJECT of its own: to Qt it is a QStatusBar.
class StatusBar : public QStatusBar
{
public:
    using QStatusBar::QStatusBar;

    // Adds the bar's line, stretched over the bar as addWidget(line, 1) would.
    // A label whose size may follow its text has its bar, the page and the
    // window laid out again at each new text (and the window's layout starts
    // an animation of the page each time); the line is held at the size the
    // bar's layout gives it instead, made anew only as the bar changes size.
    void addLine(QWidget *line);

protected:
    bool event(QEvent *event) override;

private:
    // The height the bar's items need, as the plain status bar works it out.
    int strut() const;
    // The line let go, laid out, and held at the size it was given.
    void holdLine();

    int m_strut = -1;
    QPointer<QWidget> m_line;
};
