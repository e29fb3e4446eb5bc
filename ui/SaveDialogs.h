// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/ResultsPrompts.h"

#include <QString>

class QWidget;

// The dialogs of the main window about answers that cannot be saved. A
// participant reads them, not an engineer: each says what happened, where,
// and what to do, in a few plain Russian words. They are modal to the window;
// the message boxes and their buttons carry object names for tests.
class SaveDialogs : public ResultsPrompts
{
public:
    explicit SaveDialogs(QWidget *parent);

    // Until another folder is chosen or the participant cancels.
    QString startFailed(const QString &folder, const ResultsError &error) override;
    // Until another folder is chosen or throwing the answers away is confirmed.
    QString finishFailed(const QString &folder, const ResultsError &error) override;

    enum class CloseChoice { SaveElsewhere, CloseWithoutSaving, KeepOpen };
    // The window is being closed with answers that are in memory only.
    CloseChoice askBeforeClosing(const QString &folder, const ResultsError &error);

    // Why a write failed, as a participant can act on it: the usual failures
    // in plain Russian, told by their kind, and the system's own words after
    // them for whoever helps.
    static QString because(const ResultsError &error);

    // A folder for the answers, picked with the file dialog, starting at
    // `near` or the closest folder above it that exists; empty when cancelled.
    QString chooseFolder(const QString &near);

private:
    bool confirmDiscard();

    QWidget *m_parent;
};
