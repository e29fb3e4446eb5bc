// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Command.h"

// kvir-results import SRC...: copies the records and journals of other folders
// (a USB stick, another PC's results folder) into the results folder, the one
// folder of the call's store.
Cli::Command importCommand();
