// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QWidget;

// What the results window asks of the person through a dialog: a file to save
// to, folders to read, and messages to confirm. The window talks to this
// interface; the program hands it the Qt dialogs, a test a recording fake.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // An empty string when the person cancels. `filter` as QFileDialog takes it.
    virtual QString saveFileName(
        QWidget *parent, const QString &title, const QString &suggested, const QString &filter)
        = 0;
    virtual QString existingFolder(QWidget *parent, const QString &title, const QString &start) = 0;
    // A file to read (a roster); empty when cancelled.
    virtual QString openFileName(
        QWidget *parent, const QString &title, const QString &start, const QString &filter)
        = 0;
    // A line of text (a name, a reason), starting from `text`; empty when cancelled.
    virtual QString line(
        QWidget *parent, const QString &title, const QString &label, const QString &text)
        = 0;
    // Several folders at once, for an import; empty when cancelled.
    virtual QStringList existingFolders(QWidget *parent, const QString &title, const QString &start)
        = 0;
    virtual void error(QWidget *parent, const QString &title, const QString &text) = 0;
    // A password, never shown as it is typed; empty when cancelled.
    virtual QByteArray password(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    // A passphrase, typed hidden; false when the person cancels.
    virtual bool passphrase(QWidget * /* parent */, const QString & /* title */,
        const QString & /* text */, QByteArray & /* typed */)
    {
        return false;
    }
};
