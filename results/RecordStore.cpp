// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordStore.h"

#include "FileSystem.h"

#include <QDir>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>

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

RecordStore::Scan RecordStore::scan(const QString &folder, bool namedByPath)
{
    Scan scanned;
    const QDir dir(folder);
    // Everything so named, not only plain files: a FIFO or a folder called
    // like a record is named as refused instead of passed over in silence.
    const QStringList names = dir.entryList({ u"*.json"_s, u"*.journal"_s },
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        File file;
        file.path = dir.filePath(name);
        file.shownName = namedByPath ? QDir::toNativeSeparators(file.path) : name;
        file.journal = name.endsWith(u".journal"_s, Qt::CaseInsensitive);

        QString reason;
        switch (FileSystem::readRegularFile(file.path, LargestFile, file.content, reason)) {
        case FileSystem::ReadOutcome::Vanished:
            continue;
        case FileSystem::ReadOutcome::Refused:
            scanned.errors << file.shownName + u" not read: "_s + reason;
            continue;
        case FileSystem::ReadOutcome::Read:
            break;
        }
        if (file.journal && RecordFormat::journalIsEmpty(file.content))
            continue;
        const bool ok = file.journal ? RecordFormat::fromJournal(file.content, file.record, reason)
                                     : RecordFormat::fromJson(file.content, file.record, reason);
        if (!ok) {
            scanned.errors << u"damaged record "_s + file.shownName + u": "_s + reason;
            continue;
        }
        file.record.fileName = file.shownName;
        scanned.files << file;
    }
    return scanned;
}

RecordStore::Loaded RecordStore::load() const
{
    Loaded loaded;
    const bool namedByPath = m_directories.size() > 1;
    QList<File> files;
    for (const QString &directory : m_directories) {
        Scan scanned = scan(directory, namedByPath);
        files << scanned.files;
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
