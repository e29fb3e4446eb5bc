// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Record.h"

#include "assessment/AssessmentForm.h"
#include "content/Resource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QList>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where an id of the form newId() gives keeps what.
constexpr qsizetype IdDigits = 32;
constexpr qsizetype VersionAt = 12;
constexpr qsizetype VariantAt = 16;
constexpr qsizetype StampAt = 20;
constexpr quint64 StampLimit = 100'000'000'000'000ULL; // fourteen decimal digits

bool isLowerHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
}

// A whole number from `low` to `high`, or nothing. The range is checked on the
// double itself, before any cast: 1e300 does not fit in an integer.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 low, qint64 high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!(number >= double(low) && number <= double(high)) || std::trunc(number) != number)
        return std::nullopt;
    return qint64(number);
}

std::optional<qint64> itemTime(const QJsonValue &value)
{
    return wholeNumber(value, -1, Record::LongestItemMs - 1);
}

// Whether text[at, at + count) are all ASCII digits.
bool digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return false;
    for (qsizetype index = at; index < at + count; ++index) {
        if (text[index] < u'0' || text[index] > u'9')
            return false;
    }
    return true;
}

// Matched by hand rather than by QRegularExpression: records are read on
// several threads at once, and a QRegularExpression used on the reading
// threads kept the Windows build from ever exiting (seen under Wine).
bool isIsoForm(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss
    if (text.size() < 19 || !digitsAt(text, 0, 4) || text[4] != u'-' || !digitsAt(text, 5, 2)
        || text[7] != u'-' || !digitsAt(text, 8, 2) || text[10] != u'T' || !digitsAt(text, 11, 2)
        || text[13] != u':' || !digitsAt(text, 14, 2) || text[16] != u':' || !digitsAt(text, 17, 2))
        return false;
    qsizetype at = 19;
    // .z, .zz or .zzz
    if (at < text.size() && text[at] == u'.') {
        qsizetype digits = 0;
        while (digits < 4 && digitsAt(text, at + 1 + digits, 1))
            ++digits;
        if (digits < 1 || digits > 3)
            return false;
        at += 1 + digits;
    }
    if (at == text.size())
        return true;
    if (text[at] == u'Z')
        return at + 1 == text.size();
    // +hh:mm, +hhmm, -hh:mm or -hhmm
    if (text[at] != u'+' && text[at] != u'-')
        return false;
    const QStringView offset = text.mid(at + 1);
    if (offset.size() == 5)
        return digitsAt(offset, 0, 2) && offset[2] == u':' && digitsAt(offset, 3, 2);
    return offset.size() == 4 && digitsAt(offset, 0, 4);
}

// An ISO 8601 time as the program writes it, with its offset from UTC ("Z",
// "+05:00") or, as local time, without one. Anything else in the string (a
// control character, a word) makes it damaged rather than a time Qt might
// still read part of.
QDateTime isoTime(const QJsonValue &value)
{
    const QString text = value.toString();
    if (!isIsoForm(text))
        return {};
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

bool validId(const QString &id)
{
    if (id.size() != 32)
        return false;
    return std::all_of(id.begin(), id.end(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// The text of one JSON string token, `raw` with its quotes.
QByteArray keyText(QByteArrayView raw)
{
    if (!raw.contains('\\'))
        return raw.sliced(1, raw.size() - 2).toByteArray();
    // An escaped key ("\u0069d") is the same key as the plain one: let the
    // parser decode it.
    const QByteArray array = "[" + raw.toByteArray() + "]";
    return QJsonDocument::fromJson(array).array().at(0).toString().toUtf8();
}

// Whether `token` is a number as JSON writes it: Qt's parser also takes "5."
// and ".5", which nothing of ours ever wrote.
bool isJsonNumber(QByteArrayView token)
{
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < token.size() && token.at(at) >= '0' && token.at(at) <= '9')
            ++at;
        return at - from;
    };
    if (at < token.size() && token.at(at) == '-')
        ++at;
    const qsizetype whole = digits();
    if (whole == 0 || (whole > 1 && token.at(at - whole) == '0'))
        return false;
    if (at < token.size() && token.at(at) == '.') {
        ++at;
        if (digits() == 0)
            return false;
    }
    if (at < token.size() && (token.at(at) == 'e' || token.at(at) == 'E')) {
        ++at;
        if (at < token.size() && (token.at(at) == '+' || token.at(at) == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    return at == token.size();
}

bool isNumberCharacter(char character)
{
    return (character >= '0' && character <= '9') || character == '-' || character == '+'
        || character == '.' || character == 'e' || character == 'E';
}

// What Qt's parser lets through that no file of ours ever held, checked on the
// text it has already parsed (so it is well formed: only strings, numbers and
// brackets need telling apart): a field given twice (QJsonDocument keeps one
// of two equal keys and says nothing, so a record could carry two answers to
// the same question), a control character or NUL written raw inside a string
// (Qt takes them, JSON does not; QJsonDocument escapes every one), NUL even
// escaped, and a number written "5." or ".5". Empty when none is there.
QString textDamage(QByteArrayView json)
{
    struct Level
    {
        bool object = false;
        bool expectingKey = false;
        QSet<QByteArray> keys;
    };
    QList<Level> levels;
    for (qsizetype index = 0; index < json.size(); ++index) {
        const char character = json.at(index);
        if (character == '{' || character == '[') {
            levels.append(Level { character == '{', character == '{', {} });
        } else if (character == '}' || character == ']') {
            if (!levels.isEmpty())
                levels.removeLast();
        } else if (character == ',') {
            if (!levels.isEmpty() && levels.last().object)
                levels.last().expectingKey = true;
        } else if (character == '"') {
            const qsizetype begin = index;
            for (++index; index < json.size() && json.at(index) != '"'; ++index) {
                const auto byte = static_cast<unsigned char>(json.at(index));
                if (byte == 0)
                    return u"символ NUL внутри строки"_s;
                if (byte < 0x20)
                    return u"управляющий символ внутри строки"_s;
                if (byte == '\\') {
                    ++index;
                    if (index < json.size() && json.sliced(index).startsWith("u0000"))
                        return u"символ NUL внутри строки"_s;
                }
            }
            if (levels.isEmpty() || !levels.last().expectingKey)
                continue;
            Level &level = levels.last();
            level.expectingKey = false;
            const QByteArray key = keyText(json.sliced(begin, index - begin + 1));
            if (level.keys.contains(key))
                return u"одно поле указано дважды"_s;
            level.keys.insert(key);
        } else if ((character >= '0' && character <= '9') || character == '-' || character == '+'
            || character == '.') {
            const qsizetype begin = index;
            while (index + 1 < json.size() && isNumberCharacter(json.at(index + 1)))
                ++index;
            const QByteArrayView token = json.sliced(begin, index - begin + 1);
            if (!isJsonNumber(token))
                return u"число «%1» записано не по правилам JSON"_s.arg(
                    QString::fromLatin1(token.toByteArray()));
        } else if (character == '\0') {
            return u"символ NUL"_s;
        }
    }
    return {};
}

// Parses one JSON object, refusing one that holds what textDamage() finds.
bool parseObject(QByteArrayView json, QJsonObject &object, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &parseError);
    if (!document.isObject()) {
        error = parseError.error == QJsonParseError::NoError ? u"не объект JSON"_s
                                                             : parseError.errorString();
        return false;
    }
    error = textDamage(json);
    if (!error.isEmpty())
        return false;
    object = document.object();
    return true;
}

// A text field of the header: every file the program has written has each
// of them, as a string (empty where nothing was typed).
bool readText(const QJsonObject &object, const QString &key, QString &text, QString &error)
{
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        error = u"поле %1 отсутствует или не строка"_s.arg(key);
        return false;
    }
    text = value.toString();
    return true;
}

bool readHeader(const QJsonObject &object, Record &record, QString &error)
{
    const QJsonValue format = object.value(u"format"_s);
    if (wholeNumber(format, Record::FormatVersion, Record::FormatVersion)
        != Record::FormatVersion) {
        error = u"неизвестный формат записи %1"_s.arg(format.toVariant().toString());
        return false;
    }
    record.format = Record::FormatVersion;
    record.id = object.value(u"id"_s).toString();
    record.form
        = int(wholeNumber(object.value(u"form"_s), 0, AssessmentFormCount - 1).value_or(-1));
    record.formText = object.value(u"formText"_s).toString();
    record.started = isoTime(object.value(u"started"_s));
    if (record.id.isEmpty() || record.form < 0 || !record.started.isValid()) {
        error = u"в заголовке нет id, формы или времени начала"_s;
        return false;
    }
    if (!validId(record.id)) {
        error = u"id — не 32 строчные шестнадцатеричные цифры"_s;
        return false;
    }
    if (record.formText != assessmentFormText(record.form)) {
        error = u"текст формы не совпадает с формой %1"_s.arg(record.form);
        return false;
    }
    return readText(object, u"program"_s, record.programVersion, error)
        && readText(object, u"subjectName"_s, record.subjectName, error)
        && readText(object, u"subjectJob"_s, record.subjectJob, error)
        && readText(object, u"assessorName"_s, record.assessorName, error)
        && readText(object, u"assessorJob"_s, record.assessorJob, error);
}

// Qt writes no offset for a local time; converting first makes every stamp
// carry its offset, so that it means the same instant wherever it is read.
QString isoWithOffset(const QDateTime &time)
{
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

std::optional<qint64> itemNumber(const QJsonValue &value)
{
    return wholeNumber(value, 1, Scoring::ItemCount);
}

std::optional<qint64> answerValue(const QJsonValue &value)
{
    return wholeNumber(value, -1, 7);
}

// The whole lines of a journal, without their line ends ("\n" or "\r\n").
// Every line is written with its newline, so the last piece is either empty or
// a line that a crash tore in the middle of its write: neither counts.
QList<QByteArrayView> wholeLines(const QByteArray &journal)
{
    QList<QByteArrayView> lines;
    const QByteArrayView text(journal);
    qsizetype begin = 0;
    for (qsizetype end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', begin)) {
        QByteArrayView line = text.sliced(begin, end - begin);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        begin = end + 1;
    }
    return lines;
}

bool sameTime(const QDateTime &a, const QDateTime &b)
{
    return a == b && (!a.isValid() || a.offsetFromUtc() == b.offsetFromUtc());
}

} // namespace

int Record::answeredCount() const
{
    int count = 0;
    for (qint32 answer : answers)
        count += answer >= 1 ? 1 : 0;
    return count;
}

int Record::nextItem() const
{
    for (int item = 1; item <= Scoring::ItemCount; ++item) {
        if (itemMs[std::size_t(item - 1)] < 0)
            return item;
    }
    return Scoring::ItemCount + 1;
}

bool Record::sameContent(const Record &other) const
{
    if (resumed.size() != other.resumed.size())
        return false;
    for (qsizetype index = 0; index < resumed.size(); ++index) {
        if (!sameTime(resumed.at(index), other.resumed.at(index)))
            return false;
    }
    return format == other.format && programVersion == other.programVersion && id == other.id
        && form == other.form && formText == other.formText && subjectName == other.subjectName
        && subjectJob == other.subjectJob && assessorName == other.assessorName
        && assessorJob == other.assessorJob && sameTime(started, other.started)
        && sameTime(finished, other.finished) && answers == other.answers && itemMs == other.itemMs
        && totals == other.totals && complete == other.complete && unsealed == other.unsealed;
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
    // Only an interrupted assessment has the note: one done in one go is
    // written exactly as before there was resuming.
    if (!resumed.isEmpty()) {
        QJsonArray times;
        for (const QDateTime &time : resumed)
            times.append(isoWithOffset(time));
        object.insert(u"resumed"_s, times);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

namespace RecordFormat {

bool fromJson(const QByteArray &json, Record &record, QString &error)
{
    QJsonObject object;
    if (!parseObject(json, object, error)) {
        error = u"не запись JSON: "_s + error;
        return false;
    }
    if (!readHeader(object, record, error))
        return false;

    record.finished = isoTime(object.value(u"finished"_s));
    const QJsonArray answerArray = object.value(u"answers"_s).toArray();
    const QJsonArray msArray = object.value(u"itemMs"_s).toArray();
    const QJsonArray scales = object.value(u"scales"_s).toArray();
    if (!record.finished.isValid() || answerArray.size() != Scoring::ItemCount
        || msArray.size() != Scoring::ItemCount || scales.size() != Scoring::ScaleCount) {
        error = u"в записи нет времени окончания, 145 ответов или 23 сумм по шкалам"_s;
        return false;
    }
    if (record.finished < record.started) {
        error = u"время окончания раньше времени начала"_s;
        return false;
    }
    for (int index = 0; index < Scoring::ItemCount; ++index) {
        const auto answer = answerValue(answerArray.at(index));
        if (!answer) {
            error = u"ответ на пункт %1 вне допустимых значений"_s.arg(index + 1);
            return false;
        }
        const auto ms = itemTime(msArray.at(index));
        if (!ms) {
            error = u"время пункта %1 вне допустимых значений"_s.arg(index + 1);
            return false;
        }
        record.answers[std::size_t(index)] = qint32(*answer);
        record.itemMs[std::size_t(index)] = *ms;
    }
    // The stored totals must be the ones the answers give: a report made from a
    // total that does not follow from them would be plainly wrong.
    Scoring::ScaleTotals computed {};
    Scoring::ComputeScaleTotals(record.answers, computed);
    for (int scale = 0; scale < Scoring::ScaleCount; ++scale) {
        const QJsonValue total = scales.at(scale).toObject().value(u"total"_s);
        if (!total.isDouble()) {
            error = u"у шкалы %1 нет суммы"_s.arg(scale + 1);
            return false;
        }
        if (total.toDouble() != computed[std::size_t(scale)]) {
            error = u"сумма по шкале %1 не сходится с ответами"_s.arg(Scoring::scaleLetter(scale));
            return false;
        }
        record.totals[std::size_t(scale)] = total.toDouble();
    }
    if (object.contains(u"resumed"_s)) {
        const QJsonValue resumed = object.value(u"resumed"_s);
        const QJsonArray times = resumed.toArray();
        if (!resumed.isArray() || times.isEmpty()) {
            error = u"повреждены времена, когда тест продолжали"_s;
            return false;
        }
        for (const QJsonValue &value : times) {
            const QDateTime time = isoTime(value);
            if (!time.isValid()) {
                error = u"повреждены времена, когда тест продолжали"_s;
                return false;
            }
            record.resumed << time;
        }
    }
    record.complete = true;
    record.unsealed = false;
    return true;
}

bool journalIsEmpty(const QByteArray &journal)
{
    return !journal.contains('\n');
}

bool fromJournal(const QByteArray &journal, Record &record, QString &error)
{
    const QList<QByteArrayView> lines = wholeLines(journal);
    if (lines.isEmpty()) {
        error = u"пустой журнал"_s;
        return false;
    }
    QJsonObject header;
    if (!parseObject(lines.first(), header, error)) {
        error = u"в журнале нет заголовка: "_s + error;
        return false;
    }
    if (header.value(u"type"_s).toString() != u"header"_s) {
        error = u"в журнале нет заголовка"_s;
        return false;
    }
    if (!readHeader(header, record, error))
        return false;

    std::array<bool, Scoring::ItemCount> continued {};
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QString damaged = u"повреждена строка %1 журнала"_s.arg(index + 1);
        QJsonObject entry;
        if (!parseObject(lines.at(index), entry, error)) {
            error = damaged + u": "_s + error;
            return false;
        }
        const QString type = entry.value(u"type"_s).toString();
        if (type == u"resume"_s) {
            const QDateTime at = isoTime(entry.value(u"at"_s));
            if (!at.isValid() || !itemNumber(entry.value(u"item"_s))) {
                error = damaged;
                return false;
            }
            record.resumed << at;
            continue;
        }
        const auto item = itemNumber(entry.value(u"item"_s));
        if (!item) {
            error = damaged;
            return false;
        }
        const auto slot = std::size_t(*item - 1);
        if (type == u"answer"_s) {
            const auto answer = answerValue(entry.value(u"answer"_s));
            if (!answer) {
                error = damaged;
                return false;
            }
            record.answers[slot] = qint32(*answer);
        } else if (type == u"continue"_s) {
            const auto ms = itemTime(entry.value(u"ms"_s));
            if (!ms) {
                error = damaged;
                return false;
            }
            record.itemMs[slot] = *ms;
            continued[slot] = true;
        } else {
            error = damaged;
            return false;
        }
    }
    Scoring::ComputeScaleTotals(record.answers, record.totals);
    // Every item left with Continue: the test was finished, and only the record
    // file is missing (a kill while it was written). The last Continue came when
    // the record was due, so the finish is the start plus every item's time.
    record.unsealed
        = std::all_of(continued.begin(), continued.end(), [](bool done) { return done; });
    record.complete = record.unsealed;
    if (record.unsealed) {
        qint64 elapsed = 0;
        for (qint64 ms : record.itemMs)
            elapsed += ms;
        record.finished = record.started.addMSecs(elapsed);
    }
    return true;
}

QByteArray journalHeaderLine(const Record &record)
{
    QJsonObject header = record.headerJson();
    header.insert(u"type"_s, u"header"_s);
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n';
}

// The two lines of every step, written as QJsonDocument writes the same
// object (its keys in order, integers as they are), without building one.
QByteArray journalAnswerLine(int item, int answer, qint64 ms)
{
    return "{\"answer\":" + QByteArray::number(answer) + ",\"item\":" + QByteArray::number(item)
        + ",\"ms\":" + QByteArray::number(ms) + ",\"type\":\"answer\"}\n";
}

QByteArray journalContinueLine(int item, qint64 ms)
{
    return "{\"item\":" + QByteArray::number(item) + ",\"ms\":" + QByteArray::number(ms)
        + ",\"type\":\"continue\"}\n";
}

QByteArray journalResumeLine(const QDateTime &at, int item)
{
    return QJsonDocument(QJsonObject { { u"type"_s, u"resume"_s }, { u"at"_s, isoWithOffset(at) },
                             { u"item"_s, item } })
               .toJson(QJsonDocument::Compact)
        + '\n';
}

QString fileStem(const QDateTime &started, const QString &id)
{
    return started.toString(u"yyyyMMdd-HHmmss"_s) + u'-' + id;
}

// The id is laid out as a UUID of version 8 (one whose bits are the maker's
// to choose): version and variant where every UUID has them, so that no id of
// the version-4 UUIDs older versions made is ever taken for one of these,
// random bits before the last twelve digits, and in those the stamp's fourteen
// decimal digits as one number. A person types the start of an id, which stays
// as random as ever.
QString idOf(const QDateTime &started, quint64 high, quint64 low)
{
    QString id = QString::asprintf("%016llx%016llx", static_cast<unsigned long long>(high),
        static_cast<unsigned long long>(low));
    // The variant's two top bits are 10: 8, 9, a or b.
    id[VariantAt] = u"89ab"[int(low >> 62)];
    bool ok = false;
    const QString stamp = started.toString(u"yyyyMMddHHmmss"_s);
    const quint64 number = stamp.size() == 14 ? stamp.toULongLong(&ok) : 0;
    if (!ok || number >= StampLimit) {
        // No stamp to tell (no start, or a year of five digits): as random as
        // the ids older versions made, found as theirs are.
        id[VersionAt] = u'4';
        return id;
    }
    id[VersionAt] = u'8';
    id.replace(StampAt, IdDigits - StampAt,
        QString::asprintf("%012llx", static_cast<unsigned long long>(number)));
    return id;
}

QString newId(const QDateTime &started)
{
    QRandomGenerator *random = QRandomGenerator::system();
    const quint64 high = random->generate64();
    return idOf(started, high, random->generate64());
}

QString stemNamedBy(const QString &id)
{
    if (id.size() != IdDigits || id.at(VersionAt) != u'8'
        || !QStringView(u"89ab").contains(id.at(VariantAt))
        || !std::all_of(id.cbegin(), id.cend(), isLowerHex))
        return {};
    bool ok = false;
    const quint64 number = QStringView(id).sliced(StampAt).toULongLong(&ok, 16);
    if (!ok || number >= StampLimit)
        return {};
    const QString digits = QString::asprintf("%014llu", static_cast<unsigned long long>(number));
    return digits.first(8) + u'-' + digits.sliced(8) + u'-' + id;
}

} // namespace RecordFormat
