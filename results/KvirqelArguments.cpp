// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/KvirqelArguments.h"

#include "results/ArgumentParser.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// QApplication reads its own options from the same command line (a session
// manager restarts the program with -session, a tester gives -platform); they
// are Qt's to take, not mistakes.
QList<QCommandLineOption> qtOptions()
{
    // An option built with a value name takes the word after it as its value. Without one, the
    // "xcb" of "-platform xcb" would be left over as a plain word, and parse() refuses plain
    // words.
    QList<QCommandLineOption> options;
    for (const QString &name : { u"platform"_s, u"platformpluginpath"_s, u"platformtheme"_s,
             u"plugin"_s, u"qwindowgeometry"_s, u"geometry"_s, u"qwindowtitle"_s, u"title"_s,
             u"qwindowicon"_s, u"icon"_s, u"session"_s, u"display"_s, u"name"_s, u"visual"_s,
             u"style"_s, u"stylesheet"_s })
        options << QCommandLineOption(name, QString(), u"value"_s);
    // These are bare switches with no value name, so the word that follows one is not taken for
    // its value.
    for (const QString &name :
        { u"reverse"_s, u"widgetcount"_s, u"nograb"_s, u"dograb"_s, u"testability"_s })
        options << QCommandLineOption(name, QString());
    return options;
}

} // namespace

// The last folder given counts, as a later word overrides an earlier one in a
// shortcut; two assessments to resume are one too many.
KvirqelArguments KvirqelArguments::parse(const QStringList &arguments)
{
    const QCommandLineOption folder({ u"results"_s, u"dir"_s }, QString(), u"DIR"_s);
    const QCommandLineOption resume(u"resume"_s, QString(), u"ID"_s);
    const QCommandLineOption store(u"store"_s, QString(), u"URI"_s);
    const QCommandLineOption help({ u"h"_s, u"help"_s }, QString());
    // Only resume is in the second list, which is why the GivenTwice message below can name
    // --resume outright.
    ArgumentParser parser(QList { folder, resume, store, help } + qtOptions(), { u"resume"_s });

    KvirqelArguments parsed;
    // The outcome is kept and not acted on at once, because help has to be set before any early
    // return.
    const bool ok = parser.parse(arguments);
    // Help is given whatever else is wrong, as long as it was asked for plainly.
    parsed.help
        = parser.isSet(help.names().first()) && parser.problem().name != help.names().first();
    if (!ok) {
        const ArgumentParser::Problem &problem = parser.problem();
        switch (problem.fault) {
        case ArgumentParser::Fault::UnknownOption:
            parsed.error
                = u"unknown option %1 (kvirqel --help lists the options)"_s.arg(problem.argument);
            break;
        case ArgumentParser::Fault::MissingValue:
            // The name tells which option lacks its value. The folder message shows problem.option
            // instead of a fixed text, as that option has two spellings.
            parsed.error = problem.name == u"resume"_s
                ? u"--resume needs the id of an assessment (kvir-results list shows it)"_s
                : problem.name == u"store"_s ? u"--store needs a server's connection string"_s
                                             : u"%1 needs a folder"_s.arg(problem.option);
            break;
        case ArgumentParser::Fault::GivenTwice:
        case ArgumentParser::Fault::None:
            parsed.error = u"--resume is given twice: one assessment is resumed at a time"_s;
            break;
        }
        // On an error the folder, store and resumeId stay empty, but help may be set along with
        // the error, so a caller that honours help has to look at it first.
        return parsed;
    }
    if (!parser.words().isEmpty()) {
        parsed.error = u"unexpected argument %1 (kvirqel --help lists the options)"_s.arg(
            parser.words().first());
        return parsed;
    }
    const QStringList folders = parser.values(folder.names().first());
    // "--results A --dir B" gives B: both spellings are one option, so their values come in one
    // list.
    if (!folders.isEmpty())
        parsed.folder = folders.last();
    // A second --resume has already been refused above, so there is at most one value here, and an
    // empty string when none was given.
    parsed.resumeId = parser.value(resume.names().first());
    const QStringList stores = parser.values(store.names().first());
    if (!stores.isEmpty())
        parsed.store = stores.last();
    return parsed;
}

QString KvirqelArguments::usage()
{
    // The text is kept by hand: an option added in parse() has to be added here too. The raw
    // string starts right after its bracket, so no blank line comes first, and it ends with a line
    // break.
    return uR"(Использование: kvirqel [--results ПАПКА] [--store URI] [--resume ID]

Опросник KVIR.QEL: диагностика навыков и умений, необходимых менеджерам.
Каждый ответ сразу записывается в папку результатов; kvir-results читает их.

  --results ПАПКА  писать результаты в эту папку (без него: папка из настроек
                   пользователя, затем из общих настроек, затем папка данных
                   пользователя)
  --dir ПАПКА      то же, что --results (так папку называют kvir-results
                   и kvir-results-gui)
  --store URI      отправлять каждый ответ и запись еще и на сервер PostgreSQL
                   URI (строка подключения libpq или URI postgresql://…,
                   без пароля); без него: ключ results/store из настроек
  --resume ID      продолжить незавершенную оценку с того пункта, где она
                   прервалась (id или его первые шесть и более знаков;
                   kvir-results list их показывает)
  --help           показать этот текст
)"_s;
}
