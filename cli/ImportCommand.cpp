// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportCommand.h"

#include "CliSupport.h"
#include "DurableFile.h"
#include "FileSystem.h"
#include "RecordStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace Cli;

namespace {

struct Counts
{
    int added = 0;
    int present = 0;
    int damaged = 0;
    int failed = 0;
};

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

// Each id is decided over the target's copies and the sources' together, so
// that the results folder never ends up holding two different records under
// one id: such a conflict is named, and nothing of that id is copied.
int runImportCommand(
    const QString &target, const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    const QString usage = u" (see kvir-results --help)\n"_s;
    if (arguments.isEmpty()) {
        err << u"kvir-results: import needs a folder to copy from"_s << usage;
        return ExitUsage;
    }
    for (const QString &argument : arguments) {
        if (argument.startsWith(u'-')) {
            err << u"kvir-results: import does not take "_s << printable(argument) << usage;
            return ExitUsage;
        }
    }
    if (folderMissing(RecordStore(arguments), err))
        return ExitFailure;
    QString error;
    if (!FileSystem::prepareFolder(target, error)) {
        err << u"kvir-results: cannot import into "_s << printable(error) << u'\n';
        return ExitFailure;
    }

    const RecordStore::Scan present = RecordStore::scan(target, true);
    QList<RecordStore::Scan> sources;
    QStringList errors;
    for (const QString &source : arguments) {
        sources << RecordStore::scan(source, true);
        errors << sources.last().errors;
    }
    Counts counts;
    counts.damaged = int(errors.size());

    QStringList ids;
    QHash<QString, QList<const RecordStore::File *>> inTarget;
    QHash<QString, QList<const RecordStore::File *>> toImport;
    for (const RecordStore::File &file : present.files)
        inTarget[file.record.id] << &file;
    for (const RecordStore::Scan &scanned : std::as_const(sources)) {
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
            errors << u"conflicting copies of record %1 (%2): they differ, and none is copied"_s
                          .arg(id, names.join(u", "_s));
            counts.damaged += int(incoming.size());
            continue;
        }
        // The first copy that counts is copied, unless the target has it.
        const bool held = std::any_of(counted.begin(), counted.end(),
            [&incoming](const RecordStore::File *file) { return !incoming.contains(file); });
        bool copied = false;
        for (const RecordStore::File *file : incoming) {
            if (held || copied || !counted.contains(file)) {
                ++counts.present;
                continue;
            }
            copied = true;
            const QString path = QDir(target).filePath(targetName(*file));
            if (DurableFile::writeNew(path, file->content, error)) {
                ++counts.added;
            } else {
                errors << u"cannot copy %1: %2"_s.arg(file->shownName, error);
                ++counts.failed;
            }
        }
    }

    reportDamaged(err, errors);
    out << u"Imported into "_s << shownPath(target) << u": "_s << counts.added << u" added, "_s
        << counts.present << u" already present, "_s << counts.damaged << u" damaged"_s;
    if (counts.failed > 0)
        out << u", "_s << counts.failed << u" not copied"_s;
    out << u'\n';
    return counts.damaged + counts.failed > 0 ? ExitFailure : ExitOk;
}
