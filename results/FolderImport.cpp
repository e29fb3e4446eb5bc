// SPDX-License-Identifier: GPL-3.0-or-later
// The folder store's import: copying the records and journals of other
// folders (a USB stick, another PC's results folder) into the results folder.
// kvir-results import and the practitioner's window both do it through
// ResultsStore::importFrom(), so they copy alike.
#include "results/FolderStore.h"

#include "platform/system/FileSystem.h"
#include "results/DurableFile.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace

bool FolderStore::importFrom(const QStringList &sources, ImportSummary &summary,
    QList<ResultsError> &failure, qsizetype budget)
{
    // One copy of the assessment being decided, read again.
    struct Candidate
    {
        const Copy *copy;
        Record record;
        QByteArray content;
    };

    summary = {};
    failure.clear();
    const QString target = m_directories.value(0);
    ResultsError error;
    if (!FileSystem::prepareFolder(target, into(error))) {
        error.step = ResultsError::Step::Prepare;
        failure << error;
        return false;
    }

    // The target first: its copies are what the results folder already has.
    FolderStore store(QStringList { target } + sources);
    store.setKeys(m_keys);
    constexpr qsizetype InTarget = 0;
    QList<ResultsError> decided; // conflicts and failed copies, in the order of the ids
    const auto decide = [&](const QList<Copy> &copies) {
        std::vector<const Copy *> incoming;
        for (const Copy &copy : copies) {
            if (copy.folder == InTarget)
                continue;
            if (copy.running)
                ++summary.running;
            else
                incoming.push_back(&copy);
        }
        if (incoming.empty())
            return;
        // Which copies count, as read() decides it: the records when there is
        // one, the journals otherwise. A running test's journal in the target
        // holds the assessment there, but changes as it is read: it is
        // compared with nothing.
        const bool records = std::any_of(
            copies.begin(), copies.end(), [](const Copy &copy) { return !copy.journal; });
        bool held = false;
        std::vector<Candidate> counted;
        for (const Copy &copy : copies) {
            if (copy.journal == records || (copy.running && copy.folder != InTarget))
                continue;
            if (copy.folder == InTarget)
                held = true;
            if (copy.running)
                continue;
            Candidate candidate { &copy, {}, {} };
            ResultsError reason;
            // A file damaged or gone since it was listed counts as it now is.
            if (!readCopy(copy, candidate.record, candidate.content, reason)) {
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
        // A sealed copy that no key here opens is the same assessment only as
        // the same bytes; it cannot be compared with one that was opened.
        const Candidate &first = counted.front();
        const bool agree
            = std::all_of(counted.begin(), counted.end(), [&first](const Candidate &candidate) {
                  if (candidate.copy->unopened || first.copy->unopened)
                      return candidate.copy->unopened == first.copy->unopened
                          && candidate.content == first.content;
                  return candidate.record.sameContent(first.record);
              });
        if (!agree) {
            ResultsError differing;
            differing.kind = ResultsError::Kind::DifferingCopies;
            differing.step = ResultsError::Step::Copy;
            differing.id = first.record.id;
            for (const Candidate &candidate : counted)
                differing.copies << candidate.copy->shownName;
            decided << differing;
            summary.differing += int(incoming.size());
            return;
        }
        // The first copy that counts is copied, unless the target has it.
        bool copied = false;
        for (const Copy *copy : incoming) {
            const auto found = std::find_if(counted.begin(), counted.end(),
                [copy](const Candidate &candidate) { return candidate.copy == copy; });
            if (held || copied || found == counted.end()) {
                ++summary.present;
                continue;
            }
            copied = true;
            // An unopened copy keeps the name it has, which is in the
            // program's form: its id and start are all that is known of it.
            const QString name = QFileInfo(copy->path).fileName();
            const QString path
                = QDir(target).filePath(copy->unopened ? name.left(name.lastIndexOf(u'.'))
                            + (copy->journal ? u".journal"_s : u".json"_s)
                                                       : targetName(found->record, copy->journal));
            ResultsError writeError;
            if (DurableFile::writeNew(path, found->content, writeError)) {
                ++summary.added;
                if (copy->unopened)
                    ++summary.unchecked;
            } else {
                writeError.step = ResultsError::Step::Copy;
                writeError.source = copy->shownName;
                decided << writeError;
                ++summary.failed;
            }
        }
    };
    const Visited visited = store.forEachAssessment(decide, QDir::tempPath(), budget);
    if (!visited.unlisted.isEmpty()) {
        failure = visited.unlisted;
        return false;
    }
    if (visited.failure.failed()) {
        failure << visited.failure;
        return false;
    }
    for (const Visited::Error &found : visited.errors) {
        // The target's own damage is not the import's to report.
        if (found.folder != InTarget) {
            summary.errors << found.error;
            ++summary.damaged;
        }
    }
    summary.errors << decided;
    return true;
}

// An export from folders into a folder is the other folder's import of them.
bool FolderStore::exportTo(
    const QString &folder, ImportSummary &summary, QList<ResultsError> &failure) const
{
    return FolderStore(folder).importFrom(m_directories, summary, failure);
}
