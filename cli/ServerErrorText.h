// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerConnection.h"
#include "ServerError.h"

#include <QString>

// What went wrong with a results store on a server, in words for the person
// who asked, made where it is shown from the error's kind: libpq's or the
// server's own words (in English, or the system's language) follow after a
// colon, as a system's reason does after a failed write.
namespace Cli {

// `server` is the store as ServerConnection::describe() names it.
QString serverErrorText(const ServerError &error, const QString &server);

// Asks at the terminal, without showing what is typed, for the password of
// the login `server` wants; nobody is asked where there is no terminal.
ServerConnection::PasswordPrompt terminalPasswordPrompt();

} // namespace Cli
