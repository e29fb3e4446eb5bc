// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiArguments.h"

using namespace Qt::Literals::StringLiterals;

// Reads the arguments from left to right into folders, a help flag or an error. The list must come
// without the program's name, which would be refused as unknown. The first argument that does not
// fit ends the reading, with `error` set and whatever was found before it still in the result.
GuiArguments GuiArguments::parse(const QStringList &arguments)
{
    GuiArguments parsed;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == u"--help"_s || argument == u"-h"_s) {
            parsed.help = true;
        } else if (argument == u"--dir"_s) {
            // The bounds check comes first, so at() is not reached past the end.
            if (index + 1 == arguments.size() || arguments.at(index + 1).isEmpty()) {
                parsed.error = u"после --dir нужна папка"_s;
                return parsed;
            }
            parsed.folders << arguments.at(++index);
        } else if (argument.startsWith(u"--dir="_s)) {
            // Six is the length of "--dir=": "--dir=/a" gives "/a".
            if (argument.size() == 6) {
                parsed.error = u"после --dir= нужна папка"_s;
                return parsed;
            }
            parsed.folders << argument.mid(6);
        } else {
            parsed.error = u"непонятный аргумент %1"_s.arg(argument);
            return parsed;
        }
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
