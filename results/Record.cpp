// SPDX-License-Identifier: GPL-3.0-or-later
#include "Record.h"

#include "Resource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

bool readHeader(const QJsonObject &object, Record &record, QString &error)
{
    record.format = object.value(u"format"_s).toInt(-1);
    if (record.format != Record::FormatVersion) {
        error = u"unknown record format %1"_s.arg(object.value(u"format"_s).toVariant().toString());
        return false;
    }
    record.programVersion = object.value(u"program"_s).toString();
    record.id = object.value(u"id"_s).toString();
    record.form = object.value(u"form"_s).toInt(-1);
    record.formText = object.value(u"formText"_s).toString();
    record.subjectName = object.value(u"subjectName"_s).toString();
    record.subjectJob = object.value(u"subjectJob"_s).toString();
    record.assessorName = object.value(u"assessorName"_s).toString();
    record.assessorJob = object.value(u"assessorJob"_s).toString();
    record.started
        = QDateTime::fromString(object.value(u"started"_s).toString(), Qt::ISODateWithMs);
    if (record.id.isEmpty() || record.form < 0 || record.form > 3 || !record.started.isValid()) {
        error = u"header lacks id, form or start time"_s;
        return false;
    }
    return true;
}

// Qt writes no offset for a local time; converting first makes every stamp
// carry its offset, so that it means the same instant wherever it is read.
QString isoWithOffset(const QDateTime &time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

bool validItem(int item)
{
    return item >= 1 && item <= Scoring::ItemCount;
}

bool validAnswer(int answer)
{
    return answer >= -1 && answer <= 7;
}

} // namespace

int Record::answeredCount() const
{
    int count = 0;
    for (qint32 answer : answers)
        count += answer >= 1 ? 1 : 0;
    return count;
}

QJsonObject Record::headerJson() const
{
    return {
        { u"format"_s, format },
        { u"program"_s, programVersion },
        { u"id"_s, id },
        { u"form"_s, form },
        { u"formText"_s, formText },
        { u"subjectName"_s, subjectName },
        { u"subjectJob"_s, subjectJob },
        { u"assessorName"_s, assessorName },
        { u"assessorJob"_s, assessorJob },
        { u"started"_s, isoWithOffset(started) },
    };
}

QByteArray Record::toJson() const
{
    QJsonObject object = headerJson();
    object.insert(u"finished"_s, isoWithOffset(finished));

    QJsonArray answerArray;
    QJsonArray msArray;
    for (int index = 0; index < Scoring::ItemCount; ++index) {
        answerArray.append(answers[std::size_t(index)]);
        msArray.append(itemMs[std::size_t(index)]);
    }
    object.insert(u"answers"_s, answerArray);
    object.insert(u"itemMs"_s, msArray);

    QJsonArray scales;
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        scales.append(QJsonObject {
            { u"letter"_s, QString(Scoring::scaleLetter(scale)) },
            { u"name"_s, QString::fromUtf8(Resource::ScaleNames[std::size_t(scale)]) },
            { u"total"_s, totals[std::size_t(scale)] },
            { u"items"_s, Scoring::scaleItemCount(scale) },
        });
    }
    object.insert(u"scales"_s, scales);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

namespace RecordFormat {

bool fromJson(const QByteArray &json, Record &record, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        error = u"not a JSON record: %1"_s.arg(parseError.errorString());
        return false;
    }
    const QJsonObject object = document.object();
    if (!readHeader(object, record, error))
        return false;

    record.finished
        = QDateTime::fromString(object.value(u"finished"_s).toString(), Qt::ISODateWithMs);
    const QJsonArray answerArray = object.value(u"answers"_s).toArray();
    const QJsonArray msArray = object.value(u"itemMs"_s).toArray();
    const QJsonArray scales = object.value(u"scales"_s).toArray();
    if (!record.finished.isValid() || answerArray.size() != Scoring::ItemCount
        || msArray.size() != Scoring::ItemCount || scales.size() != Scoring::ScaleCount) {
        error = u"record lacks its finish time, 145 answers or 23 scale totals"_s;
        return false;
    }
    for (int index = 0; index < Scoring::ItemCount; ++index) {
        const QJsonValue answer = answerArray.at(index);
        if (!answer.isDouble() || !validAnswer(answer.toInt(-2))) {
            error = u"answer to item %1 is out of range"_s.arg(index + 1);
            return false;
        }
        record.answers[std::size_t(index)] = answer.toInt();
        record.itemMs[std::size_t(index)] = qint64(msArray.at(index).toDouble(-1));
    }
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const QJsonValue total = scales.at(scale).toObject().value(u"total"_s);
        if (!total.isDouble()) {
            error = u"scale %1 has no total"_s.arg(scale + 1);
            return false;
        }
        record.totals[std::size_t(scale)] = total.toDouble();
    }
    record.complete = true;
    return true;
}

bool fromJournal(const QByteArray &journal, Record &record, QString &error)
{
    // Every line is written with its newline, so the last piece is either empty
    // or a line that a crash tore in the middle of its write: neither counts.
    QList<QByteArray> lines = journal.split('\n');
    lines.removeLast();

    if (lines.isEmpty()) {
        error = u"empty journal"_s;
        return false;
    }
    const QJsonDocument header = QJsonDocument::fromJson(lines.first());
    if (!header.isObject() || header.object().value(u"type"_s).toString() != u"header"_s) {
        error = u"journal has no header"_s;
        return false;
    }
    if (!readHeader(header.object(), record, error))
        return false;

    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QJsonDocument line = QJsonDocument::fromJson(lines.at(index));
        const QJsonObject entry = line.object();
        const QString type = entry.value(u"type"_s).toString();
        const int item = entry.value(u"item"_s).toInt(0);
        if (!line.isObject() || !validItem(item)) {
            error = u"journal line %1 is damaged"_s.arg(index + 1);
            return false;
        }
        if (type == u"answer"_s) {
            const int answer = entry.value(u"answer"_s).toInt(-2);
            if (!validAnswer(answer)) {
                error = u"journal line %1 is damaged"_s.arg(index + 1);
                return false;
            }
            record.answers[std::size_t(item - 1)] = answer;
        } else if (type == u"continue"_s) {
            record.itemMs[std::size_t(item - 1)] = qint64(entry.value(u"ms"_s).toDouble(-1));
        } else {
            error = u"journal line %1 is damaged"_s.arg(index + 1);
            return false;
        }
    }
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    record.complete = false;
    return true;
}

QByteArray journalHeaderLine(const Record &record)
{
    QJsonObject header = record.headerJson();
    header.insert(u"type"_s, u"header"_s);
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray journalAnswerLine(int item, int answer, qint64 ms)
{
    return QJsonDocument(QJsonObject { { u"type"_s, u"answer"_s }, { u"item"_s, item },
                             { u"answer"_s, answer }, { u"ms"_s, ms } })
               .toJson(QJsonDocument::Compact)
        + '\n';
}

QByteArray journalContinueLine(int item, qint64 ms)
{
    return QJsonDocument(
               QJsonObject { { u"type"_s, u"continue"_s }, { u"item"_s, item }, { u"ms"_s, ms } })
               .toJson(QJsonDocument::Compact)
        + '\n';
}

QString fileStem(const QDateTime &started, const QString &id)
{
    return started.toString(u"yyyyMMdd-HHmmss"_s) + u'-' + id;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace RecordFormat
