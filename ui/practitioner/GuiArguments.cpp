// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/practitioner/GuiArguments.h"

#include "results/ArgumentParser.h"

using namespace Qt::Literals::StringLiterals;

// Turns the command line of the results window into a list of places to read, a wish for help or
// an error text. The options are declared to ArgumentParser, whose findings are then put into
// words or collected. Places are filled in only when parsing succeeded and no stray word was left,
// so an error comes with an empty list.
GuiArguments GuiArguments::parse(const QStringList &arguments)
{
    const QCommandLineOption folder(u"dir"_s, QString(), u"DIR"_s);
    const QCommandLineOption store(u"store"_s, QString(), u"STORE"_s);
    const QCommandLineOption help({ u"h"_s, u"help"_s }, QString());
    ArgumentParser parser({ folder, store, help });

    GuiArguments parsed;
    const bool ok = parser.parse(arguments);
    // Set before the outcome is tested, so help can stand beside an error. A help option that is
    // itself the problem does not count as a request.
    parsed.help
        = parser.isSet(help.names().first()) && parser.problem().name != help.names().first();
    if (!ok) {
        const ArgumentParser::Problem &problem = parser.problem();
        // Every fault but a missing value is reported as an unknown argument. With a value
        // missing, only the store option's message mentions a server, as only that option takes
        // one.
        parsed.error = problem.fault != ArgumentParser::Fault::MissingValue
            ? u"непонятный аргумент %1"_s.arg(problem.argument)
            : problem.name == u"store"_s
            ? u"после %1 нужна папка или сервер"_s.arg(problem.argument)
            : u"после %1 нужна папка"_s.arg(problem.argument);
    } else if (!parser.words().isEmpty()) {
        parsed.error = u"непонятный аргумент %1"_s.arg(parser.words().first());
    } else {
        // In the order given, --dir and --store alike.
        const QStringList folders = parser.values(folder.names().first());
        const QStringList stores = parser.values(store.names().first());
        qsizetype nextFolder = 0;
        qsizetype nextStore = 0;
        // Values are listed per option, while optionNames() gives the order across both, so each
        // option has its own counter. For --dir a --store s --dir b the names run dir, store, dir,
        // and the folders become a, s, b.
        for (const QString &name : parser.optionNames()) {
            if (name == folder.names().first())
                parsed.folders << folders.value(nextFolder++);
            else if (name == store.names().first())
                parsed.folders << stores.value(nextStore++);
        }
    }
    return parsed;
}

QString GuiArguments::usage()
{
    return uR"(Использование: kvir-results-gui [--dir ПАПКА]... [--store ХРАНИЛИЩЕ]...

Окно практика над результатами KVIR.QEL: список оценок, профили, сравнения
и экспорт. Без --dir и --store читается хранилище из настроек (results/store),
а без него папка результатов, в которую пишет опрос на этом компьютере.

  --dir ПАПКА   читать эту папку результатов; можно указать несколько раз,
                тогда папки читаются вместе, каждая оценка учитывается один раз
  --store ХРАНИЛИЩЕ  читать папку или сервер PostgreSQL (строка подключения
                libpq или URI postgresql://…, без пароля: он берется из файла
                паролей libpq или запрашивается); вместе с --dir читаются все
  --help        показать этот текст
)"_s;
}
