// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ArgumentParser.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;
class ResultsStore;
struct PageCommands;

namespace Cli {

class DirectOut;

// What a command is given to run: the folders read as one, its options and
// words as the command line gave them, and where to write.
struct Call
{
    ResultsStore &store;
    const ArgumentParser &arguments;
    QTextStream &out;
    QTextStream &err;
    // The terminal itself, for output too large to hold until the command ends.
    DirectOut &direct;
    const PageCommands &pages;
};

// One command of kvir-results: its word, its options declared once, the words
// it takes, and what it does. Its help and its errors are its own texts; the
// dispatcher (runResultsCli()) reads the command line with them, so that
// every command refuses the same mistakes the same way.
struct Command
{
    QString name {};
    // What closes a usage error, in parentheses: how to call the command;
    // empty: where the program's help is.
    QString usage {};
    // What --help after the command prints; empty: the program's own help.
    QString help {};
    QList<QCommandLineOption> options {};
    // The options that may be given only once.
    QStringList once {};
    // The errors, "%1" standing for the argument as typed (an unknown option,
    // the option without its value, the word too many).
    QString unknownOption = QStringLiteral("неизвестный параметр %1");
    QString missingValue = QStringLiteral("после %1 укажите имя файла");
    QString givenTwice = QStringLiteral("%1 указан дважды");
    // How many words (arguments that are no option) it takes, and what is
    // said when there are fewer or more; `mostWords` -1 is no limit.
    qsizetype fewestWords = 0;
    qsizetype mostWords = -1;
    QString wrongWords {};
    int (*run)(const Call &call) = nullptr;
    // The one assessment the command reads, as typed, when it reads no other
    // (show ID); empty, or none, when it may read any. Whether the
    // practitioner's passphrase is asked for is then decided by its files alone.
    QString (*readsOnly)(const ArgumentParser &arguments) = nullptr;
};

} // namespace Cli
