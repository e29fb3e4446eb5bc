// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"

#include "FileSystem.h"
#include "TerminalText.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

int usageError(QTextStream &err, const QString &problem, const QString &usage)
{
    err << u"kvir-results: "_s << problem << u" ("_s
        << (usage.isEmpty() ? u"см. kvir-results --help"_s : usage) << u")\n"_s;
    return ExitUsage;
}

// A folder that is there but cannot be read is no empty folder: it is named,
// with the system's reason, and the command reads nothing.
bool folderMissing(const RecordStore &store, QTextStream &err)
{
    bool missing = false;
    for (const QString &directory : store.directories()) {
        QString reason;
        const FileSystem::FolderAccess access = FileSystem::folderAccess(directory, reason);
        if (access == FileSystem::FolderAccess::Listable)
            continue;
        missing = true;
        if (access == FileSystem::FolderAccess::Refused)
            err << u"kvir-results: папка "_s << shownPath(directory) << u" не прочитана: "_s
                << printable(reason) << u'\n';
        else if (QFileInfo(directory).exists())
            err << u"kvir-results: "_s << shownPath(directory) << u" — не папка\n"_s;
        else
            err << u"kvir-results: нет папки результатов "_s << shownPath(directory) << u'\n';
    }
    return missing;
}

int reportDamaged(QTextStream &err, const QStringList &errors)
{
    for (const QString &error : errors)
        err << u"kvir-results: "_s << printable(error) << u'\n';
    return errors.isEmpty() ? ExitOk : ExitFailure;
}

int orderFailed(QTextStream &err, const RecordStore::Kept &kept)
{
    return orderFailed(err, kept.failure(), kept.errors);
}

int orderFailed(QTextStream &err, const QString &failure, const QStringList &errors)
{
    err << u"kvir-results: не удалось упорядочить оценки: "_s << printable(failure) << u'\n';
    reportDamaged(err, errors);
    return ExitFailure;
}

int reportDamaged(QTextStream &err, const RecordStore::Loaded &loaded)
{
    return reportDamaged(err, loaded.errors);
}

QString printable(const QString &text)
{
    return TerminalText::printable(text);
}

QString printableLines(const QString &text)
{
    return TerminalText::printableLines(text);
}

QString shownPath(const QString &path)
{
    return printable(QDir::toNativeSeparators(path));
}

} // namespace Cli
