// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "content/ScoringKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>

// One assessment as it is kept on disk: the metadata typed at the start, the
// answers, the time spent on each item and, once finished, the scale totals.
//
// A finished assessment is one JSON object in "<stamp>-<id>.json". While it runs,
// it is a journal "<stamp>-<id>.journal" of JSON lines: a header line, then one
// line per recorded answer and one per item left with Continue. A journal left
// behind (crash, kill, power cut) is an incomplete record, or an unsealed one
// when every item was left with Continue (a kill while the record was written).
// An assessment resumed after an interruption goes on in the same journal, a
// "resume" line marking each time; its record notes those times and is
// otherwise what it would have been.
struct Record
{
    static constexpr int FormatVersion = 1;
    // The longest an item may have been on screen: longer is a damaged value.
    static constexpr qint64 LongestItemMs = 24 * 3600 * 1000;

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
    // Complete, but read from a journal: every item was left with Continue, and
    // the record file was never written. Its totals are computed from the
    // answers and its finish time from the item times.
    bool unsealed = false;
    // Read from a journal that a window holds open (its lock is taken): the
    // test is going on as it is read. Not part of the content.
    bool running = false;
    // When the assessment was taken up again after an interruption (kvirqel
    // --resume), each time; empty for one done in one go.
    QList<QDateTime> resumed;
    QString fileName; // where it was read from; empty for a record made in memory
    // Where the practitioner's corrections (a campaign) count the record for
    // another manager's spelling or another group than typed, subjectName and
    // form hold how it counts and these what was typed; -1 while nothing is
    // corrected. Why it is left out, where it is. Never written, and not part
    // of the content: the file stays as it was.
    QString typedSubjectName;
    int typedForm = -1;
    QString leftOut;

    Record() { itemMs.fill(-1); }

    int answeredCount() const;
    // The first item not yet left with Continue: where an interrupted
    // assessment goes on. ItemCount + 1 once every item has been left.
    int nextItem() const;
    // The same assessment, field by field (where it was read from, and
    // whether it is running, aside).
    bool sameContent(const Record &other) const;

    // The journal's first line: every field known at the start.
    QJsonObject headerJson() const;
    // The finished record's file content.
    QByteArray toJson() const;
};

namespace RecordFormat {

// Builds a complete record from a file written by Record::toJson(). On failure
// returns false and says why in `error`. Every value that a result depends on
// is checked: a record whose totals do not follow from its answers, whose item
// times or ids are out of their form, or that names a field twice is refused.
bool fromJson(const QByteArray &json, Record &record, QString &error);

// Builds an incomplete record from a journal, or an unsealed complete one when
// the journal reached the last item's Continue. A torn last line (the write
// that a crash interrupted) is ignored; any other damage is an error. Line ends
// may be "\n" or "\r\n".
bool fromJournal(const QByteArray &journal, Record &record, QString &error);

// A journal with no whole line holds no answer: a test that has just started,
// or one stopped as it started. It is neither a record nor damage.
bool journalIsEmpty(const QByteArray &journal);

QByteArray journalHeaderLine(const Record &record);
QByteArray journalAnswerLine(int item, int answer, qint64 ms);
QByteArray journalContinueLine(int item, qint64 ms);
// The assessment was taken up again at `at`, with `item` on screen.
QByteArray journalResumeLine(const QDateTime &at, int item);

// "<yyyyMMdd-HHmmss>-<id>": only the time and the random id, never anything
// typed by the participant.
QString fileStem(const QDateTime &started, const QString &id);

// A new assessment's id: 32 lower-case hex digits, random but for the last
// twelve, which tell the stamp fileStem() gives `started`, so that a whole id
// names its files (stemNamedBy()) and one need not look through a folder for
// them. What reaches a rated manager's pages must therefore never show it:
// it tells the second a rating began.
QString newId(const QDateTime &started);
// An id of that form of the given random bits, for what must make the same
// ids each time.
QString idOf(const QDateTime &started, quint64 high, quint64 low);
// The "<yyyyMMdd-HHmmss>-<id>" of the files of an assessment whose whole id
// is of the form newId() gives; empty for any other (an id of an older version, part
// of an id), whose files only a listing finds.
QString stemNamedBy(const QString &id);

} // namespace RecordFormat
