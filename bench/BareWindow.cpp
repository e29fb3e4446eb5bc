// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up baseline: the least a Qt Widgets program linked as kvirqel is
// (Widgets and Multimedia) does before its first window is on screen.
//
// usage: kvir_bench_bare [WIDTHxHEIGHT]

#include "ShowAtSize.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("kvir-bench bare"));
    showAtSize(window, app.arguments());
    return app.exec();
}
