// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The command line of kvir-results-gui: `--dir DIR` and `--store STORE` (a
// folder or a server), as often as there are places to read as one, and
// `--help`.
struct GuiArguments
{
    QStringList folders; // the folders and servers, in the order given
    bool help = false;
    QString error; // in Russian, for the terminal

    static GuiArguments parse(const QStringList &arguments);
    static QString usage();
};
