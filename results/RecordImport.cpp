// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordImport.h"

#include "DurableFile.h"
#include "FileSystem.h"
#include "RecordStore.h"

#include <QDir>
#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The copy gets the name the program itself would have given it, whatever the
// file was renamed to on its way here.
QString targetName(const RecordStore::File &file)
{
    return RecordFormat::fileStem(file.record.started, file.record.id)
        + (file.journal ? u".journal"_s : u".json"_s);
}

// Which copies of one assessment count, as RecordStore::load() decides it: the
// records when there is one, the journals otherwise.
QList<const RecordStore::File *> candidates(const QList<const RecordStore::File *> &copies)
{
    QList<const RecordStore::File *> records;
    for (const RecordStore::File *file : copies) {
        if (!file->journal)
            records << file;
    }
    return records.isEmpty() ? copies : records;
}

} // namespace

namespace RecordImport {

bool run(const QString &target, const QStringList &sources, Summary &summary, QString &error)
{
    summary = {};
    if (!FileSystem::prepareFolder(target, error))
        return false;

    const RecordStore::Scan present = RecordStore::scan(target, true);
    QList<RecordStore::Scan> scans;
    for (const QString &source : sources) {
        scans << RecordStore::scan(source, true);
        summary.errors << scans.last().errors;
    }
    summary.damaged = int(summary.errors.size());

    QStringList ids;
    QHash<QString, QList<const RecordStore::File *>> inTarget;
    QHash<QString, QList<const RecordStore::File *>> toImport;
    for (const RecordStore::File &file : present.files)
        inTarget[file.record.id] << &file;
    for (const RecordStore::Scan &scanned : std::as_const(scans)) {
        for (const RecordStore::File &file : scanned.files) {
            if (!toImport.contains(file.record.id))
                ids << file.record.id;
            toImport[file.record.id] << &file;
        }
    }

    for (const QString &id : std::as_const(ids)) {
        const QList<const RecordStore::File *> &incoming = toImport[id];
        const QList<const RecordStore::File *> counted = candidates(inTarget.value(id) + incoming);
        const Record &first = counted.first()->record;
        const bool agree = std::all_of(counted.begin(), counted.end(),
            [&first](const RecordStore::File *file) { return file->record.sameContent(first); });
        if (!agree) {
            QStringList names;
            for (const RecordStore::File *file : counted)
                names << file->shownName;
            summary.errors
                << u"разные копии оценки %1 (%2): они различаются, ни одна не скопирована"_s.arg(
                       id, names.join(u", "_s));
            summary.differing += int(incoming.size());
            continue;
        }
        // The first copy that counts is copied, unless the target has it.
        const bool held = std::any_of(counted.begin(), counted.end(),
            [&incoming](const RecordStore::File *file) { return !incoming.contains(file); });
        bool copied = false;
        for (const RecordStore::File *file : incoming) {
            if (held || copied || !counted.contains(file)) {
                ++summary.present;
                continue;
            }
            copied = true;
            const QString path = QDir(target).filePath(targetName(*file));
            QString writeError;
            if (DurableFile::writeNew(path, file->content, writeError)) {
                ++summary.added;
            } else {
                summary.errors << u"не удалось скопировать %1: %2"_s.arg(
                    file->shownName, writeError);
                ++summary.failed;
            }
        }
    }
    return true;
}

} // namespace RecordImport
