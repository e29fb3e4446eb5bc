// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordStore.h"

#include "FileSystem.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>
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
// (QDir::Name), of those that `keep` lets through; listed without a QFileInfo
// for each entry, and matched before they are sorted, a folder of 100,000
// records is listed in a fraction of the time.
template <typename Keep>
QStringList recordNames(const QDir &dir, Keep keep, const FileSystem::PassOverBytes &passOver = {})
{
    QStringList names = FileSystem::entryNames(
        dir.path(), [&](const QString &name) { return isRecordName(name) && keep(name); },
        passOver);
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

constexpr qsizetype IdAt = 16;
constexpr qsizetype IdLength = 32;
constexpr qsizetype StemLength = IdAt + IdLength;

// Whether the first StemLength characters of a name are the program's
// "<yyyyMMdd-HHmmss>-<id>". This runs for every file of the folder, and a test
// of the place of each character costs as much as the listing: each character
// is looked up in the table of those its place takes, with no branch on what
// it is (an id's digits and letters come in no order a branch could foresee).
template <typename Char> bool stemInProgramForm(const Char *name)
{
    enum : std::uint8_t { Digit = 1, Hex = 2, Dash = 4 };
    static constexpr auto Allowed = [] {
        std::array<std::uint8_t, 256> allowed {};
        for (int c = '0'; c <= '9'; ++c)
            allowed[std::size_t(c)] = Digit | Hex;
        for (int c = 'a'; c <= 'f'; ++c)
            allowed[std::size_t(c)] = Hex;
        allowed[std::size_t('-')] = Dash;
        return allowed;
    }();
    static constexpr auto Places = [] {
        std::array<std::uint8_t, StemLength> places {};
        for (qsizetype index = 0; index < StemLength; ++index)
            places[std::size_t(index)] = index == 8 || index == IdAt - 1 ? Dash
                : index < IdAt                                           ? Digit
                                                                         : Hex;
        return places;
    }();
    unsigned missing = 0;
    for (qsizetype index = 0; index < StemLength; ++index) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(name[index]);
        // Beyond the table's 256 characters none is allowed anywhere.
        const std::uint8_t allowed = c < Allowed.size() ? Allowed[c] : 0;
        missing |= unsigned(Places[std::size_t(index)] & ~allowed);
    }
    return missing == 0;
}

// Whether the name is one the program gives: "<yyyyMMdd-HHmmss>-<id>" and an
// extension.
bool inProgramForm(const QString &name)
{
    return name.lastIndexOf(u'.') == StemLength && stemInProgramForm(name.utf16());
}

// A name the program gives (".json" or ".journal") holds an assessment of
// that id; any other name may hold any.
bool mayHold(const QString &name, const QString &wanted)
{
    return !inProgramForm(name) || QStringView(name).sliced(IdAt, IdLength).startsWith(wanted);
}

// What mayHold() refuses, told from the bytes the folder lists: a record or
// journal named in the program's form, of an id that does not begin with
// `wanted`. A folder of 100,000 records is listed for one of them without a
// string made of each name.
bool heldByAnother(const char *name, std::size_t length, const QByteArray &wanted)
{
    if (length <= std::size_t(StemLength) || name[StemLength] != '.')
        return false;
    const char *suffix = name + StemLength;
    const qsizetype suffixLength = qsizetype(length) - StemLength;
    if (qstrnicmp(suffix, suffixLength, ".json", 5) != 0
        && qstrnicmp(suffix, suffixLength, ".journal", 8) != 0)
        return false;
    return stemInProgramForm(name) && !QByteArrayView(name + IdAt, IdLength).startsWith(wanted);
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

RecordStore::Loaded RecordStore::loadMatching(
    const QString &idOrPrefix, const std::function<void(const QString &path)> &named) const
{
    return loadFiltered(mayHold, idOrPrefix.trimmed().toLower(), named);
}

bool RecordStore::readRecordFile(const QString &path, Record &record)
{
    QByteArray content;
    QString error;
    return readOne(path, QFileInfo(path).fileName(), false, record, content, error) == Read::Kept;
}

RecordStore::Loaded RecordStore::loadFiltered(NameFilter filter, const QString &wanted,
    const std::function<void(const QString &path)> &named) const
{
    Loaded loaded;
    QList<Record> all;
    Record *slots = nullptr;
    Kept kept = loadKept(
        filter, wanted,
        [&](qsizetype total) {
            // Exactly the room asked for: resize() alone leaves half as much again.
            all.reserve(total);
            all.resize(total);
            slots = all.data();
        },
        [&](qsizetype index, Record &&record) { slots[index] = std::move(record); }, named);
    loaded.records.reserve(qsizetype(kept.order.size()));
    for (qsizetype index : kept.order)
        loaded.records << std::move(all[index]);
    loaded.errors = std::move(kept.errors);
    return loaded;
}

RecordStore::Kept RecordStore::loadInto(const std::function<void(qsizetype total)> &reserve,
    const std::function<void(qsizetype index, Record &&record)> &keep) const
{
    return loadKept(nullptr, QString(), reserve, keep);
}

// Of each file only what decides which records count is held here: the
// record's id and start, and where it was found. Copies of one id are rare;
// they are read again to be compared, so that nothing else of a record need
// stay.
RecordStore::Kept RecordStore::loadKept(NameFilter filter, const QString &wanted,
    const std::function<void(qsizetype total)> &reserve,
    const std::function<void(qsizetype index, Record &&record)> &keep,
    const std::function<void(const QString &path)> &named) const
{
    struct Entry
    {
        QString id;
        QDateTime started;
        qsizetype folder = 0;
        qsizetype name = 0;
        Read outcome = Read::PassedOver;
    };
    Kept kept;
    std::vector<Entry> entries;
    QList<QDir> dirs;
    QList<QStringList> namesOf;
    const bool namedByPath = m_directories.size() > 1;
    const QByteArray wantedBytes = wanted.toLatin1();
    FileSystem::PassOverBytes passOver;
    if (filter == mayHold) {
        passOver = [&wantedBytes](const char *name, std::size_t length) {
            return heldByAnother(name, length, wantedBytes);
        };
    }
    for (const QString &directory : m_directories) {
        const QDir dir(directory);
        const QStringList names = recordNames(
            dir,
            [&](const QString &name) {
                if (filter && !filter(name, wanted))
                    return false;
                if (named && !isJournal(name) && inProgramForm(name))
                    named(dir.filePath(name));
                return true;
            },
            passOver);
        const qsizetype count = names.size();
        const qsizetype base = qsizetype(entries.size());
        const qsizetype folder = dirs.size();
        dirs << dir;
        namesOf << names;
        entries.resize(std::size_t(base + count));
        reserve(base + count);
        QStringList errors(count);
        Entry *slots = entries.data() + base;
        QString *errorSlots = errors.data();
        inParallel(count, [&](qsizetype index) {
            const QString &name = names.at(index);
            Entry &entry = slots[index];
            entry.folder = folder;
            entry.name = index;
            Record record;
            QByteArray content;
            entry.outcome = readOne(dir.filePath(name), shownName(dir, name, namedByPath),
                isJournal(name), record, content, errorSlots[index]);
            if (entry.outcome != Read::Kept)
                return;
            entry.id = record.id;
            entry.started = record.started;
            keep(base + index, std::move(record));
        });
        for (qsizetype index = 0; index < count; ++index) {
            if (slots[index].outcome == Read::Refused)
                kept.errors << errors.at(index);
        }
    }
    const auto nameOf = [&](const Entry &entry) -> const QString & {
        return namesOf.at(entry.folder).at(entry.name);
    };
    const auto shownNameOf = [&](const Entry &entry) {
        return shownName(dirs.at(entry.folder), nameOf(entry), namedByPath);
    };
    const auto reread = [&](const Entry &entry, Record &record) {
        const QDir &dir = dirs.at(entry.folder);
        QByteArray content;
        QString ignored;
        return readOne(dir.filePath(nameOf(entry)), shownNameOf(entry), isJournal(nameOf(entry)),
                   record, content, ignored)
            == Read::Kept;
    };

    // Copies of one assessment, in the order they were found: the records
    // sorted by id, each id's copies in a run, and the runs in the order
    // their first copy was found. Sorted rather than hashed, a large folder
    // needs no node and no list for each record.
    std::vector<qsizetype> byId;
    for (qsizetype index = 0; index < qsizetype(entries.size()); ++index) {
        if (entries[std::size_t(index)].outcome == Read::Kept)
            byId.push_back(index);
    }
    std::stable_sort(byId.begin(), byId.end(), [&](qsizetype a, qsizetype b) {
        return entries[std::size_t(a)].id < entries[std::size_t(b)].id;
    });
    struct Run
    {
        std::size_t from;
        std::size_t to;
    };
    std::vector<Run> runs;
    for (std::size_t from = 0, to; from < byId.size(); from = to) {
        const QString &id = entries[std::size_t(byId[from])].id;
        for (to = from + 1; to < byId.size() && entries[std::size_t(byId[to])].id == id; ++to) { }
        runs.push_back({ from, to });
    }
    std::sort(runs.begin(), runs.end(),
        [&](const Run &a, const Run &b) { return byId[a.from] < byId[b.from]; });
    // The place of each record that counts among them: the order of its id.
    std::vector<qsizetype> rank(entries.size(), -1);
    for (qsizetype order = 0; order < qsizetype(runs.size()); ++order) {
        const Run &run = runs[std::size_t(order)];
        QList<qsizetype> chosen;
        for (std::size_t at = run.from; at < run.to; ++at) {
            if (!isJournal(nameOf(entries[std::size_t(byId[at])])))
                chosen << byId[at];
        }
        if (chosen.isEmpty()) {
            for (std::size_t at = run.from; at < run.to; ++at)
                chosen << byId[at];
        }
        bool agree = true;
        if (chosen.size() > 1) {
            // A copy gone since is no contradiction.
            Record first;
            const bool firstThere = reread(entries[std::size_t(chosen.first())], first);
            for (qsizetype at = 1; agree && firstThere && at < chosen.size(); ++at) {
                Record other;
                if (reread(entries[std::size_t(chosen.at(at))], other))
                    agree = other.sameContent(first);
            }
        }
        if (agree) {
            rank[std::size_t(chosen.first())] = order;
            continue;
        }
        QStringList names;
        for (qsizetype index : std::as_const(chosen))
            names << shownNameOf(entries[std::size_t(index)]);
        kept.errors << u"разные копии оценки %1 (%2): они различаются, ни одна не учтена"_s.arg(
            entries[std::size_t(chosen.first())].id, names.join(u", "_s));
    }

    // Oldest start first; of two started at once, the one whose id came first.
    std::vector<qsizetype> &order = kept.order;
    for (qsizetype index = 0; index < qsizetype(entries.size()); ++index) {
        if (rank[std::size_t(index)] >= 0)
            order.push_back(index);
    }
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QDateTime &startedA = entries[std::size_t(a)].started;
        const QDateTime &startedB = entries[std::size_t(b)].started;
        if (startedA != startedB)
            return startedA < startedB;
        return rank[std::size_t(a)] < rank[std::size_t(b)];
    });
    return kept;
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
