// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordStore.h"

#include "FileSystem.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <optional>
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

// What reading one file came to: a file, an error line, or neither (passed over).
struct Outcome
{
    std::optional<RecordStore::File> file;
    QString error;
};

Outcome readOne(const QDir &dir, const QString &name, bool namedByPath, bool keepContent)
{
    Outcome outcome;
    RecordStore::File file;
    file.path = dir.filePath(name);
    file.shownName = namedByPath ? QDir::toNativeSeparators(file.path) : name;
    file.journal = name.endsWith(u".journal"_s, Qt::CaseInsensitive);

    QString reason;
    switch (FileSystem::readRegularFile(file.path, RecordStore::LargestFile, file.content, reason)) {
    case FileSystem::ReadOutcome::Vanished:
        return outcome;
    case FileSystem::ReadOutcome::Refused:
        outcome.error = file.shownName + u" not read: "_s + reason;
        return outcome;
    case FileSystem::ReadOutcome::Read:
        break;
    }
    if (file.journal && RecordFormat::journalIsEmpty(file.content))
        return outcome;
    const bool ok = file.journal ? RecordFormat::fromJournal(file.content, file.record, reason)
                                 : RecordFormat::fromJson(file.content, file.record, reason);
    if (!ok) {
        outcome.error = u"damaged record "_s + file.shownName + u": "_s + reason;
        return outcome;
    }
    file.record.fileName = file.shownName;
    if (!keepContent)
        file.content = QByteArray();
    outcome.file = std::move(file);
    return outcome;
}

bool anyName(const QString &, const QString &)
{
    return true;
}

// A name the program gives ("<yyyyMMdd-HHmmss>-<id>.json" or ".journal") holds
// an assessment of that id; any other name may hold any.
bool mayHold(const QString &name, const QString &wanted)
{
    static const QRegularExpression Stem(
        QRegularExpression::anchoredPattern(u"\\d{8}-\\d{6}-([0-9a-f]{32})"_s));
    const QRegularExpressionMatch match = Stem.match(name.left(name.lastIndexOf(u'.')));
    return !match.hasMatch() || match.capturedView(1).startsWith(wanted);
}

} // namespace

RecordStore::Scan RecordStore::scan(const QString &folder, bool namedByPath, bool keepContent)
{
    return scanNames(folder, namedByPath, keepContent, anyName, QString());
}

RecordStore::Scan RecordStore::scanNames(const QString &folder, bool namedByPath,
    bool keepContent, NameFilter filter, const QString &wanted)
{
    const QDir dir(folder);
    // Everything so named, not only plain files: a FIFO or a folder called
    // like a record is named as refused instead of passed over in silence.
    QStringList names = dir.entryList({ u"*.json"_s, u"*.journal"_s },
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.removeIf([&](const QString &name) { return !filter(name, wanted); });

    // Reading and checking a file is independent of every other: the files are
    // shared among the cores, each outcome kept in its file's place, so that
    // the order is the names' whatever thread finished first.
    const qsizetype count = names.size();
    std::vector<Outcome> outcomes(static_cast<std::size_t>(count));
    std::atomic<qsizetype> next { 0 };
    auto work = [&] {
        for (qsizetype index = next++; index < count; index = next++)
            outcomes[std::size_t(index)] = readOne(dir, names.at(index), namedByPath, keepContent);
    };
    constexpr qsizetype FilesPerThread = 64;
    const int threads = int(std::clamp<qsizetype>(
        (count + FilesPerThread - 1) / FilesPerThread, 1, QThread::idealThreadCount()));
    {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        for (int thread = 1; thread < threads; ++thread)
            pool.start(work);
        work();
        pool.waitForDone();
    }

    Scan scanned;
    for (Outcome &outcome : outcomes) {
        if (outcome.file)
            scanned.files << std::move(*outcome.file);
        else if (!outcome.error.isEmpty())
            scanned.errors << outcome.error;
    }
    return scanned;
}

RecordStore::Loaded RecordStore::load() const
{
    return loadFiltered(anyName, QString());
}

RecordStore::Loaded RecordStore::loadMatching(const QString &idOrPrefix) const
{
    return loadFiltered(mayHold, idOrPrefix.trimmed().toLower());
}

RecordStore::Loaded RecordStore::loadFiltered(NameFilter filter, const QString &wanted) const
{
    Loaded loaded;
    const bool namedByPath = m_directories.size() > 1;
    QList<File> files;
    for (const QString &directory : m_directories) {
        Scan scanned = scanNames(directory, namedByPath, false, filter, wanted);
        files << std::move(scanned.files);
        loaded.errors << scanned.errors;
    }

    // Copies of one assessment, in the order they were found.
    QStringList ids;
    QHash<QString, QList<const File *>> copies;
    for (const File &file : std::as_const(files)) {
        if (!copies.contains(file.record.id))
            ids << file.record.id;
        copies[file.record.id] << &file;
    }
    for (const QString &id : std::as_const(ids)) {
        const QList<const File *> &all = copies[id];
        QList<const File *> chosen;
        for (const File *file : all) {
            if (!file->journal)
                chosen << file;
        }
        if (chosen.isEmpty())
            chosen = all;
        const Record &first = chosen.first()->record;
        const bool agree = std::all_of(chosen.begin(), chosen.end(),
            [&first](const File *file) { return file->record.sameContent(first); });
        if (agree) {
            loaded.records << first;
            continue;
        }
        QStringList names;
        for (const File *file : std::as_const(chosen))
            names << file->shownName;
        loaded.errors << u"conflicting copies of record %1 (%2): they differ, and none is used"_s
                             .arg(id, names.join(u", "_s));
    }
    std::stable_sort(loaded.records.begin(), loaded.records.end(),
        [](const Record &a, const Record &b) { return a.started < b.started; });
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
    error = matches > 1 ? u"id %1 matches more than one record; give more of it"_s.arg(idOrPrefix)
                        : u"no record with id %1"_s.arg(idOrPrefix);
    return nullptr;
}
