// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QTextStream;

// kvir-results import SRC...: copies the records and journals of other folders
// (a USB stick, another PC's results folder) into `target`, the results folder.
// `arguments` are those after the command word. Returns the exit code.
int runImportCommand(
    const QString &target, const QStringList &arguments, QTextStream &out, QTextStream &err);
