// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Command.h"

// kvir-results store init URI: the results store on a PostgreSQL server made,
// or brought up to this program's version.
Cli::Command storeCommand();
