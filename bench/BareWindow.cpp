// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up baselines, linked as kvirqel is (Widgets and Multimedia).
// Without options: the least a Qt Widgets program does before its first window
// is on screen. With --widgets: a window of the same widgets as kvirqel's start
// page (a menu bar with its entry, an editable combo of the four forms, two
// line edits, seven buttons and a label), made, laid out and left as the start
// page leaves them (only the menu bar in sight until the About dialog's OK),
// with no logic behind them: the baseline the program's start-up is held to.
// With --text the bare window shows one line of Cyrillic text, which is what it
// costs to draw any text at all (the font system's set-up, a face, shaping):
// a figure to read the others against.
//
// usage: kvir_bench_bare [WIDTHxHEIGHT] [--text | --widgets]

#include "bench/ShowAtSize.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

void addStartPageWidgets(QMainWindow &window)
{
    window.menuBar()->addAction(u"О программе"_s);
    auto *page = new QWidget;
    auto *combo = new QComboBox(page);
    combo->setEditable(true);
    combo->addItems({ u"Самооценка"_s, u"Оценка руководителя"_s, u"Оценка подчиненного"_s,
        u"Оценка коллеги"_s });
    combo->setGeometry(319, 140, 338, 28);
    combo->hide();
    for (int edit = 0; edit < 2; ++edit) {
        auto *line = new QLineEdit(page);
        line->setGeometry(335, 268 + 64 * edit, 305, 28);
        line->hide();
    }
    for (int button = 0; button < 7; ++button) {
        auto *push = new QPushButton(u"Enter - Ввод"_s, page);
        push->setGeometry(100 + 120 * button, 608, 110, 33);
        push->hide();
    }
    auto *label = new QLabel(u"Фамилия И.О."_s, page);
    label->move(343, 240);
    label->hide();
    window.setCentralWidget(page);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(u"kvir-bench bare"_s);
    if (app.arguments().contains(u"--text"_s))
        window.setCentralWidget(new QLabel(u"Оценка управленческих навыков"_s));
    else if (app.arguments().contains(u"--widgets"_s))
        addStartPageWidgets(window);
    showAtSize(window, app.arguments());
    return app.exec();
}
