// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

RecordStore::RecordStore(const QString &directory)
    : m_directory(directory)
{ }

QString RecordStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/results"_s;
}

bool RecordStore::exists() const
{
    return QFileInfo(m_directory).isDir();
}

RecordStore::Loaded RecordStore::load() const
{
    Loaded loaded;
    const QDir dir(m_directory);
    const QFileInfoList files
        = dir.entryInfoList({ u"*.json"_s, u"*.journal"_s }, QDir::Files, QDir::Name);

    QList<Record> journals;
    QSet<QString> finishedIds;
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            loaded.errors << info.fileName() + u": "_s + file.errorString();
            continue;
        }
        const QByteArray content = file.readAll();
        Record record;
        QString error;
        const bool journal = info.suffix() == u"journal"_s;
        const bool ok = journal ? RecordFormat::fromJournal(content, record, error)
                                : RecordFormat::fromJson(content, record, error);
        if (!ok) {
            loaded.errors << info.fileName() + u": "_s + error;
            continue;
        }
        record.fileName = info.fileName();
        if (journal) {
            journals << record;
        } else {
            finishedIds.insert(record.id);
            loaded.records << record;
        }
    }
    for (const Record &record : std::as_const(journals)) {
        if (!finishedIds.contains(record.id))
            loaded.records << record;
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
