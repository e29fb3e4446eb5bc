// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/Libpq.h"

#include <QLibrary>

using namespace Qt::Literals::StringLiterals;

namespace {

// Looks up libpq's functions at run time and keeps them in one table for the process. load() and
// loaded() both go through loadedLibrary(), which calls open() once and keeps its outcome; open()
// has resolve() look up each function by name. load() has to come first and give a table, since
// loaded() returns a reference and has no way to report a failure.
template <typename Function>
bool resolve(QLibrary &library, const char *name, Function &function, QString &why)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        why = u"%1 has no %2"_s.arg(library.fileName(), QString::fromLatin1(name));
    return function != nullptr;
}

} // namespace

std::unique_ptr<const Libpq> Libpq::open(const QString &file, QString &why)
{
    // Left loaded when it goes out of scope: the functions stay valid for as
    // long as the process runs.
    QLibrary library(file);
    if (!library.load()) {
        why = u"libpq could not be loaded: %1"_s.arg(library.errorString());
        return nullptr;
    }
    auto table = std::make_unique<Libpq>();
// The field's name is also the name looked up, so the two cannot drift apart. The first function
// that is missing ends open() with `why` naming it, so a table that is returned has no null entry.
#define KVIR_RESOLVE(function)                                                                     \
    if (!resolve(library, #function, table->function, why))                                        \
        return nullptr;
    KVIR_RESOLVE(PQbackendPID)
    KVIR_RESOLVE(PQcancel)
    KVIR_RESOLVE(PQclear)
    KVIR_RESOLVE(PQconnectdbParams)
    KVIR_RESOLVE(PQconnectionNeedsPassword)
    KVIR_RESOLVE(PQconninfo)
    KVIR_RESOLVE(PQconninfoFree)
    KVIR_RESOLVE(PQconninfoParse)
    KVIR_RESOLVE(PQconsumeInput)
    KVIR_RESOLVE(PQdb)
    KVIR_RESOLVE(PQerrorMessage)
    KVIR_RESOLVE(PQfinish)
    KVIR_RESOLVE(PQflush)
    KVIR_RESOLVE(PQfreeCancel)
    KVIR_RESOLVE(PQfreemem)
    KVIR_RESOLVE(PQgetCancel)
    KVIR_RESOLVE(PQgetisnull)
    KVIR_RESOLVE(PQgetlength)
    KVIR_RESOLVE(PQgetResult)
    KVIR_RESOLVE(PQgetvalue)
    KVIR_RESOLVE(PQhost)
    KVIR_RESOLVE(PQisBusy)
    KVIR_RESOLVE(PQntuples)
    KVIR_RESOLVE(PQport)
    KVIR_RESOLVE(PQresultErrorField)
    KVIR_RESOLVE(PQresultErrorMessage)
    KVIR_RESOLVE(PQresultStatus)
    KVIR_RESOLVE(PQsendQuery)
    KVIR_RESOLVE(PQsendQueryParams)
    KVIR_RESOLVE(PQsetNoticeProcessor)
    KVIR_RESOLVE(PQsetSingleRowMode)
    KVIR_RESOLVE(PQsetnonblocking)
    KVIR_RESOLVE(PQsocket)
    KVIR_RESOLVE(PQstatus)
    KVIR_RESOLVE(PQuser)
#undef KVIR_RESOLVE
    return table;
}

namespace {

struct Loaded
{
    std::unique_ptr<const Libpq> table;
    QString why;
};

// Loaded once, by whichever thread asks first; the others wait for it.
const Loaded &loadedLibrary()
{
    // A failure is kept just as a success is: once the library could not be loaded, later calls
    // give the same reason and do not try again.
    static const Loaded loaded = [] {
        Loaded made;
        // The file as the build found it: libpq's soname on Linux, its DLL
        // beside the programs on Windows.
        made.table = Libpq::open(QStringLiteral(KVIR_LIBPQ_FILE), made.why);
        return made;
    }();
    return loaded;
}

} // namespace

const Libpq *Libpq::load(QString &why)
{
    const Loaded &loaded = loadedLibrary();
    // `why` is left as the caller had it when there is a table.
    if (!loaded.table)
        why = loaded.why;
    return loaded.table.get();
}

const Libpq &Libpq::loaded()
{
    const Loaded &loaded = loadedLibrary();
    Q_ASSERT(loaded.table);
    return *loaded.table;
}
