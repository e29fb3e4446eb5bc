// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up baseline: the least a Qt Widgets program linked as kvirqel is
// (Widgets and Multimedia) does before its first window is on screen. With
// --text the window shows one line of Cyrillic text as well, which is what it
// costs to draw any text at all (the font system's set-up, a face, shaping):
// a second figure to read the first against, not a baseline of its own.
//
// usage: kvir_bench_bare [WIDTHxHEIGHT] [--text]

#include "bench/ShowAtSize.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(u"kvir-bench bare"_s);
    if (app.arguments().contains(u"--text"_s))
        window.setCentralWidget(new QLabel(u"Оценка управленческих навыков"_s));
    showAtSize(window, app.arguments());
    return app.exec();
}
