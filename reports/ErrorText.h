// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsError.h"
#include "results/ResultsStore.h"

#include <QList>
#include <QString>

// The words for what went wrong with the results, made from the error's
// fields where they are shown: the one line kvir-results prints for each, and
// what the windows quote of it after their own words. Nothing reads these
// lines back: whatever decides looks at the error's kind.
namespace ErrorText {

// "поврежден файл a.json: не запись JSON", "/media/usb/x.journal: No space
// left on device", "нет оценки с id 3f2a9c", ...
QString line(const ResultsError &error);
// The lines of `errors` joined by `separator`.
QString lines(const QList<ResultsError> &errors, const QString &separator);
// What a write failed on and why: "<path>: <the system's message>".
QString written(const ResultsError &error);
// Copies that differ: "<id> (<copy>, <copy>): они различаются, ни одна не
// учтена", or "...не скопирована" for an import's.
QString differingCopies(const ResultsError &error);

// A sealed file no key here opened: "запечатана для ключа <fingerprint>, а
// ключ практика не открыт".
QString sealed(const ResultsError &error);

// A shared results folder where participants may delete or replace each
// other's files (FileSystem::othersMayRemoveFiles()), and how to mend it.
QString removableByOthers(const QString &folder);
// What went wrong with a store on a server: "нет связи с сервером db/kvir:
// <libpq's words>", ... (line() gives the same for such an error).
QString server(const ResultsError &error);

// Why an interrupted assessment cannot be taken up again, in one line.
QString resumeRefusal(const ResultsStore::ResumeRefusal &refusal);

} // namespace ErrorText
