// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSupport.h"

#include <QFileInfo>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace Cli {

bool folderMissing(const RecordStore &store, QTextStream &err)
{
    if (store.exists())
        return false;
    if (QFileInfo::exists(store.directory()))
        err << u"kvir-results: "_s << store.directory() << u" is not a folder\n"_s;
    else
        err << u"kvir-results: no results folder at "_s << store.directory() << u'\n';
    return true;
}

int reportDamaged(QTextStream &err, const RecordStore::Loaded &loaded)
{
    for (const QString &error : loaded.errors)
        err << u"kvir-results: damaged record "_s << error << u'\n';
    return loaded.errors.isEmpty() ? ExitOk : ExitFailure;
}

QString printable(const QString &text)
{
    QString result = text;
    for (QChar &character : result) {
        if (character.category() == QChar::Other_Control)
            character = u' ';
    }
    return result;
}

} // namespace Cli
