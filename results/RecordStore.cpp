// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordStore.h"

#include "FileSystem.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

RecordStore::RecordStore(const QString &directory)
    : m_directories { directory }
{ }

RecordStore::RecordStore(const QStringList &directories)
    : m_directories(directories)
{ }

QString RecordStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/results"_s;
}

namespace {

enum class Read { PassedOver, Kept, Refused };

// Reads and checks one file into `record`, its bytes into `content`. An error
// line for a file refused or damaged.
Read readOne(const QString &path, const QString &shownName, bool journal, Record &record,
    QByteArray &content, QString &error)
{
    QString reason;
    switch (FileSystem::readRegularFile(path, RecordStore::LargestFile, content, reason)) {
    case FileSystem::ReadOutcome::Vanished:
        return Read::PassedOver;
    case FileSystem::ReadOutcome::Refused:
        error = shownName + u" не прочитан: "_s + reason;
        return Read::Refused;
    case FileSystem::ReadOutcome::Read:
        break;
    }
    if (journal && RecordFormat::journalIsEmpty(content))
        return Read::PassedOver;
    const bool ok = journal ? RecordFormat::fromJournal(content, record, reason)
                            : RecordFormat::fromJson(content, record, reason);
    if (!ok) {
        error = u"повреждён файл "_s + shownName + u": "_s + reason;
        return Read::Refused;
    }
    record.fileName = shownName;
    return Read::Kept;
}

// Calls work(0) to work(count - 1), shared among the cores; returns when all
// are done. Each call must touch only what belongs to its index.
void inParallel(qsizetype count, const std::function<void(qsizetype)> &work)
{
    std::atomic<qsizetype> next { 0 };
    auto worker = [&] {
        for (qsizetype index = next++; index < count; index = next++)
            work(index);
    };
    constexpr qsizetype FilesPerThread = 64;
    const int threads = int(std::clamp<qsizetype>(
        (count + FilesPerThread - 1) / FilesPerThread, 1, QThread::idealThreadCount()));
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (int thread = 1; thread < threads; ++thread)
        pool.start(worker);
    worker();
    pool.waitForDone();
}

// Everything so named, not only plain files: a FIFO or a folder called like a
// record is named as refused instead of passed over in silence.
bool isRecordName(const QString &name)
{
    return name.endsWith(u".json"_s, Qt::CaseInsensitive)
        || name.endsWith(u".journal"_s, Qt::CaseInsensitive);
}

// The names QDir::entryList gives for "*.json" and "*.journal", in its order
// (QDir::Name), of those that `keep` lets through; without the QFileInfo kept
// for each entry to sort by, and matched before they are sorted, a folder of
// 100,000 records is listed in a fraction of the time.
template<typename Keep>
QStringList recordNames(const QDir &dir, Keep keep)
{
    QStringList names;
    QDirIterator entries(dir.path(), QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (isRecordName(name) && keep(name))
            names << name;
    }
    names.sort(Qt::CaseSensitive);
    return names;
}

bool isJournal(const QString &name)
{
    return name.endsWith(u".journal"_s, Qt::CaseInsensitive);
}

QString shownName(const QDir &dir, const QString &name, bool namedByPath)
{
    return namedByPath ? QDir::toNativeSeparators(dir.filePath(name)) : name;
}

// A name the program gives ("<yyyyMMdd-HHmmss>-<id>.json" or ".journal") holds
// an assessment of that id; any other name may hold any.
bool mayHold(const QString &name, const QString &wanted)
{
    constexpr qsizetype IdAt = 16;
    constexpr qsizetype IdLength = 32;
    const qsizetype stemLength = name.lastIndexOf(u'.');
    if (stemLength != IdAt + IdLength)
        return true;
    for (qsizetype index = 0; index < stemLength; ++index) {
        const char16_t c = name.at(index).unicode();
        const bool digit = c >= u'0' && c <= u'9';
        const bool fits = index == 8 || index == IdAt - 1 ? c == u'-'
            : index < IdAt                                ? digit
                                                          : digit || (c >= u'a' && c <= u'f');
        if (!fits)
            return true;
    }
    return QStringView(name).sliced(IdAt, IdLength).startsWith(wanted);
}

} // namespace

RecordStore::Scan RecordStore::scan(const QString &folder, bool namedByPath)
{
    const QDir dir(folder);
    const QStringList names = recordNames(dir, [](const QString &) { return true; });
    const qsizetype count = names.size();
    // Each file read into its own place, so that the order is the names'
    // whatever thread finished first.
    QList<File> files(count);
    std::vector<Read> outcomes(static_cast<std::size_t>(count), Read::PassedOver);
    QStringList errors(count);
    File *slots = files.data();
    QString *errorSlots = errors.data();
    inParallel(count, [&](qsizetype index) {
        File &file = slots[index];
        const QString &name = names.at(index);
        file.path = dir.filePath(name);
        file.shownName = shownName(dir, name, namedByPath);
        file.journal = isJournal(name);
        outcomes[std::size_t(index)] = readOne(
            file.path, file.shownName, file.journal, file.record, file.content, errorSlots[index]);
    });

    Scan scanned;
    for (qsizetype index = 0; index < count; ++index) {
        if (outcomes[std::size_t(index)] == Read::Kept)
            scanned.files << std::move(files[index]);
        else if (outcomes[std::size_t(index)] == Read::Refused)
            scanned.errors << errors.at(index);
    }
    return scanned;
}

RecordStore::Loaded RecordStore::load() const
{
    return loadFiltered(nullptr, QString());
}

RecordStore::Loaded RecordStore::loadMatching(const QString &idOrPrefix) const
{
    return loadFiltered(mayHold, idOrPrefix.trimmed().toLower());
}

// A folder of many thousand records is held once: each file is read straight
// into its place in the list that is returned, and the list is then narrowed
// and ordered in place. Only the records are kept, not the bytes read.
RecordStore::Loaded RecordStore::loadFiltered(NameFilter filter, const QString &wanted) const
{
    Loaded loaded;
    QList<Record> &records = loaded.records;
    std::vector<bool> journals;
    std::vector<Read> outcomes;
    const bool namedByPath = m_directories.size() > 1;
    for (const QString &directory : m_directories) {
        const QDir dir(directory);
        const QStringList names
            = recordNames(dir, [&](const QString &name) { return !filter || filter(name, wanted); });
        const qsizetype count = names.size();
        const qsizetype base = records.size();
        // Exactly the room asked for: resize() alone leaves half as much again.
        records.reserve(base + count);
        records.resize(base + count);
        outcomes.resize(std::size_t(base + count), Read::PassedOver);
        QStringList errors(count);
        Record *slots = records.data() + base;
        Read *outcomeSlots = outcomes.data() + base;
        QString *errorSlots = errors.data();
        inParallel(count, [&](qsizetype index) {
            const QString &name = names.at(index);
            QByteArray content;
            outcomeSlots[index] = readOne(dir.filePath(name), shownName(dir, name, namedByPath),
                isJournal(name), slots[index], content, errorSlots[index]);
        });
        for (qsizetype index = 0; index < count; ++index) {
            journals.push_back(isJournal(names.at(index)));
            if (outcomeSlots[index] == Read::Refused)
                loaded.errors << errors.at(index);
        }
    }

    // Copies of one assessment, in the order they were found.
    QStringList ids;
    QHash<QString, QList<qsizetype>> copies;
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (outcomes[std::size_t(index)] != Read::Kept)
            continue;
        const QString &id = records.at(index).id;
        auto found = copies.find(id);
        if (found == copies.end()) {
            ids << id;
            found = copies.insert(id, {});
        }
        found->append(index);
    }
    // The place of each record that counts among them: the order of its id.
    std::vector<qsizetype> rank(std::size_t(records.size()), -1);
    for (qsizetype order = 0; order < ids.size(); ++order) {
        const QList<qsizetype> &all = copies[ids.at(order)];
        QList<qsizetype> chosen;
        for (qsizetype index : all) {
            if (!journals[std::size_t(index)])
                chosen << index;
        }
        if (chosen.isEmpty())
            chosen = all;
        const Record &first = records.at(chosen.first());
        const bool agree = std::all_of(chosen.begin(), chosen.end(),
            [&](qsizetype index) { return records.at(index).sameContent(first); });
        if (agree) {
            rank[std::size_t(chosen.first())] = order;
            continue;
        }
        QStringList names;
        for (qsizetype index : std::as_const(chosen))
            names << records.at(index).fileName;
        loaded.errors << u"разные копии оценки %1 (%2): они различаются, ни одна не учтена"_s.arg(
            ids.at(order), names.join(u", "_s));
    }

    // Oldest start first; of two started at once, the one whose id came first.
    std::vector<qsizetype> order;
    for (qsizetype index = 0; index < records.size(); ++index) {
        if (rank[std::size_t(index)] >= 0)
            order.push_back(index);
    }
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QDateTime &startedA = records.at(a).started;
        const QDateTime &startedB = records.at(b).started;
        if (startedA != startedB)
            return startedA < startedB;
        return rank[std::size_t(a)] < rank[std::size_t(b)];
    });
    // Moved into place one after another: each goes to a slot whose record is
    // either already placed elsewhere or not kept. `where` follows the moves.
    std::vector<qsizetype> where(std::size_t(records.size()));
    std::vector<qsizetype> holder(std::size_t(records.size()));
    for (qsizetype index = 0; index < records.size(); ++index)
        where[std::size_t(index)] = holder[std::size_t(index)] = index;
    Record *slots = records.data();
    for (qsizetype target = 0; target < qsizetype(order.size()); ++target) {
        const qsizetype from = where[std::size_t(order[std::size_t(target)])];
        if (from != target) {
            std::swap(slots[target], slots[from]);
            const qsizetype displaced = holder[std::size_t(target)];
            where[std::size_t(displaced)] = from;
            holder[std::size_t(from)] = displaced;
        }
    }
    records.resize(qsizetype(order.size()));
    records.squeeze();
    return loaded;
}

const Record *RecordStore::find(
    const QList<Record> &records, const QString &idOrPrefix, QString &error)
{
    constexpr qsizetype ShortestPrefix = 6;
    const QString wanted = idOrPrefix.trimmed().toLower();
    const Record *match = nullptr;
    int matches = 0;
    for (const Record &record : records) {
        if (record.id == wanted)
            return &record;
        if (wanted.size() >= ShortestPrefix && record.id.startsWith(wanted)) {
            match = &record;
            ++matches;
        }
    }
    if (matches == 1)
        return match;
    error = matches > 1
        ? u"id %1 подходит к нескольким оценкам; укажите больше его знаков"_s.arg(idOrPrefix)
        : u"нет оценки с id %1"_s.arg(idOrPrefix);
    return nullptr;
}
