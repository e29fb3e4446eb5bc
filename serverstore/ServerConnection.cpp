// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/ServerConnection.h"

#include "platform/system/SocketWait.h"
#include "serverstore/Libpq.h"

#include <QDeadlineTimer>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// How often a wait for the server looks at the caller's stop flag.
constexpr int PollMs = 50;

// Only where libpq's own connection or result is at hand, or once parse() or
// open() has loaded it.
const Libpq &pq()
{
    return Libpq::loaded();
}

// A null pointer reads as an empty text. libpq ends its messages with a line break, which the
// trimming takes off.
QString libpqText(const char *text)
{
    return QString::fromUtf8(text ? text : "").trimmed();
}

// The parsed keywords of a connection string; nullptr when libpq cannot read
// it, with its reason.
struct Options
{
    // Owned here: the strings that value() returns point into this array and end with it.
    PQconninfoOption *options = nullptr;
    ~Options()
    {
        if (options)
            pq().PQconninfoFree(options);
    }

    const char *value(const char *keyword) const
    {
        // The array ends with an entry whose keyword is null. A keyword that is set but empty
        // counts as not given.
        for (const PQconninfoOption *option = options; option && option->keyword; ++option) {
            if (std::strcmp(option->keyword, keyword) == 0)
                return option->val && *option->val ? option->val : nullptr;
        }
        return nullptr;
    }
};

bool isUri(QByteArrayView text)
{
    return text.startsWith("postgresql://") || text.startsWith("postgres://");
}

// A bare word is a database's name, which pq().PQconninfoParse() does not take.
bool isBareName(QByteArrayView text)
{
    return !isUri(text) && !text.contains('=');
}

// Loads the library first, because pq() may only be used once that has succeeded. A caller that
// gets false finds in `reason` either why the library is missing or what libpq has against the
// string.
bool parse(const QByteArray &conninfo, Options &options, QString &reason)
{
    if (!Libpq::load(reason))
        return false;
    char *message = nullptr;
    options.options = pq().PQconninfoParse(conninfo.constData(), &message);
    if (!options.options) {
        // libpq leaves the message null when it had no memory even for that.
        reason = message ? libpqText(message) : u"out of memory"_s;
        pq().PQfreemem(message);
        return false;
    }
    return true;
}

// Sorts an SQLSTATE into what a caller can act on. 3F000, 42883 and 42P01 are an unknown schema,
// function and table, so the store is not set up there. Classes 22 and 23 are bad data and broken
// constraints: "22001", a text too long, is Refused. An empty state ends as Other.
ServerError::Kind kindOf(const QByteArray &state)
{
    using Kind = ServerError::Kind;
    if (state == "42501")
        return Kind::NoRights;
    if (state == "3F000" || state == "42883" || state == "42P01")
        return Kind::NoSchema;
    if (state == "KV001")
        return Kind::Conflict;
    if (state == "KV002")
        return Kind::OutOfOrder;
    if (state.startsWith("22") || state.startsWith("23") || state == "54000")
        return Kind::Refused;
    // A connection that went is told by its state, not by the last error.
    return Kind::Other;
}

} // namespace

bool ServerError::transient() const
{
    switch (kind) {
    case Kind::ConnectFailed:
    case Kind::ConnectionLost:
    case Kind::TimedOut:
        return true;
    case Kind::Other:
        // Serialisation failures and deadlocks, resources running short, a
        // lock not granted, a statement cancelled.
        return sqlState.startsWith("40") || sqlState.startsWith("53") || sqlState == "55P03"
            || sqlState == "57014";
    default:
        return false;
    }
}

// Several kinds fold into one, since whoever is told needs to know what to do, not which step
// failed. The detail keeps the server's own words; the SQLSTATE is not passed on.
ResultsError resultsError(const ServerError &error, const QString &server, ResultsError::Step step)
{
    using Kind = ServerError::Kind;
    ResultsError told;
    told.step = step;
    told.path = server;
    told.detail = error.detail;
    switch (error.kind) {
    case Kind::None:
        return {};
    case Kind::BadSettings:
        told.kind = ResultsError::Kind::ServerSettings;
        break;
    case Kind::ConnectFailed:
    case Kind::ConnectionLost:
    case Kind::TimedOut:
        told.kind = ResultsError::Kind::ServerUnreachable;
        break;
    case Kind::PasswordNeeded:
        told.kind = ResultsError::Kind::ServerPasswordNeeded;
        break;
    case Kind::NoRights:
        told.kind = ResultsError::Kind::ServerNoRights;
        break;
    case Kind::NoSchema:
        told.kind = ResultsError::Kind::ServerNoStore;
        break;
    case Kind::SchemaBehind:
        told.kind = ResultsError::Kind::ServerSchemaBehind;
        break;
    case Kind::Conflict:
    case Kind::OutOfOrder:
    case Kind::Refused:
        told.kind = ResultsError::Kind::ServerRefused;
        break;
    case Kind::Other:
        told.kind = ResultsError::Kind::Other;
        break;
    }
    return told;
}

// --- parameters ---

void ServerParams::add(QByteArray value, int format)
{
    // The four vectors run in parallel, one entry for each parameter. The length is taken from the
    // stored value, as `value` has been moved from.
    m_values.push_back(std::move(value));
    m_lengths.push_back(int(m_values.back().size()));
    m_formats.push_back(format);
    // The pointers are taken again: the vector of values may have moved.
    m_pointers.clear();
    for (const QByteArray &each : m_values)
        m_pointers.push_back(each.constData());
}

ServerParams &ServerParams::text(const QString &value)
{
    add(value.toUtf8(), 0);
    return *this;
}

ServerParams &ServerParams::integer(qint64 value)
{
    // Sent as decimal text rather than binary, so the same call serves a parameter the server
    // takes as int4, int8 or oid; a binary value would have to have the exact width.
    add(QByteArray::number(value), 0);
    return *this;
}

ServerParams &ServerParams::bytes(const QByteArray &value)
{
    // A null QByteArray would reach libpq as a null pointer, which is SQL's
    // NULL: an empty value is sent as empty.
    add(value.isNull() ? QByteArray("") : value, 1);
    return *this;
}

// An array's text form: each element quoted, its quotes and backslashes
// escaped, so that no element can end another.
ServerParams &ServerParams::textArray(const QStringList &values)
{
    // The two values a"b and c become {"a\"b","c"}, and an empty list becomes {}. The quotes also
    // keep commas, braces and the word NULL plain text. Going byte by byte is right for UTF-8,
    // whose longer sequences never contain the byte of a quote or a backslash.
    QByteArray array = "{";
    for (qsizetype index = 0; index < values.size(); ++index) {
        if (index > 0)
            array += ',';
        array += '"';
        for (const char character : values.at(index).toUtf8()) {
            if (character == '"' || character == '\\')
                array += '\\';
            array += character;
        }
        array += '"';
    }
    array += '}';
    add(array, 0);
    return *this;
}

// --- results ---

ServerResult::ServerResult() = default;

// Takes ownership: the result is cleared with this object, so nobody else may clear it.
ServerResult::ServerResult(pg_result *result)
    : m_result(result)
{ }

ServerResult::~ServerResult()
{
    if (m_result)
        pq().PQclear(m_result);
}

ServerResult::ServerResult(ServerResult &&other) noexcept
    : m_result(std::exchange(other.m_result, nullptr))
{ }

ServerResult &ServerResult::operator=(ServerResult &&other) noexcept
{
    // Moving onto itself would otherwise clear the very result it is to keep.
    if (this != &other) {
        if (m_result)
            pq().PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
    }
    return *this;
}

int ServerResult::rows() const
{
    return m_result ? pq().PQntuples(m_result) : 0;
}

bool ServerResult::isNull(int row, int column) const
{
    // True also where there is no result at all, so the readers below need no check of their own.
    return !m_result || pq().PQgetisnull(m_result, row, column);
}

QByteArrayView ServerResult::view(int row, int column) const
{
    // The view points into libpq's result and is valid only as long as this object holds it. SQL's
    // NULL and an empty value both have length zero.
    if (isNull(row, column))
        return {};
    return QByteArrayView(
        pq().PQgetvalue(m_result, row, column), pq().PQgetlength(m_result, row, column));
}

QByteArray ServerResult::bytes(int row, int column) const
{
    return view(row, column).toByteArray();
}

QString ServerResult::text(int row, int column) const
{
    const QByteArrayView value = view(row, column);
    return QString::fromUtf8(value.data(), value.size());
}

qint64 ServerResult::integer(int row, int column) const
{
    const QByteArrayView value = view(row, column);
    // Results of a query with parameters are asked for in binary, so an integer comes in network
    // byte order and its length tells its type: the four bytes 00 00 00 05 are 5. NULL, or any
    // other length, reads as 0.
    switch (value.size()) {
    case 2:
        return qFromBigEndian<qint16>(value.data());
    case 4:
        return qFromBigEndian<qint32>(value.data());
    case 8:
        return qFromBigEndian<qint64>(value.data());
    default:
        return 0;
    }
}

bool ServerResult::boolean(int row, int column) const
{
    const QByteArrayView value = view(row, column);
    // Binary form again, one byte; NULL reads as false.
    return value.size() == 1 && value.at(0) != 0;
}

// --- the connection ---

ServerConnection::ServerConnection() = default;

ServerConnection::~ServerConnection()
{
    close();
}

bool ServerConnection::isConnectionString(const QString &text)
{
    // A URI is taken for a server even if malformed, so that opening it reports the mistake. Other
    // text needs a '=' and keywords libpq knows: "dbname=results" is a server, while "/data/a=b"
    // is a folder, as "/data/a" is no keyword. A bare database name is not recognised here, though
    // check() accepts one.
    const QByteArray utf8 = text.trimmed().toUtf8();
    if (isUri(utf8))
        return true;
    if (!utf8.contains('='))
        return false;
    // Without libpq there is no telling: the text is taken for a server, which
    // then refuses to connect and says why, never for a folder of that name
    // that answers would be written into.
    QString reason;
    if (!Libpq::load(reason))
        return true;
    Options options;
    return parse(utf8, options, reason);
}

bool ServerConnection::check(const QByteArray &conninfo, ServerError &error)
{
    error = {};
    if (conninfo.trimmed().isEmpty()) {
        error = { ServerError::Kind::BadSettings, {}, u"no server named"_s };
        return false;
    }
    QString reason;
    if (!Libpq::load(reason)) {
        error = { ServerError::Kind::ConnectFailed, {}, reason };
        return false;
    }
    if (isBareName(conninfo))
        return true;
    Options options;
    if (!parse(conninfo, options, reason)) {
        error = { ServerError::Kind::BadSettings, {}, reason };
        return false;
    }
    // A password written here would be on a command line or in a settings
    // file that others may read.
    if (options.value("password")) {
        // The detail is only the keyword, never the password itself.
        error = { ServerError::Kind::BadSettings, {}, u"password"_s };
        return false;
    }
    return true;
}

QString ServerConnection::describe(const QByteArray &conninfo)
{
    if (isBareName(conninfo))
        return QString::fromUtf8(conninfo.trimmed());
    Options options;
    QString reason;
    if (!parse(conninfo, options, reason))
        return {};
    // Built from what the string names and nothing else: "host=db port=5433 user=u dbname=r" gives
    // "u@db:5433/r". `hostaddr` is shown only without a `host`, and a string that cannot be parsed
    // gives an empty text.
    QString shown;
    if (const char *user = options.value("user"))
        shown += QString::fromUtf8(user) + u'@';
    if (const char *host = options.value("host"))
        shown += QString::fromUtf8(host);
    else if (const char *address = options.value("hostaddr"))
        shown += QString::fromUtf8(address);
    if (const char *port = options.value("port"))
        shown += u':' + QString::fromUtf8(port);
    if (const char *database = options.value("dbname"))
        shown += u'/' + QString::fromUtf8(database);
    if (const char *service = options.value("service"))
        shown += (shown.isEmpty() ? u"service="_s : u" service="_s) + QString::fromUtf8(service);
    return shown;
}

bool ServerConnection::open(
    const QByteArray &conninfo, ServerError &error, const PasswordPrompt &prompt)
{
    close();
    if (!check(conninfo, error))
        return false;
    // The keywords before dbname are defaults the connection string may
    // override; those after it are the program's own. A password comes only
    // from the prompt, after the string.
    const QByteArray timeout = QByteArray::number(DefaultConnectTimeout);
    QByteArray password;
    // The first attempt goes without a prompted password; only if the server wants one and
    // `prompt` supplies it is there a second, which is the last.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // libpq stops at the first null keyword, so without a password the list ends one entry
        // early.
        const char *keywords[] = { "connect_timeout", "fallback_application_name", "dbname",
            "client_encoding", password.isEmpty() ? nullptr : "password", nullptr };
        const char *values[] = { timeout.constData(), "kvirqel", conninfo.constData(), "UTF8",
            password.isEmpty() ? nullptr : password.constData(), nullptr };
        // The final 1 lets the value of dbname be a whole connection string or URI and not just a
        // name. The call blocks until the connection is made or has failed.
        m_connection = pq().PQconnectdbParams(keywords, values, 1);
        // Whatever came of it, the password is not kept.
        password.fill('\0');
        password.clear();
        if (!m_connection) {
            error = { ServerError::Kind::ConnectFailed, {}, u"out of memory"_s };
            return false;
        }
        if (pq().PQstatus(m_connection) == CONNECTION_OK) {
            // The server's notices ("... does not exist, skipping") are no
            // one's business on a terminal.
            pq().PQsetNoticeProcessor(
                m_connection, [](void *, const char *) {}, nullptr);
            return true;
        }
        // Asked, like the message below, before close(), which frees the connection they are read
        // from.
        const bool needsPassword = pq().PQconnectionNeedsPassword(m_connection);
        error = { needsPassword ? ServerError::Kind::PasswordNeeded
                                : ServerError::Kind::ConnectFailed,
            {}, libpqText(pq().PQerrorMessage(m_connection)) };
        if (!needsPassword || !prompt || attempt > 0) {
            close();
            return false;
        }
        close();
        password = prompt(describe(conninfo));
        // An empty password means that none was given; `error` still says PasswordNeeded.
        if (password.isEmpty())
            return false;
    }
    return false;
}

bool ServerConnection::openAlongside(const ServerConnection &other, ServerError &error)
{
    close();
    // The settings the other connection really uses, its password included, in a copy that has to
    // be freed here.
    PQconninfoOption *options = other.m_connection ? pq().PQconninfo(other.m_connection) : nullptr;
    if (!options) {
        error = { ServerError::Kind::ConnectionLost, {}, u"no connection to go alongside"_s };
        return false;
    }
    std::vector<const char *> keywords;
    std::vector<const char *> values;
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (option->val && *option->val) {
            keywords.push_back(option->keyword);
            values.push_back(option->val);
        }
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The final 0 takes dbname as a plain name: the settings are already parsed, and a name with a
    // '=' in it must not be read as a string again. `values` points into `options`, so the wiping
    // and freeing wait until after this call.
    m_connection = pq().PQconnectdbParams(keywords.data(), values.data(), 0);
    // What it held (a password among it) goes at once.
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (option->val)
            std::memset(option->val, 0, std::strlen(option->val));
    }
    pq().PQconninfoFree(options);
    if (m_connection && pq().PQstatus(m_connection) == CONNECTION_OK) {
        pq().PQsetNoticeProcessor(
            m_connection, [](void *, const char *) {}, nullptr);
        return true;
    }
    error = { ServerError::Kind::ConnectFailed, {},
        m_connection ? libpqText(pq().PQerrorMessage(m_connection)) : u"out of memory"_s };
    close();
    return false;
}

bool ServerConnection::isOpen() const
{
    // This is the state libpq last saw; the server is not asked. A connection that has just gone
    // shows only at the next use.
    return m_connection && pq().PQstatus(m_connection) == CONNECTION_OK;
}

void ServerConnection::close()
{
    if (m_connection) {
        pq().PQfinish(m_connection);
        m_connection = nullptr;
    }
}

int ServerConnection::backendPid() const
{
    return m_connection ? pq().PQbackendPID(m_connection) : 0;
}

QString ServerConnection::server() const
{
    if (!m_connection)
        return {};
    QString shown = QString::fromUtf8(pq().PQuser(m_connection)) + u'@'
        + QString::fromUtf8(pq().PQhost(m_connection));
    if (const char *port = pq().PQport(m_connection); port && *port)
        shown += u':' + QString::fromUtf8(port);
    return shown + u'/' + QString::fromUtf8(pq().PQdb(m_connection));
}

// Reads libpq's message and then closes, in that order, because the message belongs to the
// connection. Afterwards there is no connection, so a caller must return without using it.
void ServerConnection::lost(ServerError &error, ServerError::Kind kind)
{
    QString detail = m_connection ? libpqText(pq().PQerrorMessage(m_connection)) : QString();
    if (detail.isEmpty())
        detail = kind == ServerError::Kind::TimedOut ? u"no answer in time"_s
                                                     : u"the connection was lost"_s;
    error = { kind, {}, detail };
    close();
}

// Waits for one slice at most, and returns true when the slice merely ran out: the caller's loop
// looks at the socket again and comes back. False means that the connection has been closed and
// `error` is set; a raised stop flag counts as TimedOut. With 5000 ms left a slice is 50 ms, with
// 30 left it is 30.
bool ServerConnection::waitForServer(
    bool forWrite, qint64 deadline, const ServerWait &wait, ServerError &error)
{
    if (wait.stop && wait.stop->load()) {
        lost(error, ServerError::Kind::TimedOut);
        return false;
    }
    int slice = PollMs;
    if (deadline >= 0) {
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (left <= 0) {
            lost(error, ServerError::Kind::TimedOut);
            return false;
        }
        slice = int(std::min<qint64>(slice, left));
    }
    // Without a stop flag nobody needs the wait cut into slices.
    if (!wait.stop && deadline < 0)
        slice = -1;
    // Ready and timed out are treated alike here.
    if (SocketWait::wait(pq().PQsocket(m_connection), forWrite, slice)
        == SocketWait::Wait::Failed) {
        lost(error, ServerError::Kind::ConnectionLost);
        return false;
    }
    return true;
}

bool ServerConnection::run(const char *sql, const ServerParams *params,
    const std::function<bool(const ServerResult &row)> *row, ServerResult *result,
    ServerError &error, const ServerWait &wait)
{
    error = {};
    if (!isOpen()) {
        lost(error, ServerError::Kind::ConnectionLost);
        return false;
    }
    // One deadline covers the whole exchange, sending and every row, not each wait. A timeout
    // costs the connection, so a late answer cannot be taken for that of the next command.
    const qint64 deadline
        = wait.timeoutMs < 0 ? -1 : QDeadlineTimer::current().deadline() + wait.timeoutMs;
    pq().PQsetnonblocking(m_connection, 1);
    // With parameters it is a single statement, its parameter types left to the server and its
    // results binary. Without them the text may hold several statements, and results would come as
    // text, which the readers of ServerResult do not expect.
    const int sent = params ? pq().PQsendQueryParams(m_connection, sql, params->count(), nullptr,
                         params->values(), params->lengths(), params->formats(), 1)
                            : pq().PQsendQuery(m_connection, sql);
    if (!sent) {
        lost(error, ServerError::Kind::ConnectionLost);
        return false;
    }
    // Counts only between sending and the first PQgetResult().
    if (row)
        pq().PQsetSingleRowMode(m_connection);
    for (;;) {
        // On a nonblocking connection sending may leave part of the query in libpq's buffer: 0
        // means all has gone, 1 that some is left, -1 that it failed.
        const int flushed = pq().PQflush(m_connection);
        if (flushed == 0)
            break;
        if (flushed < 0) {
            lost(error, ServerError::Kind::ConnectionLost);
            return false;
        }
        if (!waitForServer(true, deadline, wait, error))
            return false;
        if (!pq().PQconsumeInput(m_connection)) {
            lost(error, ServerError::Kind::ConnectionLost);
            return false;
        }
    }

    ServerResult last;
    bool stopped = false;
    // Runs until PQgetResult() gives null, even after an error or a stop: libpq takes no new
    // command before that.
    for (;;) {
        // PQgetResult() would block while libpq is busy, out of reach of the deadline and the stop
        // flag.
        while (pq().PQisBusy(m_connection)) {
            if (!waitForServer(false, deadline, wait, error))
                return false;
            if (!pq().PQconsumeInput(m_connection)) {
                lost(error, ServerError::Kind::ConnectionLost);
                return false;
            }
        }
        pg_result *next = pq().PQgetResult(m_connection);
        if (!next)
            break;
        const ExecStatusType status = pq().PQresultStatus(next);
        if (status == PGRES_SINGLE_TUPLE) {
            // Owns the one row and frees it at the end of this turn, so the callback must copy
            // what it wants to keep.
            const ServerResult each(next);
            if (!stopped && !(*row)(each)) {
                // The rest is read and dropped: the connection stays usable.
                stopped = true;
                // The cancel may come too late to matter; rows that still arrive are then dropped
                // by the test of `stopped`.
                if (PGcancel *cancel = pq().PQgetCancel(m_connection)) {
                    char reason[256];
                    pq().PQcancel(cancel, reason, int(sizeof reason));
                    pq().PQfreeCancel(cancel);
                }
            }
            continue;
        }
        // The first error is kept, as it is the cause of what follows.
        if (status == PGRES_FATAL_ERROR && !error.failed()) {
            const QByteArray state = pq().PQresultErrorField(next, PG_DIAG_SQLSTATE);
            error = { kindOf(state), state, libpqText(pq().PQresultErrorMessage(next)) };
        }
        last = ServerResult(next);
    }
    if (pq().PQstatus(m_connection) != CONNECTION_OK) {
        // What the server said before it went tells more than the broken connection does, so its
        // detail and state are kept, under the kind ConnectionLost.
        const ServerError why = error;
        lost(error, ServerError::Kind::ConnectionLost);
        if (why.failed())
            error.detail = why.detail;
        if (!why.sqlState.isEmpty())
            error.sqlState = why.sqlState;
        return false;
    }
    if (stopped) {
        // The cancelled statement ends in an error of its own, which is cleared: false without an
        // error kind is how a caller's stop is told from a failure.
        error = {};
        return false;
    }
    if (error.failed())
        return false;
    // Written only on success, and with the last statement's result when there were several.
    if (result)
        *result = std::move(last);
    return true;
}

bool ServerConnection::exec(const char *sql, const ServerParams &params, ServerResult &result,
    ServerError &error, const ServerWait &wait)
{
    return run(sql, &params, nullptr, &result, error, wait);
}

bool ServerConnection::exec(const char *sql, ServerError &error, const ServerWait &wait)
{
    // Whatever rows the statements give are dropped.
    return run(sql, nullptr, nullptr, nullptr, error, wait);
}

bool ServerConnection::stream(const char *sql, const ServerParams &params,
    const std::function<bool(const ServerResult &row)> &row, ServerError &error,
    const ServerWait &wait)
{
    return run(sql, &params, &row, nullptr, error, wait);
}
