// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <memory>

#include <libpq-fe.h>

// libpq's functions as this program calls them, from the library loaded the
// first time a server is named rather than with the program. libpq brings
// TLS, Kerberos and LDAP with it: loading and relocating them at every start
// was a sixth of the participant's window's start-up and 5 MiB of its memory,
// for a server that most places never name. The functions keep libpq's own
// names. One table serves the whole process, from any thread; the library is
// never unloaded.
struct Libpq
{
    // The table, loading the library on the first call; null when it cannot
    // be loaded or lacks a function, `why` then saying so.
    static const Libpq *load(QString &why);
    // The table once load() has given it: whatever holds a connection or a
    // result of libpq's had it.
    static const Libpq &loaded();
    // A table from the library `file` (a file name the system's loader
    // searches for, or a path), for load() and for tests; null with the
    // reason when it cannot be loaded or lacks a function.
    static std::unique_ptr<const Libpq> open(const QString &file, QString &why);

    decltype(&::PQbackendPID) PQbackendPID = nullptr;
    decltype(&::PQcancel) PQcancel = nullptr;
    decltype(&::PQclear) PQclear = nullptr;
    decltype(&::PQconnectdbParams) PQconnectdbParams = nullptr;
    decltype(&::PQconnectionNeedsPassword) PQconnectionNeedsPassword = nullptr;
    decltype(&::PQconninfo) PQconninfo = nullptr;
    decltype(&::PQconninfoFree) PQconninfoFree = nullptr;
    decltype(&::PQconninfoParse) PQconninfoParse = nullptr;
    decltype(&::PQconsumeInput) PQconsumeInput = nullptr;
    decltype(&::PQdb) PQdb = nullptr;
    decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
    decltype(&::PQfinish) PQfinish = nullptr;
    decltype(&::PQflush) PQflush = nullptr;
    decltype(&::PQfreeCancel) PQfreeCancel = nullptr;
    decltype(&::PQfreemem) PQfreemem = nullptr;
    decltype(&::PQgetCancel) PQgetCancel = nullptr;
    decltype(&::PQgetisnull) PQgetisnull = nullptr;
    decltype(&::PQgetlength) PQgetlength = nullptr;
    decltype(&::PQgetResult) PQgetResult = nullptr;
    decltype(&::PQgetvalue) PQgetvalue = nullptr;
    decltype(&::PQhost) PQhost = nullptr;
    decltype(&::PQisBusy) PQisBusy = nullptr;
    decltype(&::PQntuples) PQntuples = nullptr;
    decltype(&::PQport) PQport = nullptr;
    decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage = nullptr;
    decltype(&::PQresultStatus) PQresultStatus = nullptr;
    decltype(&::PQsendQuery) PQsendQuery = nullptr;
    decltype(&::PQsendQueryParams) PQsendQueryParams = nullptr;
    decltype(&::PQsetNoticeProcessor) PQsetNoticeProcessor = nullptr;
    decltype(&::PQsetSingleRowMode) PQsetSingleRowMode = nullptr;
    decltype(&::PQsetnonblocking) PQsetnonblocking = nullptr;
    decltype(&::PQsocket) PQsocket = nullptr;
    decltype(&::PQstatus) PQstatus = nullptr;
    decltype(&::PQuser) PQuser = nullptr;
};
