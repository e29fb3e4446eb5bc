// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiArguments.h"

#include "ArgumentParser.h"

using namespace Qt::Literals::StringLiterals;

GuiArguments GuiArguments::parse(const QStringList &arguments)
{
    const QCommandLineOption folder(u"dir"_s, QString(), u"DIR"_s);
    const QCommandLineOption help({ u"h"_s, u"help"_s }, QString());
    ArgumentParser parser({ folder, help });

    GuiArguments parsed;
    const bool ok = parser.parse(arguments);
    parsed.help
        = parser.isSet(help.names().first()) && parser.problem().name != help.names().first();
    if (!ok) {
        const ArgumentParser::Problem &problem = parser.problem();
        parsed.error = problem.fault == ArgumentParser::Fault::MissingValue
            ? u"после %1 нужна папка"_s.arg(problem.argument)
            : u"непонятный аргумент %1"_s.arg(problem.argument);
    } else if (!parser.words().isEmpty()) {
        parsed.error = u"непонятный аргумент %1"_s.arg(parser.words().first());
    } else {
        parsed.folders = parser.values(folder.names().first());
    }
    return parsed;
}

QString GuiArguments::usage()
{
    return uR"(Использование: kvir-results-gui [--dir ПАПКА]...

Окно практика над результатами KVIR.QEL: список оценок, профили, сравнения
и экспорт. Без --dir читается папка результатов, в которую пишет опрос на
этом компьютере.

  --dir ПАПКА   читать эту папку результатов; можно указать несколько раз,
                тогда папки читаются вместе, каждая оценка учитывается один раз
  --help        показать этот текст
)"_s;
}
