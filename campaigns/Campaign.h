// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

// One assessment round as the practitioner runs it: the managers rated, who is
// expected to rate each of them, and the corrections the practitioner made to
// how the records count (a record put under another manager or group, a
// manager's name spelled anew, a record left out). The records themselves are
// never changed: the corrections are laid over them when they are read
// (CampaignView), so that a stick imported again still finds its files
// identical to those here.
//
// It is the practitioner's own file, beside the log of the pages handed out,
// never in a results folder participants reach (CampaignFile).
class Campaign
{
public:
    static constexpr int FormatVersion = 1;
    // The groups are those of the comparison: 0 self, 1 subordinates (who fill
    // in "Оценка руководителя"), 2 the boss, 3 colleagues.
    enum Group : int { Self = 0, Subordinates = 1, Boss = 2, Colleagues = 3 };
    static constexpr int GroupCount = 4;

    // Someone expected to rate a manager; the name only where the
    // practitioner knows it.
    struct Rater
    {
        int group = 0;
        QString name;
    };

    struct Manager
    {
        // Stays with the manager through renames and roster edits: the
        // corrections name managers by it.
        QString id;
        QString name; // as the roster spells it
        QString position;
        QList<Rater> raters;

        int expected(int group) const;
        QStringList namedRaters(int group) const;
    };

    enum class Kind { Assign, Exclude, Rename };

    // A record put under a manager (by id) and a group.
    struct Move
    {
        QString record;
        QString manager;
        int group = 0;
    };

    struct Correction
    {
        int number = 0; // from 1, in the order made
        Kind kind = Kind::Assign;
        QList<Move> moves; // Assign
        QStringList records; // Exclude
        QString reason; // Exclude
        QString manager; // Rename: the manager's id
        QString name; // Rename: the new spelling
        QString by; // the system's name for who made it
        QDateTime at;
        QString undoneBy;
        QDateTime undoneAt; // valid once undone

        bool undone() const { return undoneAt.isValid(); }
    };

    QString name;
    // The days the records of the round were started on, both included; an
    // invalid date leaves that end open.
    QDate from;
    QDate to;
    QString createdBy;
    QDateTime created;
    QList<Manager> managers;
    QList<Correction> corrections;

    const Manager *manager(const QString &id) const;
    // The manager's spelling now: the last rename not undone, else the roster's.
    QString spelling(const QString &id) const;
    // Every spelling the manager has: the roster's first, then those of the
    // renames not undone.
    QStringList spellings(const QString &id) const;
    bool inDates(const QDateTime &started) const;

    // Each correction is appended, numbered, with who made it and when.
    int assign(const QList<Move> &moves, const QString &by, const QDateTime &at);
    int exclude(
        const QStringList &records, const QString &reason, const QString &by, const QDateTime &at);
    int rename(const QString &manager, const QString &name, const QString &by, const QDateTime &at);
    // False when there is no such correction, or it was undone already.
    bool undo(int number, const QString &by, const QDateTime &at);
    // The last correction not undone; 0 when there is none.
    int lastActive() const;
    const Correction *correction(int number) const;

    // The managers of a roster read anew: a manager of the same name (any
    // spelling they have had) keeps their id, and so their corrections; the
    // others get new ones. A manager who is no longer in the roster goes, and
    // corrections that name them stop counting.
    void setManagers(const QList<Manager> &fresh);

    QByteArray toJson() const;
    // Everything is checked: a damaged file is refused whole, never half read.
    static bool fromJson(const QByteArray &json, Campaign &campaign, QString &error);

private:
    QString newManagerId(const QSet<QString> &alsoTaken) const;
    int append(Correction correction, const QString &by, const QDateTime &at);
};
