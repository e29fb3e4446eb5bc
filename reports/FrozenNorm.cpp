// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/FrozenNorm.h"

#include "platform/system/FileSystem.h"
#include "reports/ScaleProfile.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

// The checksum is SHA-256 over the object's compact JSON without the checksum
// itself, as Qt writes it: keys in order, each number in the shortest form
// that reads back as the same value. Reading a file and writing its object
// again gives those bytes, so a file that was only laid out anew still
// passes, while a changed figure, a cut-off end or a file put together by
// hand does not. It guards against damage, not against forgery: anyone can
// compute it.

namespace FrozenNorm {

namespace {

    // Writes a norm's reference as JSON with a checksum and reads it back. freeze() fills the
    // object and adds the checksum last; load() reads a file's bytes and passes them to thaw(),
    // which tests from the general to the particular: JSON, kind, version, checksum, scoring key,
    // field names, values. The first test that fails decides the refusal. Both directions share
    // the fingerprint and checksum helpers, so a change to either makes files already written
    // unreadable.
    const QString Kind = u"kvirqel-norm"_s;

    // The scoring key the norm's scales were made with: a norm of other
    // scales would place a manager against the wrong items.
    QString keyFingerprint()
    {
        // The separators keep the grouping in the hashed bytes: scales {1, 2} and {3} give
        // "1,2,;3,;", while {1} and {2, 3} give "1,;2,3,;". Zeros are skipped, so they do not
        // affect the fingerprint.
        QByteArray key;
        for (const auto &items : Scoring::ScaleItems) {
            for (int item : items) {
                if (item != 0)
                    key += QByteArray::number(item) + ',';
            }
            key += ';';
        }
        return QString::fromLatin1(
            QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex());
    }

    QString checksumOf(QJsonObject object)
    {
        // The object is a copy, so the caller's keeps its checksum. freeze() calls this before the
        // field exists, where removing it does nothing, and so both callers hash the same fields.
        object.remove(u"checksum"_s);
        return QString::fromLatin1(QCryptographicHash::hash(
            QJsonDocument(object).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
                                       .toHex());
    }

    QJsonValue timeValue(const QDateTime &time)
    {
        return time.isValid() ? QJsonValue(time.toString(Qt::ISODateWithMs)) : QJsonValue();
    }

    bool readTime(const QJsonValue &value, QDateTime &time)
    {
        // A null is a good answer here and leaves the time invalid; callers that need a time must
        // test isValid() themselves. A field that is absent is undefined, not null, and is refused
        // below.
        if (value.isNull()) {
            time = {};
            return true;
        }
        if (!value.isString())
            return false;
        time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return time.isValid();
    }

    bool wholeNumber(const QJsonValue &value, qint64 &number)
    {
        if (!value.isDouble())
            return false;
        const double read = value.toDouble();
        // Tested before the cast: up to 9e15 a double holds every whole number exactly, and the
        // value fits a qint64. So 3 passes and 3.5 does not; negative numbers pass, and callers
        // check the sign.
        if (read != std::floor(read) || std::abs(read) > 9e15)
            return false;
        number = qint64(read);
        return true;
    }

    Outcome malformed(const QString &field)
    {
        return { Refusal::Malformed, field, {} };
    }

} // namespace

QByteArray freeze(const NormScores::Reference &reference, const QDateTime &frozenAt)
{
    // The means are written in the order they are held. thaw() accepts only ascending ones, so
    // they must already be sorted within each scale.
    QJsonArray scales;
    for (const QList<double> &means : reference.norm.means) {
        QJsonArray values;
        for (double mean : means)
            values.append(mean);
        scales.append(values);
    }
    QJsonObject object {
        { u"kind"_s, Kind },
        { u"version"_s, Version },
        { u"key"_s, keyFingerprint() },
        { u"frozen"_s, timeValue(frozenAt) },
        { u"managers"_s, reference.norm.managers },
        { u"firstFinished"_s, timeValue(reference.firstFinished) },
        { u"lastFinished"_s, timeValue(reference.lastFinished) },
        { u"excludeFlagged"_s, reference.excludeFlagged },
        { u"means"_s, scales },
    };
    // Added last, since it must cover all the other fields.
    object.insert(u"checksum"_s, checksumOf(object));
    // The indentation does not touch the checksum, which is taken over the compact form.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

Outcome thaw(const QByteArray &content, NormScores::Reference &reference)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
        return { Refusal::NotJson, {}, {} };
    const QJsonObject object = document.object();
    if (!document.isObject() || object.value(u"kind"_s) != Kind)
        return { Refusal::Foreign, {}, {} };

    qint64 version = 0;
    if (!wholeNumber(object.value(u"version"_s), version) || version < 1)
        return malformed(u"version"_s);
    // Comes before the checksum and the fields, so that a file of a later version is reported as
    // newer, not as damaged or malformed.
    if (version > Version)
        return { Refusal::NewerVersion, {}, {} };
    const QJsonValue checksum = object.value(u"checksum"_s);
    // Past this point the content is what was hashed, so a malformed field below is not the result
    // of simple damage.
    if (!checksum.isString() || checksum.toString() != checksumOf(object))
        return { Refusal::Damaged, {}, {} };
    if (object.value(u"key"_s) != keyFingerprint())
        return { Refusal::OtherKey, {}, {} };

    static const QSet<QString> Known { u"kind"_s, u"version"_s, u"key"_s, u"frozen"_s,
        u"managers"_s, u"firstFinished"_s, u"lastFinished"_s, u"excludeFlagged"_s, u"means"_s,
        u"checksum"_s };
    // An unknown field is refused even under a matching checksum, rather than silently ignored.
    for (const QString &field : object.keys()) {
        if (!Known.contains(field))
            return malformed(field);
    }

    NormScores::Reference read;
    qint64 managers = 0;
    if (!wholeNumber(object.value(u"managers"_s), managers) || managers < 0)
        return malformed(u"managers"_s);
    // The cast could cut a huge count, but the lists of means are compared below with the uncut
    // number, so such a file is still refused.
    read.norm.managers = int(managers);
    // readTime() lets a null through, but the time of freezing is required.
    if (!readTime(object.value(u"frozen"_s), read.frozen) || !read.frozen.isValid())
        return malformed(u"frozen"_s);
    // Both finish times must be there when there are managers and null when there are none; with
    // one manager they may be equal.
    if (!readTime(object.value(u"firstFinished"_s), read.firstFinished)
        || read.firstFinished.isValid() != (managers > 0))
        return malformed(u"firstFinished"_s);
    if (!readTime(object.value(u"lastFinished"_s), read.lastFinished)
        || read.lastFinished.isValid() != (managers > 0)
        || (managers > 0 && read.lastFinished < read.firstFinished))
        return malformed(u"lastFinished"_s);
    const QJsonValue excludeFlagged = object.value(u"excludeFlagged"_s);
    if (!excludeFlagged.isBool())
        return malformed(u"excludeFlagged"_s);
    read.excludeFlagged = excludeFlagged.toBool();

    const QJsonValue scales = object.value(u"means"_s);
    if (!scales.isArray() || scales.toArray().size() != Scoring::ScaleCount)
        return malformed(u"means"_s);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const QJsonValue values = scales.toArray().at(scale);
        if (!values.isArray() || values.toArray().size() != managers)
            return malformed(u"means"_s);
        QList<double> &means = read.norm.means[std::size_t(scale)];
        means.reserve(managers);
        for (const QJsonValue &value : values.toArray()) {
            // The -1 is never kept, since a value that is not a number is refused by the next
            // test. Equal neighbours are allowed: within the score range, 2.1, 2.4, 2.4 passes and
            // 2.4, 2.1 does not.
            const double mean = value.toDouble(-1);
            if (!value.isDouble() || !(mean >= ScaleProfile::LowestScore)
                || !(mean <= ScaleProfile::HighestScore)
                || (!means.isEmpty() && mean < means.last()))
                return malformed(u"means"_s);
            means.append(mean);
        }
    }
    // Assigned only once everything has passed, so a refusal leaves the caller's reference as it
    // was.
    reference = read;
    return {};
}

Outcome load(const QString &path, NormScores::Reference &reference)
{
    QByteArray content;
    FileError refused;
    // Only a successful read goes on to thaw(); a file that has gone is told apart from one that
    // could not be read, whose detail is passed on.
    switch (FileSystem::readRegularFile(path, LargestFile, content, refused)) {
    case FileSystem::ReadOutcome::Read:
        break;
    case FileSystem::ReadOutcome::Vanished:
        return { Refusal::Missing, {}, {} };
    case FileSystem::ReadOutcome::Refused:
        return { Refusal::Unreadable, {}, refused.detail };
    }
    return thaw(content, reference);
}

} // namespace FrozenNorm
