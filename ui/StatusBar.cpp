// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusBar.h"

#include <QEvent>
#include <QLayout>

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
    return QStatusBar::event(event);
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
