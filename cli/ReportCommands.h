// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ResultsCli.h"

#include <QStringList>

class QTextStream;
class RecordStore;

// The `report`, `compare` and `team` commands of kvir-results. `arguments` are those
// after the command word; the results folder is already chosen. Each returns
// the process exit code.
int runReportCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err);
int runCompareCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err);
int runTeamCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err);

// Whether kvir-results' arguments (without the program name) ask for `report`,
// `compare` or `team`, which paint with Qt's fonts and so need a QGuiApplication.
bool reportCommandRequested(const QStringList &arguments);

// The commands above and the .xlsx workbook, for runResultsCli().
PageCommands pageCommands();
