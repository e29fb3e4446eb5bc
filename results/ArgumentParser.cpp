// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ArgumentParser.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Options are words, as Qt's own are ("-platform", "-style"): "-dir" reads as
// "--dir", and "-xyz" is one unknown option, not three letters.
ArgumentParser::ArgumentParser(
    const QList<QCommandLineOption> &options, const QStringList &once, Scope scope)
    : m_options(options)
    , m_once(once)
    , m_scope(scope)
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (scope == Scope::UpToFirstWord)
        m_parser.setOptionsAfterPositionalArgumentsMode(
            QCommandLineParser::ParseAsPositionalArguments);
    m_parser.addOptions(options);
}

// QCommandLineParser reads on past what it cannot take: every unknown option
// is among unknownOptionNames(), and a missing value can only be that of the
// last argument. Its messages are never shown.
bool ArgumentParser::parse(const QStringList &arguments)
{
    m_arguments = arguments;
    m_problem = {};
    const bool parsed = m_parser.parse(QStringList { QString() } + arguments);
    if (const QStringList unknown = m_parser.unknownOptionNames(); !unknown.isEmpty()) {
        const QString argument = typed({ unknown.first() }, Form::Any);
        return fail(Fault::UnknownOption, argument.isEmpty() ? u"--"_s + unknown.first() : argument,
            QString());
    }
    if (!parsed) {
        // The other refusal is a switch given a value.
        for (const QCommandLineOption &option : std::as_const(m_options)) {
            if (!option.valueName().isEmpty())
                continue;
            if (const QString argument = typed(option.names(), Form::Assigned); !argument.isEmpty())
                return fail(Fault::UnknownOption, argument, option.names().first());
        }
        const QString last = arguments.last();
        const QString name = last.section(u'=', 0, 0).mid(last.startsWith(u"--"_s) ? 2 : 1);
        const QCommandLineOption *option = declared(name);
        return fail(Fault::MissingValue, last, option ? option->names().first() : name);
    }
    // An empty folder or file name would quietly stand for the current folder.
    for (const QCommandLineOption &option : std::as_const(m_options)) {
        if (option.valueName().isEmpty() || !m_parser.values(option).contains(QString()))
            continue;
        if (const QString argument = typed(option.names(), Form::Empty); !argument.isEmpty())
            return fail(Fault::MissingValue, argument, option.names().first());
    }
    const QStringList used = m_parser.optionNames();
    for (const QString &name : std::as_const(m_once)) {
        const QCommandLineOption *option = declared(name);
        if (!option)
            continue;
        const QStringList names = option->names();
        const auto given = std::count_if(
            used.cbegin(), used.cend(), [&](const QString &one) { return names.contains(one); });
        if (given > 1)
            return fail(Fault::GivenTwice, typed(names, Form::Any), names.first());
    }
    return true;
}

const QCommandLineOption *ArgumentParser::declared(const QString &name) const
{
    for (const QCommandLineOption &option : m_options) {
        if (option.names().contains(name))
            return &option;
    }
    return nullptr;
}

// The first argument that names one of `names` in the given form, as it was
// typed; empty when there is none. The arguments are walked as the parser
// walks them, so that the value of an option ("--dir --help=x") never counts.
QString ArgumentParser::typed(const QStringList &names, Form form) const
{
    for (qsizetype index = 0; index < m_arguments.size(); ++index) {
        const QString &argument = m_arguments.at(index);
        const qsizetype dashes = argument.startsWith(u"--"_s) ? 2
            : argument.startsWith(u'-')                       ? 1
                                                              : 0;
        if (argument == u"--"_s || (dashes == 0 && m_scope == Scope::UpToFirstWord))
            break;
        if (dashes == 0 || argument.size() == 1)
            continue;
        const QString name = argument.section(u'=', 0, 0).mid(dashes);
        const bool assigned = argument.contains(u'=');
        const QCommandLineOption *option = declared(name);
        const bool valued = option && !option->valueName().isEmpty();
        const bool valueFollows = valued && !assigned && index + 1 < m_arguments.size();
        if (names.contains(name)) {
            const bool empty = assigned ? argument.section(u'=', 1).isEmpty()
                                        : valueFollows && m_arguments.at(index + 1).isEmpty();
            if (form == Form::Any || (form == Form::Assigned && assigned)
                || (form == Form::Empty && empty))
                return argument;
        }
        if (valueFollows)
            ++index;
    }
    return QString();
}

bool ArgumentParser::fail(Fault fault, const QString &argument, const QString &name)
{
    m_problem = { fault, argument, argument.section(u'=', 0, 0), name };
    return false;
}
