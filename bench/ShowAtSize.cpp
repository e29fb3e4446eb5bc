// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ShowAtSize.h"

#include <QStringList>
#include <QWidget>

// Reads the size from arguments[1], so "800x600" gives 800 by 600; a missing, malformed, zero or
// negative size fails the check and maximizes instead.
void showAtSize(QWidget &window, const QStringList &arguments)
{
    const QStringList size = arguments.value(1).split(u'x');
    const int width = size.value(0).toInt();
    const int height = size.value(1).toInt();
    if (size.size() == 2 && width > 0 && height > 0) {
        window.resize(width, height);
        window.show();
    } else {
        window.showMaximized();
    }
}
