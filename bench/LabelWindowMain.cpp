// SPDX-License-Identifier: GPL-3.0-or-later
// The keystroke baseline on X. usage: kvir_bench_label [WIDTHxHEIGHT]
#include "bench/LabelWindow.h"
#include "bench/ShowAtSize.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    LabelWindow window;
    showAtSize(window, app.arguments());
    return app.exec();
}
