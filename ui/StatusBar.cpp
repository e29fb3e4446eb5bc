// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusBar.h"

#include <QEvent>
#include <QLayout>

void StatusBar::addLine(QWidget *line)
{
    m_line = line;
    addWidget(line, 1);
    holdLine();
}

bool StatusBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        const int needed = strut();
        // The layout itself has been told already; what the plain bar would
        // add is a repaint of all of itself.
        if (needed == m_strut)
            return QWidget::event(event);
        m_strut = needed;
    }
    const bool handled = QStatusBar::event(event);
    // The bar's layout has placed the line at its old size by now.
    if (event->type() == QEvent::Resize)
        holdLine();
    return handled;
}

int StatusBar::strut() const
{
    int height = fontMetrics().height();
    for (const QWidget *item : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (item->isWindow())
            continue;
        QSize minimum = item->minimumSize();
        if (minimum.height() <= 0)
            minimum = item->minimumSizeHint();
        height = std::max(height, std::min(minimum.height(), item->maximumHeight()));
    }
    return height;
}

// A widget of a fixed size tells nobody when its size hint changes: Qt has
// nothing to lay out again for it.
void StatusBar::holdLine()
{
    if (!m_line || !layout())
        return;
    m_line->setMinimumSize(0, 0);
    m_line->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->activate();
    m_line->setFixedSize(m_line->size());
}
