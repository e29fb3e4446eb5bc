// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScoringKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <array>

// One assessment as it is kept on disk: the metadata typed at the start, the
// answers, the time spent on each item and, once finished, the scale totals.
//
// A finished assessment is one JSON object in "<stamp>-<id>.json". While it runs,
// it is a journal "<stamp>-<id>.journal" of JSON lines: a header line, then one
// line per recorded answer and one per item left with Continue. A journal left
// behind (crash, kill, power cut) is an incomplete record.
struct Record
{
    static constexpr int FormatVersion = 1;

    int format = FormatVersion;
    QString programVersion;
    QString id; // 32 lower-case hex digits, random
    int form = -1;
    QString formText;
    QString subjectName;
    QString subjectJob;
    QString assessorName;
    QString assessorJob;
    QDateTime started;
    QDateTime finished; // invalid while incomplete

    // answers[n - 1] for item n, as the controller recorded it (0 none, -1 no
    // button down, 1 to 7 the score).
    Scoring::Answers answers {};
    // Milliseconds from showing item n to leaving it with Continue; -1 unknown.
    std::array<qint64, Scoring::ItemCount> itemMs {};
    Scoring::ScaleTotals totals {};

    bool complete = false;
    QString fileName; // where it was read from; empty for a record made in memory

    Record() { itemMs.fill(-1); }

    int answeredCount() const;

    // The journal's first line: every field known at the start.
    QJsonObject headerJson() const;
    // The finished record's file content.
    QByteArray toJson() const;
};

namespace RecordFormat {

// Builds a complete record from a file written by Record::toJson(). On failure
// returns false and says why in `error`.
bool fromJson(const QByteArray &json, Record &record, QString &error);

// Builds an incomplete record from a journal. A torn last line (the write that
// a crash interrupted) is ignored; any other damage is an error.
bool fromJournal(const QByteArray &journal, Record &record, QString &error);

QByteArray journalHeaderLine(const Record &record);
QByteArray journalAnswerLine(int item, int answer, qint64 ms);
QByteArray journalContinueLine(int item, qint64 ms);

// "<yyyyMMdd-HHmmss>-<id>": only the time and the random id, never anything
// typed by the participant.
QString fileStem(const QDateTime &started, const QString &id);

QString newId();

} // namespace RecordFormat
