// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabelWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    LabelWindow window;
    window.showMaximized();
    return app.exec();
}
