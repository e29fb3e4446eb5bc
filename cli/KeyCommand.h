// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Command.h"

class QTextStream;
class ResultsStore;

// kvir-results key new | key show: the practitioner's key pair
// (PractitionerKey.h), made once under a passphrase asked twice, and its
// public key shown for the participants' settings.
Cli::Command keyCommand();

namespace Cli {

// Before a command reads `store`: when `lookIn` holds sealed files and the
// practitioner's key file is here, asks for the passphrase (on the terminal
// without echo, or a line of the standard input) and reads with the key.
// A wrong passphrase is said on `err`, three times at most on a terminal;
// the sealed files are then named as unopened, the rest read as always.
// With `only`, the id of the one assessment the command reads, it is asked
// for only when that one's files are sealed.
void unlockFor(ResultsStore &store, QTextStream &err, const ResultsStore &lookIn,
    const QString &only = QString());

} // namespace Cli
