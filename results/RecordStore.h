// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Record.h"

#include <QList>
#include <QString>
#include <QStringList>

// The results folder: finished records (*.json) and journals of assessments
// that never finished (*.journal). Reading never changes anything in it.
class RecordStore
{
public:
    explicit RecordStore(const QString &directory);

    // "<AppDataLocation>/results"; needs the application name set first.
    static QString defaultDirectory();

    const QString &directory() const { return m_directory; }
    bool exists() const;

    struct Loaded
    {
        QList<Record> records; // oldest start first
        QStringList errors; // "<file name>: <reason>", one per damaged file
    };

    // Every record of the folder. A journal whose record was also written (a
    // crash between the two steps of the finish) is left out: the record wins.
    Loaded load() const;

    // The record whose id is `idOrPrefix` or begins with it (at least six
    // characters, and only one match). nullptr with an error otherwise.
    static const Record *find(
        const QList<Record> &records, const QString &idOrPrefix, QString &error);

private:
    QString m_directory;
};
