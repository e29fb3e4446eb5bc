// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerErrorText.h"

#include "HiddenInput.h"
#include "TerminalText.h"

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

// Turns a ServerError into one Russian sentence for the terminal, and supplies the callback
// through which a connection asks for a password. The error's kind picks the sentence; the
// server's name and, for most kinds, the error's detail are put into it. Both pass through
// TerminalText::printable first, as does the name in the password prompt.
QString serverErrorText(const ServerError &error, const QString &server)
{
    using Kind = ServerError::Kind;
    const QString shown = TerminalText::printable(server);
    // Line breaks become spaces so that the message stays on one line: a detail of "a\nb" is
    // appended as ": a b". An empty detail gives an empty suffix, so no bare colon is left at the
    // end.
    const QString detail = error.detail.isEmpty()
        ? QString()
        : u": "_s + TerminalText::printable(QString(error.detail).replace(u'\n', u' '));
    switch (error.kind) {
    case Kind::None:
        return {};
    case Kind::BadSettings:
        // Here the detail "password" is a marker, not text to show: it selects the advice on where
        // a password belongs. Any other detail is appended as usual.
        if (error.detail == u"password"_s)
            return u"в строке подключения к серверу указан пароль; он хранится в файле паролей "
                   u"libpq (~/.pgpass, на Windows %APPDATA%\\postgresql\\pgpass.conf) или "
                   u"в файле служб, или вводится по запросу"_s;
        return u"строка подключения к серверу не прочитана"_s + detail;
    case Kind::ConnectFailed:
        // The detail is added after arg() has run, so a "%1" inside it stays as it is.
        return u"не удалось подключиться к серверу %1"_s.arg(shown) + detail;
    case Kind::PasswordNeeded:
        return u"сервер %1 требует пароль, а его нет ни в файле паролей libpq, ни в файле "
               u"служб"_s.arg(shown);
    case Kind::ConnectionLost:
        return u"соединение с сервером %1 прервано"_s.arg(shown) + detail;
    case Kind::NoRights:
        return u"у этой роли на сервере %1 нет прав на это"_s.arg(shown) + detail;
    case Kind::NoSchema:
        return u"в базе данных на сервере %1 нет хранилища результатов (его создает "
               u"kvir-results store init)"_s.arg(shown);
    case Kind::SchemaBehind:
        return u"хранилище результатов на сервере %1 старой версии; его обновляет "
               u"kvir-results store init"_s.arg(shown)
            + detail;
    case Kind::Conflict:
        return u"сервер %1 хранит под этим id другое"_s.arg(shown) + detail;
    case Kind::OutOfOrder:
        return u"сервер %1 не принял строку журнала не по порядку"_s.arg(shown) + detail;
    case Kind::Refused:
        return u"сервер %1 не принял данные"_s.arg(shown) + detail;
    case Kind::TimedOut:
        return u"сервер %1 не ответил вовремя"_s.arg(shown) + detail;
    case Kind::Other:
        break;
    }
    return u"ошибка сервера %1"_s.arg(shown) + detail;
}

ServerConnection::PasswordPrompt terminalPasswordPrompt()
{
    // An empty password is the answer where there is no terminal to ask at.
    return [](const QString &server) {
        if (!HiddenInput::isTerminal())
            return QByteArray();
        // Written to stderr, so that redirected standard output does not receive the prompt.
        std::fputs(qPrintable(u"Пароль для %1: "_s.arg(TerminalText::printable(server))), stderr);
        std::fflush(stderr);
        QByteArray password;
        HiddenInput::readLine(password);
        return password;
    };
}

} // namespace Cli
