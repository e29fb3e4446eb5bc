// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverstore/ServerConnection.h"

// The password of a store on a server, asked at the terminal.
namespace Cli {

// Asks on the terminal, without showing what is typed, for the password of
// the login `server` wants; nobody is asked where the input is no terminal
// (a script, a pipe, CI), and the server's refusal is told instead.
ServerConnection::PasswordPrompt terminalPasswordPrompt();

} // namespace Cli
