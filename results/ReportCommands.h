#pragma once

#include <QStringList>

class QTextStream;
class RecordStore;

// The `report` and `compare` commands of kvir-results. `arguments` are those
// after the command word; the results folder is already chosen. Each returns
// the process exit code.
int runReportCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err);
int runCompareCommand(
    const RecordStore &store, const QStringList &arguments, QTextStream &out, QTextStream &err);
