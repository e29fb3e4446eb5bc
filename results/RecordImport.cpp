// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordImport.h"

#include "DurableFile.h"
#include "FileSystem.h"
#include "RecordStore.h"

#include <QDir>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The copy gets the name the program itself would have given it, whatever the
// file was renamed to on its way here.
QString targetName(const Record &record, bool journal)
{
    return RecordFormat::fileStem(record.started, record.id)
        + (journal ? u".journal"_s : u".json"_s);
}

// One copy of the assessment being decided, read again.
struct Candidate
{
    const RecordStore::Copy *copy;
    Record record;
    QByteArray content;
};

} // namespace

namespace RecordImport {

bool run(const QString &target, const QStringList &sources, Summary &summary, QString &error,
    qsizetype budget)
{
    summary = {};
    if (!FileSystem::prepareFolder(target, error)) {
        error = u"папка результатов "_s + error;
        return false;
    }

    // The target first: its copies are what the results folder already has.
    const RecordStore store(QStringList { target } + sources);
    constexpr qsizetype InTarget = 0;
    QStringList decided; // conflicts and failed copies, in the order of the ids
    const auto decide = [&](const QList<RecordStore::Copy> &copies) {
        std::vector<const RecordStore::Copy *> incoming;
        for (const RecordStore::Copy &copy : copies) {
            if (copy.folder == InTarget)
                continue;
            if (copy.running)
                ++summary.running;
            else
                incoming.push_back(&copy);
        }
        if (incoming.empty())
            return;
        // Which copies count, as RecordStore::load() decides it: the records
        // when there is one, the journals otherwise. A running test's journal
        // in the target holds the assessment there, but changes as it is read:
        // it is compared with nothing.
        const bool records = std::any_of(copies.begin(), copies.end(),
            [](const RecordStore::Copy &copy) { return !copy.journal; });
        bool held = false;
        std::vector<Candidate> counted;
        for (const RecordStore::Copy &copy : copies) {
            if (copy.journal == records || (copy.running && copy.folder != InTarget))
                continue;
            if (copy.folder == InTarget)
                held = true;
            if (copy.running)
                continue;
            Candidate candidate { &copy, {}, {} };
            QString reason;
            // A file damaged or gone since it was listed counts as it now is.
            if (!RecordStore::readCopy(copy, candidate.record, candidate.content, reason)) {
                if (copy.folder != InTarget) {
                    decided << reason;
                    ++summary.damaged;
                    incoming.erase(std::find(incoming.begin(), incoming.end(), &copy));
                }
                continue;
            }
            counted.push_back(std::move(candidate));
        }
        if (counted.empty()) {
            summary.present += int(incoming.size());
            return;
        }
        const Record &first = counted.front().record;
        const bool agree = std::all_of(counted.begin(), counted.end(),
            [&first](const Candidate &candidate) { return candidate.record.sameContent(first); });
        if (!agree) {
            QStringList names;
            for (const Candidate &candidate : counted)
                names << candidate.copy->shownName;
            decided << u"разные копии оценки %1 (%2): они различаются, ни одна не скопирована"_s
                           .arg(first.id, names.join(u", "_s));
            summary.differing += int(incoming.size());
            return;
        }
        // The first copy that counts is copied, unless the target has it.
        bool copied = false;
        for (const RecordStore::Copy *copy : incoming) {
            const auto found = std::find_if(counted.begin(), counted.end(),
                [copy](const Candidate &candidate) { return candidate.copy == copy; });
            if (held || copied || found == counted.end()) {
                ++summary.present;
                continue;
            }
            copied = true;
            const QString path = QDir(target).filePath(targetName(found->record, copy->journal));
            QString writeError;
            if (DurableFile::writeNew(path, found->content, writeError)) {
                ++summary.added;
            } else {
                decided << u"не удалось скопировать %1: %2"_s.arg(copy->shownName, writeError);
                ++summary.failed;
            }
        }
    };
    const RecordStore::Visited visited = store.forEachAssessment(decide, QDir::tempPath(), budget);
    if (!visited.unlisted.isEmpty()) {
        error = visited.unlisted.join(u"; "_s);
        return false;
    }
    if (!visited.failure.isEmpty()) {
        error = u"не удалось упорядочить оценки: "_s + visited.failure;
        return false;
    }
    for (const RecordStore::Visited::Error &found : visited.errors) {
        // The target's own damage is not the import's to report.
        if (found.folder != InTarget) {
            summary.errors << found.line;
            ++summary.damaged;
        }
    }
    summary.errors << decided;
    return true;
}

} // namespace RecordImport
