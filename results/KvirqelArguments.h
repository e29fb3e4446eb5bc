// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The command line of kvirqel, the participant's program: the results folder
// (`--dir DIR`, or `--results DIR` as scripts and shortcuts have long given
// it), the server its answers are sent to as well (`--store URI`), the
// assessment to resume and `--help`. Read before any display is
// looked for, so that help and a mistyped option need none.
struct KvirqelArguments
{
    QString folder; // empty: none given, ResultsLocation::find() looks further
    // The server the answers are sent to as well; empty: none given,
    // ResultsLocation::storeSetting() is asked.
    QString store;
    QString resumeId;
    bool help = false;
    QString error; // for the terminal

    static KvirqelArguments parse(const QStringList &arguments);
    static QString usage();
};
