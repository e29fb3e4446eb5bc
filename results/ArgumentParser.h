// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

// A command line read by QCommandLineParser, and what was wrong with it found
// out, so that each program says so in its own words: Qt's own messages are
// in English and do not quote the argument as it was typed. All three
// programs read their arguments so, before any application object exists.
class ArgumentParser
{
public:
    enum class Fault {
        None,
        // An option nobody declared, or a switch given a value ("--help=x").
        UnknownOption,
        // An option whose value is missing or empty ("--dir" at the end, "--dir=").
        MissingValue,
        // An option of `once` given again.
        GivenTwice,
    };

    struct Problem
    {
        Fault fault = Fault::None;
        // The argument at fault as it was typed: "--svg=page.svg", "--dir=".
        QString argument;
        // The option as typed, without its value: "--svg", "--dir".
        QString option;
        // The first name the option was declared with ("results" for
        // "--dir"); empty for an unknown one. A switch given a value is
        // named, and isSet() holds it set all the same.
        QString name;
    };

    // Where options are read: everywhere, or up to the first word, after
    // which everything is that word's own (a command's), left among words().
    enum class Scope { Everywhere, UpToFirstWord };

    // `once` names options that may be given only once; any other option may
    // be repeated, and values() then holds every value given.
    explicit ArgumentParser(const QList<QCommandLineOption> &options, const QStringList &once = {},
        Scope scope = Scope::Everywhere);

    // `arguments` come without the program's name. False when something is
    // wrong with them: problem() says what.
    bool parse(const QStringList &arguments);
    const Problem &problem() const { return m_problem; }

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    QStringList values(const QString &name) const { return m_parser.values(name); }
    // The options given, each by the name it was given with, in order.
    QStringList optionNames() const { return m_parser.optionNames(); }
    // The arguments that are no option nor an option's value, in order.
    QStringList words() const { return m_parser.positionalArguments(); }

private:
    enum class Form { Any, Assigned, Empty };

    const QCommandLineOption *declared(const QString &name) const;
    QString typed(const QStringList &names, Form form) const;
    bool fail(Fault fault, const QString &argument, const QString &name);

    QCommandLineParser m_parser;
    QList<QCommandLineOption> m_options;
    QStringList m_once;
    QStringList m_arguments;
    Scope m_scope;
    Problem m_problem;
};
