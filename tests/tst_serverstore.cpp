// SPDX-License-Identifier: GPL-3.0-or-later
// The results store on a PostgreSQL server against a real one, which
// tests/pg-cluster.sh starts for this test (under Wine: the Linux server,
// over TCP): the schema and its migrations, the roles and what each may do,
// appends that are idempotent and conflicts that change nothing, and the
// participant's uploader through a server stopped and started again, a
// connection refused, a session killed, a server held up, a role without
// rights and a schema one version behind; the store as the programs use it,
// imported into and exported from, read together with folders, and
// kvir-results and the participant's keeper against it.
#include "assessment/AssessmentState.h"
#include "content/ScoringKey.h"
#include "platform/system/FileSystem.h"
#include "results/FolderStore.h"
#include "results/Record.h"
#include "results/ResultsKeeper.h"
#include "results/Sealing.h"
#include "serverstore/Libpq.h"
#include "serverstore/ResultsStores.h"
#include "serverstore/ServerCalls.h"
#include "serverstore/ServerConnection.h"
#include "serverstore/ServerMirror.h"
#include "serverstore/ServerSchema.h"
#include "serverstore/ServerStore.h"
#include "serverstore/ServerUploader.h"
#include "tests/ReportFixtures.h"
#include "ui/practitioner/ResultsFolders.h"

#include <QtTest>

#include <libpq-fe.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// An unset variable and one set to nothing both come back as an empty array, which is what
// initTestCase() tests before anything connects.
QByteArray setting(const char *name)
{
    return qgetenv(name);
}

// A statement of the test's own, as the cluster's superuser would type it.
bool run(ServerConnection &connection, const QByteArray &sql, QString *failure = nullptr)
{
    // The caller's failure text is written on a failure alone and otherwise keeps what it had, so
    // a QString reused over several calls can still hold an older message after a success.
    ServerError error;
    // Uses the exec overload without parameters. One caller passes two statements in one string,
    // BEGIN and LOCK TABLE, and PostgreSQL takes several commands at once only in a query without
    // bound parameters.
    const bool ok = connection.exec(sql.constData(), error);
    if (!ok && failure)
        *failure = error.detail;
    return ok;
}

// Gives two hex digits per byte: 3 bytes make 6 characters, 16 make 32. The output holds nothing
// but 0-9 and a-f, so makeLogin() can put it unescaped into an SQL literal, a role name and the
// colon-separated password file.
QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, '\0');
    // bounded(256) excludes its upper end, so each byte is 0 to 255.
    for (char &byte : raw)
        byte = char(QRandomGenerator::global()->bounded(256));
    return raw.toHex();
}

// A journal as the program writes it: a header with Cyrillic details, then
// an answer line and a Continue line per item.
struct Journal
{
    // The source of the header line and of the stem. The header is serialized in the constructor,
    // so a later change to this record does not reach lines, while stem() is computed from it on
    // each call.
    Record record;
    QByteArray header;
    QList<QByteArray> lines; // header first

    // Each instance gets an id of its own but the same start time, so two journals in one test are
    // told apart by their ids. Copying a Journal keeps the id, and with it the stem, which the
    // splicing test relies on.
    explicit Journal(const QString &subject = u"Щербакова Ёлка Юрьевна"_s)
    {
        record.programVersion = u"2.1.0"_s;
        record.form = 1;
        record.formText = u"Оценка руководителя"_s;
        record.subjectName = subject;
        record.subjectJob = u"нач. отдела «Сбыт»"_s;
        record.assessorName = u"Петров П. П."_s;
        record.assessorJob = u"инженер"_s;
        // A fixed offset of 3 * 3600 = 10800 seconds from UTC, so the start does not depend on the
        // time zone of the machine that runs the test.
        record.started = QDateTime(QDate(2026, 12, 1), QTime(9, 12, 5), QTimeZone(3 * 3600));
        // The start must be set before this, because the id is made from it; the header line below
        // in turn needs both, so it comes last.
        record.id = RecordFormat::newId(record.started);
        lines << RecordFormat::journalHeaderLine(record);
    }
    QString stem() const { return RecordFormat::fileStem(record.started, record.id); }
    // Adds two lines, so after n items there are 1 + 2n lines, the answer at size() - 2 and the
    // Continue line last. The uploader tests index by that layout when they hand the two over one
    // at a time.
    void answer(int item, int score)
    {
        // The last argument varies with the item, 1201 for item 1 and 1202 for item 2, so a line
        // of one item cannot pass for that of another when the bytes are compared.
        lines << RecordFormat::journalAnswerLine(item, score, 1200 + item);
        lines << RecordFormat::journalContinueLine(item, 1500 + item);
    }
    // Joined with nothing in between: each line carries its own line end, which the server demands
    // of a journal line, so this is the journal's content byte for byte.
    QByteArray text() const { return lines.join(); }
};

} // namespace

// Qt Test runs initTestCase() once, then init(), the test function and cleanup() for each function
// and for each data row. The members below carry what init() made to the test: the current
// database and one login of each role, which as() and admin() turn into connection strings. Tests
// therefore share the cluster, the password file and the counters, but no stored rows.
class TestServerStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void connectionStrings_data();
    void connectionStrings();
    void libpqThatCannotBeLoaded();
    void passwordPrompt();
    void initIsVersionedAndIdempotent();
    void rolesAndRights_data();
    void rolesAndRights();
    void appendsAreIdempotent_data();
    void appendsAreIdempotent();
    void cyrillicAndSealedBytesKept();
    void readingChecksAsAFolderDoes();
    void uploaderSendsInOrder();
    void uploaderThroughServerRestart();
    void uploaderThroughRefusedConnection();
    void uploaderThroughKilledSession();
    void uploaderWithoutRightsUntilGranted();
    void uploaderWaitsForSchemaMigrated();
    void uploaderSendsWhatEarlierRunsLeft();
    void uploaderNeverSplicesAnotherJournal();
    void runningAssessmentShown();
    void importExportRoundTrip();
    void sealedFolderThroughTheServer();
    void writtenStraightToTheServerSealed();
    void readTogetherWithFolders();
    void keeperSendsTheFolderBytes();
    void resultsCliAgainstServer();
    void windowReadsServer();

private:
    // A database of this test function's own, with the store in it (unless
    // `version` is 0), and a login of each role.
    void makeDatabase(int version = ServerSchema::Version);
    QByteArray admin() const;
    // The connection string of `role` to the test's database: over TCP with
    // the password from the test's password file, or the socket.
    QByteArray as(const QByteArray &role, bool tcp = false) const;
    QByteArray makeLogin(const QByteArray &grantedRole);
    void serverControl(const char *command);
    static void waitForServer(const QByteArray &conninfo);

    // Holds the password file and is removed with its content when the test object goes.
    QTemporaryDir m_dir;
    // One file for all logins of the run: makeLogin() adds a line per login, and as() names the
    // file in the connection string so that libpq looks the password up.
    QString m_passfile;
    // Counts up over the whole run and is not reset between tests, because the databases stay in
    // the cluster and a reused number would make CREATE DATABASE fail.
    int m_databases = 0;
    // The database that admin() and as() name at the moment they are called. A string built before
    // another makeDatabase() goes on naming the earlier one.
    QByteArray m_database;
    // Both logins are replaced by each makeDatabase(); the earlier ones stay in the cluster with
    // their entries in the password file.
    QByteArray m_participant;
    QByteArray m_practitioner;
    // From login name to password, for the test that answers the password prompt itself instead of
    // leaving it to the password file.
    QHash<QByteArray, QByteArray> m_passwords;
    // Changes only once a stop or start has reported success, and tells cleanup() whether the next
    // test would find the server down.
    bool m_serverStopped = false;
};

void TestServerStore::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip all the test functions, so without a cluster
    // there is this one message instead of a failed connection per test.
    QVERIFY2(!setting("KVIR_TEST_PG").isEmpty(),
        "KVIR_TEST_PG is not set: run this test under tests/pg-cluster.sh");
    QVERIFY(m_dir.isValid());
    m_passfile = m_dir.filePath(u"pgpass"_s);
}

void TestServerStore::init()
{
    // Done for data rows as well, so each statement in rolesAndRights() starts from an empty
    // store. Tests that need another schema version call makeDatabase() again and leave this
    // database unused.
    makeDatabase();
}

void TestServerStore::cleanup()
{
    // cleanup() also runs when a test function has failed. One that returned between its stop and
    // its start would otherwise leave every following init() without a server.
    if (m_serverStopped)
        serverControl("start");
}

QByteArray TestServerStore::admin() const
{
    // Appending works because the setting is in libpq's keyword=value form. No user is given here,
    // so the login is the one the setting itself implies.
    return setting("KVIR_TEST_PG") + " dbname=" + m_database;
}

QByteArray TestServerStore::as(const QByteArray &role, bool tcp) const
{
    const QByteArray base = tcp ? setting("KVIR_TEST_PG_TCP") : setting("KVIR_TEST_PG");
    // Inside single quotes libpq reads a backslash as an escape, so Windows separators are
    // doubled: C:\t\pgpass is written C:\\t\\pgpass. Elsewhere toNativeSeparators() leaves the
    // slashes as they are.
    return base + " dbname=" + m_database + " user=" + role + " passfile='"
        + QDir::toNativeSeparators(m_passfile).toUtf8().replace('\\', "\\\\") + "'";
}

// Roles are the cluster's: each login is made once with a name of its own.
QByteArray TestServerStore::makeLogin(const QByteArray &grantedRole)
{
    static int logins = 0;
    // The count keeps names apart within a run, the random part from logins that an earlier run
    // left in the same cluster, where the count began at 1 too. Names start with a letter and are
    // lower case, so PostgreSQL takes them unquoted without folding them into something else.
    const QByteArray name = "pc" + QByteArray::number(++logins) + '_' + randomHex(3);
    const QByteArray password = randomHex(16);
    ServerConnection connection;
    ServerError error;
    // qFatal and not QVERIFY, because QVERIFY returns without a value and cannot stand in a
    // function that returns one. It ends the whole run; no test could go on without its login.
    if (!connection.open(setting("KVIR_TEST_PG"), error))
        qFatal("no admin connection: %s", qPrintable(error.detail));
    QByteArray sql = "CREATE ROLE " + name + " LOGIN PASSWORD '" + password + "'";
    // Membership gives the login the rights of the group role. With an empty argument it belongs
    // to neither role, which is how the tests make someone who may log in but do nothing with the
    // store.
    if (!grantedRole.isEmpty())
        sql += " IN ROLE " + grantedRole;
    QString failure;
    if (!run(connection, sql, &failure))
        qFatal("CREATE ROLE failed: %s", qPrintable(failure));
    m_passwords.insert(name, password);
    QFile file(m_passfile);
    // Opened for appending, so the entries of earlier logins stay valid. The permissions matter:
    // on Unix libpq ignores a password file that the group or others can read, and every login
    // through as() that needs a password would then fail.
    if (!file.open(QIODevice::Append)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write("*:*:*:" + name + ':' + password + '\n') < 0)
        qFatal("cannot write the password file");
    // The password file now has its line, so the name can go straight into as(). The four leading
    // fields of that line, host, port and database among them, are wildcards, so the entry also
    // fits the tests that connect to other ports or to a list of hosts.
    return name;
}

void TestServerStore::makeDatabase(int version)
{
    // Set before the database exists, so from here on admin() and as() already point at the new
    // one.
    m_database = "kvir_" + QByteArray::number(++m_databases);
    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(setting("KVIR_TEST_PG"), error), qPrintable(error.detail));
    QString failure;
    // Sent over a connection to the setting's own database, since a session must exist before the
    // new database does. The name is made of a fixed prefix and a number and needs no quoting.
    QVERIFY2(run(connection, "CREATE DATABASE " + m_database, &failure), qPrintable(failure));
    // A PostgreSQL session belongs to one database for its life, so the same object is closed and
    // opened again on the new one to build the schema there.
    connection.close();
    // Version 0 leaves the database without a store, the state from which the tests of the first
    // initialization start.
    if (version > 0) {
        QVERIFY2(connection.open(admin(), error), qPrintable(error.detail));
        ServerSchema::Migrated migrated;
        // The last argument is the version to stop at. A lower one than ServerSchema::Version
        // leaves the store as an older program would have made it, for the migration tests.
        QVERIFY2(
            ServerSchema::init(connection, migrated, error, version), qPrintable(error.detail));
    }
    // Fresh logins for each database, so a look at pg_stat_activity by user name finds only
    // sessions of the running test.
    m_participant = makeLogin(ServerSchema::ParticipantRole);
    m_practitioner = makeLogin(ServerSchema::PractitionerRole);
}

// The cluster's own stop and start: a Linux command, which Wine starts too
// but cannot wait for, so it is waited for by the file it leaves when done.
void TestServerStore::serverControl(const char *command)
{
    const QString done = QString::fromLocal8Bit(setting("KVIR_TEST_PG_CTL_DONE"));
    // A file left by the command before would end the wait below at once, with the old status,
    // while the server is still going down or coming up.
    QFile::remove(done);
    // This says only that the command was launched. Whether it worked is read from the file
    // further down.
    QVERIFY(QProcess::startDetached(
        QString::fromLocal8Bit(setting("KVIR_TEST_PG_CTL")), { QString::fromLatin1(command) }));
    // Polls with the event loop running, for up to two minutes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(done), 120000);
    QFile status(done);
    QVERIFY(status.open(QIODevice::ReadOnly));
    // The file holds the exit status of the command as text; the line end is trimmed before the
    // comparison.
    QCOMPARE(status.readAll().trimmed(), "0"_ba);
    // qstrcmp() gives 0 for equal strings, so this is true after "stop" and false after "start". A
    // command that failed has returned above and leaves the flag as it was.
    m_serverStopped = qstrcmp(command, "stop") == 0;
    // The start command being done is not taken as proof that logins are accepted, so a successful
    // connection is awaited before the test goes on.
    if (!m_serverStopped)
        waitForServer(setting("KVIR_TEST_PG"));
}

void TestServerStore::waitForServer(const QByteArray &conninfo)
{
    QDeadlineTimer deadline(60000);
    ServerConnection connection;
    ServerError error;
    // The connection is tried before the deadline is looked at, so there is at least one attempt,
    // then one about every 100 ms for up to 60 seconds. The error reported at the end is that of
    // the last attempt.
    while (!connection.open(conninfo, error) && !deadline.hasExpired())
        QTest::qWait(100);
    QVERIFY2(connection.isOpen(), qPrintable(error.detail));
}

// --- the connection ---

void TestServerStore::connectionStrings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("server");
    // Read only for rows where server is true; for a folder the value has no effect, since the
    // test returns before using it.
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a URI") << u"postgresql://pc@db.example/kvir"_s << true << true;
    QTest::newRow("a short URI, several hosts, read-write")
        << u"postgres://db1:5432,db2:5433/kvir?target_session_attrs=read-write"_s << true << true;
    QTest::newRow("keywords") << u"host=db.example dbname=kvir user=pc sslmode=verify-full"_s
                              << true << true;
    QTest::newRow("a service") << u"service=kvir"_s << true << true;
    QTest::newRow("a folder") << u"/srv/kvirqel/results"_s << false << true;
    // A keyword string is also recognized by its =, so a path that contains one, or a drive letter
    // with its colon as in the next row, must still count as a folder.
    QTest::newRow("a folder with = in its name") << u"/srv/a=b/results"_s << false << true;
    QTest::newRow("a Windows folder") << u"K:\\kvirqel"_s << false << true;
    // The three ways to spell a password, in the user part of a URI, as a keyword and as a URI
    // parameter, must be refused alike. They use the word "secret", which the test then looks for
    // in every text it gets back.
    QTest::newRow("a password in a URI") << u"postgresql://pc:secret@db/kvir"_s << true << false;
    QTest::newRow("a password keyword") << u"host=db password=secret"_s << true << false;
    QTest::newRow("a password as a URI parameter")
        << u"postgresql://db/kvir?password=secret"_s << true << false;
    // Refused for the parameter name alone; there is no password in this row, so the searches for
    // "secret" hold for it in any case.
    QTest::newRow("an unknown keyword") << u"postgresql://db/kvir?colour=red"_s << true << false;
}

void TestServerStore::connectionStrings()
{
    QFETCH(QString, text);
    QFETCH(bool, server);
    QFETCH(bool, accepted);
    QCOMPARE(ServerConnection::isConnectionString(text), server);
    // A folder has nothing more to check: the functions below take connection strings.
    if (!server)
        return;
    ServerError error;
    QCOMPARE(ServerConnection::check(text.toUtf8(), error), accepted);
    if (!accepted) {
        QCOMPARE(error.kind, ServerError::Kind::BadSettings);
        QVERIFY2(!error.detail.contains(u"secret"_s), qPrintable(error.detail));
        // Refused before any connection is tried, and never shown.
        ServerConnection connection;
        // open() must refuse by itself with the same kind of error, so a caller that skips check()
        // is held to the same rule.
        QVERIFY(!connection.open(text.toUtf8(), error));
        QCOMPARE(error.kind, ServerError::Kind::BadSettings);
    }
    // Also run for the refused strings, because a description may be shown for a string that was
    // turned down.
    QVERIFY(!ServerConnection::describe(text.toUtf8()).contains(u"secret"_s));
}

// libpq is loaded when a server is first named: where it cannot be, the
// table is refused with the reason the program then reports, naming the file.
void TestServerStore::libpqThatCannotBeLoaded()
{
    QString why;
    // The failed attempt must leave nothing behind that spoils the real one: load() below has to
    // succeed after it in the same process.
    QVERIFY(!Libpq::open(u"kvir-no-such-libpq"_s, why));
    QVERIFY2(why.contains(u"kvir-no-such-libpq"_s), qPrintable(why));
    // The library the programs load is there, with every function they call.
    why.clear();
    QVERIFY2(Libpq::load(why), qPrintable(why));
}

// A login that needs a password and has none in a password file asks the
// person once; the answer is used for that login only and never shown.
void TestServerStore::passwordPrompt()
{
    // A login made for this test, so its password is at hand in m_passwords and the prompt can
    // answer with it.
    const QByteArray role = makeLogin(ServerSchema::ParticipantRole);
    const QByteArray password = m_passwords.value(role);
    // Goes over TCP and names no password file, unlike the strings from as(), so the password has
    // to come from the prompt.
    const QByteArray conninfo
        = setting("KVIR_TEST_PG_TCP") + " dbname=" + m_database + " user=" + role + " passfile=";

    int asked = 0;
    QString askedFor;
    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(conninfo, error,
                 [&](const QString &server) {
                     ++asked;
                     askedFor = server;
                     return password;
                 }),
        qPrintable(error.detail));
    // Exactly one call for one login. The counter is shared by the cases that follow and is set
    // back only where a new count begins.
    QCOMPARE(asked, 1);
    // The person must be able to see which login the password is for, so the text given to the
    // prompt has to contain the role's name.
    QVERIFY2(askedFor.contains(QString::fromUtf8(role)), qPrintable(askedFor));
    QVERIFY(!connection.server().contains(QString::fromUtf8(password)));
    connection.close();

    // An empty answer counts as no answer and gives the same error as having no prompt at all, as
    // the next case shows.
    QVERIFY(!connection.open(conninfo, error, [](const QString &) { return QByteArray(); }));
    QCOMPARE(error.kind, ServerError::Kind::PasswordNeeded);
    QVERIFY(!connection.open(conninfo, error));
    QCOMPARE(error.kind, ServerError::Kind::PasswordNeeded);

    // A password that was given and turned down is a failed connection, not a missing password,
    // and the message must not repeat what was typed.
    QVERIFY(!connection.open(conninfo, error, [](const QString &) { return "wrong"_ba; }));
    QCOMPARE(error.kind, ServerError::Kind::ConnectFailed);
    QVERIFY(!error.detail.contains(u"wrong"_s));

    // A reading spread over several connections asks no more.
    const QByteArray practitioner = makeLogin(ServerSchema::PractitionerRole);
    // Counted anew for the practitioner. The one question belongs to open(); the connections that
    // readEach() makes must reuse its answer, so the count is still 1 after the reading.
    asked = 0;
    QVERIFY2(connection.open(setting("KVIR_TEST_PG_TCP") + " dbname=" + m_database
                     + " user=" + practitioner + " passfile=",
                 error,
                 [&](const QString &) {
                     ++asked;
                     return m_passwords.value(practitioner);
                 }),
        qPrintable(error.detail));
    QVERIFY2(ServerCalls(connection).readEach([](ServerCalls::Read &&) { return true; }, error),
        qPrintable(error.detail));
    QCOMPARE(asked, 1);
    connection.close();

    // With the password file no one is asked.
    QVERIFY2(connection.open(as(role, true), error,
                 [&](const QString &) {
                     ++asked;
                     return QByteArray();
                 }),
        qPrintable(error.detail));
    // Still the 1 from the practitioner's login above: this prompt would have raised it to 2, so
    // an unchanged count proves that it was not called.
    QCOMPARE(asked, 1);
}

// --- the schema and its roles ---

void TestServerStore::initIsVersionedAndIdempotent()
{
    // Replaces the database that init() made with one that holds no store.
    makeDatabase(0);
    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(admin(), error), qPrintable(error.detail));
    // A missing store is reported as version 0 and not as an error, while check() refuses it with
    // NoSchema. An older store gets SchemaBehind instead, so the two states can be answered
    // differently.
    QCOMPARE(ServerSchema::version(connection, error), 0);
    QVERIFY(!ServerSchema::check(connection, error));
    QCOMPARE(error.kind, ServerError::Kind::NoSchema);

    ServerSchema::Migrated migrated;
    // Stops at version 1. The check after it must fail, which holds as long as
    // ServerSchema::Version is above 1.
    QVERIFY2(ServerSchema::init(connection, migrated, error, 1), qPrintable(error.detail));
    QCOMPARE(migrated.from, 0);
    QCOMPARE(migrated.to, 1);
    QVERIFY(!ServerSchema::check(connection, error));
    QCOMPARE(error.kind, ServerError::Kind::SchemaBehind);

    // What version 1 holds survives the migration.
    ServerCalls store(connection);
    // Written while the store is still at version 1: the calls themselves work there, and it is
    // check() that turns an old store away. The same ServerCalls object is used again after the
    // migration.
    const Journal journal;
    ServerCalls::Put put;
    QVERIFY2(store.appendLine(journal.stem(), 0, journal.lines.at(0), put, error),
        qPrintable(error.detail));

    QVERIFY2(ServerSchema::init(connection, migrated, error), qPrintable(error.detail));
    QCOMPARE(migrated.from, 1);
    QCOMPARE(migrated.to, ServerSchema::Version);
    QVERIFY2(ServerSchema::check(connection, error), qPrintable(error.detail));
    QCOMPARE(store.journalLength(journal.record.id, error), 1);

    // Again: nothing to do, nothing changed.
    QVERIFY2(ServerSchema::init(connection, migrated, error), qPrintable(error.detail));
    // With nothing to do, from and to are both the current version, which is how a caller tells
    // this from a real migration.
    QCOMPARE(migrated.from, ServerSchema::Version);
    QCOMPARE(migrated.to, ServerSchema::Version);
    QHash<QString, ServerCalls::Held> held;
    // Asks by id for what the server holds. The one line written under version 1 must still be
    // counted after two further runs of init().
    QVERIFY2(store.stored({ journal.record.id }, held, error), qPrintable(error.detail));
    QCOMPARE(held.value(journal.record.id).lines, 1);
}

void TestServerStore::rolesAndRights_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<bool>("allowed");
    // Each statement is run with the journal's stem as $1, and right($1, 32) cuts the id off its
    // end. Statements that have no use for it still mention it, as in WHERE $1 <> '', because
    // PostgreSQL refuses a bound parameter that the statement does not have.
    const QList<std::pair<const char *, bool>> participant = {
        { "SELECT kvir.append_line($1, 1, '\\x7b7d0a')", true },
        { "SELECT kvir.put_record($1, '\\x7b7d')", true },
        { "SELECT kvir.journal_length(right($1, 32))", true },
        { "SELECT kvir.has_record(right($1, 32))", true },
        { "SELECT * FROM kvir.stored(ARRAY[right($1, 32)])", true },
        { "SELECT kvir.store_version() WHERE $1 <> ''", true },
        { "SELECT * FROM kvir.journal_state(right($1, 32))", true },
        { "SELECT content FROM kvir.journal_lines WHERE $1 <> ''", false },
        { "SELECT content FROM kvir.records WHERE $1 <> ''", false },
        { "SELECT stem FROM kvir.assessments WHERE $1 <> ''", false },
        { "INSERT INTO kvir.records (id, content) VALUES (right($1, 32), '\\x00')", false },
        { "DELETE FROM kvir.journal_lines WHERE id = right($1, 32)", false },
        { "UPDATE kvir.journal_lines SET content = '\\x0a' WHERE id = right($1, 32)", false },
        { "SELECT kvir.claim($1)", false },
        { "SELECT $1::text AS a INTO kvir.mine", false },
        { "SELECT kvir.journal_text(right($1, 32))", false },
    };
    // The statement itself becomes part of the row's name, so a failure shows which right is
    // wrong.
    for (const auto &[sql, allowed] : participant) {
        QTest::addRow("participant: %s", sql) << u"participant"_s << QByteArray(sql) << allowed;
    }
    QTest::newRow("practitioner reads lines")
        << u"practitioner"_s << QByteArray("SELECT content FROM kvir.journal_lines WHERE $1 <> ''")
        << true;
    QTest::newRow("practitioner reads records")
        << u"practitioner"_s << QByteArray("SELECT content FROM kvir.records WHERE $1 <> ''")
        << true;
    QTest::newRow("practitioner appends (an import)")
        << u"practitioner"_s << QByteArray("SELECT kvir.append_line($1, 1, '\\x7b7d0a')") << true;
    QTest::newRow("practitioner cannot delete")
        << u"practitioner"_s << QByteArray("DELETE FROM kvir.records WHERE id = right($1, 32)")
        << false;
    // Belongs to neither group role: not even the functions open to both may run for such a login,
    // so the right to call them must not be everyone's.
    QTest::newRow("a login of neither role cannot append")
        << u"nobody"_s << QByteArray("SELECT kvir.append_line($1, 1, '\\x7b7d0a')") << false;
    QTest::newRow("a login of neither role cannot count")
        << u"nobody"_s << QByteArray("SELECT kvir.journal_length(right($1, 32))") << false;
}

void TestServerStore::rolesAndRights()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, sql);
    QFETCH(bool, allowed);

    // Someone else's assessment is on the server.
    const Journal journal;
    {
        ServerConnection connection;
        ServerError error;
        QVERIFY2(connection.open(as(m_participant), error), qPrintable(error.detail));
        ServerCalls store(connection);
        ServerCalls::Put put;
        QVERIFY2(store.appendLine(journal.stem(), 0, journal.lines.at(0), put, error),
            qPrintable(error.detail));
    }
    // Any role text other than the two known ones ends up as a login without a group.
    const QByteArray login = role == u"participant"_s ? m_participant
        : role == u"practitioner"_s                   ? m_practitioner
                                                      : makeLogin({});
    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(as(login), error), qPrintable(error.detail));
    ServerResult result;
    const bool ran
        = connection.exec(sql.constData(), ServerParams().text(journal.stem()), result, error);
    // The kind is checked too, below, so a denied row cannot pass because of a misspelt table or a
    // syntax error: only missing rights count.
    QVERIFY2(ran == allowed, qPrintable(error.detail));
    if (!allowed)
        QCOMPARE(error.kind, ServerError::Kind::NoRights);
}

// Each row starts from a journal of two lines and a record on the server.
void TestServerStore::appendsAreIdempotent_data()
{
    // Chooses the call: "line" sends one line, "lines" several in one call, "record" the record,
    // and "stem" the header under another stem.
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("expected"); // -1 added, -2 present, or a ServerError::Kind
    using Kind = ServerError::Kind;
    const int added = -1;
    const int present = -2;
    // Lines are numbered from 0, so with two stored the next is 2. HEADER and RECORD in the other
    // rows stand for content that holds the journal's id and is filled in when the test runs.
    QTest::newRow("the next line") << u"line"_s << 2 << "{\"n\":3}\n"_ba << added;
    QTest::newRow("the first line again") << u"line"_s << 0 << "HEADER"_ba << present;
    QTest::newRow("the second line again") << u"line"_s << 1 << "{\"n\":2}\n"_ba << present;
    QTest::newRow("another first line")
        << u"line"_s << 0 << "{\"n\":0}\n"_ba << int(Kind::Conflict);
    QTest::newRow("a line after a gap")
        << u"line"_s << 3 << "{\"n\":4}\n"_ba << int(Kind::OutOfOrder);
    QTest::newRow("a line without its end")
        << u"line"_s << 2 << "{\"n\":3}"_ba << int(Kind::Refused);
    QTest::newRow("two lines as one") << u"line"_s << 2 << "{}\n{}\n"_ba << int(Kind::Refused);
    QTest::newRow("an empty line") << u"line"_s << 2 << ""_ba << int(Kind::Refused);
    QTest::newRow("a negative line") << u"line"_s << -1 << "{}\n"_ba << int(Kind::Refused);
    QTest::newRow("the record again") << u"record"_s << 0 << "RECORD"_ba << present;
    QTest::newRow("another record")
        << u"record"_s << 0 << "{\"other\":1}"_ba << int(Kind::Conflict);
    QTest::newRow("an empty record") << u"record"_s << 0 << ""_ba << int(Kind::Refused);
    // 1024 * 1024 + 1 = 1048577 bytes, one more than the limit the row is named for.
    QTest::newRow("a record over 1 MiB")
        << u"record"_s << 0 << QByteArray(1024 * 1024 + 1, 'x') << int(Kind::Refused);
    // The trailing hyphen makes the test append the journal's own id, giving a stem one second
    // later than the real start of 09:12:05. One id may stand under one stem only.
    QTest::newRow("the same id started at another time")
        << u"stem"_s << 0 << "20261201-091206-"_ba << int(Kind::Conflict);
    QTest::newRow("a stem that is a path")
        << u"stem"_s << 0 << "../../etc/passwd"_ba << int(Kind::Refused);
    QTest::newRow("a stem in capitals") << u"stem"_s << 0 << "upper"_ba << int(Kind::Refused);
    // Two of the four lines are there already, so two are added and the journal ends with four.
    // Sending a run that overlaps what is stored is what makes a repeat after a lost answer
    // possible.
    QTest::newRow("several lines, the first two there")
        << u"lines"_s << 0 << "HEADER{\"n\":2}\n{\"n\":3}\n{\"n\":4}\n"_ba << added;
    // The second line differs, and the third must not be stored either: the call is all or
    // nothing, and the count stays at 2.
    QTest::newRow("several lines, one of them differing")
        << u"lines"_s << 0 << "HEADER{\"n\":9}\n{\"n\":3}\n"_ba << int(Kind::Conflict);
    QTest::newRow("several lines, the last without its end")
        << u"lines"_s << 2 << "{\"n\":3}\n{\"n\":4}"_ba << int(Kind::Refused);
}

void TestServerStore::appendsAreIdempotent()
{
    QFETCH(QString, what);
    QFETCH(int, line);
    QFETCH(QByteArray, content);
    QFETCH(int, expected);

    const Journal journal;
    const QByteArray header = journal.lines.at(0);
    content.replace("HEADER", header);
    // The store keeps a record as bytes, so a small object serves here. The id in it makes it
    // differ from row to row.
    const QByteArray record = "{\"record\":\"" + journal.record.id.toUtf8() + "\"}";
    content.replace("RECORD", record);

    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(as(m_participant), error), qPrintable(error.detail));
    ServerCalls store(connection);
    ServerCalls::Put put;
    QVERIFY2(store.appendLine(journal.stem(), 0, header, put, error), qPrintable(error.detail));
    QCOMPARE(put, ServerCalls::Put::Added);
    QVERIFY2(
        store.appendLine(journal.stem(), 1, "{\"n\":2}\n", put, error), qPrintable(error.detail));
    QVERIFY2(store.putRecord(journal.stem(), record, put, error), qPrintable(error.detail));

    bool ok = false;
    int lines = 2;
    if (what == u"line"_s) {
        ok = store.appendLine(journal.stem(), line, content, put, error);
        // Keeps the length the journal should have afterwards: 3 for the next line, still 2 for
        // one that was there or was refused.
        lines += ok && put == ServerCalls::Put::Added ? 1 : 0;
    } else if (what == u"lines"_s) {
        int added = 0;
        ok = store.appendLines(journal.stem(), line, content, added, error);
        // The call for several lines reports how many it added. That is turned into the same two
        // outcomes as a single line, so one check below serves both.
        put = added > 0 ? ServerCalls::Put::Added : ServerCalls::Put::Present;
        lines += added;
    } else if (what == u"record"_s) {
        ok = store.putRecord(journal.stem(), content, put, error);
    } else {
        // Content that ends in a hyphen is the start of a stem and gets the id; the other rows
        // give the whole stem.
        const QString stem = content.endsWith('-') ? QString::fromUtf8(content) + journal.record.id
                                                   : QString::fromUtf8(content);
        ok = store.appendLine(stem, 0, header, put, error);
    }
    if (expected < 0) {
        QVERIFY2(ok, qPrintable(error.detail));
        QCOMPARE(put, expected == -1 ? ServerCalls::Put::Added : ServerCalls::Put::Present);
    } else {
        QVERIFY(!ok);
        QCOMPARE(int(error.kind), expected);
    }
    // Whatever was refused changed nothing, and the connection goes on.
    QCOMPARE(store.journalLength(journal.record.id, error), lines);
    // A successful row of several lines must end at exactly four. For the other rows this compares
    // the number with itself, the real check being the one above.
    QCOMPARE(lines, what == u"lines"_s && ok ? 4 : lines);

    ServerConnection reader;
    QVERIFY2(reader.open(as(m_practitioner), error), qPrintable(error.detail));
    QList<ServerCalls::File> files;
    QVERIFY2(ServerCalls(reader).forEachFile(
                 [&](const ServerCalls::File &file) {
                     files << file;
                     return true;
                 },
                 error),
        qPrintable(error.detail));
    // The assessment has both a journal and a record and must still be read as one file, the
    // record. Its content is the first record in every row, so a conflicting one has replaced
    // nothing.
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).stem, journal.stem());
    QVERIFY(!files.at(0).journal);
    QCOMPARE(files.at(0).content, record);
}

// What is stored is the bytes the folder holds, whatever they are: UTF-8 of
// Cyrillic names, a sealed journal's lines, CRLF line ends.
void TestServerStore::cyrillicAndSealedBytesKept()
{
    Journal journal(u"Ёжиков Щукин-Эйлер «ЙЦУКЕН»"_s);
    journal.answer(1, 7);
    // One line ends in CRLF, the other holds 0xff and 0xfe, which no valid UTF-8 contains. A store
    // that treated lines as text, or tidied line ends, would refuse or change them.
    journal.lines << "KVIRQEL-SEALED 1 +/=AAEC\r\n" << QByteArray("\x01\x02\xff\xfe\n", 5);
    Journal other;
    const QByteArray record = journal.record.toJson();

    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(as(m_participant), error), qPrintable(error.detail));
    ServerCalls store(connection);
    int added = 0;
    QVERIFY2(store.appendLines(journal.stem(), 0, journal.text(), added, error),
        qPrintable(error.detail));
    // The header, two lines for the answer and the two raw ones: 5.
    QCOMPARE(added, journal.lines.size());
    QVERIFY2(
        store.appendLines(other.stem(), 0, other.text(), added, error), qPrintable(error.detail));
    ServerCalls::Put put;
    // The second assessment now has a journal and a record, so the reading shows both cases: the
    // first comes back as its journal, this one as its record.
    QVERIFY2(store.putRecord(other.stem(), record, put, error), qPrintable(error.detail));

    ServerConnection reader;
    QVERIFY2(reader.open(as(m_practitioner), error), qPrintable(error.detail));
    QHash<QString, ServerCalls::File> files;
    QVERIFY2(ServerCalls(reader).forEachFile(
                 [&](const ServerCalls::File &file) {
                     files.insert(file.stem, file);
                     return true;
                 },
                 error),
        qPrintable(error.detail));
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.value(journal.stem()).content, journal.text());
    QVERIFY(files.value(journal.stem()).journal);
    QVERIFY(files.value(journal.stem()).content.contains(journal.record.subjectName.toUtf8()));
    QCOMPARE(files.value(other.stem()).content, record);
    QVERIFY(!files.value(other.stem()).journal);

    // One id's prefix reads only that one.
    int read = 0;
    QVERIFY(ServerCalls(reader).forEachFile(
        [&](const ServerCalls::File &file) {
            ++read;
            return file.stem == journal.stem();
        },
        error, journal.record.id.left(6)));
    QCOMPARE(read, 1);
}

// What the practitioner reads is checked as a folder's files are: a damaged
// record is named and the rest are read, a record is the assessment its name
// says, and the journal of a test going on is told apart.
void TestServerStore::readingChecksAsAFolderDoes()
{
    Record finished = ReportFixtures::rater(1, u"Щукин Эдуард"_s, 5);
    // Another offset from UTC than the journals have, so the start time and the name made from it
    // are also compared across zones.
    finished.started = QDateTime(QDate(2026, 11, 2), QTime(8, 0), QTimeZone(5 * 3600));
    finished.finished = finished.started.addSecs(1800);
    const QString finishedStem = RecordFormat::fileStem(finished.started, finished.id);
    Journal going;
    going.answer(1, 3);
    Journal stopped;
    Record misnamed = ReportFixtures::rater(2, u"Другой"_s, 4);
    // One second off the start that the record itself holds. The name and the content then
    // disagree, and reading must report damage instead of choosing one of them.
    const QString misnamedStem = RecordFormat::fileStem(misnamed.started.addSecs(1), misnamed.id);
    // A well-formed stem, because the server refuses any other. What is damaged is the content, a
    // JSON object cut short.
    const QString damagedStem = u"20261201-120000-"_s
        + RecordFormat::newId(QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone(3 * 3600)));

    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(as(m_participant), error), qPrintable(error.detail));
    ServerCalls store(connection);
    ServerCalls::Put put;
    int added = 0;
    // The server takes all three records, the cut one too: it stores bytes, and whether they make
    // sense is decided on reading.
    QVERIFY(store.putRecord(finishedStem, finished.toJson(), put, error));
    QVERIFY(store.putRecord(misnamedStem, misnamed.toJson(), put, error));
    QVERIFY(store.putRecord(damagedStem, "{\"format\":1,", put, error));
    QVERIFY(store.appendLines(going.stem(), 0, going.text(), added, error));
    QVERIFY(store.appendLines(stopped.stem(), 0, stopped.text(), added, error));
    // The mark is tied to this connection and lasts as long as it does, so the connection must
    // stay open until the reading below is done.
    QVERIFY(store.holdRunning(going.record.id, error));

    ServerConnection reader;
    QVERIFY2(reader.open(as(m_practitioner), error), qPrintable(error.detail));
    QList<ServerCalls::Read> reads;
    QVERIFY2(ServerCalls(reader).readEach(
                 [&](ServerCalls::Read &&read) {
                     reads << std::move(read);
                     return true;
                 },
                 error),
        qPrintable(error.detail));
    // Two damaged, one finished, two journals. The damaged ones are delivered with their outcome
    // and not dropped, or the practitioner would not learn of them.
    QCOMPARE(reads.size(), 5);
    QHash<QString, ServerCalls::Read> byStem;
    for (const ServerCalls::Read &read : reads)
        byStem.insert(read.stem, read);
    // Same size as the list, so no assessment was delivered twice under one stem.
    QCOMPARE(byStem.size(), 5);

    using Outcome = ServerCalls::Read::Outcome;
    QCOMPARE(byStem.value(finishedStem).outcome, Outcome::Kept);
    QVERIFY(byStem.value(finishedStem).record.sameContent(finished));
    QVERIFY(!byStem.value(finishedStem).journal);
    QCOMPARE(byStem.value(damagedStem).outcome, Outcome::Damaged);
    QVERIFY(!byStem.value(damagedStem).reason.isEmpty());
    QCOMPARE(byStem.value(misnamedStem).outcome, Outcome::Damaged);
    // Both journals are read as kept records; running is what tells the one still going on from
    // the one that was broken off.
    QCOMPARE(byStem.value(going.stem()).outcome, Outcome::Kept);
    QVERIFY(byStem.value(going.stem()).record.running);
    QCOMPARE(byStem.value(going.stem()).record.answeredCount(), 1);
    QCOMPARE(byStem.value(going.stem()).record.subjectName, going.record.subjectName);
    QCOMPARE(byStem.value(stopped.stem()).outcome, Outcome::Kept);
    QVERIFY(!byStem.value(stopped.stem()).record.running);
    QVERIFY(!byStem.value(stopped.stem()).record.complete);
}

// --- the uploader ---

namespace {

// Retries start at 50 ms and are capped at 400 ms, so a test sees the uploader recover soon after
// the cause is gone. The long statement timeout lets a statement wait for a lock while a test
// looks at it. With no folder given there is nothing of earlier runs to send.
ServerUploader::Settings quickSettings(const QByteArray &conninfo, const QString &folder = {})
{
    ServerUploader::Settings settings;
    settings.conninfo = conninfo;
    settings.folder = folder;
    settings.firstRetryMs = 50;
    settings.longestRetryMs = 400;
    settings.statementTimeoutMs = 20000;
    return settings;
}

// What the server holds of `stem`, as the practitioner reads it.
QByteArray held(const QByteArray &conninfo, const QString &stem, bool *journal = nullptr)
{
    ServerConnection connection;
    ServerError error;
    // The failure is returned as the content, so the comparison in the test fails and shows the
    // reason. If the server has nothing under the stem the result is empty, and *journal keeps its
    // earlier value.
    if (!connection.open(conninfo, error))
        return "no connection: " + error.detail.toUtf8();
    QByteArray content;
    ServerCalls(connection)
        .forEachFile(
            [&](const ServerCalls::File &file) {
                if (file.stem == stem) {
                    content = file.content;
                    if (journal)
                        *journal = file.journal;
                }
                // Goes on to the end; returning false would stop the reading. The id given as the
                // prefix already narrows it to this assessment.
                return true;
            },
            error, stem.right(32));
    return content;
}

// A key given to the uploader never waits for the server.
qint64 give(ServerUploader &uploader, const QByteArray &line, bool answer)
{
    // Times the call alone, in milliseconds. The tests hold the result under 100 while the server
    // is down or locked, which a call waiting for the network would not keep to.
    QElapsedTimer timer;
    timer.start();
    uploader.appendLine(line, answer);
    return timer.elapsed();
}

} // namespace

void TestServerStore::uploaderSendsInOrder()
{
    Journal journal;
    // Atomic, since the callback need not run on the test's thread. It is declared before the
    // uploader, so it is destroyed after it and a late callback still finds it.
    std::atomic<int> changes = 0;
    ServerUploader uploader(quickSettings(as(m_participant)), [&] { ++changes; });
    // Takes the journal as it is at that moment, here the header alone. Lines after that are
    // handed over one by one, in order.
    uploader.startJournal(journal.stem(), journal.text());
    for (int item = 1; item <= 145; ++item) {
        // Scores run through 1 to 7: item 6 gives 7, item 7 gives 1.
        journal.answer(item, item % 7 + 1);
        uploader.appendLine(journal.lines.at(journal.lines.size() - 2), true);
        // The flag tells answers from other lines. Only answers are counted in answersWaiting,
        // though both kinds are sent.
        uploader.appendLine(journal.lines.last(), false);
    }
    QVERIFY(uploader.waitUntilSent(30000));
    // 145 items make 1 + 2 * 145 = 291 lines, the header included.
    QCOMPARE(uploader.status().linesSent, journal.lines.size());
    QCOMPARE(uploader.status().answersWaiting, 0);
    QVERIFY(uploader.status().connected);
    QVERIFY(!uploader.status().error.failed());
    QVERIFY(changes > 0);
    bool isJournal = false;
    QCOMPARE(held(as(m_practitioner), journal.stem(), &isJournal), journal.text());
    QVERIFY(isJournal);

    const QByteArray record = journal.record.toJson();
    uploader.putRecord(record);
    QVERIFY(uploader.waitForRecord(20000));
    // The journal's lines may still be there, but from now on reading gives the record in their
    // place.
    QCOMPARE(held(as(m_practitioner), journal.stem(), &isJournal), record);
    QVERIFY(!isJournal);
}

void TestServerStore::uploaderThroughServerRestart()
{
    Journal journal;
    // Connects over TCP, and the same uploader object lives through the stop and the start: it has
    // to reconnect by itself.
    ServerUploader uploader(quickSettings(as(m_participant, true)));
    uploader.startJournal(journal.stem(), journal.text());
    for (int item = 1; item <= 20; ++item) {
        journal.answer(item, 5);
        give(uploader, journal.lines.at(journal.lines.size() - 2), true);
        give(uploader, journal.lines.last(), false);
    }
    // Everything so far is on the server before it stops, so what waits afterwards is exactly what
    // was answered during the stop.
    QVERIFY(uploader.waitUntilSent(30000));

    serverControl("stop");
    qint64 slowest = 0;
    for (int item = 21; item <= 60; ++item) {
        journal.answer(item, 3);
        slowest
            = std::max(slowest, give(uploader, journal.lines.at(journal.lines.size() - 2), true));
        slowest = std::max(slowest, give(uploader, journal.lines.last(), false));
        // A short pause per item spreads the 40 items over at least some 200 ms, so keys are given
        // both before and after the uploader finds the connection gone.
        QTest::qWait(5);
    }
    QTRY_VERIFY_WITH_TIMEOUT(uploader.status().error.failed(), 20000);
    // Transient means that trying again can help. A server that is down has to count as that, or
    // the uploader would give up on the journal.
    QVERIFY2(uploader.status().error.transient(), qPrintable(uploader.status().error.detail));
    // Items 21 to 60 are 40 answers. Their Continue lines wait too but are not counted here.
    QCOMPARE(uploader.status().answersWaiting, 40);
    QVERIFY2(slowest < 100, qPrintable(QString::number(slowest)));
    // The finish waits as long as it was told, and no longer.
    const QByteArray record = journal.record.toJson();
    // Handed over while the server is away, so it has to wait behind the 80 lines that are not
    // sent yet.
    uploader.putRecord(record);
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!uploader.waitForRecord(300));
    // Ten times the 300 ms asked for, to allow for a busy machine while still showing that the
    // wait ends by its own limit and not by the server's return.
    QVERIFY2(waited.elapsed() < 3000, qPrintable(QString::number(waited.elapsed())));

    serverControl("start");
    QVERIFY(uploader.waitForRecord(60000));
    QVERIFY(uploader.waitUntilSent(60000));
    QVERIFY(!uploader.status().error.failed());
    QCOMPARE(held(as(m_practitioner), journal.stem()), record);

    // Every line arrived once, in order.
    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(admin(), error), qPrintable(error.detail));
    ServerResult result;
    // Read from the table itself, since held() now gives the record. The aggregate joins the lines
    // in the order of their numbers with nothing between them, so the result can be compared with
    // the journal's text; the count, 1 + 2 * 60 = 121, rules out extra rows.
    QVERIFY(connection.exec("SELECT string_agg(content, ''::bytea ORDER BY line), count(*) "
                            "FROM kvir.journal_lines WHERE id = $1",
        ServerParams().text(journal.record.id), result, error));
    QCOMPARE(result.bytes(0, 0), journal.text());
    QCOMPARE(result.integer(0, 1), journal.lines.size());
}

void TestServerStore::uploaderThroughRefusedConnection()
{
    // A port nothing listens on (a system one, which no server of a test
    // takes).
    const QByteArray deadPort = "1";

    Journal journal;
    // In a libpq connection string a keyword given again replaces the earlier value, so the port
    // added at the end wins over the one in the setting.
    const QByteArray refused = as(m_participant, true) + " port=" + deadPort;
    {
        ServerUploader uploader(quickSettings(refused));
        uploader.startJournal(journal.stem(), journal.text());
        journal.answer(1, 4);
        QVERIFY(give(uploader, journal.lines.at(1), true) < 100);
        QTRY_COMPARE_WITH_TIMEOUT(
            uploader.status().error.kind, ServerError::Kind::ConnectFailed, 20000);
        QVERIFY(!uploader.status().connected);
        // One answer waits but two lines: the header from startJournal() counts as a line, not as
        // an answer. The Continue line was made by the journal and not handed over.
        QCOMPARE(uploader.status().answersWaiting, 1);
        QCOMPARE(uploader.status().linesWaiting, 2);
    }

    // Several hosts, the first refusing: the second one takes it, as
    // target_session_attrs=read-write asks.
    char *message = nullptr;
    // libpq parses the setting, so the port is found however the string is written. The result is
    // null when parsing fails, with the reason in message; otherwise it must be given back with
    // PQconninfoFree().
    PQconninfoOption *options = PQconninfoParse(setting("KVIR_TEST_PG_TCP").constData(), &message);
    QVERIFY2(options, message);
    QByteArray port;
    // The array ends with an entry whose keyword is null. The value is copied into port, so it
    // outlives the array that is freed below.
    for (PQconninfoOption *option = options; option->keyword; ++option) {
        if (qstrcmp(option->keyword, "port") == 0)
            port = option->val;
    }
    PQconninfoFree(options);
    // libpq pairs hosts and ports by position: the first host gets the dead port, the second the
    // real one. Both keywords come after those of the setting and so replace them.
    const QByteArray hosts = as(m_participant, true) + " host=127.0.0.1,127.0.0.1 port=" + deadPort
        + ',' + port + " target_session_attrs=read-write";
    ServerUploader uploader(quickSettings(hosts));
    // The same journal again, from a new uploader: the header and the answer as the text so far,
    // then the Continue line, which the first uploader was not given.
    uploader.startJournal(journal.stem(), journal.lines.mid(0, 2).join());
    uploader.appendLine(journal.lines.at(2), false);
    QVERIFY(uploader.waitUntilSent(30000));
    QCOMPARE(held(as(m_practitioner), journal.stem()), journal.text());
}

// A session ended by the server's administrator in the middle of a
// transaction that waits (the server held up by a lock): the uploader makes
// its connection again, asks what arrived, and sends the rest once.
void TestServerStore::uploaderThroughKilledSession()
{
    Journal journal;
    ServerUploader uploader(quickSettings(as(m_participant)));
    uploader.startJournal(journal.stem(), journal.text());
    // The uploader's session is up and idle before the lock is taken, so what gets stuck is the
    // sending of the lines that follow.
    QVERIFY(uploader.waitUntilSent(30000));

    ServerConnection blocker;
    ServerError error;
    QVERIFY2(blocker.open(admin(), error), qPrintable(error.detail));
    // EXCLUSIVE mode keeps out every writer but lets plain reads through. The lock lives as long
    // as the transaction, that is until the COMMIT below on this same connection.
    QVERIFY(run(blocker, "BEGIN; LOCK TABLE kvir.journal_lines IN EXCLUSIVE MODE"));
    for (int item = 1; item <= 10; ++item) {
        journal.answer(item, 6);
        QVERIFY(give(uploader, journal.lines.at(journal.lines.size() - 2), true) < 100);
        QVERIFY(give(uploader, journal.lines.last(), false) < 100);
    }
    // The server is slow: nothing more is committed, nothing is held up.
    ServerConnection watcher;
    // A third connection, because the blocker is inside its transaction and the uploader's session
    // is the one being watched.
    QVERIFY2(watcher.open(admin(), error), qPrintable(error.detail));
    ServerResult waiting;
    // The login belongs to this test alone, so one row with a lock wait is the uploader's session,
    // stuck in the middle of its insert. Killing it earlier would miss the case meant here.
    QTRY_VERIFY_WITH_TIMEOUT(
        watcher.exec("SELECT pid FROM pg_stat_activity WHERE usename = $1 AND wait_event_type = "
                     "'Lock'",
            ServerParams().text(QString::fromUtf8(m_participant)), waiting, error)
            && waiting.rows() == 1,
        20000);
    // Nothing was committed, so the lines already passed to the stuck statement must still count
    // as waiting.
    QCOMPARE(uploader.status().answersWaiting, 10);

    ServerResult killed;
    QVERIFY(watcher.exec("SELECT pg_terminate_backend($1::int4)",
        ServerParams().integer(waiting.integer(0, 0)), killed, error));
    // True says that the signal was sent to the session. When the uploader notices is awaited
    // next.
    QVERIFY(killed.boolean(0, 0));
    // Either state will do: with a first retry after 50 ms, the uploader may have lost and remade
    // its connection between two polls, and the error is then no longer there to be seen.
    QTRY_VERIFY_WITH_TIMEOUT(uploader.status().error.kind == ServerError::Kind::ConnectionLost
            || uploader.status().connected,
        20000);
    QVERIFY(run(blocker, "COMMIT"));
    QVERIFY(uploader.waitUntilSent(30000));
    // Equality with the whole text rules out both a lost line and one sent twice, once by the
    // killed transaction and once after it.
    QCOMPARE(held(as(m_practitioner), journal.stem()), journal.text());
    QVERIFY(!uploader.status().error.failed());
}

void TestServerStore::uploaderWithoutRightsUntilGranted()
{
    const QByteArray nobody = makeLogin({});
    Journal journal;
    ServerUploader uploader(quickSettings(as(nobody)));
    uploader.startJournal(journal.stem(), journal.text());
    // Missing rights do not end the uploader: the error is shown, the header stays queued, and it
    // goes on trying.
    QTRY_COMPARE_WITH_TIMEOUT(uploader.status().error.kind, ServerError::Kind::NoRights, 20000);
    QCOMPARE(uploader.status().linesWaiting, 1);

    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(admin(), error), qPrintable(error.detail));
    // Granted while the uploader runs. It must take effect on a later attempt, with neither the
    // uploader nor the journal started anew.
    QVERIFY(run(connection, "GRANT kvir_participant TO " + nobody));
    QVERIFY(uploader.waitUntilSent(30000));
    QVERIFY(!uploader.status().error.failed());
    QCOMPARE(held(as(m_practitioner), journal.stem()), journal.text());
}

void TestServerStore::uploaderWaitsForSchemaMigrated()
{
    // The store stops at version 1. This comes before as(), which must name the new database and
    // its logins.
    makeDatabase(1);
    Journal journal;
    ServerUploader uploader(quickSettings(as(m_participant)));
    uploader.startJournal(journal.stem(), journal.text());
    QTRY_COMPARE_WITH_TIMEOUT(uploader.status().error.kind, ServerError::Kind::SchemaBehind, 20000);
    // The uploader holds the line back while the schema is old and does not try to migrate it; a
    // participant's login is not the one to do so.
    QCOMPARE(uploader.status().linesWaiting, 1);

    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(admin(), error), qPrintable(error.detail));
    ServerSchema::Migrated migrated;
    // Without a version argument this goes to the current one. The waiting uploader has to find
    // that out by itself.
    QVERIFY2(ServerSchema::init(connection, migrated, error), qPrintable(error.detail));
    QCOMPARE(migrated.from, 1);
    QVERIFY(uploader.waitUntilSent(30000));
    QCOMPARE(held(as(m_practitioner), journal.stem()), journal.text());
}

// At its start the participant's program sends what the folder holds and the
// server lacks, from earlier runs: records, journals or the rest of them.
void TestServerStore::uploaderSendsWhatEarlierRunsLeft()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    };
    Journal recordOnly;
    Journal recordAndJournal;
    Journal halfSent;
    Journal notSent;
    Journal onServer;
    Journal differs;
    Journal diverged;
    Journal running;
    // These four have 1 + 2 * 5 = 11 lines; the other journals consist of their header alone.
    for (Journal *journal : { &halfSent, &notSent, &diverged, &running }) {
        for (int item = 1; item <= 5; ++item)
            journal->answer(item, item);
    }
    write(recordOnly.stem() + u".json"_s, recordOnly.record.toJson());
    write(recordAndJournal.stem() + u".json"_s, recordAndJournal.record.toJson());
    write(recordAndJournal.stem() + u".journal"_s, recordAndJournal.text());
    // The end of a line cut off by a crash. The server takes whole lines only, so the test expects
    // the journal up to the last line end and nothing of this.
    write(halfSent.stem() + u".journal"_s, halfSent.text() + "{\"torn");
    write(notSent.stem() + u".journal"_s, notSent.text());
    write(onServer.stem() + u".json"_s, onServer.record.toJson());
    write(differs.stem() + u".json"_s, differs.record.toJson());
    write(diverged.stem() + u".journal"_s, diverged.text());
    write(running.stem() + u".journal"_s, running.text());
    // The name does not have the form of a stem, so the file must be passed over: it adds neither
    // a stored row nor a refusal to the counts below.
    write(u"copy of "_s + notSent.stem() + u".journal"_s, "not the program's name\n");
    // Another window holds this one: it is that window's to send.
    QFile held(folder.filePath(running.stem() + u".journal"_s));
    QVERIFY(held.open(QIODevice::ReadWrite));
    FileError reason;
    QCOMPARE(FileSystem::lockFile(held, reason), FileSystem::Lock::Taken);

    {
        ServerConnection connection;
        ServerError error;
        QVERIFY2(connection.open(as(m_participant), error), qPrintable(error.detail));
        ServerCalls store(connection);
        int added = 0;
        ServerCalls::Put put;
        // The first 4 of 11 lines: the header, item 1 and the answer to item 2. The uploader has
        // to ask how far the server got and send the remaining 7.
        QVERIFY(
            store.appendLines(halfSent.stem(), 0, halfSent.lines.mid(0, 4).join(), added, error));
        QVERIFY(store.putRecord(onServer.stem(), onServer.record.toJson(), put, error));
        // Another content under the same id, a conflict that the uploader must count and leave
        // alone.
        QVERIFY(store.putRecord(differs.stem(), "{\"another\":true}", put, error));
        // A copy of this journal went on elsewhere from its first line.
        Record elsewhere = diverged.record;
        elsewhere.assessorName = u"Другой Д. Д."_s;
        // The header already differs, so none of the 10 lines after it may be sent either.
        QVERIFY(store.appendLine(
            diverged.stem(), 0, RecordFormat::journalHeaderLine(elsewhere), put, error));
    }

    // No journal is started here: all the work comes from looking through the folder.
    ServerUploader uploader(quickSettings(as(m_participant), folder.path()));
    QVERIFY(uploader.waitUntilSent(30000));
    // The differing record and the diverged journal. Neither keeps waitUntilSent() from returning
    // true: what was refused no longer waits.
    QCOMPARE(uploader.status().refused, 2);
    QCOMPARE(uploader.status().recordsWaiting, 0);
    QVERIFY(uploader.status().earlierSent);

    const QByteArray reader = as(m_practitioner);
    bool journal = true;
    QCOMPARE(::held(reader, recordOnly.stem(), &journal), recordOnly.record.toJson());
    QVERIFY(!journal);
    QCOMPARE(::held(reader, recordAndJournal.stem(), &journal), recordAndJournal.record.toJson());
    QVERIFY(!journal);
    QCOMPARE(::held(reader, halfSent.stem(), &journal), halfSent.text());
    QVERIFY(journal);
    QCOMPARE(::held(reader, notSent.stem()), notSent.text());
    QCOMPARE(::held(reader, onServer.stem()), onServer.record.toJson());
    QCOMPARE(::held(reader, differs.stem()), "{\"another\":true}"_ba);
    // Nothing at all for the locked journal, not even its header.
    QCOMPARE(::held(reader, running.stem()), QByteArray());
    // One line end is one line: the header from elsewhere, with nothing of the folder's copy added
    // to it.
    QCOMPARE(::held(reader, diverged.stem()).count('\n'), 1);

    // Started again, it finds nothing more to send.
    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(admin(), error), qPrintable(error.detail));
    ServerResult before;
    // Rows of both tables added up. Since these tests find no way to change a stored row, an equal
    // sum afterwards means that the second uploader stored nothing.
    QVERIFY(connection.exec("SELECT (SELECT count(*) FROM kvir.journal_lines) + "
                            "(SELECT count(*) FROM kvir.records)",
        ServerParams(), before, error));
    ServerUploader again(quickSettings(as(m_participant), folder.path()));
    QVERIFY(again.waitUntilSent(30000));
    // The same two conflicts are found again, since refusing a file leaves it in the folder as it
    // was.
    QCOMPARE(again.status().refused, 2);
    ServerResult after;
    QVERIFY(connection.exec("SELECT (SELECT count(*) FROM kvir.journal_lines) + "
                            "(SELECT count(*) FROM kvir.records)",
        ServerParams(), after, error));
    QCOMPARE(after.integer(0, 0), before.integer(0, 0));
}

// A journal copied to a stick and taken up on two PCs goes on differently on
// each: the second to reach the server finds lines there that are not its
// own, and sends nothing, rather than make one journal of two.
void TestServerStore::uploaderNeverSplicesAnotherJournal()
{
    Journal original;
    original.answer(1, 2);
    // A copy, so all three journals have one id and one stem and share their first three lines:
    // the header, the answer and the Continue line of item 1.
    Journal onFirstPc = original;
    onFirstPc.lines << RecordFormat::journalResumeLine(original.record.started.addDays(1), 2);
    onFirstPc.answer(2, 7);
    Journal onSecondPc = original;
    onSecondPc.lines << RecordFormat::journalResumeLine(original.record.started.addDays(2), 2);

    {
        // Destroyed at the end of the block, so the first PC is done before the second begins.
        ServerUploader first(quickSettings(as(m_participant)));
        first.startJournal(onFirstPc.stem(), onFirstPc.text());
        QVERIFY(first.waitUntilSent(30000));
    }
    ServerUploader second(quickSettings(as(m_participant)));
    second.startJournal(onSecondPc.stem(), onSecondPc.lines.mid(0, 3).join());
    second.appendLine(onSecondPc.lines.at(3), false);
    onSecondPc.answer(2, 1);
    second.appendLine(onSecondPc.lines.at(4), true);
    // Returns true although lines were given that did not go out: once the journal is refused,
    // nothing of it is waiting any more.
    QVERIFY(second.waitUntilSent(30000));
    // Counts the journal once, not each of its lines.
    QCOMPARE(second.status().refused, 1);
    QCOMPARE(second.status().error.kind, ServerError::Kind::Conflict);
    QCOMPARE(held(as(m_practitioner), original.stem()), onFirstPc.text());
}

// While a test goes on, readers see its journal as running; once its record
// is in, the record.
void TestServerStore::runningAssessmentShown()
{
    Journal journal;
    // Opens a new connection on each call, so it sees the state of that moment. It holds journal
    // by reference, so the assignment further down turns it to the other assessment. A failed
    // connection also reads as not running.
    const auto runningNow = [&] {
        ServerConnection connection;
        ServerError error;
        bool running = false;
        if (connection.open(as(m_practitioner), error)) {
            ServerCalls(connection)
                .forEachFile(
                    [&](const ServerCalls::File &file) {
                        running = file.running;
                        return true;
                    },
                    error, journal.record.id);
        }
        return running;
    };
    {
        ServerUploader uploader(quickSettings(as(m_participant)));
        uploader.startJournal(journal.stem(), journal.text());
        QVERIFY(uploader.waitUntilSent(30000));
        // Polled, since the running mark need not be in place at the moment the lines are
        // confirmed.
        QTRY_VERIFY_WITH_TIMEOUT(runningNow(), 10000);
        uploader.putRecord(journal.record.toJson());
        QVERIFY(uploader.waitForRecord(20000));
        // The uploader is still alive and connected here, so it is the record that ends the
        // running state, not the end of the connection.
        QTRY_VERIFY_WITH_TIMEOUT(!runningNow(), 10000);
    }
    Journal stopped;
    {
        ServerUploader uploader(quickSettings(as(m_participant)));
        uploader.startJournal(stopped.stem(), stopped.text());
        QVERIFY(uploader.waitUntilSent(30000));
    }
    // The program ended without a record: the lock went with its connection.
    journal = stopped;
    // Polled as well: the server takes a moment to notice that a session has ended and to let go
    // of its lock.
    QTRY_VERIFY_WITH_TIMEOUT(!runningNow(), 10000);
    QCOMPARE(held(as(m_practitioner), stopped.stem()), stopped.text());
}

// --- the store as the programs use it ---

namespace {

// Replaces a file of the same name, which the tests use to put a differing copy in place. It ends
// the run on a failure, since the checks after it would only mislead.
void writeFile(const QString &folder, const QString &name, const QByteArray &content)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

// The text for an unreadable file matches no record or journal, so a file that is missing on one
// side shows as a difference.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A finished record started `minute` minutes into a morning.
Record finishedRecord(int form, const QString &subject, int score, int minute)
{
    Record record = ReportFixtures::rater(form, subject, score);
    // The minute must be 0 to 59. Tests give each record another one, so the names made from the
    // start times differ as well: minute 2 runs from 08:02 to 08:32.
    record.started = QDateTime(QDate(2026, 11, 2), QTime(8, minute), QTimeZone(3 * 3600));
    record.finished = record.started.addSecs(1800);
    return record;
}

// The name under which a folder keeps this record. It depends on the start and the id alone, so a
// changed copy of a record gets the same name and collides with the first.
QString recordName(const Record &record)
{
    return RecordFormat::fileStem(record.started, record.id) + u".json"_s;
}

// Two readings hold the same assessments, each with the same content.
void compareRecordByRecord(const QList<Record> &got, const QList<Record> &expected)
{
    // Matched by id, because the order in which two stores deliver their records is not compared.
    QHash<QString, Record> byId;
    for (const Record &record : got)
        byId.insert(record.id, record);
    // A smaller hash would mean that an id was delivered twice. With equal sizes and each expected
    // id found below, the two lists hold the same assessments.
    QCOMPARE(byId.size(), got.size());
    QCOMPARE(got.size(), expected.size());
    for (const Record &record : expected) {
        QVERIFY2(byId.contains(record.id), qPrintable(record.id));
        QVERIFY2(byId.value(record.id).sameContent(record), qPrintable(record.id));
        QCOMPARE(byId.value(record.id).complete, record.complete);
    }
}

QString errorsOf(const QList<ResultsError> &errors)
{
    QStringList lines;
    for (const ResultsError &error : errors)
        lines << error.path + u": "_s + error.detail;
    return lines.join(u"; "_s);
}

} // namespace

// A folder into the server and out again is the same folder, byte for byte
// and record by record; sent twice, nothing is held twice; a copy that
// differs is named and replaces nothing, either way.
void TestServerStore::importExportRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"source"_s);
    QVERIFY(QDir().mkpath(source));
    QList<Record> records;
    // Forms 1 to 3, scores 3 to 5, minutes 0 to 2: three records that differ in all of it.
    for (int rater = 0; rater < 3; ++rater) {
        records << finishedRecord(1 + rater, u"Щукин Эдуард Юрьевич"_s, 3 + rater, rater);
        writeFile(source, recordName(records.last()), records.last().toJson());
    }
    Journal stopped;
    stopped.answer(1, 4);
    stopped.answer(2, 5);
    // A line torn by a crash at its end, which no reader takes: the server
    // keeps whole lines only, everything before it as it is.
    writeFile(source, stopped.stem() + u".journal"_s, stopped.text() + "{\"item\":3,\"ans");
    const QString damaged = u"20261201-120000-"_s
        + RecordFormat::newId(QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone(3 * 3600)))
        + u".json"_s;
    writeFile(source, damaged, "{\"format\":1,");
    const QStringList kept = { recordName(records.at(0)), recordName(records.at(1)),
        recordName(records.at(2)), stopped.stem() + u".journal"_s };

    ServerStore server(as(m_practitioner));
    // Two ways to report: the summary counts what happened to each file, failure is for a call
    // that could not do its work. A damaged file belongs to the first, so the call still returns
    // true.
    ResultsStore::ImportSummary summary;
    QList<ResultsError> failure;
    QVERIFY2(server.importFrom({ source }, summary, failure), qPrintable(errorsOf(failure)));
    QCOMPARE(summary.added, 4);
    QCOMPARE(summary.damaged, 1);
    QCOMPARE(summary.present, 0);
    QVERIFY2(server.importFrom({ source }, summary, failure), qPrintable(errorsOf(failure)));
    // The summary tells of the latest call alone; were it added up, this would still be 4.
    QCOMPARE(summary.added, 0);
    QCOMPARE(summary.present, 4);

    const QString out = dir.filePath(u"out"_s);
    // The target folder does not exist yet; exporting creates it.
    QVERIFY2(server.exportTo(out, summary, failure), qPrintable(errorsOf(failure)));
    QCOMPARE(summary.added, 4);
    QCOMPARE(summary.failed, 0);
    QStringList sortedKept = kept;
    sortedKept.sort();
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), sortedKept);
    // The first three names are the records. The journal is compared separately, because the
    // folder's own copy ends in the torn line and the exported one does not.
    for (const QString &name : kept.mid(0, 3)) {
        QVERIFY2(fileBytes(QDir(out).filePath(name)) == fileBytes(QDir(source).filePath(name)),
            qPrintable(name));
    }
    QCOMPARE(fileBytes(QDir(out).filePath(kept.at(3))), stopped.text());
    const ResultsStore::Reading fromServer = server.read();
    QVERIFY2(fromServer.errors.isEmpty(), qPrintable(errorsOf(fromServer.errors)));
    const ResultsStore::Reading fromOut = FolderStore(out).read();
    QVERIFY(fromOut.errors.isEmpty());
    QCOMPARE(fromOut.records.size(), 4);
    compareRecordByRecord(fromServer.records, fromOut.records);
    const ResultsStore::Reading fromSource = FolderStore(source).read();
    QCOMPARE(fromSource.errors.size(), 1); // the damaged file, which went nowhere
    compareRecordByRecord(fromOut.records, fromSource.records);

    // Again: everything is there already.
    QVERIFY(server.exportTo(out, summary, failure));
    QCOMPARE(summary.added, 0);
    QCOMPARE(summary.present, 4);

    // A folder's copy that differs stays as it is, and is named.
    Record changed = records.at(0);
    // The id and the start are untouched, so the changed record has the same file name and meets
    // the first one as a differing copy.
    changed.subjectJob = u"Заместитель начальника"_s;
    writeFile(out, recordName(changed), changed.toJson());
    QVERIFY(server.exportTo(out, summary, failure));
    QCOMPARE(summary.differing, 1);
    // One differing copy does not stop the export: the three other files are still looked at and
    // found in place.
    QCOMPARE(summary.present, 3);
    QCOMPARE(fileBytes(QDir(out).filePath(recordName(changed))), changed.toJson());
    // Nor does it replace the server's.
    const QString other = dir.filePath(u"other"_s);
    QVERIFY(QDir().mkpath(other));
    writeFile(other, recordName(changed), changed.toJson());
    QVERIFY(server.importFrom({ other }, summary, failure));
    QCOMPARE(summary.differing, 1);
    QCOMPARE(summary.added, 0);
    // Compared with the reading made before the folder's copy was changed, so it shows the server
    // still has the first content.
    compareRecordByRecord(server.read().records, fromOut.records);

    // A participant's login reads nothing and exports nothing.
    ServerStore participant(as(m_participant));
    const ResultsStore::Reading denied = participant.read();
    QVERIFY(denied.records.isEmpty());
    QVERIFY(!denied.errors.isEmpty());
    QVERIFY(!participant.exportTo(dir.filePath(u"denied"_s), summary, failure));
    // value(0) gives a default error if the list is empty, so a missing entry fails the comparison
    // instead of stopping the program.
    QCOMPARE(failure.value(0).kind, ResultsError::Kind::ServerNoRights);
    QVERIFY(QDir(dir.filePath(u"denied"_s)).entryList(QDir::Files).isEmpty());
}

// A folder sealed for the practitioner's key goes to the server and comes
// back as it was, byte for byte, with no key on the way: the server holds
// nothing readable. Read from the server with the key, it is the folder's
// records; without it, each file is named for its key, not as damage.
void TestServerStore::sealedFolderThroughTheServer()
{
    const std::shared_ptr<const Sealing::SecretKey> key = Sealing::SecretKey::generate();
    QVERIFY(key);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(u"source"_s);
    FolderStore sealing(source);
    // The first of the pair seals what is written, the second opens what is read. Here there is no
    // secret key, as on a participant's PC, so this store can write but not read back.
    sealing.setKeys({ key->publicKey(), nullptr });
    ResultsError error;
    const Record finished = finishedRecord(2, u"Щукин Эдуард Юрьевич"_s, 6, 3);
    QVERIFY2(sealing.writeRecord(finished, error), qPrintable(error.detail));
    Record going = finishedRecord(3, u"Щукин Эдуард Юрьевич"_s, 4, 5);
    // An assessment still going on: not complete and without an end, so a reader builds it from
    // the journal.
    going.complete = false;
    going.finished = {};
    std::unique_ptr<ResultsStore::Journal> journal = sealing.startJournal(going, error);
    QVERIFY(journal);
    // Three lines in one call, ending with an answer that has no Continue line yet, the state in
    // which a test can stop.
    QVERIFY(journal->append(RecordFormat::journalAnswerLine(1, 4, 900)
            + RecordFormat::journalContinueLine(1, 1000)
            + RecordFormat::journalAnswerLine(2, 5, 700),
        error));
    // Closed before the folder is listed and imported, so the file is finished and no longer held
    // by its writer.
    journal->close();
    const QStringList names = QDir(source).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), 2);

    ServerStore server(as(m_practitioner));
    ResultsStore::ImportSummary summary;
    QList<ResultsError> failure;
    QVERIFY2(server.importFrom({ source }, summary, failure), qPrintable(errorsOf(failure)));
    // The import has no key. It must still accept both files, judging them by what can be seen
    // from outside, and count neither as damaged.
    QCOMPARE(summary.added, 2);
    QVERIFY2(summary.clean(), qPrintable(errorsOf(summary.errors)));
    QVERIFY2(server.importFrom({ source }, summary, failure), qPrintable(errorsOf(failure)));
    QCOMPARE(summary.present, 2);

    const QString out = dir.filePath(u"out"_s);
    QVERIFY2(server.exportTo(out, summary, failure), qPrintable(errorsOf(failure)));
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), names);
    for (const QString &name : names) {
        const QByteArray bytes = fileBytes(QDir(out).filePath(name));
        QVERIFY2(bytes == fileBytes(QDir(source).filePath(name)), qPrintable(name));
        QVERIFY(Sealing::isSealed(bytes));
        QVERIFY(!bytes.contains(finished.subjectName.toUtf8()));
    }

    const ResultsStore::Reading unopened = server.read();
    QCOMPARE(unopened.records.size(), 0);
    QCOMPARE(unopened.errors.size(), 2);
    for (const ResultsError &named : unopened.errors) {
        // Each file is named with the fingerprint of the key it was sealed for, so the
        // practitioner learns which key to fetch.
        QCOMPARE(named.kind, ResultsError::Kind::SealedWithoutKey);
        QCOMPARE(named.detail, key->publicKey().fingerprint());
    }
    // The reverse of the pair above: nothing to seal with, the secret key to open with. The same
    // store object then reads what it could not read before.
    server.setKeys({ std::nullopt, key });
    const ResultsStore::Reading opened = server.read();
    QVERIFY2(opened.errors.isEmpty(), qPrintable(errorsOf(opened.errors)));
    QCOMPARE(opened.records.size(), 2);
    FolderStore folder(source);
    folder.setKeys({ std::nullopt, key });
    compareRecordByRecord(opened.records, folder.read().records);
}

// A program that writes to the server itself, with a key to seal for, sends
// what a folder would hold: nothing readable without the practitioner's key.
void TestServerStore::writtenStraightToTheServerSealed()
{
    const std::shared_ptr<const Sealing::SecretKey> key = Sealing::SecretKey::generate();
    QVERIFY(key);
    ServerStore participant(as(m_participant));
    participant.setKeys({ key->publicKey(), nullptr });
    ServerStore server(as(m_practitioner));
    const Record finished = finishedRecord(1, u"Шубина Варвара Львовна"_s, 6, 2);
    // What the server holds, as a folder exported from it: all sealed.
    const auto exported = [&](const QString &folder) {
        ResultsStore::ImportSummary summary;
        QList<ResultsError> failure;
        if (!server.exportTo(folder, summary, failure))
            return false;
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            const QByteArray bytes = fileBytes(QDir(folder).filePath(name));
            if (!Sealing::isSealed(bytes) || bytes.contains(finished.subjectName.toUtf8())
                || bytes.contains(finished.assessorName.toUtf8()))
                return false;
        }
        return names.size() == 1;
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    ResultsError error;
    // The same id as the finished record, so the journal and the record written later are one
    // assessment, and each export holds one file.
    Record going = finished;
    going.complete = false;
    going.finished = {};
    std::unique_ptr<ResultsStore::Journal> journal = participant.startJournal(going, error);
    QVERIFY2(journal, qPrintable(error.detail));
    QVERIFY2(journal->append(RecordFormat::journalAnswerLine(1, 6, 900), error),
        qPrintable(error.detail));
    // The journal object still gives its lines in the clear to the program that writes them; the
    // sealing applies to what goes out.
    QVERIFY(journal->lines().contains(RecordFormat::journalAnswerLine(1, 6, 900)));
    journal->close();
    QVERIFY(exported(dir.filePath(u"journal"_s)));

    QVERIFY2(participant.writeRecord(finished, error), qPrintable(error.detail));
    // A folder of its own for each stage, so the journal exported first cannot be counted here.
    QVERIFY(exported(dir.filePath(u"record"_s)));
    server.setKeys({ std::nullopt, key });
    const ResultsStore::Reading opened = server.read();
    QVERIFY2(opened.errors.isEmpty(), qPrintable(errorsOf(opened.errors)));
    QCOMPARE(opened.records.size(), 1);
    compareRecordByRecord(opened.records, { finished });
}

// Folders and servers read together as several folders do: each assessment
// once, and two copies that differ named and neither used.
void TestServerStore::readTogetherWithFolders()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Record onlyHere = finishedRecord(1, u"Здесь"_s, 3, 0);
    const Record both = finishedRecord(2, u"Оба"_s, 4, 1);
    const Record onlyThere = finishedRecord(3, u"Там"_s, 5, 2);
    Record differs = finishedRecord(0, u"Разные"_s, 6, 3);
    writeFile(folder.path(), recordName(onlyHere), onlyHere.toJson());
    writeFile(folder.path(), recordName(both), both.toJson());
    writeFile(folder.path(), recordName(differs), differs.toJson());
    {
        ServerConnection connection;
        ServerError error;
        QVERIFY2(connection.open(as(m_participant), error), qPrintable(error.detail));
        ServerCalls calls(connection);
        ServerCalls::Put put;
        QVERIFY(calls.putRecord(
            RecordFormat::fileStem(both.started, both.id), both.toJson(), put, error));
        QVERIFY(calls.putRecord(RecordFormat::fileStem(onlyThere.started, onlyThere.id),
            onlyThere.toJson(), put, error));
        // Changed after the file was written, so the folder keeps the old job and the server gets
        // the new one under the same id.
        differs.subjectJob = u"Заместитель начальника"_s;
        QVERIFY(calls.putRecord(
            RecordFormat::fileStem(differs.started, differs.id), differs.toJson(), put, error));
    }
    // Folders and connection strings go into one list and are told apart by their text; the caller
    // gets a single store for all of them.
    const auto store
        = ResultsStores::open({ folder.path(), QString::fromUtf8(as(m_practitioner)) });
    const ResultsStore::Reading reading = store->read();
    // Three of the four: the one present in both places with equal content comes once, the one
    // whose copies differ is left out and named instead.
    compareRecordByRecord(reading.records, { onlyHere, both, onlyThere });
    QVERIFY2(reading.errors.size() == 1, qPrintable(errorsOf(reading.errors)));
    QCOMPARE(reading.errors.first().kind, ResultsError::Kind::DifferingCopies);
    QCOMPARE(reading.errors.first().id, differs.id);
}

// The participant's program keeps its folder and sends the server the very
// bytes it keeps there, through a server stopped and started in the middle,
// without a key held up; the record follows once it is written.
void TestServerStore::keeperSendsTheFolderBytes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ResultsKeeper keeper(ResultsStore::open(folder.path()));
    // The keeper owns the mirror. The reference to its uploader taken below is good as long as the
    // keeper holds this one.
    keeper.setMirror(std::make_unique<ServerMirror>(quickSettings(as(m_participant))));
    auto &uploader = static_cast<ServerMirror *>(keeper.mirror())->uploader();

    AssessmentState state;
    state.stage = AssessmentStage::Test;
    state.form = 1;
    state.formText = u"Оценка руководителя"_s;
    state.subjectName = u"Щербакова Ёлка Юрьевна"_s;
    state.subjectJob = u"нач. отдела"_s;
    state.assessorName = u"Петров П. П."_s;
    state.assessorJob = u"инженер"_s;
    QVERIFY(keeper.start(state));
    keeper.itemShown();
    QElapsedTimer slowest;
    qint64 longestKey = 0;
    const auto answerItem = [&](int item) {
        // One reading covers the answer and the Continue key of an item together. The largest over
        // all items is kept and must stay under 200 ms, the stopped server included.
        slowest.start();
        // Items count from 1 and the array from 0. The keeper gets the same score as the state, so
        // the totals computed at the end fit the journal.
        state.Answers[std::size_t(item - 1)] = 1 + item % 7;
        keeper.answer(item, 1 + item % 7);
        keeper.continued(item);
        longestKey = std::max(longestKey, slowest.elapsed());
    };
    for (int item = 1; item <= 10; ++item)
        answerItem(item);
    // First the folder, then the server: the file must be complete before its bytes are compared,
    // and the uploader can wait only for lines it has been given.
    keeper.waitForWrites();
    QVERIFY(uploader.waitUntilSent(30000));
    // Only the last suffix is cut off, which leaves the stem that the server knows the assessment
    // by.
    const QString stem = QFileInfo(keeper.journalPath()).completeBaseName();
    QCOMPARE(held(as(m_practitioner), stem), fileBytes(keeper.journalPath()));

    serverControl("stop");
    // Ninety items while the server is down: they go to the folder as usual and queue up for the
    // server.
    for (int item = 11; item <= 100; ++item)
        answerItem(item);
    keeper.waitForWrites();
    QVERIFY(!uploader.status().allSent());
    serverControl("start");
    // Answering goes on while the uploader is still catching up, so new lines join the queue
    // behind the older ones.
    for (int item = 101; item <= Scoring::ItemCount; ++item)
        answerItem(item);
    QVERIFY2(longestKey < 200, qPrintable(QString::number(longestKey)));
    // The totals and the stage must be set before finish(), which takes the state as it is handed
    // over.
    Scoring::ComputeScaleTotals(state.Answers, state.ScaleTotals);
    state.CurrentItem = Scoring::ItemCount + 1;
    state.stage = AssessmentStage::Finished;
    keeper.finish(state);
    // Saved means that the folder has the record. The server is waited for separately after that,
    // since finishing does not depend on it.
    QTRY_COMPARE_WITH_TIMEOUT(keeper.stage(), ResultsKeeper::Stage::Saved, 20000);
    QVERIFY(uploader.waitForRecord(60000));
    bool journal = true;
    QCOMPARE(held(as(m_practitioner), stem, &journal), fileBytes(keeper.recordPath()));
    QVERIFY(!journal);
    // With the record written, the folder drops the journal, so the comparison above uses the
    // record's file.
    QVERIFY(!QFileInfo::exists(keeper.journalPath()));
}

namespace {

struct CliResult
{
    // There is also -2, for a process that crashed. Both are negative, so neither can pass for an
    // exit code of 0.
    int exitCode = -1; // -1: it did not end in time
    QString out;
    QString err;
};

CliResult runResults(const QStringList &arguments, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points the data and configuration folders into the test's own directory, so the program
    // neither reads nor changes the settings of the person running the test.
    environment.insert(u"XDG_DATA_HOME"_s, home);
    environment.insert(u"XDG_CONFIG_HOME"_s, home);
    QProcess process;
    process.setProcessEnvironment(environment);
    // Started without a shell, so a connection string with its spaces and quotes arrives as one
    // argument, as written.
    process.start(QStringLiteral(KVIR_RESULTS_BINARY), arguments);
    CliResult result;
    // False after two minutes, and also when the program could not be started. Either way the exit
    // code stays -1; the kill and the second wait make sure that no process is left behind.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

// kvir-results makes the store and brings it forward, imports into it, lists
// and exports it; a participant's login and a store one version behind are
// refused with the words for it.
void TestServerStore::resultsCliAgainstServer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath(u"home"_s);
    const auto report = [](const CliResult &result) {
        return qPrintable(u"exit %1\n%2\n%3"_s.arg(result.exitCode).arg(result.out, result.err));
    };

    makeDatabase(0);
    // Making the store needs the administrator's string; the two roles' logins are used for
    // everything after it.
    CliResult result = runResults({ u"store"_s, u"init"_s, QString::fromUtf8(admin()) }, home);
    QVERIFY2(result.exitCode == 0, report(result));
    QVERIFY2(
        result.out.contains(u"создано, версия %1"_s.arg(ServerSchema::Version)), report(result));
    result = runResults({ u"store"_s, u"init"_s, QString::fromUtf8(admin()) }, home);
    QVERIFY2(result.exitCode == 0 && result.out.contains(u"ничего не изменено"_s), report(result));
    // Built now and kept as text: the later makeDatabase() changes the database and the logins,
    // and these two go on naming the first store.
    const QString current = QString::fromUtf8(as(m_practitioner));
    const QString participant = QString::fromUtf8(as(m_participant));

    const QString source = dir.filePath(u"source"_s);
    QVERIFY(QDir().mkpath(source));
    const Record first = finishedRecord(1, u"Ёжиков Щукин"_s, 3, 0);
    const Record second = finishedRecord(2, u"Юрьева Эльза"_s, 5, 1);
    writeFile(source, recordName(first), first.toJson());
    writeFile(source, recordName(second), second.toJson());
    result = runResults({ u"--store"_s, current, u"import"_s, source }, home);
    QVERIFY2(result.exitCode == 0 && result.out.contains(u"добавлено 2"_s), report(result));
    result = runResults({ u"--store"_s, current, u"import"_s, source }, home);
    QVERIFY2(
        result.exitCode == 0 && result.out.contains(u"добавлено 0, уже были 2"_s), report(result));
    result = runResults({ u"--store"_s, current, u"list"_s }, home);
    QVERIFY2(result.exitCode == 0 && result.out.contains(first.subjectName)
            && result.out.contains(second.subjectName),
        report(result));
    const QString out = dir.filePath(u"out"_s);
    result = runResults({ u"--store"_s, current, u"export"_s, u"--folder"_s, out }, home);
    QVERIFY2(result.exitCode == 0, report(result));
    QCOMPARE(fileBytes(QDir(out).filePath(recordName(first))), first.toJson());
    QCOMPARE(fileBytes(QDir(out).filePath(recordName(second))), second.toJson());

    // A participant's login lists nothing of anyone's.
    result = runResults({ u"--store"_s, participant, u"list"_s }, home);
    // The refusal goes to standard error and a non-zero exit code, so a script notices it; the
    // list itself must not show a single name.
    QVERIFY2(result.exitCode != 0 && result.err.contains(u"нет прав"_s), report(result));
    QVERIFY2(!result.out.contains(first.subjectName), report(result));

    // A store one version behind is read by nobody until it is brought forward.
    makeDatabase(ServerSchema::Version - 1);
    const QString behind = QString::fromUtf8(as(m_practitioner));
    result = runResults({ u"--store"_s, behind, u"list"_s }, home);
    QVERIFY2(result.exitCode != 0 && result.err.contains(u"старой версии"_s), report(result));
    result = runResults({ u"store"_s, u"init"_s, QString::fromUtf8(admin()) }, home);
    QVERIFY2(result.exitCode == 0
            && result.out.contains(u"обновлено с версии %1 до %2"_s.arg(ServerSchema::Version - 1)
                                       .arg(ServerSchema::Version)),
        report(result));
    // The same string that was refused a moment ago now works: the migration is all that was
    // missing.
    result = runResults({ u"--store"_s, behind, u"list"_s }, home);
    QVERIFY2(result.exitCode == 0, report(result));
}

// What the practitioner's window reads: a server with a folder, as one; a
// record that arrives on the server shows up without anyone asking; a login
// that may not read is named as a server that cannot be read.
void TestServerStore::windowReadsServer()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Record here = finishedRecord(1, u"Здесь"_s, 3, 0);
    const Record there = finishedRecord(2, u"Там"_s, 4, 1);
    const Record later = finishedRecord(3, u"Позже"_s, 5, 2);
    writeFile(folder.path(), recordName(here), here.toJson());
    // Stays open for the whole test, because a further record is sent over it once the window has
    // read the first two.
    ServerConnection connection;
    ServerError error;
    QVERIFY2(connection.open(as(m_participant), error), qPrintable(error.detail));
    ServerCalls calls(connection);
    ServerCalls::Put put;
    QVERIFY(calls.putRecord(
        RecordFormat::fileStem(there.started, there.id), there.toJson(), put, error));

    ResultsFolders window;
    window.setFolders({ folder.path(), QString::fromUtf8(as(m_practitioner)) });
    window.reload();
    // Read on a thread of its own.
    QVERIFY(QTest::qWaitFor([&] { return !window.reading(); }, 20000));
    QVERIFY(window.unreachable().isEmpty());
    compareRecordByRecord(window.records(), { here, there });
    QVERIFY(calls.putRecord(
        RecordFormat::fileStem(later.started, later.id), later.toJson(), put, error));
    // Nothing calls reload() again: the record has to arrive by the window's own polling. The
    // limit is one polling interval plus 20 seconds for the reading.
    QTRY_COMPARE_WITH_TIMEOUT(window.records().size(), 3, ResultsFolders::ServerPollMs + 20000);
    compareRecordByRecord(window.records(), { here, there, later });

    ResultsFolders denied;
    denied.setFolders({ folder.path(), QString::fromUtf8(as(m_participant)) });
    denied.reload();
    QVERIFY(QTest::qWaitFor([&] { return !denied.reading(); }, 20000));
    // The server alone is named, and the folder is still read: one source that cannot be read does
    // not hide the others.
    QCOMPARE(denied.unreachable().size(), 1);
    QCOMPARE(denied.unreachable().first().kind, ResultsError::Kind::ServerNoRights);
    compareRecordByRecord(denied.records(), { here });
}

// Runs under QCoreApplication, so the test needs no display but still has the event loop that its
// polling waits use. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestServerStore)
#include "tst_serverstore.moc"
