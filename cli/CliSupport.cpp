// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

// Gives the commands one way of writing their complaints: a line opens with the program's name,
// goes to the stream the caller passes, and carries outside text only after printable() has
// blanked its control characters. The overloads that take a RecordStore result just unpack it for
// those that take plain lists, and these write the lines and choose the exit code.
bool folderMissing(const RecordStore &store, QTextStream &err)
{
    bool missing = false;
    for (const QString &directory : store.directories()) {
        const QFileInfo info(directory);
        if (info.isDir())
            continue;
        missing = true;
        if (info.exists())
            err << u"kvir-results: "_s << shownPath(directory) << u" — не папка\n"_s;
        else
            err << u"kvir-results: нет папки результатов "_s << shownPath(directory) << u'\n';
    }
    return missing;
}

int reportDamaged(QTextStream &err, const QStringList &errors)
{
    // An empty list writes nothing and gives ExitOk, so a caller can keep the result as its own
    // exit code.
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
    // The result is dropped on purpose: the order failed, so the exit code is a failure even with
    // no damaged file.
    reportDamaged(err, errors);
    return ExitFailure;
}

int reportDamaged(QTextStream &err, const RecordStore::Loaded &loaded)
{
    return reportDamaged(err, loaded.errors);
}

QString printable(const QString &text)
{
    QString result = text;
    // Replaced one for one, so the length stays: "a", tab, "b" becomes "a b".
    for (QChar &character : result) {
        if (character.category() == QChar::Other_Control)
            character = u' ';
    }
    return result;
}

QString printableLines(const QString &text)
{
    QString result = text;
    for (QChar &character : result) {
        if (character != u'\n' && character.category() == QChar::Other_Control)
            character = u' ';
    }
    return result;
}

QString shownPath(const QString &path)
{
    return printable(QDir::toNativeSeparators(path));
}

} // namespace Cli
