// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StoreCommand.h"

#include "cli/CliSupport.h"
#include "cli/TerminalPassword.h"
#include "reports/ErrorText.h"
#include "serverstore/ServerConnection.h"
#include "serverstore/ServerSchema.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace Cli;

namespace {

// Describes the store command and carries it out: storeCommand() returns the descriptor with the
// texts, the word limits and runStore as its handler. runStore connects to the server, has
// ServerSchema::init make or update the store, and words the outcome from the versions found in
// `migrated`. Results go to out, failures to err.
const QString StoreUsage = u"kvir-results store init URI"_s;

const QString StoreHelp = uR"(Вызов: kvir-results store init URI

Создает в базе данных на сервере PostgreSQL хранилище результатов или
обновляет его до версии этой программы: таблицы, функции и роли
  kvir_participant   участники: только добавляют ответы и записи, ничего
                     не читают
  kvir_practitioner  практик: читает все
Повторный запуск ничего не меняет. Запускает администратор сервера (роль,
которая может создавать роли и схемы); роли входа для компьютеров
участников и для практика он создает сам и дает им одну из двух ролей.

URI — строка подключения libpq или URI, например
  postgresql://admin@db.example/kvir?sslmode=verify-full
  service=kvir (с параметрами из файла служб libpq)
Пароля в ней нет: он берется из файла паролей libpq или файла служб,
а иначе запрашивается здесь.
)"_s;

// An unchanged store also ends in ExitOk, so the command can be repeated without counting as a
// failure.
int runStore(const Call &call)
{
    QTextStream &out = call.out;
    QTextStream &err = call.err;
    const QStringList words = call.arguments.words();
    // first() and at(1) below need both words to be there; storeCommand() sets the fewest and the
    // most to 2.
    if (words.first() != u"init"_s)
        return usageError(
            err, u"store: неизвестная команда %1"_s.arg(printable(words.first())), StoreUsage);
    const QByteArray conninfo = words.at(1).toUtf8();
    // Taken from the string itself, before connecting, so that a failed open() can still name the
    // server.
    const QString server = ServerConnection::describe(conninfo);
    ServerConnection connection;
    ServerError error;
    ServerSchema::Migrated migrated;
    // The || keeps init() from running on a connection that did not open. Both calls report
    // through the same `error`, so one branch serves either failure.
    if (!connection.open(conninfo, error, terminalPasswordPrompt())
        || !ServerSchema::init(connection, migrated, error)) {
        err << u"kvir-results: store init: "_s
            << printable(ErrorText::line(resultsError(error, server))) << u'\n';
        return ExitFailure;
    }
    out << u"Хранилище результатов на сервере "_s << printable(connection.server()) << u": "_s;
    // A `from` of 0 stands for no store before this run. From 0 to 3 reads as created, version 3;
    // from 2 to 3 as updated; from 3 to 3 as unchanged.
    if (migrated.from == 0)
        out << u"создано, версия %1"_s.arg(migrated.to);
    else if (migrated.from < migrated.to)
        out << u"обновлено с версии %1 до %2"_s.arg(migrated.from).arg(migrated.to);
    else
        out << u"версия %1, ничего не изменено"_s.arg(migrated.from);
    // Ends the line begun before the version was chosen, whichever branch ran.
    out << u"; роли %1 (участники) и %2 (практик)\n"_s.arg(
        QString::fromLatin1(ServerSchema::ParticipantRole),
        QString::fromLatin1(ServerSchema::PractitionerRole));
    return ExitOk;
}

} // namespace

Cli::Command storeCommand()
{
    // The "%1" in unknownOption is left unfilled here, as a place for the option's name.
    return { .name = u"store"_s,
        .usage = StoreUsage,
        .help = StoreHelp,
        .unknownOption = u"у store нет параметра %1"_s,
        .fewestWords = 2,
        .mostWords = 2,
        .wrongWords = u"store: укажите init и строку подключения к серверу"_s,
        .run = runStore };
}
