// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverstore/ServerStore.h"

#include "platform/system/FileSystem.h"
#include "results/DurableFile.h"
#include "results/FolderStore.h"
#include "serverstore/ServerCalls.h"
#include "serverstore/ServerSchema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives the raw 32 bytes, not hex, because writeRecord() and importFrom() compare them directly
// with the recordDigest the server reports. The bytes passed must be exactly those sent: for a
// sealed record the sealed content, not its JSON.
QByteArray digest(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A record without a valid start gets the smallest qint64, so it sorts ahead of the dated ones
// instead of failing the sort. The number goes through orderedNumber() because the sort works on
// byte fields.
QByteArray startKey(const QDateTime &started)
{
    return ExternalSort::orderedNumber(
        started.isValid() ? started.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
}

QString stemOf(const Record &record)
{
    return RecordFormat::fileStem(record.started, record.id);
}

QString fileName(const QString &stem, bool journal)
{
    return stem + (journal ? u".journal"_s : u".json"_s);
}

// Whether `text` begins with the lines of `start`, and so goes on from it.
bool goesOnFrom(const QByteArray &text, const QByteArray &start)
{
    // The newline test keeps a start that breaks off inside a line from passing: "a\n" is
    // continued by "a\nb\n", but "a" is not continued by "ab\n", though it is a prefix of it. An
    // empty start is continued by any text.
    return text.startsWith(start) && (start.isEmpty() || start.endsWith('\n'));
}

// What should be sealed is never sent plain instead.
ResultsError notSealed(const QString &path)
{
    ResultsError error;
    error.kind = ResultsError::Kind::Other;
    error.path = path;
    error.detail = u"не удалось запечатать ответы (libsodium)"_s;
    return error;
}

} // namespace

// A journal kept on the server: every line given is sent at once, in one
// transaction with the others of its append, on a connection of its own that
// holds the assessment's running lock while the journal is held.
class ServerStore::ServerJournal : public ResultsStore::Journal
{
public:
    // With a key to seal for, what goes to the server is the sealed journal a
    // folder would hold, never the plain lines.
    ServerJournal(const ServerStore &store, const Record &record)
        : m_store(&store)
        , m_stem(stemOf(record))
        , m_id(record.id)
    {
        // The sealer's header goes into m_text before any line, so it is the first thing the
        // server gets and counts among the lines sent. Without a key m_text starts empty and holds
        // the same bytes as m_plain.
        if (store.keys().sealFor) {
            m_sealer
                = std::make_unique<Sealing::Sealer>(*store.keys().sealFor, Sealing::Kind::Journal);
            m_text = m_sealer->header();
        }
    }

    // An empty m_text beside a sealer means the header could not be made. startJournal() asks this
    // before its first append, so that nothing is sent from a journal that cannot be sealed.
    bool sealable() const { return !m_sealer || !m_text.isEmpty(); }

    // The lines are kept in both buffers before anything is sent, so a false return does not lose
    // them: the next append() or a takeOver() sends them along with its own. A caller that gave
    // the same lines again would have them in the journal twice. Sealing is done once per append
    // and the result kept, so a resend carries the same bytes.
    bool append(const QByteArray &lines, ResultsError &error) override
    {
        m_plain += lines;
        m_text += m_sealer ? m_sealer->lines(lines) : lines;
        return sendRest(error);
    }
    // Compares what the server has confirmed with everything taken in, so it turns false after a
    // failed append and true again once a later send catches up.
    bool isCurrent() const override { return m_sent == m_text.size(); }
    QByteArray lines() const override { return m_plain; }
    // The buffers stay as they are. An append() after this opens a new connection and finds its
    // place again from the server's own line count.
    void close() override { m_connection.close(); }
    // The record wins over its journal on the server as in a folder: the
    // lines stay (nobody may remove them), and go with the connection's lock.
    void remove() override { m_connection.close(); }

    // The open connection belongs to the former store's server, so it is closed; the next
    // sendRest() connects through the new store and asks that server how much it has. The store is
    // held by a plain pointer and must outlive its use here.
    void keepIn(const ServerStore &store)
    {
        m_store = &store;
        m_connection.close();
    }
    const QString &stem() const { return m_stem; }

    // Sends whatever part of m_text the server lacks, in two stages. Without an open connection it
    // makes one, takes the running lock and works out from the server's line count where to go on;
    // then it sends the rest in one call. The positions move after success alone, so a failed call
    // can simply be repeated.
    bool sendRest(ResultsError &error)
    {
        ServerError failure;
        const ServerWait wait { WriteTimeoutMs, nullptr };
        if (!m_connection.isOpen()) {
            ResultsError reached;
            // openAlongside() is given the store's own connection, so that one has to be up first.
            // connected() makes it anew if it went, which may ask for the password again and
            // checks the schema.
            if (!m_store->connected(reached)) {
                error = reached;
                return false;
            }
            if (!m_connection.openAlongside(*m_store->m_connection, failure)) {
                error = m_store->failed(failure, ResultsError::Step::Write, m_id);
                return false;
            }
            ServerCalls calls(m_connection);
            int lines = 0;
            QByteArray held;
            if (!calls.journalState(m_id, lines, held, failure, wait)
                || !calls.holdRunning(m_id, failure, wait)) {
                // The connection is closed on failure so that the next call finds it not open and
                // goes through the count and the lock again. Left open, it would send without the
                // lock and from an unchecked position.
                error = m_store->failed(failure, ResultsError::Step::Write, m_id);
                m_connection.close();
                return false;
            }
            // Turns the server's line count into a byte offset. With m_text "a\nb\nc\n" and 2
            // lines held, the search ends at 2, then at 4, so m_sent is 4 and "c\n" remains. For a
            // sealed journal the lines counted are those of the sealed text, which is why m_text
            // is searched and not m_plain.
            m_sent = 0;
            m_sentLines = lines;
            for (int line = 0; line < lines; ++line)
                m_sent = m_text.indexOf('\n', m_sent) + 1;
        }
        // After a reconnect this can be the whole work: lines whose confirmation was lost with the
        // old connection are found to be there, and are not sent a second time.
        if (m_sent == m_text.size())
            return true;
        int added = 0;
        // The line number sent along says where these lines belong, so the server can refuse them
        // as out of order instead of storing a gap or a repeat.
        if (!ServerCalls(m_connection)
                 .appendLines(m_stem, m_sentLines, m_text.mid(m_sent), added, failure, wait)) {
            error = m_store->failed(failure, ResultsError::Step::Write, m_id);
            // Out of order means the server's count is not the one kept here, so the connection is
            // given up and the next call asks for the count afresh. After other failures on a
            // connection still open, the count stands and the same lines are tried again from
            // there.
            if (!m_connection.isOpen() || failure.kind == ServerError::Kind::OutOfOrder)
                m_connection.close();
            return false;
        }
        // Has to come before m_sent moves, since it counts the newlines in the part just sent.
        m_sentLines += int(m_text.mid(m_sent).count('\n'));
        m_sent = m_text.size();
        return true;
    }

private:
    // Not owned; keepIn() points it at another store when the journal is taken over.
    const ServerStore *m_store;
    QString m_stem;
    QString m_id;
    ServerConnection m_connection;
    // Null when the store has no key to seal for, and then the lines go out plain.
    std::unique_ptr<Sealing::Sealer> m_sealer;
    QByteArray m_plain; // every line given
    QByteArray m_text; // as sent: sealed where there is a key
    qsizetype m_sent = 0; // bytes of m_text the server has
    // The number of lines in the first m_sent bytes of m_text. The two are set together and must
    // stay in step: one cuts the text, the other tells the server where the cut lies.
    int m_sentLines = 0;
};

ServerStore::ServerStore(const QByteArray &conninfo, ServerConnection::PasswordPrompt prompt)
    : m_conninfo(conninfo)
    , m_prompt(std::move(prompt))
{ }

ServerStore::~ServerStore() = default;

// Also serves as the folder part of the names given to records and errors, as in shown() + "/" +
// file name.
QString ServerStore::shown() const
{
    const QString described = ServerConnection::describe(m_conninfo);
    return described.isEmpty() ? QString::fromUtf8(m_conninfo) : described;
}

QStringList ServerStore::locations() const
{
    return { QString::fromUtf8(m_conninfo) };
}

ResultsError ServerStore::failed(
    const ServerError &error, ResultsError::Step step, const QString &id) const
{
    ResultsError told = resultsError(error, shown(), step);
    told.id = id;
    return told;
}

// Called before each use of m_connection, which may be null or closed until this returns true. The
// new connection takes the member's place once it has both opened and passed the schema check, so
// a server whose store is missing or too old is refused here and not at the first query.
bool ServerStore::connected(ResultsError &error) const
{
    if (m_connection && m_connection->isOpen())
        return true;
    // A connection that went is made again; its password asked again.
    auto connection = std::make_unique<ServerConnection>();
    ServerError failure;
    if (!connection->open(m_conninfo, failure, m_prompt)
        || !ServerSchema::check(*connection, failure)) {
        error = failed(failure, ResultsError::Step::Look);
        return false;
    }
    // Reading methods are const yet may have to connect, hence the cast; a ServerStore must
    // therefore not itself be defined const. The old connection is destroyed here, so a
    // ServerCalls made on it must not be used past this point.
    const_cast<ServerStore *>(this)->m_connection = std::move(connection);
    return true;
}

// Tries to connect if need be, so it can take as long as opening a connection does and may ask for
// the password.
QList<ResultsError> ServerStore::unreachable() const
{
    ResultsError error;
    if (connected(error))
        return {};
    return { error };
}

// Read over several connections at once, and checked on every core
// (ServerCalls::readEach()); what the request keeps of each record is made
// there too. Each id is there once: the server holds one record or one
// journal of it, the record winning, so nothing is compared. What is kept
// goes into a sort by start, of bounded memory, as a folder's does.
ResultsStore::Reading ServerStore::read(const ReadRequest &request) const
{
    Reading reading;
    ResultsError error;
    if (!connected(error)) {
        reading.errors << error;
        reading.incomplete = true;
        return reading;
    }
    const QString server = shown();
    const QString wanted = request.idPrefix.trimmed().toLower();
    // With no folder to spill into, the sort has to hold everything in memory, and the request's
    // budget is not applied.
    const qsizetype budget
        = request.spillFolder.isEmpty() ? ExternalSort::Unbounded : request.budget;
    // Each item has four fields: the start, a constant zero, the stem, and the payload. The first
    // three give the order; the fourth, at index 3, is the kept bytes or a position in `held`.
    auto byStart = std::make_unique<ExternalSort>(3, request.spillFolder, budget);
    std::deque<Record> held; // without `keep`: the records themselves
    QList<ResultsError> damaged;
    bool sorted = true;
    using Read = ServerCalls::Read;
    // On the checking threads: the record as the request keeps it.
    const auto prepare = [&](Read &each) {
        // This runs on several threads at once, so it changes nothing but the item it was given.
        // The request's keep and wanted are called from here and have to bear that too.
        each.record.fileName = server + u'/' + each.record.fileName;
        if (request.keep) {
            // keep() takes the record by move, so a copy is set aside first when named() may still
            // need it, and put back afterwards.
            Record named = request.named ? each.record : Record();
            each.kept = request.keep(std::move(each.record));
            if (request.named)
                each.record = std::move(named);
        } else if (request.wanted && !request.wanted(each.record)) {
            each.outcome = Read::Outcome::PassedOver;
        }
    };
    ServerError failure;
    const bool done
        = ServerCalls(*m_connection)
              .readEach(
                  [&](Read &&each) {
                      // True means go on with the next one, here and below; false stops the
                      // reading. This function adds to `damaged`, `held` and the sort without a
                      // lock, so it relies on being called by one thread at a time.
                      if (each.outcome == Read::Outcome::PassedOver)
                          return true;
                      if (each.outcome == Read::Outcome::Damaged
                          || each.outcome == Read::Outcome::Sealed) {
                          ResultsError broken;
                          // Sealed for a key that is not here: named for it,
                          // as a folder names it, and not taken for damage.
                          broken.kind = each.outcome == Read::Outcome::Damaged
                              ? ResultsError::Kind::Damaged
                              : each.sealedForAnother ? ResultsError::Kind::SealedForAnotherKey
                                                      : ResultsError::Kind::SealedWithoutKey;
                          broken.step = ResultsError::Step::Read;
                          broken.path = server + u'/' + fileName(each.stem, each.journal);
                          broken.detail = each.reason;
                          // A stem ends in the id, which is its last 32 characters. The record
                          // itself could not be read, so the name is the one source for it.
                          broken.id = each.stem.right(32);
                          damaged << broken;
                          return true;
                      }
                      // Names are reported just for a search by id prefix, and for finished
                      // records, not for journals.
                      if (!wanted.isEmpty() && request.named && !each.journal)
                          request.named(each.record);
                      QByteArray item;
                      ExternalSort::appendField(item, startKey(each.record.started));
                      // The same for each item, so records with an equal start are ordered by
                      // their stem.
                      ExternalSort::appendField(item, ExternalSort::orderedNumber(0));
                      ExternalSort::appendField(item, ExternalSort::orderedText(each.stem));
                      if (request.keep) {
                          if (request.counted)
                              request.counted(each.kept);
                          ExternalSort::appendField(item, each.kept);
                      } else {
                          // The record stays in memory and the sort carries its position: the
                          // third one pushed makes the size 3 and is noted as 2.
                          held.push_back(std::move(each.record));
                          ExternalSort::appendField(
                              item, ExternalSort::orderedNumber(qint64(held.size()) - 1));
                      }
                      // A sort that cannot take the item ends the reading. `sorted` remembers
                      // this, because readEach() then returns false without the server having
                      // failed.
                      sorted = byStart->add(item);
                      return sorted;
                  },
                  failure, wanted, {}, prepare, m_keys.openWith.get());
    // The checking threads finish in no fixed order; sorting by path gives the same list of errors
    // for the same store each time.
    std::sort(damaged.begin(), damaged.end(),
        [](const ResultsError &a, const ResultsError &b) { return a.path < b.path; });
    reading.errors << damaged;
    // What arrived before the server failed is still returned, marked incomplete. The second
    // condition leaves out a stop caused by the sort, which is reported below.
    if (!done && failure.failed()) {
        reading.errors << failed(failure, ResultsError::Step::List);
        reading.incomplete = true;
    }
    const auto orderFailed = [&](const QString &why) {
        ResultsError order;
        order.kind = ResultsError::Kind::Other;
        order.step = ResultsError::Step::Order;
        order.detail = why;
        setFailure(reading, order);
        // Moves the local result out, so `reading` must not be used after this; each caller
        // returns the value at once.
        return std::move(reading);
    };
    if (!sorted || !byStart->finish())
        return orderFailed(byStart->error());
    if (request.keep) {
        // The finished sort is handed over with the result, and the kept bytes are drawn from it
        // later in order. reading.records stays empty in this case.
        setOrder(reading, std::move(byStart));
        return reading;
    }
    reading.records.reserve(qsizetype(held.size()));
    QByteArray item;
    while (byStart->next(item)) {
        // Moving out of `held` works because each position was put into the sort once and so comes
        // back once.
        reading.records << std::move(
            held[std::size_t(ExternalSort::fromOrderedNumber(ExternalSort::field(item, 3)))]);
    }
    // next() returns false at the end and on a failure alike, so the error has to be looked at
    // after the loop.
    if (!byStart->error().isEmpty())
        return orderFailed(byStart->error());
    return reading;
}

// Gives four numbers in one text, such as "12 340 11 1": assessments, journal lines, records, and
// running locks held. A new line, a new record or an assessment starting or stopping changes it
// without any content being read. It is empty when the server could not be asked.
QByteArray ServerStore::changeMark() const
{
    ResultsError error;
    if (!connected(error))
        return {};
    ServerResult result;
    ServerError failure;
    // coalesce() is needed because sum() over no rows is null, and a null joined with || would
    // make the whole text null in an empty store. Counting the granted locks shows a started or
    // ended session even when no row changed.
    if (!m_connection->exec(
            "SELECT (SELECT count(*) FROM kvir.assessments)::text || ' '"
            " || (SELECT coalesce(sum(lines), 0) FROM kvir.assessments)::text || ' '"
            " || (SELECT count(*) FROM kvir.records)::text || ' '"
            " || (SELECT count(*) FROM pg_catalog.pg_locks WHERE locktype = 'advisory'"
            "     AND classid = $1::oid AND granted)::text",
            ServerParams().integer(ServerCalls::RunningLockClass), result, failure,
            { 10000, nullptr }))
        return {};
    return result.bytes(0, 0);
}

// --- writing ---

QString ServerStore::journalLocation(const Record &record) const
{
    return shown() + u'/' + fileName(stemOf(record), true);
}

QString ServerStore::recordLocation(const Record &record) const
{
    return shown() + u'/' + fileName(stemOf(record), false);
}

std::unique_ptr<ResultsStore::Journal> ServerStore::startJournal(
    const Record &record, ResultsError &error)
{
    auto journal = std::make_unique<ServerJournal>(*this, record);
    if (!journal->sealable()) {
        error = notSealed(recordLocation(record));
        return nullptr;
    }
    // The header line is the first append, so this is also where the connection is made and the
    // running lock taken. If it fails the journal is dropped, and the caller gets null with the
    // error.
    if (!journal->append(RecordFormat::journalHeaderLine(record), error))
        return nullptr;
    return journal;
}

bool ServerStore::takeOver(Journal &journal, ResultsError &error)
{
    // The lines to carry over are in ServerJournal's own buffers, so another kind of journal
    // cannot be taken.
    auto *own = dynamic_cast<ServerJournal *>(&journal);
    if (!own) {
        error = {};
        error.kind = ResultsError::Kind::Other;
        error.path = shown();
        error.detail = u"a journal of another kind of store"_s;
        return false;
    }
    own->keepIn(*this);
    // On a new server the count starts from what it holds, so a journal it does not know is sent
    // whole. If this fails the journal already belongs to this store, and its next append() tries
    // again.
    return own->sendRest(error);
}

// Put, then found on the server as it was meant: its digest is the server's.
bool ServerStore::writeRecord(const Record &record, ResultsError &error, QByteArray *written)
{
    if (!connected(error))
        return false;
    QByteArray content = record.toJson();
    if (m_keys.sealFor) {
        Sealing::Sealer sealer(*m_keys.sealFor, Sealing::Kind::Record);
        if (sealer.header().isEmpty()) {
            error = notSealed(recordLocation(record));
            return false;
        }
        // The sealed form replaces the JSON from here on: it is what is sent, what the digest is
        // taken of, and what the caller gets in `written`.
        content = sealer.header() + sealer.last(content);
    }
    ServerCalls calls(*m_connection);
    ServerError failure;
    const ServerWait wait { WriteTimeoutMs, nullptr };
    ServerCalls::Put put;
    QHash<QString, ServerCalls::Held> held;
    // `put` is not looked at. Whether the record was added or one was there already, the digest
    // asked for next decides if the server has these very bytes.
    if (!calls.putRecord(stemOf(record), content, put, failure, wait)
        || !calls.stored({ record.id }, held, failure, wait)) {
        error = failed(failure, ResultsError::Step::Write, record.id);
        return false;
    }
    // An id missing from the answer gives a default Held, whose digest does not match either, so a
    // record the server does not report counts as not written.
    if (held.value(record.id).recordDigest != digest(content)) {
        error = {};
        error.kind = ResultsError::Kind::ReadBack;
        error.path = recordLocation(record);
        error.id = record.id;
        return false;
    }
    if (written)
        *written = content;
    return true;
}

// An interrupted assessment is not picked up from the server: each id gets the same refusal, and
// the Resumable is left untouched.
bool ServerStore::findResumable(const QString &id, Resumable &, ResumeRefusal &refusal) const
{
    refusal = {};
    refusal.reason = ResumeRefusal::Reason::NoJournal;
    refusal.id = id.trimmed().toLower();
    refusal.folder = shown();
    return false;
}

std::unique_ptr<ResultsStore::Journal> ServerStore::resumeJournal(
    const Resumable &found, const QDateTime &, Record &, ResumeRefusal &refusal)
{
    // Used to fill in the refusal. The cast holds because findResumable() does not write to that
    // argument; it would have to go if that changed.
    findResumable(found.record.id, const_cast<Resumable &>(found), refusal);
    return nullptr;
}

// --- import and export ---

// The folders are read as a folder's import reads them (FolderStore's
// forEachAssessment()), one assessment at a time in the order of the ids,
// and what counts of each is decided as there: the records when there is
// one, the journals otherwise, none where copies differ. What the server has
// of them is asked a batch at a time, and what it lacks sent in one
// transaction per batch; a batch that fails is sent again one at a time, so
// that one refusal keeps no other assessment out.
bool ServerStore::importFrom(const QStringList &sources, ImportSummary &summary,
    QList<ResultsError> &failure, qsizetype budget)
{
    summary = {};
    failure.clear();
    ResultsError error;
    if (!connected(error)) {
        error.step = ResultsError::Step::Prepare;
        failure << error;
        return false;
    }
    struct Candidate
    {
        QString stem;
        bool journal = false;
        Record record;
        QByteArray content;
        QString shownName;
        bool unopened = false; // sealed, and no key here opens it
        int copies = 0; // incoming copies of it: one is sent, the rest are present
    };
    std::vector<Candidate> batch;
    QList<ResultsError> decided;
    // The connection may be made anew on the way.
    const auto calls = [this] { return ServerCalls(*m_connection); };
    // Once this is false, decide() and resolve() return at once, so the rest of the folders is
    // walked without anything more being sent.
    bool reachable = true;
    const ServerWait wait { WriteTimeoutMs, nullptr };
    const QString server = shown();

    // Sends what a candidate needs, given what the server has of it. True
    // when the server has it now.
    const auto send = [&](const Candidate &candidate, const ServerCalls::Held &has, bool &added,
                          ServerError &why) {
        added = false;
        if (!candidate.journal) {
            if (!has.recordDigest.isEmpty())
                return true; // compared before
            ServerCalls::Put put;
            if (!calls().putRecord(candidate.stem, candidate.content, put, why, wait))
                return false;
            added = put == ServerCalls::Put::Added;
            return true;
        }
        if (!has.recordDigest.isEmpty())
            return true; // the record wins
        // Cuts off a last line without its newline, since the server takes whole lines. For
        // "a\nb\nc" with one line already there, whole is 4 and from is 2, so "b\n" is sent and
        // "c" is left out.
        const qsizetype whole = candidate.content.lastIndexOf('\n') + 1;
        qsizetype from = 0;
        for (int line = 0; line < has.lines; ++line)
            from = candidate.content.indexOf('\n', from) + 1;
        if (from >= whole)
            return true;
        int appended = 0;
        if (!calls().appendLines(candidate.stem, has.lines,
                candidate.content.mid(from, whole - from), appended, why, wait))
            return false;
        added = appended > 0;
        return true;
    };
    // What the server holds of one id, read back to compare (the
    // practitioner's role reads): its record, or its journal's lines.
    const auto serverContent
        = [&](const Candidate &candidate, bool record, QByteArray &content, ServerError &why) {
              content.clear();
              bool found = true;
              const bool read = calls().forEachFile(
                  [&](const ServerCalls::File &file) {
                      // A file of the other kind than asked for is no basis for comparing. The
                      // result is then false with no error in `why`, which is how resolve() tells
                      // it from a failed read.
                      if (file.journal != !record)
                          found = false;
                      content = file.content;
                      return true;
                  },
                  why, candidate.record.id, wait);
              return read && found;
          };

    const auto resolve = [&] {
        if (batch.empty() || !reachable)
            return;
        QStringList ids;
        for (const Candidate &candidate : batch)
            ids << candidate.record.id;
        QHash<QString, ServerCalls::Held> held;
        ServerError why;
        // One question for the whole batch. Without its answer nothing can be compared or placed,
        // so the import stops here instead of trying each candidate alone.
        if (!calls().stored(ids, held, why, wait)) {
            reachable = false;
            failure << failed(why, ResultsError::Step::Copy);
            return;
        }
        // What differs from what the server has is found out first, and is
        // no part of what is sent.
        std::vector<const Candidate *> sending;
        for (const Candidate &candidate : batch) {
            const ServerCalls::Held has = held.value(candidate.record.id);
            bool differs = false;
            bool present = false;
            if (!candidate.journal && !has.recordDigest.isEmpty()) {
                // Equal digests settle it without fetching the record. Unequal ones do not prove a
                // difference, as the same answers may be written in other bytes, so the server's
                // copy is then read and compared by content.
                if (has.recordDigest == digest(candidate.content)) {
                    present = true;
                } else {
                    QByteArray theirs;
                    Record stored;
                    QString reason;
                    if (!serverContent(candidate, true, theirs, why)) {
                        reachable = why.failed() ? false : reachable;
                        differs = true;
                    } else {
                        differs = FolderStore::readContent(theirs, false, stored, reason)
                                != FolderStore::Content::Kept
                            || !stored.sameContent(candidate.record);
                        present = !differs;
                    }
                }
            } else if (candidate.journal && !has.recordDigest.isEmpty()) {
                present = true;
            } else if (candidate.journal && has.lines > 0) {
                QByteArray theirs;
                if (!serverContent(candidate, false, theirs, why)) {
                    differs = true;
                } else if (goesOnFrom(candidate.content, theirs)) {
                    // The server's lines begin this copy. Of equal length, it is all there; with
                    // "a\nb\n" on the server and "a\nb\nc\n" here, neither flag is set and the
                    // candidate goes on to have "c\n" sent.
                    present = candidate.content.lastIndexOf('\n') + 1 == theirs.size();
                } else if (goesOnFrom(theirs,
                               candidate.content.left(candidate.content.lastIndexOf('\n') + 1))) {
                    present = true; // the server has more of it
                } else {
                    differs = true;
                }
            }
            if (differs) {
                ResultsError differing;
                differing.kind = ResultsError::Kind::DifferingCopies;
                differing.step = ResultsError::Step::Copy;
                differing.id = candidate.record.id;
                // The server's side is named as a journal when it reported no record digest, and
                // as a record otherwise.
                differing.copies << candidate.shownName
                                 << server + u'/'
                        + fileName(candidate.stem, has.recordDigest.isEmpty());
                decided << differing;
                summary.differing += candidate.copies;
            } else if (present) {
                summary.present += candidate.copies;
            } else {
                sending.push_back(&candidate);
            }
        }
        // One transaction for the batch; one at a time if it fails.
        const auto sendAll = [&](bool together) {
            int added = 0;
            for (const Candidate *candidate : sending) {
                bool wasAdded = false;
                if (!send(*candidate, held.value(candidate->record.id), wasAdded, why)) {
                    // In PostgreSQL a failed statement spoils its transaction and later ones are
                    // refused until a rollback, so going on with the batch would be useless.
                    if (together)
                        return -1;
                    ResultsError refused
                        = failed(why, ResultsError::Step::Copy, candidate->record.id);
                    refused.source = candidate->shownName;
                    decided << refused;
                    ++summary.failed;
                    summary.present += candidate->copies - 1;
                    if (!m_connection->isOpen()) {
                        reachable = false;
                        return added;
                    }
                    continue;
                }
                ++added;
                summary.added += wasAdded ? 1 : 0;
                // Keeps the totals equal to the incoming copies: with 3 copies, a send that adds
                // something counts 1 added and 2 present; one that finds nothing to add counts 3
                // present.
                summary.present += candidate->copies - (wasAdded ? 1 : 0);
            }
            return added;
        };
        if (!sending.empty()) {
            // sendAll() counts as it goes, so the totals and messages are saved first and put back
            // if the transaction fails; otherwise the second round would count the same candidates
            // twice.
            const ImportSummary before = summary;
            const QList<ResultsError> decidedBefore = decided;
            if (!m_connection->exec("BEGIN", why) || sendAll(true) < 0
                || !m_connection->exec("COMMIT", why)) {
                ServerError ignored;
                if (m_connection->isOpen())
                    m_connection->exec("ROLLBACK", ignored);
                summary = before;
                decided = decidedBefore;
                // A lost connection has already ended the transaction, so it is made anew before
                // the second round; if that fails the import stops with the error.
                if (!m_connection->isOpen() && !connected(error)) {
                    reachable = false;
                    failure << error;
                } else {
                    // No transaction is open now, so each candidate is committed by itself and a
                    // refused one leaves the others stored.
                    sendAll(false);
                }
            }
        }
        // `sending` points into the batch, so it may be emptied only after both rounds are over.
        batch.clear();
    };

    const FolderStore folders(sources);
    const auto decide = [&](const QList<FolderStore::Copy> &copies) {
        if (!reachable)
            return;
        std::vector<const FolderStore::Copy *> incoming;
        for (const FolderStore::Copy &copy : copies) {
            // An assessment still running is counted and left out; a later import can take it once
            // it has finished.
            if (copy.running)
                ++summary.running;
            else
                incoming.push_back(&copy);
        }
        if (incoming.empty())
            return;
        const bool records = std::any_of(incoming.begin(), incoming.end(),
            [](const FolderStore::Copy *copy) { return !copy->journal; });
        std::vector<Candidate> counted;
        for (const FolderStore::Copy *copy : incoming) {
            // Passes over the kind that does not count: journals when there is a record, and
            // nothing when there are journals alone.
            if (copy->journal == records)
                continue;
            Candidate candidate;
            ResultsError reason;
            if (!FolderStore::readCopy(*copy, candidate.record, candidate.content, reason)) {
                decided << reason;
                // A copy that cannot be read takes no part in the comparison, so a sound copy
                // beside it is still sent.
                ++summary.damaged;
                continue;
            }
            candidate.journal = copy->journal;
            // A sealed copy no key here opens is known by its name alone, and
            // sent as it is, byte for byte.
            candidate.stem = copy->unopened ? QFileInfo(copy->path).completeBaseName()
                                            : stemOf(candidate.record);
            candidate.unopened = copy->unopened;
            candidate.shownName = copy->shownName;
            counted.push_back(std::move(candidate));
        }
        // A journal beside its record is in it: present, as in a folder.
        const int passedOver = int(std::count_if(incoming.begin(), incoming.end(),
            [&](const FolderStore::Copy *copy) { return copy->journal == records; }));
        // None of the counting copies could be read. Journals passed over for a damaged record are
        // not sent in its place.
        if (counted.empty()) {
            summary.present += passedOver;
            return;
        }
        const Record &first = counted.front().record;
        const Candidate &firstCopy = counted.front();
        const bool agree
            = std::all_of(counted.begin(), counted.end(), [&](const Candidate &candidate) {
                  // A sealed copy that was not opened has no content to compare, so it agrees only
                  // with another unopened one of identical bytes.
                  if (candidate.unopened || firstCopy.unopened)
                      return candidate.unopened == firstCopy.unopened
                          && candidate.content == firstCopy.content;
                  return candidate.record.sameContent(first);
              });
        if (!agree) {
            ResultsError differing;
            differing.kind = ResultsError::Kind::DifferingCopies;
            differing.step = ResultsError::Step::Copy;
            differing.id = first.id;
            for (const Candidate &candidate : counted)
                differing.copies << candidate.shownName;
            decided << differing;
            // Copies that disagree are all held back, since nothing here tells which is right; the
            // journals passed over are counted with them.
            summary.differing += int(counted.size()) + passedOver;
            return;
        }
        // `first` and `firstCopy` refer to the element moved from here and must not be read below.
        // Two equal records with one journal beside them give copies = 3.
        Candidate chosen = std::move(counted.front());
        chosen.copies = int(counted.size()) + passedOver;
        batch.push_back(std::move(chosen));
        // Bounds how many contents are in memory and in one transaction. The last, partly filled
        // batch is sent by the resolve() after the walk.
        if (batch.size() == 256)
            resolve();
    };
    const FolderStore::Visited visited
        = folders.forEachAssessment(decide, QDir::tempPath(), budget);
    resolve();
    if (!visited.unlisted.isEmpty()) {
        failure = visited.unlisted;
        return false;
    }
    if (visited.failure.failed()) {
        failure << visited.failure;
        return false;
    }
    // Errors found during the walk are added here, ahead of those decided copy by copy, and each
    // counts as damaged.
    for (const FolderStore::Visited::Error &found : visited.errors) {
        summary.errors << found.error;
        ++summary.damaged;
    }
    summary.errors << decided;
    return failure.isEmpty();
}

// Each assessment is written as the server holds it, with the mode the
// folder gives its files; a file of the same name there is compared, never
// replaced.
bool ServerStore::exportTo(
    const QString &folder, ImportSummary &summary, QList<ResultsError> &failure) const
{
    summary = {};
    failure.clear();
    ResultsError error;
    if (!FileSystem::prepareFolder(folder, into(error))) {
        error.step = ResultsError::Step::Prepare;
        failure << error;
        return false;
    }
    if (!connected(error)) {
        failure << error;
        return false;
    }
    const QString server = shown();
    ServerError why;
    const bool read = ServerCalls(*m_connection)
                          .forEachFile(
                              [&](const ServerCalls::File &file) {
                                  // A running assessment's journal is still growing, so it is
                                  // counted and not written.
                                  if (file.running) {
                                      ++summary.running;
                                      return true;
                                  }
                                  const QString name = fileName(file.stem, file.journal);
                                  const QString path = QDir(folder).filePath(name);
                                  QByteArray there;
                                  FileError reason;
                                  const FileSystem::ReadOutcome outcome
                                      = FileSystem::readRegularFile(
                                          path, FolderStore::LargestFile, there, reason);
                                  if (outcome == FileSystem::ReadOutcome::Read) {
                                      // Equal bytes count as present, so a second export into the
                                      // same folder adds nothing for files already there.
                                      if (there == file.content) {
                                          ++summary.present;
                                          return true;
                                      }
                                      ResultsError differing;
                                      differing.kind = ResultsError::Kind::DifferingCopies;
                                      differing.step = ResultsError::Step::Copy;
                                      differing.id = file.stem.right(32);
                                      differing.copies << server + u'/' + name
                                                       << QDir::toNativeSeparators(path);
                                      summary.errors << differing;
                                      ++summary.differing;
                                      return true;
                                  }
                                  ResultsError written;
                                  // A file that cannot be written is noted in the summary and the
                                  // export goes on with the next, so exportTo() can return true
                                  // with failures counted.
                                  if (DurableFile::writeNew(path, file.content, written)) {
                                      ++summary.added;
                                  } else {
                                      written.step = ResultsError::Step::Copy;
                                      written.source = server + u'/' + name;
                                      summary.errors << written;
                                      ++summary.failed;
                                  }
                                  return true;
                              },
                              why);
    // Reached when the server's reading broke off. Files written up to then stay in the folder,
    // and a repeated export finds them present.
    if (!read) {
        failure << failed(why, ResultsError::Step::List);
        return false;
    }
    return true;
}
