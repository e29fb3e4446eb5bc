// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/CampaignFile.h"

#include "platform/system/FileSystem.h"
#include "reports/Comparison.h"
#include "reports/ErrorText.h"
#include "results/DurableFile.h"
#include "results/Record.h"

#include <QDir>
#include <QFile>
#include <QLockFile>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Another program of the practitioner's changing a campaign holds the lock
// for moments; one that holds it longer is stuck.
constexpr int LockWaitMs = 15000;

// Campaign files are bounded by what a practitioner types: one larger than
// this is no campaign of ours, and is not read whole into memory.
constexpr qint64 LargestFile = 64 * 1024 * 1024;

bool readOne(const QString &path, Campaign &campaign, QString &error)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = shown + u": "_s + file.errorString();
        return false;
    }
    if (file.size() > LargestFile) {
        error = shown + u": слишком большой файл"_s;
        return false;
    }
    QString reason;
    if (!Campaign::fromJson(file.readAll(), campaign, reason)) {
        error = u"поврежден файл кампании "_s + shown + u": "_s + reason;
        return false;
    }
    return true;
}

bool writeOne(const QString &path, const Campaign &campaign, QString &error)
{
    ResultsError failed;
    if (!DurableFile::write(path, campaign.toJson(), DurableFile::OwnerOnly, failed)) {
        error = ErrorText::written(failed);
        return false;
    }
    return true;
}

} // namespace

namespace CampaignFile {

QString folderIn(const QString &practitionerFolder)
{
    return QDir(practitionerFolder).filePath(u"campaigns"_s);
}

bool readAll(const QString &practitionerFolder, QList<Entry> &entries, QString &error)
{
    entries.clear();
    const QDir folder(folderIn(practitionerFolder));
    if (!folder.exists())
        return true;
    // Hidden names are DurableFile's temporary files, passed over.
    const QStringList names
        = folder.entryList({ u"*.json"_s }, QDir::Files | QDir::Readable, QDir::Name);
    const QStringList all = folder.entryList({ u"*.json"_s }, QDir::Files, QDir::Name);
    if (names.size() != all.size()) {
        error = u"%1: не все файлы кампаний можно прочитать"_s.arg(
            QDir::toNativeSeparators(folder.path()));
        return false;
    }
    for (const QString &name : names) {
        Entry entry;
        entry.path = folder.filePath(name);
        if (!readOne(entry.path, entry.campaign, error)) {
            entries.clear();
            return false;
        }
        entries << entry;
    }
    std::stable_sort(entries.begin(), entries.end(),
        [](const Entry &a, const Entry &b) { return a.campaign.created > b.campaign.created; });
    return true;
}

bool find(const QList<Entry> &entries, const QString &name, const Entry *&found, QString &error)
{
    found = nullptr;
    if (entries.isEmpty()) {
        error = u"нет ни одной кампании (kvir-results campaign new)"_s;
        return false;
    }
    if (name.isEmpty()) {
        found = &entries.first();
        return true;
    }
    const QString wanted = Comparison::normalizedName(name);
    for (const Entry &entry : entries) {
        if (Comparison::normalizedName(entry.campaign.name) == wanted) {
            found = &entry;
            return true;
        }
    }
    error = u"нет кампании «%1»"_s.arg(name);
    return false;
}

bool create(
    const QString &practitionerFolder, const Campaign &campaign, QString &path, QString &error)
{
    const QString folder = folderIn(practitionerFolder);
    if (FileError failed; !FileSystem::prepareFolder(folder, failed)) {
        error = ErrorText::written(failed);
        return false;
    }
    // Names are checked and the file made under one lock of the folder, so
    // that two campaigns of one name cannot be made at once.
    QLockFile lock(QDir(folder).filePath(u".campaigns.lock"_s));
    if (!lock.tryLock(LockWaitMs)) {
        error = u"%1 занята другой программой"_s.arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QList<Entry> entries;
    if (!readAll(practitionerFolder, entries, error))
        return false;
    const Entry *existing = nullptr;
    QString unused;
    if (find(entries, campaign.name, existing, unused)) {
        error = u"кампания «%1» уже есть"_s.arg(campaign.name);
        return false;
    }
    // The file is named for the time and a random id, never for the typed name.
    path = QDir(folder).filePath(
        RecordFormat::fileStem(campaign.created, RecordFormat::newId(campaign.created).left(8))
        + u".json"_s);
    ResultsError failed;
    DurableFile file(path, DurableFile::OwnerOnly, DurableFile::Existing::Refuse);
    if (!file.commit(campaign.toJson(), failed)) {
        error = ErrorText::written(failed);
        return false;
    }
    return true;
}

bool change(const QString &path, const std::function<bool(Campaign &, QString &)> &edit,
    Campaign &changed, QString &error)
{
    QLockFile lock(path + u".lock"_s);
    if (!lock.tryLock(LockWaitMs)) {
        error = u"%1 занят другой программой"_s.arg(QDir::toNativeSeparators(path));
        return false;
    }
    Campaign campaign;
    if (!readOne(path, campaign, error) || !edit(campaign, error)
        || !writeOne(path, campaign, error))
        return false;
    changed = campaign;
    return true;
}

} // namespace CampaignFile
