// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/TaskbarTitle.h"

#include <QWidget>

namespace TaskbarTitle {

void set(QWidget &window, const QString &title)
{
    window.setWindowIconText(title);
}

void routeNativeEvent(QWidget &, const QByteArray &, void *) { }

} // namespace TaskbarTitle
