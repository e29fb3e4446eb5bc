// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TerminalPassword.h"

#include "platform/system/HiddenInput.h"
#include "results/TerminalText.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

// Builds a callback, holding no state, that gives an empty password at once without a terminal and
// otherwise lets HiddenInput::readLine take the prompt and fill the password.
ServerConnection::PasswordPrompt terminalPasswordPrompt()
{
    return [](const QString &server) {
        if (!HiddenInput::isTerminal())
            return QByteArray();
        QByteArray password;
        HiddenInput::readLine(u"Пароль для %1: "_s.arg(TerminalText::printable(server)), password);
        return password;
    };
}

} // namespace Cli
