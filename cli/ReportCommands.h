// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ResultsCli.h"

#include <QStringList>

// The `report`, `compare` and `team` commands of kvir-results, with their
// options, and the .xlsx workbook, for runResultsCli().
PageCommands pageCommands();

// Whether kvir-results' arguments (without the program name) ask for `report`,
// `compare` or `team`, which paint with Qt's fonts and so need a QGuiApplication.
bool reportCommandRequested(const QStringList &arguments);
