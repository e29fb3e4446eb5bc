// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "campaigns/Campaign.h"

#include <QList>
#include <QString>

#include <functional>

// Where the practitioner's campaigns are kept: one file each, "campaigns/" in
// the practitioner's own folder (ResultsLocation::practitionerFolder()), beside
// the practitioner's key and the log of the pages handed out, never in a
// results folder that participants reach. Readable by its owner only; every
// change is made under a lock, on the file read again, and written whole as
// every file of ours is (DurableFile), so that the window and kvir-results may
// change one campaign at the same time without losing either's change.
namespace CampaignFile {

struct Entry
{
    QString path;
    Campaign campaign;
};

// The folder in `practitionerFolder`.
QString folderIn(const QString &practitionerFolder);

// Every campaign there, the newest made first. False, with why, when the
// folder cannot be read or a file is damaged: nothing is then laid over the
// records, as a half-read set of corrections would count some records wrong.
bool readAll(const QString &practitionerFolder, QList<Entry> &entries, QString &error);

// The campaign named `name` (any case), or the newest made when `name` is
// empty; false, with why, when there is none or the name is not one.
bool find(const QList<Entry> &entries, const QString &name, const Entry *&found, QString &error);

// A new campaign's file; refused when one of that name is there already.
bool create(
    const QString &practitionerFolder, const Campaign &campaign, QString &path, QString &error);

// Changes the campaign at `path`: read again under the lock, handed to `edit`,
// and written back when it returns true. `edit` says why it refused in its
// error; the file is then left as it was.
bool change(const QString &path, const std::function<bool(Campaign &, QString &)> &edit,
    Campaign &changed, QString &error);

} // namespace CampaignFile
