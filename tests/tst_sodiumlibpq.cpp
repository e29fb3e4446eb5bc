// SPDX-License-Identifier: GPL-3.0-or-later
// The two libraries that sealed answers and the results store on a server
// build on, as this build links them (Debian's on Linux, the ones
// cross-built from Debian's sources on Windows): libsodium seals for a public
// key what only the private key opens, and libpq reaches a real server
// (tests/pg-cluster.sh starts one for this test; under Wine it is the Linux
// server, over TCP), keeps Cyrillic text whole both ways and, where it was
// built with TLS, speaks it and checks the server's certificate.
#include <QtTest>

#include <libpq-fe.h>
#include <sodium.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ConnectionCloser
{
    void operator()(PGconn *connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

struct ResultClearer
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

// A connection string that tests/pg-cluster.sh gives the test.
QByteArray clusterSetting(const char *name)
{
    return qgetenv(name);
}

QString connectionError(PGconn *connection)
{
    return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
}

Connection connectTo(const QByteArray &conninfo)
{
    return Connection(PQconnectdb(conninfo.constData()));
}

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

unsigned char *bytes(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

} // namespace

class TestSodiumLibpq : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sealedBox_data();
    void sealedBox();
    void cyrillicRoundTrip();
    void tls_data();
    void tls();
};

void TestSodiumLibpq::initTestCase()
{
    QVERIFY2(sodium_init() >= 0, "sodium_init() failed");
    QVERIFY2(!clusterSetting("KVIR_TEST_PG").isEmpty(),
        "KVIR_TEST_PG is not set: run this test under tests/pg-cluster.sh");
}

void TestSodiumLibpq::sealedBox_data()
{
    // A sealed box is the sender's one-time public key, then the tag, then
    // the text; a flipped byte in any of them must be refused.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("at");
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened with the recipient's key") << u"none"_s << 0 << true;
    QTest::newRow("opened with another key pair") << u"other key"_s << 0 << false;
    QTest::newRow("the one-time key's first byte flipped") << u"flip"_s << 0 << false;
    QTest::newRow("the tag's first byte flipped")
        << u"flip"_s << int(crypto_box_PUBLICKEYBYTES) << false;
    QTest::newRow("a byte of the text flipped")
        << u"flip"_s << int(crypto_box_SEALBYTES) + 5 << false;
    QTest::newRow("the last byte flipped") << u"flip"_s << -1 << false;
    QTest::newRow("cut by one byte") << u"cut"_s << 0 << false;
}

void TestSodiumLibpq::sealedBox()
{
    QFETCH(QString, change);
    QFETCH(int, at);
    QFETCH(bool, opens);

    QByteArray publicKey(crypto_box_PUBLICKEYBYTES, '\0');
    QByteArray secretKey(crypto_box_SECRETKEYBYTES, '\0');
    QCOMPARE(crypto_box_keypair(bytes(publicKey), bytes(secretKey)), 0);
    const QByteArray message = u"Иванов Пётр, нач. отдела: 7 7 6 1"_s.toUtf8();

    QByteArray sealed(crypto_box_SEALBYTES + message.size(), '\0');
    QCOMPARE(crypto_box_seal(bytes(sealed), bytes(message),
                 static_cast<unsigned long long>(message.size()), bytes(publicKey)),
        0);
    QVERIFY2(!sealed.contains(message), "the sealed box holds the text in clear");

    if (change == u"other key"_s) {
        QCOMPARE(crypto_box_keypair(bytes(publicKey), bytes(secretKey)), 0);
    } else if (change == u"flip"_s) {
        const qsizetype index = at < 0 ? sealed.size() - 1 : at;
        sealed[index] = static_cast<char>(sealed.at(index) ^ 0x01);
    } else if (change == u"cut"_s) {
        sealed.chop(1);
    }

    QByteArray opened(qMax<qsizetype>(0, sealed.size() - crypto_box_SEALBYTES), '\0');
    const int status = crypto_box_seal_open(bytes(opened), bytes(sealed),
        static_cast<unsigned long long>(sealed.size()), bytes(publicKey), bytes(secretKey));
    QCOMPARE(status == 0, opens);
    if (opens)
        QCOMPARE(QString::fromUtf8(opened), QString::fromUtf8(message));
}

// A table written and read back through parameters, never text spliced into
// SQL. The server counts characters, not bytes: text taken in the wrong
// encoding would come back the same but be stored as other characters.
void TestSodiumLibpq::cyrillicRoundTrip()
{
    const Connection connection
        = connectTo(clusterSetting("KVIR_TEST_PG") + " client_encoding=UTF8");
    QVERIFY2(
        PQstatus(connection.get()) == CONNECTION_OK, qPrintable(connectionError(connection.get())));
    QCOMPARE(QString::fromUtf8(PQparameterStatus(connection.get(), "server_encoding")), u"UTF8"_s);
    QCOMPARE(QString::fromUtf8(PQparameterStatus(connection.get(), "client_encoding")), u"UTF8"_s);

    Result result(PQexec(
        connection.get(), "CREATE TABLE probe (id integer PRIMARY KEY, name text NOT NULL)"));
    QVERIFY2(PQresultStatus(result.get()) == PGRES_COMMAND_OK,
        qPrintable(connectionError(connection.get())));

    const QString name = u"Щербакова Ёлка Юрьевна — «нач. отдела»"_s;
    const QByteArray nameUtf8 = name.toUtf8();
    const char *insertValues[] = { "1", nameUtf8.constData() };
    result.reset(PQexecParams(connection.get(), "INSERT INTO probe (id, name) VALUES ($1, $2)", 2,
        nullptr, insertValues, nullptr, nullptr, 0));
    QVERIFY2(PQresultStatus(result.get()) == PGRES_COMMAND_OK,
        qPrintable(connectionError(connection.get())));

    // The server decodes the name's UTF-8 bytes itself from their hex digits,
    // which no client encoding changes, and compares what it stored with it.
    const QByteArray nameHex = nameUtf8.toHex();
    const char *selectValues[] = { "1", nameHex.constData() };
    result.reset(PQexecParams(connection.get(),
        "SELECT name, length(name), octet_length(name), "
        "name = convert_from(decode($2, 'hex'), 'UTF8') FROM probe WHERE id = $1",
        2, nullptr, selectValues, nullptr, nullptr, 0));
    QVERIFY2(PQresultStatus(result.get()) == PGRES_TUPLES_OK,
        qPrintable(connectionError(connection.get())));
    QCOMPARE(PQntuples(result.get()), 1);
    QCOMPARE(QString::fromUtf8(PQgetvalue(result.get(), 0, 0)), name);
    QCOMPARE(QByteArray(PQgetvalue(result.get(), 0, 1)).toLongLong(), name.size());
    QCOMPARE(QByteArray(PQgetvalue(result.get(), 0, 2)).toLongLong(), nameUtf8.size());
    QCOMPARE(QByteArray(PQgetvalue(result.get(), 0, 3)), QByteArray("t"));
}

void TestSodiumLibpq::tls_data()
{
    const QByteArray rootCert = clusterSetting("KVIR_TEST_PG_ROOTCERT");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("sslmode=require") << QByteArray("sslmode=require") << QString();
    QTest::newRow("verify-full against the server's certificate")
        << "sslmode=verify-full sslrootcert=" + rootCert << QString();
    QTest::newRow("verify-full, a host name the certificate does not name")
        << "sslmode=verify-full sslrootcert=" + rootCert + " host=localhost hostaddr=127.0.0.1"
        << u"does not match host name"_s;
}

void TestSodiumLibpq::tls()
{
    if (!PQsslAttribute(nullptr, "library"))
        QSKIP("this build's libpq has no TLS");
    QFETCH(QByteArray, options);
    QFETCH(QString, refusal);

    const Connection connection = connectTo(clusterSetting("KVIR_TEST_PG_TCP") + ' ' + options);
    if (!refusal.isEmpty()) {
        QCOMPARE(PQstatus(connection.get()), CONNECTION_BAD);
        QVERIFY2(connectionError(connection.get()).contains(refusal),
            qPrintable(connectionError(connection.get())));
        return;
    }
    QVERIFY2(
        PQstatus(connection.get()) == CONNECTION_OK, qPrintable(connectionError(connection.get())));
    QCOMPARE(PQsslInUse(connection.get()), 1);
    const QString protocol = QString::fromUtf8(PQsslAttribute(connection.get(), "protocol"));
    QVERIFY2(protocol.startsWith(u"TLSv1."_s), qPrintable(protocol));

    // The server agrees that this connection is encrypted.
    const Result result(
        PQexec(connection.get(), "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
    QVERIFY2(PQresultStatus(result.get()) == PGRES_TUPLES_OK,
        qPrintable(connectionError(connection.get())));
    QCOMPARE(QByteArray(PQgetvalue(result.get(), 0, 0)), QByteArray("t"));
}

QTEST_GUILESS_MAIN(TestSodiumLibpq)
#include "tst_sodiumlibpq.moc"
