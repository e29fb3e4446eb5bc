// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/CampaignFile.h"
#include "results/Record.h"

#include <QList>
#include <QWidget>

#include <functional>

class CampaignRecordsModel;
class CampaignStatusModel;
class Dialogs;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTreeWidget;

// The window's campaign tab: where a campaign stands, with the figures of
// kvir-results campaign status, the records still to be looked at, and the
// same corrections (assign, by the buttons or by dragging records onto a
// manager; leave out; rename; undo), kept in the campaign file as the command
// keeps them. The window counts the records anew when they change.
class CampaignTab : public QWidget
{
    Q_OBJECT

public:
    explicit CampaignTab(Dialogs &dialogs, QWidget *parent = nullptr);

    // The records as read, before any campaign; the campaigns are read again.
    void setRecords(const QList<Record> &records);

    CampaignStatusModel &statusModel() const { return *m_status; }
    CampaignRecordsModel &recordsModel() const { return *m_records; }
    // The campaign shown; null when there is none.
    const CampaignFile::Entry *current() const;
    void choose(const QString &name);

    // The corrections, made in the campaign shown; false, said in a dialog,
    // when it cannot be changed. `group` -1 keeps each record's own form.
    bool assign(const QStringList &ids, const QString &managerId, int group);
    bool exclude(const QStringList &ids, const QString &reason);
    bool rename(const QString &managerId, const QString &name);
    bool undo(int number);
    bool newCampaign(const QString &name, const QString &roster);

    // What the buttons do: they ask what they need through the dialogs.
    void askNewCampaign();
    void askTemplate();
    void askRoster();
    void askRename();
    void askExclude();
    void assignSelected();
    void acceptSuggestion();
    void undoSelected();

Q_SIGNALS:
    // A campaign was made or changed: the records count differently now.
    void campaignsChanged();

private:
    void reload();
    void show();
    bool change(const std::function<bool(Campaign &, QString &)> &edit);
    QStringList selectedRecordIds() const;
    QString selectedManagerId() const;
    void updateButtons();

    Dialogs &m_dialogs;
    QList<Record> m_read;
    QList<CampaignFile::Entry> m_entries;
    QString m_error;
    QString m_chosen; // the campaign's name, kept through reloads
    CampaignStatusModel *m_status = nullptr;
    CampaignRecordsModel *m_records = nullptr;
    QComboBox *m_chooser = nullptr;
    QLabel *m_summary = nullptr;
    QTableView *m_managerView = nullptr;
    QTableView *m_recordView = nullptr;
    QComboBox *m_managerChoice = nullptr;
    QComboBox *m_groupChoice = nullptr;
    QTreeWidget *m_log = nullptr;
    QPushButton *m_roster = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_assign = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_exclude = nullptr;
    QPushButton *m_undo = nullptr;
};
