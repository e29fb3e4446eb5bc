// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/FolderStore.h"

#include "assessment/AssessmentState.h"
#include "platform/system/FileSystem.h"
#include "results/DurableFile.h"
#include "results/FolderJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

FolderStore::FolderStore(const QString &directory)
    : m_directories { directory }
{ }

FolderStore::FolderStore(const QStringList &directories)
    : m_directories(directories)
{ }

QString FolderStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/results"_s;
}

namespace {

// Unopened: a sealed file that no key here opens, its form found whole; it is
// refused (`error` says for which key), but an import may copy it as it is.
enum class Read { PassedOver, Kept, Refused, Unopened };

// A sealed journal with no whole line after its first holds no answer, as a
// plain one with no whole line: a test that has just started.
bool sealedJournalIsEmpty(QByteArrayView content)
{
    return content.count('\n') < 2;
}

// Reads and checks one file into `record`, its bytes into `content` (as the
// file holds them, sealed or not). The error of a file refused or damaged,
// named as `shownName`. A sealed file is opened with `opener`.
Read readOne(const QString &path, const QString &shownName, bool journal,
    const Sealing::SecretKey *opener, Record &record, QByteArray &content, ResultsError &error)
{
    bool locked = false;
    switch (FileSystem::readRegularFile(
        path, FolderStore::LargestFile, content, into(error), journal ? &locked : nullptr)) {
    case FileSystem::ReadOutcome::Vanished:
        return Read::PassedOver;
    case FileSystem::ReadOutcome::Refused:
        error.step = ResultsError::Step::Read;
        error.path = shownName;
        return Read::Refused;
    case FileSystem::ReadOutcome::Read:
        break;
    }
    QString reason;
    switch (FolderStore::readContent(content, journal, record, reason, opener)) {
    case FolderStore::Content::PassedOver:
        return Read::PassedOver;
    case FolderStore::Content::Damaged:
        error = {};
        error.kind = ResultsError::Kind::Damaged;
        error.step = ResultsError::Step::Read;
        error.path = shownName;
        error.detail = reason;
        return Read::Refused;
    case FolderStore::Content::SealedWithoutKey:
    case FolderStore::Content::SealedForAnotherKey:
        error = {};
        error.kind = opener ? ResultsError::Kind::SealedForAnotherKey
                            : ResultsError::Kind::SealedWithoutKey;
        error.step = ResultsError::Step::Read;
        error.path = shownName;
        error.detail = reason;
        record.fileName = shownName;
        record.running = locked;
        return Read::Unopened;
    case FolderStore::Content::Kept:
        break;
    }
    record.fileName = shownName;
    record.running = locked;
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

// Whether a hidden name is one that DurableFile gives the temporary copy of a
// record or journal: "." + "<stamp>-<id>.json" or ".journal" + "." + the six
// letters or digits QTemporaryFile puts in. Nothing of another program is
// named so.
bool isLeftoverName(const QString &name)
{
    constexpr qsizetype Random = 6;
    if (name.size() < 1 + StemLength || name.at(0) != u'.' || !stemInProgramForm(name.utf16() + 1))
        return false;
    const QStringView rest = QStringView(name).sliced(1 + StemLength);
    QStringView random;
    if (rest.startsWith(u".json."))
        random = rest.sliced(6);
    else if (rest.startsWith(u".journal."))
        random = rest.sliced(9);
    else
        return false;
    return random.size() == Random && std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

// Where a file was found, for the order of the errors and of records started
// at once: the folders in the order given, and a folder's files by name (a
// folder's own error, with no name, first).
struct FoundAt
{
    qint64 folder;
    QString name;
    ResultsError error;

    bool operator<(const FoundAt &other) const
    {
        return folder != other.folder ? folder < other.folder : name < other.name;
    }
};

// The fields of the sort by id; its key is the first three.
enum ByIdField { Id, Folder, Name, Started, JournalMarks, Value };
// What the JournalMarks field holds: nothing for a record. A sealed file that
// no key here opened (an import's copy) has UnopenedMark before the rest.
constexpr QByteArrayView JournalMark = "j";
constexpr QByteArrayView RunningMark = "r";
constexpr char UnopenedMark = 's';

// The records could not be put in order: what the sort put aside could not
// be read back.
ResultsError orderFailure(const QString &reason)
{
    ResultsError error;
    error.kind = ResultsError::Kind::Other;
    error.step = ResultsError::Step::Order;
    error.detail = reason;
    return error;
}

// The assessment a file named in the program's form is of, as its name says.
QString idInName(const QString &name)
{
    return inProgramForm(name) ? name.sliced(IdAt, IdLength) : QString();
}

} // namespace

// The files read so far, by id, and what else reading them found.
struct FolderStore::ById
{
    ById(const QString &spillFolder, qsizetype budget)
        : sort(3, spillFolder, budget)
    { }

    ExternalSort sort;
    std::vector<FoundAt> refused; // in order once read
    QList<QDir> dirs;
    // An import's reading: a sealed file that no key here opens is sorted by
    // the id its name gives, to be copied as it is, instead of refused.
    bool keepUnopened = false;
    QList<ResultsError> unlisted; // the folders that could not be listed, also among `refused`
};

QString FolderStore::idInFileName(const QString &name)
{
    return idInName(name);
}

bool FolderStore::isRecordFileName(const QString &name)
{
    return isRecordName(name);
}

ResultsStore::Reading FolderStore::read(const ReadRequest &request) const
{
    const QString wanted = request.idPrefix.trimmed().toLower();
    const NameFilter filter = wanted.isEmpty() ? nullptr : mayHold;
    // With nowhere to put aside what does not fit, all of it is held.
    const qsizetype budget
        = request.spillFolder.isEmpty() ? ExternalSort::Unbounded : request.budget;
    if (request.keep) {
        return readKept(filter, wanted, request.keep, request.spillFolder, request.counted, budget,
            request.named);
    }
    return readRecords(request, filter, wanted, budget);
}

ResultsStore::Reading FolderStore::readRecords(
    const ReadRequest &request, NameFilter filter, const QString &wanted, qsizetype budget) const
{
    // The records themselves are held here, each where it was put (a deque
    // never moves them, nor holds room for as many again); what is sorted is
    // where each is, or nothing for a record not wanted.
    // Each is let go as it is put in the list, so that the records are not
    // held twice over at the end (a record is some 2 KB).
    std::mutex lock;
    std::deque<std::unique_ptr<Record>> held;
    const std::function<bool(const Record &record)> &wantedRecord = request.wanted;
    Reading kept = readKept(
        filter, wanted,
        [&](Record &&record) {
            if (wantedRecord && !wantedRecord(record))
                return QByteArray();
            auto one = std::make_unique<Record>(std::move(record));
            const std::lock_guard<std::mutex> guard(lock);
            held.push_back(std::move(one));
            return ExternalSort::orderedNumber(qint64(held.size()) - 1);
        },
        request.spillFolder, {}, budget, request.named);
    Reading loaded;
    loaded.records.reserve(std::min(kept.count(), qsizetype(held.size())));
    QByteArray place;
    while (kept.next(place)) {
        if (place.isEmpty())
            continue;
        std::unique_ptr<Record> &record = held[std::size_t(ExternalSort::fromOrderedNumber(place))];
        loaded.records << std::move(*record);
        record.reset();
    }
    loaded.errors = std::move(kept.errors);
    loaded.m_failure = kept.failure();
    loaded.incomplete = kept.incomplete;
    return loaded;
}

namespace {

// The sort by start holds the start, where the first copy was found (folder
// and name) and, in this field, what the command kept.
constexpr int KeptField = 3;

} // namespace

ResultsStore::Reading::Reading() = default;
ResultsStore::Reading::~Reading() = default;
ResultsStore::Reading::Reading(Reading &&other) noexcept = default;
ResultsStore::Reading &ResultsStore::Reading::operator=(Reading &&other) noexcept = default;

bool ResultsStore::Reading::next(QByteArray &kept)
{
    if (!m_order || m_failure.failed())
        return false;
    QByteArray item;
    if (!m_order->next(item)) {
        if (!m_order->error().isEmpty())
            m_failure = orderFailure(m_order->error());
        return false;
    }
    kept = ExternalSort::field(item, KeptField).toByteArray();
    return true;
}

void ResultsStore::setOrder(Reading &reading, std::unique_ptr<ExternalSort> order)
{
    reading.m_order = std::move(order);
}

void ResultsStore::setFailure(Reading &reading, const ResultsError &failure)
{
    reading.m_failure = failure;
}

qsizetype ResultsStore::Reading::count() const
{
    return m_order ? m_order->count() : 0;
}

namespace {

QByteArray startKey(const QDateTime &started)
{
    return ExternalSort::orderedNumber(
        started.isValid() ? started.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
}

} // namespace

// Reads and checks the files `names` of the folder at `folder` in read.dirs,
// on every core, and sorts each by id with what `keep` makes of it; the
// damaged and refused go to read.refused. What the names came to: whether any
// was there to count, whether any was refused, and whether any holds an
// assessment other than the one its name is of.
FolderStore::NamesRead FolderStore::readNames(ById &read, qint64 folder, const QStringList &names,
    const std::function<QByteArray(Record &&record)> &keep) const
{
    ExternalSort &byId = read.sort;
    const QDir &dir = read.dirs.at(folder);
    const bool namedByPath = m_directories.size() > 1;
    const Sealing::SecretKey *opener = m_keys.openWith.get();
    const QByteArray folderKey = ExternalSort::orderedNumber(folder);
    // Once the sort has failed, the rest need not be read.
    const qsizetype count = byId.error().isEmpty() ? names.size() : 0;
    std::vector<QByteArray> items(static_cast<std::size_t>(count));
    std::vector<Read> outcomes(std::size_t(count), Read::PassedOver);
    std::vector<ResultsError> errors(static_cast<std::size_t>(count));
    std::vector<char> misnamed(std::size_t(count), false);
    inParallel(count, [&](qsizetype index) {
        const QString &name = names.at(index);
        const bool journal = isJournal(name);
        Record record;
        QByteArray content;
        Read &outcome = outcomes[std::size_t(index)];
        outcome = readOne(dir.filePath(name), shownName(dir, name, namedByPath), journal, opener,
            record, content, errors[std::size_t(index)]);
        const bool unopened = outcome == Read::Unopened && read.keepUnopened && inProgramForm(name);
        if (outcome == Read::Unopened && !unopened)
            outcome = Read::Refused;
        if (outcome != Read::Kept && !unopened)
            return;
        QByteArray marks = !journal ? QByteArray()
            : record.running        ? RunningMark.toByteArray()
                                    : JournalMark.toByteArray();
        if (unopened)
            marks.prepend(UnopenedMark);
        QByteArray &item = items[std::size_t(index)];
        ExternalSort::appendField(
            item, ExternalSort::orderedText(unopened ? idInName(name) : record.id));
        ExternalSort::appendField(item, folderKey);
        ExternalSort::appendField(item, ExternalSort::orderedText(name));
        ExternalSort::appendField(item, startKey(record.started));
        ExternalSort::appendField(item, marks);
        misnamed[std::size_t(index)] = !unopened
            && !(inProgramForm(name) && QStringView(name).sliced(IdAt, IdLength) == record.id);
        ExternalSort::appendField(item, unopened ? QByteArray() : keep(std::move(record)));
    });
    NamesRead outcome;
    for (qsizetype index = 0; index < count; ++index) {
        if (outcomes[std::size_t(index)] == Read::Kept
            || outcomes[std::size_t(index)] == Read::Unopened) {
            byId.add(items[std::size_t(index)]);
            outcome.found = true;
            outcome.misnamed = outcome.misnamed || misnamed[std::size_t(index)];
        } else if (outcomes[std::size_t(index)] == Read::Refused) {
            ResultsError &error = errors[std::size_t(index)];
            error.id = idInName(names.at(index));
            read.refused.push_back({ folder, names.at(index), std::move(error) });
            outcome.refused = true;
        }
    }
    return outcome;
}

// Every folder is listed a batch of names at a time, and the batch read and
// checked on every core; each record read goes, with what the command keeps
// of it, into a sort by id, so that the copies of one assessment come
// together. The sort holds no more than its budget, nor the listing more than
// a batch, whatever the number of files. The program's leftovers met on the
// way go once the folder is read.
void FolderStore::readById(ById &read, NameFilter filter, const QString &wanted,
    const std::function<QByteArray(Record &&record)> &keep,
    const std::function<void(const Record &record)> &named) const
{
    const bool namedByPath = m_directories.size() > 1;
    const Sealing::SecretKey *opener = m_keys.openWith.get();
    const QByteArray wantedBytes = wanted.toLatin1();
    FileSystem::PassOverBytes passOver;
    if (filter == mayHold) {
        passOver = [&wantedBytes](const char *name, std::size_t length) {
            return heldByAnother(name, length, wantedBytes);
        };
    }
    constexpr qsizetype Batch = 4096;
    for (const QString &directory : m_directories) {
        const QDir dir(directory);
        const qint64 folder = read.dirs.size();
        read.dirs << dir;
        QStringList batch;
        const auto readBatch = [&] {
            readNames(read, folder, batch, keep);
            batch.clear();
        };
        QStringList leftovers;
        ResultsError failure;
        FileSystem::entryNames(
            dir.path(),
            [&](const QString &name) {
                if (!isRecordName(name) || (filter && !filter(name, wanted)))
                    return false;
                if (named && !isJournal(name) && inProgramForm(name)) {
                    Record record;
                    QByteArray content;
                    ResultsError ignored;
                    if (readOne(dir.filePath(name), shownName(dir, name, namedByPath), false,
                            opener, record, content, ignored)
                        == Read::Kept)
                        named(record);
                }
                batch << name;
                if (batch.size() == Batch)
                    readBatch();
                return false;
            },
            passOver,
            [&leftovers](const QString &name) {
                if (isLeftoverName(name))
                    leftovers << name;
            },
            into(failure));
        readBatch();
        if (failure.failed()) {
            failure.step = ResultsError::Step::List;
            failure.path = QDir::toNativeSeparators(directory);
            read.unlisted << failure;
            read.refused.push_back({ folder, QString(), failure });
        }
        for (const QString &name : std::as_const(leftovers))
            FileSystem::removeIfAbandoned(dir.filePath(name), LeftoverQuietMs);
    }
    std::sort(read.refused.begin(), read.refused.end());
}

// The program names every file of an assessment "<stamp>-<id>" and a suffix:
// the test's journal as it runs and its record when it ends, in a folder or
// on the server, and the copies an import makes, whatever they were called
// where they came from. An id of the form newId() gives tells its stamp, so
// that the files the program would have made for it are all the copies a
// folder holds, and opening them finds what a listing would find. Anything
// less plain goes to the listing, which tells it as ever: no file of it in
// any folder (the id may name a file renamed by hand, or none), one that is
// damaged or refused, or one that holds another assessment, and a folder
// that is not there. (A folder whose files may be opened but that may not be
// listed is the caller's to tell first, through unreachable(), as
// kvir-results does before every reading.)
bool FolderStore::readNamed(
    ById &read, const QString &stem, const std::function<QByteArray(Record &&record)> &keep) const
{
    const QStringList names { stem + u".json"_s, stem + u".journal"_s };
    bool found = false;
    for (const QString &directory : m_directories) {
        if (!QFileInfo(directory).isDir())
            return false;
        const qint64 folder = read.dirs.size();
        read.dirs << QDir(directory);
        const NamesRead outcome = readNames(read, folder, names, keep);
        if (outcome.refused || outcome.misnamed)
            return false;
        found = found || outcome.found;
    }
    return found;
}

// The copies of one id are rare: they are read again to be compared, so that
// nothing else of a record need be kept. Those that count then go into a sort
// by start, and come back from it in order; it too holds no more than its
// budget.
ResultsStore::Reading FolderStore::readKept(NameFilter filter, const QString &wanted,
    const std::function<QByteArray(Record &&record)> &keep, const QString &spillFolder,
    const std::function<void(QByteArrayView kept)> &counted, qsizetype budget,
    const std::function<void(const Record &record)> &named) const
{
    Reading kept;
    const QString stem = filter ? RecordFormat::stemNamedBy(wanted) : QString();
    auto reading = std::make_unique<ById>(spillFolder, budget);
    if (stem.isEmpty() || !readNamed(*reading, stem, keep)) {
        reading = std::make_unique<ById>(spillFolder, budget);
        readById(*reading, filter, wanted, keep, named);
    }
    ById &read = *reading;
    for (FoundAt &found : read.refused)
        kept.errors << std::move(found.error);
    kept.incomplete = !read.unlisted.isEmpty();
    ExternalSort &byId = read.sort;
    const QList<QDir> &dirs = read.dirs;
    const bool namedByPath = m_directories.size() > 1;
    if (!byId.finish()) {
        kept.m_failure = orderFailure(byId.error());
        return kept;
    }

    const auto reread = [&](QByteArrayView item, Record &record) {
        const QString name = ExternalSort::fromOrderedText(ExternalSort::field(item, Name));
        const QDir &dir
            = dirs.at(ExternalSort::fromOrderedNumber(ExternalSort::field(item, Folder)));
        QByteArray content;
        ResultsError ignored;
        return readOne(dir.filePath(name), shownName(dir, name, namedByPath), isJournal(name),
                   m_keys.openWith.get(), record, content, ignored)
            == Read::Kept;
    };
    auto byStart = std::make_unique<ExternalSort>(3, spillFolder, budget);
    std::vector<FoundAt> differing;
    std::vector<QByteArray> copies;
    // The copies of one assessment, in the order they were found: one counts,
    // a record rather than a journal, unless they differ.
    const auto settle = [&] {
        if (copies.empty())
            return;
        std::vector<QByteArrayView> chosen;
        for (const QByteArray &copy : copies) {
            if (ExternalSort::field(copy, JournalMarks).isEmpty())
                chosen.push_back(copy);
        }
        if (chosen.empty())
            chosen.assign(copies.cbegin(), copies.cend());
        bool agree = true;
        if (chosen.size() > 1) {
            // A copy gone since is no contradiction.
            Record first;
            const bool firstThere = reread(chosen.front(), first);
            for (std::size_t at = 1; agree && firstThere && at < chosen.size(); ++at) {
                Record other;
                if (reread(chosen[at], other))
                    agree = other.sameContent(first);
            }
        }
        const QByteArrayView found = copies.front();
        const qint64 folder = ExternalSort::fromOrderedNumber(ExternalSort::field(found, Folder));
        const QString firstName = ExternalSort::fromOrderedText(ExternalSort::field(found, Name));
        if (agree) {
            const QByteArrayView value = ExternalSort::field(chosen.front(), Value);
            QByteArray item;
            ExternalSort::appendField(item, ExternalSort::field(chosen.front(), Started));
            ExternalSort::appendField(item, ExternalSort::field(found, Folder));
            ExternalSort::appendField(item, ExternalSort::field(found, Name));
            ExternalSort::appendField(item, value);
            if (counted)
                counted(value);
            byStart->add(item);
        } else {
            ResultsError error;
            error.kind = ResultsError::Kind::DifferingCopies;
            error.step = ResultsError::Step::Read;
            error.id = ExternalSort::fromOrderedText(ExternalSort::field(chosen.front(), Id));
            for (QByteArrayView copy : chosen) {
                const QString name = ExternalSort::fromOrderedText(ExternalSort::field(copy, Name));
                const qint64 at
                    = ExternalSort::fromOrderedNumber(ExternalSort::field(copy, Folder));
                error.copies << shownName(dirs.at(at), name, namedByPath);
            }
            differing.push_back({ folder, firstName, std::move(error) });
        }
        copies.clear();
    };
    QByteArray item;
    while (byId.next(item)) {
        if (!copies.empty()
            && ExternalSort::field(copies.front(), Id) != ExternalSort::field(item, Id))
            settle();
        copies.push_back(std::move(item));
    }
    if (!byId.error().isEmpty()) {
        kept.m_failure = orderFailure(byId.error());
        return kept;
    }
    settle();
    std::sort(differing.begin(), differing.end());
    for (FoundAt &found : differing)
        kept.errors << std::move(found.error);
    // Oldest start first; of two started at once, the one found first.
    if (!byStart->finish()) {
        kept.m_failure = orderFailure(byStart->error());
        return kept;
    }
    kept.m_order = std::move(byStart);
    return kept;
}

FolderStore::Visited FolderStore::forEachAssessment(
    const std::function<void(const QList<Copy> &copies)> &assessment, const QString &spillFolder,
    qsizetype budget) const
{
    Visited visited;
    ById read(spillFolder, budget);
    read.keepUnopened = true;
    readById(read, nullptr, QString(), [](Record &&) { return QByteArray(); }, {});
    visited.unlisted = read.unlisted;
    if (!visited.unlisted.isEmpty())
        return visited;
    for (FoundAt &found : read.refused)
        visited.errors.append({ qsizetype(found.folder), std::move(found.error) });
    ExternalSort &byId = read.sort;
    if (!byId.finish()) {
        visited.failure = orderFailure(byId.error());
        return visited;
    }
    const bool namedByPath = m_directories.size() > 1;
    QList<Copy> copies;
    QByteArray id;
    QByteArray item;
    while (byId.next(item)) {
        if (!copies.isEmpty() && ExternalSort::field(item, Id) != id) {
            assessment(copies);
            copies.clear();
        }
        id = ExternalSort::field(item, Id).toByteArray();
        Copy copy;
        copy.folder = qsizetype(ExternalSort::fromOrderedNumber(ExternalSort::field(item, Folder)));
        const QDir &dir = read.dirs.at(copy.folder);
        const QString name = ExternalSort::fromOrderedText(ExternalSort::field(item, Name));
        copy.path = dir.filePath(name);
        copy.shownName = shownName(dir, name, namedByPath);
        QByteArrayView mark = ExternalSort::field(item, JournalMarks);
        copy.unopened = mark.startsWith(UnopenedMark);
        if (copy.unopened)
            mark = mark.sliced(1);
        copy.journal = !mark.isEmpty();
        copy.running = mark == RunningMark;
        copy.opener = m_keys.openWith.get();
        copies << std::move(copy);
    }
    if (!byId.error().isEmpty()) {
        visited.failure = orderFailure(byId.error());
        return visited;
    }
    if (!copies.isEmpty())
        assessment(copies);
    return visited;
}

bool FolderStore::readCopy(
    const Copy &copy, Record &record, QByteArray &content, ResultsError &error)
{
    error = {};
    const Read outcome
        = readOne(copy.path, copy.shownName, copy.journal, copy.opener, record, content, error);
    if (outcome == Read::Kept)
        return true;
    // Unopened as it was when listed: its id and start are its name's.
    if (outcome == Read::Unopened && copy.unopened) {
        error = {};
        record.id = idInName(QFileInfo(copy.path).fileName());
        return true;
    }
    if (!error.failed()) {
        error.kind = ResultsError::Kind::Vanished;
        error.step = ResultsError::Step::Read;
        error.path = copy.shownName;
        error.detail = u"файла больше нет"_s;
    }
    return false;
}

FolderStore::Content FolderStore::readContent(const QByteArray &content, bool journal,
    Record &record, QString &reason, const Sealing::SecretKey *opener)
{
    QByteArray opened;
    const QByteArray *plain = &content;
    if (Sealing::isSealed(content)) {
        const Sealing::Kind kind = journal ? Sealing::Kind::Journal : Sealing::Kind::Record;
        if (journal && sealedJournalIsEmpty(content))
            return Content::PassedOver;
        const Sealing::OpenOutcome outcome = opener
            ? Sealing::open(content, *opener, kind, opened, reason)
            : Sealing::OpenOutcome::WrongKey;
        if (outcome == Sealing::OpenOutcome::Damaged) {
            reason = u"запечатанный файл изменен или обрезан: "_s + reason;
            return Content::Damaged;
        }
        if (outcome != Sealing::OpenOutcome::Opened) {
            if (!Sealing::checkForm(content, kind, reason)) {
                reason = u"запечатанный файл поврежден: "_s + reason;
                return Content::Damaged;
            }
            reason = Sealing::sealedFor(content);
            return opener ? Content::SealedForAnotherKey : Content::SealedWithoutKey;
        }
        plain = &opened;
    } else if (journal && RecordFormat::journalIsEmpty(content)) {
        return Content::PassedOver;
    }
    const bool ok = journal ? RecordFormat::fromJournal(*plain, record, reason)
                            : RecordFormat::fromJson(*plain, record, reason);
    return ok ? Content::Kept : Content::Damaged;
}

void FolderStore::removeLeftovers(const QString &folder)
{
    QStringList leftovers;
    FileSystem::entryNames(
        folder, [](const QString &) { return false; }, {},
        [&leftovers](const QString &name) {
            if (isLeftoverName(name))
                leftovers << name;
        });
    const QDir dir(folder);
    for (const QString &name : std::as_const(leftovers))
        FileSystem::removeIfAbandoned(dir.filePath(name), LeftoverQuietMs);
}

void FolderStore::removeLeftovers() const
{
    removeLeftovers(QDir::cleanPath(m_directories.value(0)));
}

const Record *ResultsStore::find(
    const QList<Record> &records, const QString &idOrPrefix, ResultsError &error)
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
    error = {};
    error.kind = matches > 1 ? ResultsError::Kind::AmbiguousId : ResultsError::Kind::UnknownId;
    error.id = idOrPrefix;
    return nullptr;
}

// A folder that is there but cannot be read is no empty folder: it is named,
// with the system's reason.
QList<ResultsError> FolderStore::unreachable() const
{
    QList<ResultsError> unreachable;
    for (const QString &directory : m_directories) {
        ResultsError error;
        const FileSystem::FolderAccess access = FileSystem::folderAccess(directory, into(error));
        if (access == FileSystem::FolderAccess::Listable)
            continue;
        if (access == FileSystem::FolderAccess::Refused) {
            error.step = ResultsError::Step::List;
        } else {
            error = {};
            error.step = ResultsError::Step::Look;
            error.kind = QFileInfo(directory).exists() ? ResultsError::Kind::FileInTheWay
                                                       : ResultsError::Kind::FolderMissing;
        }
        error.path = QDir::toNativeSeparators(directory);
        unreachable << error;
    }
    return unreachable;
}

// --- The running test --------------------------------------------------------

namespace {

QString pathIn(const QString &folder, const Record &record, const QString &suffix)
{
    return folder + u'/' + RecordFormat::fileStem(record.started, record.id) + suffix;
}

} // namespace

QString FolderStore::journalLocation(const Record &record) const
{
    return pathIn(QDir::cleanPath(m_directories.value(0)), record, u".journal"_s);
}

QString FolderStore::recordLocation(const Record &record) const
{
    return pathIn(QDir::cleanPath(m_directories.value(0)), record, u".json"_s);
}

bool FolderStore::holdsSealed() const
{
    for (const QString &directory : m_directories) {
        const QDir dir(directory);
        bool found = false;
        // The listing's filter reads each file's first bytes and keeps none:
        // the first sealed one ends the look.
        FileSystem::entryNames(dir.path(), [&](const QString &name) {
            if (found || !isRecordName(name))
                return false;
            // Only a regular file is opened: a FIFO so named would hang the look.
            const QString path = dir.filePath(name);
            QFile file(path);
            if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
                && Sealing::isSealed(file.read(Sealing::Magic.size() + 1)))
                found = true;
            return false;
        });
        if (found)
            return true;
    }
    return false;
}

// As the reading decides (readNamed()): the files named for the id, unless a
// listing would be needed to read it, which would meet every file.
bool FolderStore::holdsSealedOf(const QString &idOrPrefix) const
{
    const QString id = idOrPrefix.trimmed().toLower();
    const QString stem = RecordFormat::stemNamedBy(id);
    if (stem.isEmpty())
        return holdsSealed();
    bool found = false;
    for (const QString &directory : m_directories) {
        if (!QFileInfo(directory).isDir())
            return holdsSealed();
        const QDir dir(directory);
        for (const QString &suffix : { u".json"_s, u".journal"_s }) {
            const QString name = stem + suffix;
            Record record;
            QByteArray content;
            ResultsError error;
            switch (readOne(
                dir.filePath(name), name, isJournal(name), nullptr, record, content, error)) {
            case Read::PassedOver:
                break;
            case Read::Unopened:
                return true;
            case Read::Kept:
                if (record.id != id)
                    return holdsSealed();
                found = true;
                break;
            case Read::Refused:
                return holdsSealed();
            }
        }
    }
    return found ? false : holdsSealed();
}

std::unique_ptr<ResultsStore::Journal> FolderStore::startJournal(
    const Record &record, ResultsError &error)
{
    return FolderJournal::start(
        QDir::cleanPath(m_directories.value(0)), record, m_keys.sealFor, error);
}

bool FolderStore::takeOver(Journal &journal, ResultsError &error)
{
    auto *own = dynamic_cast<FolderJournal *>(&journal);
    if (!own) {
        error = {};
        error.kind = ResultsError::Kind::Other;
        error.path = QDir::cleanPath(m_directories.value(0));
        return false;
    }
    own->keepIn(QDir::cleanPath(m_directories.value(0)));
    return own->append({}, error);
}

// The record counts as written only once it has been read back from the disk
// and found to be the record meant: sealed, the bytes read back are the
// sealed bytes written.
bool FolderStore::writeRecord(const Record &record, ResultsError &error, QByteArray *written)
{
    const QString folder = QDir::cleanPath(m_directories.value(0));
    if (!FileSystem::prepareFolder(folder, into(error)))
        return false;
    const QString path = pathIn(folder, record, u".json"_s);
    const QByteArray json = record.toJson();
    QByteArray content = json;
    if (m_keys.sealFor) {
        Sealing::Sealer sealer(*m_keys.sealFor, Sealing::Kind::Record);
        content = sealer.header() + sealer.last(json);
        // Never written plain instead of sealed.
        if (sealer.header().isEmpty()) {
            error = {};
            error.kind = ResultsError::Kind::Other;
            error.path = path;
            error.detail = u"не удалось запечатать ответы (libsodium)"_s;
            return false;
        }
    }
    if (!DurableFile::write(path, content, FileSystem::newFilePermissions(folder), error))
        return false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = FileSystem::fileError(file);
        return false;
    }
    const QByteArray onDisk = file.readAll();
    Record read;
    QString readError;
    if (onDisk != content || !RecordFormat::fromJson(json, read, readError) || read.id != record.id
        || read.answers != record.answers || read.totals != record.totals) {
        error = {};
        error.kind = ResultsError::Kind::ReadBack;
        error.path = path;
        error.detail = u"запись, прочитанная после сохранения, не совпадает с сохраненной"_s
            + (readError.isEmpty() ? QString() : u" ("_s + readError + u')');
        return false;
    }
    if (written)
        *written = onDisk;
    return true;
}

AssessmentState ResultsStore::Resumable::state() const
{
    AssessmentState state;
    state.form = record.form;
    state.formText = record.formText;
    state.subjectName = record.subjectName;
    state.subjectJob = record.subjectJob;
    state.assessorName = record.assessorName;
    state.assessorJob = record.assessorJob;
    state.Answers = record.answers;
    state.CurrentItem = record.nextItem();
    return state;
}

bool FolderStore::findResumable(const QString &id, Resumable &found, ResumeRefusal &refusal) const
{
    using Reason = ResumeRefusal::Reason;
    refusal = {};
    const QString cleanFolder = QDir::cleanPath(m_directories.value(0));
    if (!QFileInfo(cleanFolder).isDir()) {
        refusal.reason = Reason::NoFolder;
        refusal.folder = cleanFolder;
        return false;
    }
    FolderStore folder(cleanFolder);
    folder.setKeys(m_keys);
    const Reading loaded = folder.read();
    if (loaded.incomplete) {
        refusal.reason = Reason::Unreadable;
        refusal.errors = loaded.errors;
        return false;
    }
    ResultsError error;
    const Record *record = find(loaded.records, id, error);
    if (!record) {
        // A damaged or unreadable journal is named by its file, and its file
        // by the id.
        const QString wanted = id.trimmed().toLower();
        for (const ResultsError &damaged : loaded.errors) {
            if (!wanted.isEmpty() && damaged.id.startsWith(wanted)) {
                const bool sealed = damaged.kind == ResultsError::Kind::SealedWithoutKey
                    || damaged.kind == ResultsError::Kind::SealedForAnotherKey;
                refusal.reason = sealed ? Reason::Sealed : Reason::Damaged;
                refusal.id = wanted;
                refusal.errors = { damaged };
                return false;
            }
        }
        refusal.reason = Reason::Unknown;
        refusal.errors = { error };
        return false;
    }
    if (record->running) {
        ResultsError running;
        running.kind = ResultsError::Kind::RunningTest;
        running.id = record->id;
        refusal.reason = Reason::InUse;
        refusal.id = record->id;
        refusal.errors = { running };
        return false;
    }
    if (record->complete) {
        refusal.reason = Reason::Finished;
        refusal.id = record->id;
        refusal.unsealed = record->unsealed;
        return false;
    }
    const QString path = pathIn(cleanFolder, *record, u".journal"_s);
    if (!QFileInfo(path).isFile()) {
        refusal.reason = Reason::NoJournal;
        refusal.id = record->id;
        refusal.folder = cleanFolder;
        return false;
    }
    found = { *record, path };
    return true;
}

std::unique_ptr<ResultsStore::Journal> FolderStore::resumeJournal(
    const Resumable &found, const QDateTime &at, Record &record, ResumeRefusal &refusal)
{
    refusal = {};
    return FolderJournal::resume(
        QDir::cleanPath(m_directories.value(0)), found, at, m_keys, record, refusal);
}

ResultsStore::~ResultsStore() = default;

ResultsStore::Reading ResultsStore::read() const
{
    return read(ReadRequest());
}
ResultsStore::Journal::~Journal() = default;

std::unique_ptr<ResultsStore> ResultsStore::open(const QStringList &locations)
{
    return std::make_unique<FolderStore>(locations);
}

std::unique_ptr<ResultsStore> ResultsStore::open(const QString &location)
{
    return std::make_unique<FolderStore>(location);
}
