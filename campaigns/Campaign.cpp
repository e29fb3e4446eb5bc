// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/Campaign.h"

#include "reports/Comparison.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Keeps a campaign's managers, their expected raters and a numbered log of corrections, and turns
// it all into JSON and back. assign, exclude and rename only add to the log through append, and
// undo marks an entry instead of removing it. Current names are worked out on demand by spelling
// and spellings from the renames that still stand, and setManagers uses them to carry ids over to
// a new list. The assertions stop the build if the group numbers here and in Comparison differ.
static_assert(int(Campaign::Self) == int(Comparison::Self)
    && int(Campaign::Subordinates) == int(Comparison::Subordinates)
    && int(Campaign::Boss) == int(Comparison::Boss)
    && int(Campaign::Colleagues) == int(Comparison::Colleagues)
    && Campaign::GroupCount == Comparison::GroupCount);

namespace {

// The position of each word is the int value of its Kind: toJson indexes by it and fromJson casts
// the found index back. Reordering only the words or only the enum would make saved corrections
// read as another kind.
const QString KindNames[] = { u"assign"_s, u"exclude"_s, u"rename"_s };

QString timeText(const QDateTime &at)
{
    return at.isValid() ? at.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// A time the file holds, or an invalid one where it holds none; false when
// what it holds is no time.
bool timeFrom(const QJsonValue &value, QDateTime &at)
{
    // toString is also empty for a number, array or object, so those land here too; the return
    // lets through only a missing value, null or a real empty string.
    if (value.isUndefined() || value.isNull() || value.toString().isEmpty()) {
        at = QDateTime();
        return value.isUndefined() || value.isNull() || value.isString();
    }
    if (!value.isString())
        return false;
    at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return at.isValid();
}

// Same contract as timeFrom, for a calendar day; an impossible one such as "2024-02-30" gives
// false.
bool dateFrom(const QJsonValue &value, QDate &date)
{
    if (value.isUndefined() || value.isNull() || value.toString().isEmpty()) {
        date = QDate();
        return value.isUndefined() || value.isNull() || value.isString();
    }
    date = QDate::fromString(value.toString(), Qt::ISODate);
    return value.isString() && date.isValid();
}

bool groupValid(int group)
{
    return group >= 0 && group < Campaign::GroupCount;
}

// Only strings, each once: a record or a manager named twice is damage.
bool stringsFrom(const QJsonValue &value, QStringList &strings)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString() || item.toString().isEmpty() || strings.contains(item.toString()))
            return false;
        strings << item.toString();
    }
    return true;
}

bool intFrom(const QJsonValue &value, int &number)
{
    if (!value.isDouble())
        return false;
    const double given = value.toDouble();
    // JSON numbers arrive as doubles: 3.0 survives the trip through int and passes, 2.5 comes back
    // as 2 and is refused.
    if (given != double(int(given)))
        return false;
    number = int(given);
    return true;
}

} // namespace

int Campaign::Manager::expected(int group) const
{
    return int(std::count_if(
        raters.begin(), raters.end(), [&](const Rater &rater) { return rater.group == group; }));
}

QStringList Campaign::Manager::namedRaters(int group) const
{
    QStringList names;
    for (const Rater &rater : raters) {
        if (rater.group == group && !rater.name.isEmpty())
            names << rater.name;
    }
    return names;
}

// The pointer goes into the managers list, so it must not be kept across setManagers; null means
// no manager has this id.
const Campaign::Manager *Campaign::manager(const QString &id) const
{
    for (const Manager &manager : managers) {
        if (manager.id == id)
            return &manager;
    }
    return nullptr;
}

// Walks the log backwards so that the latest standing rename wins. With A in the list and renames
// to B, then C, it gives C, and B once C is undone. An id neither renamed nor listed gives an
// empty string.
QString Campaign::spelling(const QString &id) const
{
    for (auto it = corrections.crbegin(); it != corrections.crend(); ++it) {
        if (it->kind == Kind::Rename && !it->undone() && it->manager == id)
            return it->name;
    }
    const Manager *found = manager(id);
    return found ? found->name : QString();
}

// The listed name comes first, then the standing renames in log order, each text once. The
// comparison is exact, so spellings that differ only in case both stay.
QStringList Campaign::spellings(const QString &id) const
{
    QStringList all;
    if (const Manager *found = manager(id))
        all << found->name;
    for (const Correction &correction : corrections) {
        if (correction.kind == Kind::Rename && !correction.undone() && correction.manager == id
            && !all.contains(correction.name))
            all << correction.name;
    }
    return all;
}

// Compares whole local days, both ends included; an invalid end leaves that side open. A start at
// 22:30 UTC on 31 March counts as 1 April where local time is three hours ahead.
bool Campaign::inDates(const QDateTime &started) const
{
    const QDate day = started.toLocalTime().date();
    return (!from.isValid() || day >= from) && (!to.isValid() || day <= to);
}

// Numbered after the last, with who made it and when.
int Campaign::append(Correction correction, const QString &by, const QDateTime &at)
{
    // Entries are never removed, so a number stays its index plus one; undo and correction find an
    // entry by number - 1, and fromJson refuses a gap.
    correction.number = int(corrections.size()) + 1;
    correction.by = by;
    correction.at = at;
    corrections << correction;
    return correction.number;
}

int Campaign::assign(const QList<Move> &moves, const QString &by, const QDateTime &at)
{
    Correction correction;
    correction.kind = Kind::Assign;
    correction.moves = moves;
    return append(correction, by, at);
}

int Campaign::exclude(
    const QStringList &records, const QString &reason, const QString &by, const QDateTime &at)
{
    Correction correction;
    correction.kind = Kind::Exclude;
    correction.records = records;
    correction.reason = reason;
    return append(correction, by, at);
}

int Campaign::rename(
    const QString &managerId, const QString &newName, const QString &by, const QDateTime &at)
{
    Correction correction;
    correction.kind = Kind::Rename;
    correction.manager = managerId;
    // simplified trims the ends and folds inner runs of whitespace into one space, so "A   B " is
    // logged as "A B".
    correction.name = newName.simplified();
    return append(correction, by, at);
}

// The entry stays in the log. An unknown number or an entry already undone gives false and changes
// nothing, so the first undo's name and time are kept.
bool Campaign::undo(int number, const QString &by, const QDateTime &at)
{
    if (number < 1 || number > corrections.size())
        return false;
    Correction &correction = corrections[number - 1];
    if (correction.undone())
        return false;
    correction.undoneBy = by;
    correction.undoneAt = at;
    return true;
}

// Skips undone entries from the end: with 1, 2 and 3 logged and 3 undone it gives 2. Numbers start
// at 1, which leaves 0 to mean that no correction stands.
int Campaign::lastActive() const
{
    for (auto it = corrections.crbegin(); it != corrections.crend(); ++it) {
        if (!it->undone())
            return it->number;
    }
    return 0;
}

const Campaign::Correction *Campaign::correction(int number) const
{
    if (number < 1 || number > corrections.size())
        return nullptr;
    return &corrections.at(number - 1);
}

// alsoTaken holds ids handed out in the same setManagers pass, which the managers list doesn't
// contain yet.
QString Campaign::newManagerId(const QSet<QString> &alsoTaken) const
{
    QSet<QString> taken = alsoTaken;
    for (const Manager &manager : managers)
        taken.insert(manager.id);
    // Ids of managers who have gone stay taken: an old correction names them.
    for (const Correction &correction : corrections) {
        taken.insert(correction.manager);
        for (const Move &move : correction.moves)
            taken.insert(move.manager);
    }
    for (;;) {
        // 64 random bits as hexadecimal, padded on the left with zeros to 16 digits: 0x1f becomes
        // 000000000000001f. A clash with a taken id just draws again.
        const QString id = QString::number(QRandomGenerator::global()->generate64(), 16)
                               .rightJustified(16, u'0');
        if (!taken.contains(id))
            return id;
    }
}

// Replaces the list but keeps ids, because corrections refer to managers by id. Each fresh manager
// takes the id of the first unused old one with a spelling, renames included, that matches after
// normalizedName, or else a new id. Old managers left unmatched drop out.
void Campaign::setManagers(const QList<Manager> &fresh)
{
    QList<Manager> kept;
    QSet<QString> used;
    for (Manager manager : fresh) {
        const QString wanted = Comparison::normalizedName(manager.name);
        manager.id.clear();
        for (const Manager &old : std::as_const(managers)) {
            // One old id goes to one fresh manager: of two with the same name, the second must
            // find another old namesake or get a new id.
            if (used.contains(old.id))
                continue;
            const QStringList names = spellings(old.id);
            if (std::any_of(names.begin(), names.end(), [&](const QString &spelled) {
                    return Comparison::normalizedName(spelled) == wanted;
                })) {
                manager.id = old.id;
                break;
            }
        }
        if (manager.id.isEmpty())
            manager.id = newManagerId(used);
        used.insert(manager.id);
        kept << manager;
    }
    // Assigned last because spellings and newManagerId read the old list during the loop.
    managers = kept;
}

QByteArray Campaign::toJson() const
{
    QJsonArray managerArray;
    for (const Manager &manager : managers) {
        QJsonArray raterArray;
        for (const Rater &rater : manager.raters)
            raterArray.append(
                QJsonObject { { u"group"_s, rater.group }, { u"name"_s, rater.name } });
        managerArray.append(QJsonObject { { u"id"_s, manager.id }, { u"name"_s, manager.name },
            { u"position"_s, manager.position }, { u"raters"_s, raterArray } });
    }
    QJsonArray correctionArray;
    for (const Correction &correction : corrections) {
        QJsonObject object { { u"number"_s, correction.number },
            { u"kind"_s, KindNames[int(correction.kind)] }, { u"by"_s, correction.by },
            { u"at"_s, timeText(correction.at) } };
        switch (correction.kind) {
        case Kind::Assign: {
            QJsonArray moves;
            for (const Move &move : correction.moves)
                moves.append(QJsonObject { { u"record"_s, move.record },
                    { u"manager"_s, move.manager }, { u"group"_s, move.group } });
            object.insert(u"moves"_s, moves);
            break;
        }
        case Kind::Exclude:
            object.insert(u"records"_s, QJsonArray::fromStringList(correction.records));
            object.insert(u"reason"_s, correction.reason);
            break;
        case Kind::Rename:
            object.insert(u"manager"_s, correction.manager);
            object.insert(u"name"_s, correction.name);
            break;
        }
        // Written only for undone entries; timeFrom reads the missing undoneAt of the others as an
        // invalid time.
        if (correction.undone()) {
            object.insert(u"undoneBy"_s, correction.undoneBy);
            object.insert(u"undoneAt"_s, timeText(correction.undoneAt));
        }
        correctionArray.append(object);
    }
    const QJsonObject root { { u"format"_s, FormatVersion }, { u"name"_s, name },
        { u"from"_s, from.isValid() ? from.toString(Qt::ISODate) : QString() },
        { u"to"_s, to.isValid() ? to.toString(Qt::ISODate) : QString() },
        { u"createdBy"_s, createdBy }, { u"created"_s, timeText(created) },
        { u"managers"_s, managerArray }, { u"corrections"_s, correctionArray } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Builds everything in a local campaign and copies it out only at the end, so a failure sets error
// and leaves the caller's campaign untouched.
bool Campaign::fromJson(const QByteArray &json, Campaign &campaign, QString &error)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        error = u"не JSON-объект"_s;
        return false;
    }
    const QJsonObject root = document.object();
    Campaign read;
    int format = 0;
    if (!intFrom(root.value(u"format"_s), format) || format != FormatVersion) {
        error = u"неизвестная версия формата"_s;
        return false;
    }
    read.name = root.value(u"name"_s).toString();
    read.createdBy = root.value(u"createdBy"_s).toString();
    if (read.name.isEmpty() || !dateFrom(root.value(u"from"_s), read.from)
        || !dateFrom(root.value(u"to"_s), read.to)
        || !timeFrom(root.value(u"created"_s), read.created)) {
        error = u"нет названия или неверные даты"_s;
        return false;
    }
    const QJsonValue managerValue = root.value(u"managers"_s);
    const QJsonValue correctionValue = root.value(u"corrections"_s);
    if (!managerValue.isArray() || !correctionValue.isArray()) {
        error = u"нет списка руководителей или исправлений"_s;
        return false;
    }
    QSet<QString> ids;
    for (const QJsonValue &value : managerValue.toArray()) {
        const QJsonObject object = value.toObject();
        Manager manager;
        manager.id = object.value(u"id"_s).toString();
        manager.name = object.value(u"name"_s).toString();
        manager.position = object.value(u"position"_s).toString();
        // Ids must be unique, since corrections and manager() look managers up by id alone.
        if (!value.isObject() || manager.id.isEmpty() || manager.name.isEmpty()
            || ids.contains(manager.id) || !object.value(u"raters"_s).isArray()) {
            error = u"неверная запись руководителя"_s;
            return false;
        }
        ids.insert(manager.id);
        for (const QJsonValue &raterValue : object.value(u"raters"_s).toArray()) {
            Rater rater;
            if (!raterValue.isObject()
                || !intFrom(raterValue.toObject().value(u"group"_s), rater.group)
                || !groupValid(rater.group)) {
                error = u"неверная запись оценивающего"_s;
                return false;
            }
            // May stay empty: such a rater still counts in expected but is left out of
            // namedRaters.
            rater.name = raterValue.toObject().value(u"name"_s).toString();
            manager.raters << rater;
        }
        read.managers << manager;
    }
    for (const QJsonValue &value : correctionValue.toArray()) {
        const QJsonObject object = value.toObject();
        Correction correction;
        const QString kind = object.value(u"kind"_s).toString();
        const auto *found = std::find(std::begin(KindNames), std::end(KindNames), kind);
        // Stops at the first failed check. The number must be the next in sequence: with two
        // entries read, only 3 passes. timeFrom accepts an absent time, so at needs its own
        // isValid, while undoneAt may be absent.
        bool good = value.isObject() && found != std::end(KindNames)
            && intFrom(object.value(u"number"_s), correction.number)
            && correction.number == read.corrections.size() + 1
            && timeFrom(object.value(u"at"_s), correction.at) && correction.at.isValid()
            && timeFrom(object.value(u"undoneAt"_s), correction.undoneAt);
        if (good) {
            correction.kind = Kind(found - std::begin(KindNames));
            correction.by = object.value(u"by"_s).toString();
            correction.undoneBy = object.value(u"undoneBy"_s).toString();
        }
        if (good && correction.kind == Kind::Assign) {
            const QJsonValue moves = object.value(u"moves"_s);
            good = moves.isArray() && !moves.toArray().isEmpty();
            for (const QJsonValue &moveValue : moves.toArray()) {
                Move move;
                const QJsonObject moveObject = moveValue.toObject();
                move.record = moveObject.value(u"record"_s).toString();
                move.manager = moveObject.value(u"manager"_s).toString();
                good = good && moveValue.isObject() && !move.record.isEmpty()
                    && !move.manager.isEmpty() && intFrom(moveObject.value(u"group"_s), move.group)
                    && groupValid(move.group);
                correction.moves << move;
            }
        } else if (good && correction.kind == Kind::Exclude) {
            good = stringsFrom(object.value(u"records"_s), correction.records)
                && !correction.records.isEmpty();
            correction.reason = object.value(u"reason"_s).toString();
        } else if (good) {
            // Only a rename is left here. Its manager need not be among those read, since the log
            // outlives managers dropped by setManagers.
            correction.manager = object.value(u"manager"_s).toString();
            correction.name = object.value(u"name"_s).toString();
            good = !correction.manager.isEmpty() && !correction.name.isEmpty();
        }
        if (!good) {
            error = u"неверная запись исправления %1"_s.arg(read.corrections.size() + 1);
            return false;
        }
        read.corrections << correction;
    }
    campaign = read;
    return true;
}
