// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QWidget;

// Shows a baseline window at the size given as "WIDTHxHEIGHT" in its first
// argument (the size kvirqel's window was measured at), so that both map and
// repaint windows of one size; maximized when no size is given.
void showAtSize(QWidget &window, const QStringList &arguments);
