// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

protected:
    bool event(QEvent *event) override;

private:
    // The height the bar's items need, as the plain status bar works it out.
    int strut() const;

    int m_strut = -1;
};
