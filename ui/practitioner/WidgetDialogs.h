// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/practitioner/Dialogs.h"

// The Dialogs of the running program: Qt's file dialogs and message boxes.
class WidgetDialogs : public Dialogs
{
public:
    // Every method here is marked override, so changing a signature without changing Dialogs to
    // match stops the build.
    QString saveFileName(QWidget *parent, const QString &title, const QString &suggested,
        const QString &filter) override;
    QString existingFolder(QWidget *parent, const QString &title, const QString &start) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &start,
        const QString &filter) override;
    QString line(
        QWidget *parent, const QString &title, const QString &label, const QString &text) override;
    // Qt's ready-made folder picker, QFileDialog::getExistingDirectory, returns a single folder,
    // so choosing several needs a dialog set up differently.
    QStringList existingFolders(
        QWidget *parent, const QString &title, const QString &start) override;
    void error(QWidget *parent, const QString &title, const QString &text) override;
    // The bytes are the only result, with no separate flag for a cancelled prompt.
    QByteArray password(QWidget *parent, const QString &title, const QString &text) override;
    void information(QWidget *parent, const QString &title, const QString &text) override;
    // Here the bool is separate from the text, which comes back through typed.
    bool passphrase(
        QWidget *parent, const QString &title, const QString &text, QByteArray &typed) override;
};
