// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/CombinedStore.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads several stores as one, and hands writing, resuming and importing to the first of them. A
// reading gathers the copies of each id from the parts in turn, lets record files outrank
// journals, reports copies that differ and orders the rest by start. With request.keep set this
// goes through two external sorts, by id and then by start; without it, through a hash in memory,
// and both ways have to settle copies alike. A record with no valid start gets the lowest key and
// so comes first.
QByteArray startKey(const QDateTime &started)
{
    return ExternalSort::orderedNumber(
        started.isValid() ? started.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
}

// A record read from a record file, not put together from a journal.
bool fromRecordFile(const Record &record)
{
    return record.complete && !record.unsealed;
}

// What a part's reading keeps of each record: enough to decide among the
// copies, and then what the request itself keeps.
enum KeptField { KeptId, KeptKind, KeptDigest, KeptName, KeptStart, KeptValue };
// The sort by id: the same, after the part's place.
enum ByIdField { Id, Part, Kind, Digest, Name, Start, Value };

ResultsError differing(const QString &id, const QStringList &copies)
{
    ResultsError error;
    error.kind = ResultsError::Kind::DifferingCopies;
    error.step = ResultsError::Step::Read;
    error.id = id;
    error.copies = copies;
    return error;
}

} // namespace

// The list must hold at least one part, since first() takes its front, and its order matters: the
// front part receives what is written.
CombinedStore::CombinedStore(std::vector<std::unique_ptr<ResultsStore>> parts)
    : m_parts(std::move(parts))
{ }

CombinedStore::~CombinedStore() = default;

// Has to cover what Record::sameContent() compares, or the two ways of reading would settle the
// same copies differently. The file name is left out, so copies under different names can still
// match.
QByteArray CombinedStore::contentDigest(const Record &record)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The validity flag keeps a missing time distinct from a real one. The offset is hashed as
    // well, so 12:00+02:00 and 10:00Z, though the same instant, give different digests.
    const auto time = [&stream](const QDateTime &at) {
        stream << at.isValid();
        if (at.isValid())
            stream << at.toMSecsSinceEpoch() << qint32(at.offsetFromUtc());
    };
    stream << qint32(record.format) << record.programVersion << record.id << qint32(record.form)
           << record.formText << record.subjectName << record.subjectJob << record.assessorName
           << record.assessorJob;
    time(record.started);
    time(record.finished);
    for (const qint32 answer : record.answers)
        stream << answer;
    for (const qint64 ms : record.itemMs)
        stream << ms;
    for (const double total : record.totals)
        stream << total;
    // The number of resumptions goes in ahead of their times, so that lists of different length
    // differ in the bytes from here on.
    stream << record.complete << record.unsealed << qint32(record.resumed.size());
    for (const QDateTime &at : record.resumed)
        time(at);
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QStringList CombinedStore::locations() const
{
    QStringList all;
    for (const auto &part : m_parts)
        all << part->locations();
    return all;
}

QList<ResultsError> CombinedStore::unreachable() const
{
    QList<ResultsError> all;
    for (const auto &part : m_parts)
        all << part->unreachable();
    return all;
}

// Each part reads as it does alone; what each keeps carries what decides
// among the copies of one id, and goes into a sort by id (of bounded memory,
// as the parts' own), whose runs of one id are settled as a folder store
// settles its copies; what counts then goes into the sort by start.
ResultsStore::Reading CombinedStore::read(const ReadRequest &request) const
{
    Reading reading;
    // Without a keep function the caller gets whole records, so the merging is done in memory and
    // the spill folder and budget play no part in it.
    if (!request.keep) {
        struct Found
        {
            Record record;
            qsizetype part;
        };
        QHash<QString, QList<Found>> byId;
        // The hash has no dependable order; this list keeps the ids as first met, which settles
        // the order of the errors and of records with equal starts.
        QStringList order;
        for (qsizetype part = 0; part < qsizetype(m_parts.size()); ++part) {
            Reading each = m_parts[std::size_t(part)]->read(request);
            reading.errors << each.errors;
            reading.incomplete = reading.incomplete || each.incomplete;
            // The first failure is the one kept, and the remaining parts are still read; the
            // sorted way below stops at a failing part instead.
            if (each.failure().failed() && !reading.failure().failed())
                setFailure(reading, each.failure());
            for (Record &record : each.records) {
                QList<Found> &copies = byId[record.id];
                // The id has to be noted before the record is moved away below.
                if (copies.isEmpty())
                    order << record.id;
                copies.push_back({ std::move(record), part });
            }
        }
        for (const QString &id : std::as_const(order)) {
            QList<Found> copies = byId.take(id);
            // One finished record is enough to set the journals aside: with one record and two
            // journals of an id, only the record is left to compare, and a journal that differs
            // raises no error.
            const bool records = std::any_of(copies.begin(), copies.end(),
                [](const Found &found) { return fromRecordFile(found.record); });
            QList<Found> chosen;
            for (Found &found : copies) {
                if (!records || fromRecordFile(found.record))
                    chosen.push_back(std::move(found));
            }
            const Record &first = chosen.front().record;
            if (std::all_of(chosen.begin(), chosen.end(),
                    [&first](const Found &found) { return found.record.sameContent(first); })) {
                // Copies were gathered in part order, so the one used comes from the earliest part
                // among those chosen.
                reading.records << std::move(chosen.front().record);
                continue;
            }
            QStringList names;
            for (const Found &found : chosen)
                names << found.record.fileName;
            reading.errors << differing(id, names);
        }
        // Stable, so that records with the same start stay in the order their ids were first met.
        std::stable_sort(
            reading.records.begin(), reading.records.end(), [](const Record &a, const Record &b) {
                return startKey(a.started) < startKey(b.started);
            });
        return reading;
    }

    // With no folder to spill into, the sort has to stay in memory, so the request's budget is not
    // applied.
    const qsizetype budget
        = request.spillFolder.isEmpty() ? ExternalSort::Unbounded : request.budget;
    ExternalSort byId(2, request.spillFolder, budget);
    ReadRequest partRequest = request;
    // Cleared because a part would count its own copies, and an assessment held by two parts would
    // count twice. settle() does the counting once a copy is chosen.
    partRequest.counted = {};
    // Wraps the caller's keep function, putting the fields that settle the copies ahead of its
    // value. They are read back by position, so the order here must match KeptField.
    partRequest.keep = [&request](Record &&record) {
        QByteArray kept;
        ExternalSort::appendField(kept, ExternalSort::orderedText(record.id));
        ExternalSort::appendField(kept, fromRecordFile(record) ? "r" : "j");
        ExternalSort::appendField(kept, contentDigest(record));
        ExternalSort::appendField(kept, ExternalSort::orderedText(record.fileName));
        ExternalSort::appendField(kept, startKey(record.started));
        // Comes last because the record is moved into the caller's function; the id, digest, name
        // and start must be taken from it first.
        ExternalSort::appendField(kept, request.keep(std::move(record)));
        return kept;
    };
    // Moves the reading out, so each caller has to return the result at once and not touch the
    // reading again.
    const auto orderFailed = [&](const QString &why) {
        ResultsError order;
        order.kind = ResultsError::Kind::Other;
        order.step = ResultsError::Step::Order;
        order.detail = why;
        setFailure(reading, order);
        return std::move(reading);
    };
    for (qsizetype part = 0; part < qsizetype(m_parts.size()); ++part) {
        Reading each = m_parts[std::size_t(part)]->read(partRequest);
        reading.errors << each.errors;
        reading.incomplete = reading.incomplete || each.incomplete;
        QByteArray kept;
        while (each.next(kept)) {
            // Rebuilds the fields in ByIdField's order. The part number goes in second and pushes
            // the later fields one place on: the digest, field 2 in what the part kept, is field 3
            // here.
            QByteArray item;
            ExternalSort::appendField(item, ExternalSort::field(kept, KeptId));
            ExternalSort::appendField(item, ExternalSort::orderedNumber(part));
            for (int field = KeptKind; field <= KeptValue; ++field)
                ExternalSort::appendField(item, ExternalSort::field(kept, field));
            if (!byId.add(item))
                return orderFailed(byId.error());
        }
        // Looked at only after the loop, once the part has no more to give. What was sorted so far
        // is dropped, but the errors already gathered are returned.
        if (each.failure().failed()) {
            setFailure(reading, each.failure());
            return reading;
        }
    }
    if (!byId.finish())
        return orderFailed(byId.error());

    auto byStart = std::make_unique<ExternalSort>(3, request.spillFolder, budget);
    // Holds the run of items that share one id, until settle() decides it.
    std::vector<QByteArray> copies;
    bool sorted = true;
    // Decides the run in copies and empties it. It is called whenever the id changes and once more
    // after the last item; an empty run, as when no part held anything, is passed over.
    const auto settle = [&] {
        if (copies.empty())
            return;
        // These views point into copies, which must therefore stay untouched until the chosen item
        // has been written or the names collected.
        std::vector<QByteArrayView> chosen;
        for (const QByteArray &copy : copies) {
            if (ExternalSort::field(copy, Kind) == "r")
                chosen.push_back(copy);
        }
        // No record file in the run, so all the journals are compared with each other.
        if (chosen.empty())
            chosen.assign(copies.cbegin(), copies.cend());
        const QByteArrayView digest = ExternalSort::field(chosen.front(), Digest);
        if (std::all_of(chosen.begin(), chosen.end(),
                [&](QByteArrayView copy) { return ExternalSort::field(copy, Digest) == digest; })) {
            const QByteArrayView value = ExternalSort::field(chosen.front(), Value);
            QByteArray item;
            // Start leads, as this sort is by start; part and name follow to give equal starts a
            // fixed order.
            ExternalSort::appendField(item, ExternalSort::field(chosen.front(), Start));
            ExternalSort::appendField(item, ExternalSort::field(chosen.front(), Part));
            ExternalSort::appendField(item, ExternalSort::field(chosen.front(), Name));
            ExternalSort::appendField(item, value);
            // Called once for each assessment that counts, here in the order of the ids and not of
            // the starts.
            if (request.counted)
                request.counted(value);
            // After a failed add the later ones are skipped; the failure is reported once the loop
            // is over.
            sorted = sorted && byStart->add(item);
        } else {
            QStringList names;
            for (QByteArrayView copy : chosen)
                names << ExternalSort::fromOrderedText(ExternalSort::field(copy, Name));
            // Id and name were stored in their sortable form and have to be turned back into text
            // for the message.
            reading.errors << differing(
                ExternalSort::fromOrderedText(ExternalSort::field(chosen.front(), Id)), names);
        }
        copies.clear();
    };
    QByteArray item;
    while (byId.next(item)) {
        // Equal ids arrive next to each other, so a differing id means the run is complete. For
        // the ids A, A, B the two copies of A are settled when B arrives.
        if (!copies.empty()
            && ExternalSort::field(copies.front(), Id) != ExternalSort::field(item, Id))
            settle();
        copies.push_back(std::move(item));
    }
    // The loop also ends when the sort breaks down, so this is checked before the last run is
    // taken as complete.
    if (!byId.error().isEmpty())
        return orderFailed(byId.error());
    // No further id follows the last run to set this off.
    settle();
    if (!sorted || !byStart->finish())
        return orderFailed(byStart->error());
    setOrder(reading, std::move(byStart));
    return reading;
}

// Joins the marks of all parts in their order, so a new mark in one changes the whole; marks a and
// b give "a|b|".
QByteArray CombinedStore::changeMark() const
{
    QByteArray mark;
    for (const auto &part : m_parts)
        mark += part->changeMark() + '|';
    return mark;
}

std::unique_ptr<ResultsStore::Journal> CombinedStore::startJournal(
    const Record &record, ResultsError &error)
{
    return first().startJournal(record, error);
}

// Goes to the first part, where startJournal() and resumeJournal() have their journals made.
bool CombinedStore::takeOver(Journal &journal, ResultsError &error)
{
    return first().takeOver(journal, error);
}

bool CombinedStore::writeRecord(const Record &record, ResultsError &error, QByteArray *written)
{
    return first().writeRecord(record, error, written);
}

QString CombinedStore::journalLocation(const Record &record) const
{
    return first().journalLocation(record);
}

QString CombinedStore::recordLocation(const Record &record) const
{
    return first().recordLocation(record);
}

void CombinedStore::removeLeftovers() const
{
    for (const auto &part : m_parts)
        part->removeLeftovers();
}

// Searches the first part alone, so a journal held only by another part is read by read() but not
// found here.
bool CombinedStore::findResumable(const QString &id, Resumable &found, ResumeRefusal &refusal) const
{
    return first().findResumable(id, found, refusal);
}

std::unique_ptr<ResultsStore::Journal> CombinedStore::resumeJournal(
    const Resumable &found, const QDateTime &at, Record &record, ResumeRefusal &refusal)
{
    return first().resumeJournal(found, at, record, refusal);
}

bool CombinedStore::importFrom(const QStringList &sources, ImportSummary &summary,
    QList<ResultsError> &failure, qsizetype budget)
{
    return first().importFrom(sources, summary, failure, budget);
}

// Each part exports to the same folder by itself, without the settling that read() does between
// parts. A part that fails adds its reasons but not its counts, and the others still run: parts
// adding 3 and 4 beside a failed one give 7.
bool CombinedStore::exportTo(
    const QString &folder, ImportSummary &summary, QList<ResultsError> &failure) const
{
    // Emptied first, because the counts below are added up and the result depends on failure being
    // empty.
    summary = {};
    failure.clear();
    for (const auto &part : m_parts) {
        ImportSummary each;
        QList<ResultsError> why;
        if (!part->exportTo(folder, each, why)) {
            failure << why;
            continue;
        }
        summary.added += each.added;
        summary.present += each.present;
        summary.damaged += each.damaged;
        summary.differing += each.differing;
        summary.failed += each.failed;
        summary.running += each.running;
        summary.errors << each.errors;
    }
    return failure.isEmpty();
}

void CombinedStore::setKeys(const Keys &keys)
{
    ResultsStore::setKeys(keys);
    for (const auto &part : m_parts)
        part->setKeys(keys);
}

bool CombinedStore::holdsSealed() const
{
    return std::any_of(m_parts.begin(), m_parts.end(),
        [](const std::unique_ptr<ResultsStore> &part) { return part->holdsSealed(); });
}

bool CombinedStore::holdsSealedOf(const QString &idOrPrefix) const
{
    return std::any_of(
        m_parts.begin(), m_parts.end(), [&idOrPrefix](const std::unique_ptr<ResultsStore> &part) {
            return part->holdsSealedOf(idOrPrefix);
        });
}
