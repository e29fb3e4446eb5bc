// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Command.h"

// `kvir-results campaign`: a campaign made from a roster, where it stands,
// and the practitioner's corrections (assign, exclude, rename, undo) with
// their log. What it reckons is the campaigns library's; this is the
// command's part: its words, its messages and its exit codes.
Cli::Command campaignCommand();
