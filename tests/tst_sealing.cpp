// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Sealing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest/QtTest>

#include <sodium.h>

using namespace Qt::Literals::StringLiterals;
using namespace Sealing;

// Checks the sealing layer on byte arrays in memory, without a results store: keys as text and as
// passphrase-locked files, then sealed journals and records. The helpers build sealed input with
// Sealer and the plain text expected back, and the tests compare that with what open() returns.
// initTestCase() must make the two shared keys first, since data functions as well as tests use
// them. Refusals are table-driven, each row pairing an altered input with the exact outcome it
// must give.
class tst_Sealing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keysRoundTrip();
    void keyFileRefused_data();
    void keyFileRefused();
    void journalAndRecordOpen();
    void tamperingRefused_data();
    void tamperingRefused();
    void everyByteCounts();

private:
    std::unique_ptr<SecretKey> m_key;
    // Stands for somebody else's key: only its public half is used, to seal input that m_key must
    // not open.
    std::unique_ptr<SecretKey> m_other;
};

namespace {

// The words in these lines matter: the journal test searches the sealed bytes for "answer", a
// search that would prove nothing if no line held it.
const QList<QByteArray> JournalLines { R"({"format":1,"id":"3f2a"})", R"({"item":1,"answer":5})",
    R"({"item":1,"continue":2130})", R"({"item":2,"answer":7})" };
const QByteArray RecordJson = R"({"format":1,"id":"3f2a","answers":[5,7]})";

// Each part gets a Sealer and header of its own, as when a journal is taken up again. Only line()
// is called, never last(), so the journal carries no closing line.
QByteArray sealedJournal(const PublicKey &key, int parts = 1)
{
    QByteArray sealed;
    for (int part = 0; part < parts; ++part) {
        Sealer sealer(key, Kind::Journal);
        sealed += sealer.header();
        for (const QByteArray &line : JournalLines)
            sealed += sealer.line(line);
    }
    return sealed;
}

// A record is its header and one line sealed with last(), which marks the end; that lets a
// shortened or lengthened record be told from a whole one.
QByteArray sealedRecord(const PublicKey &key)
{
    Sealer sealer(key, Kind::Record);
    return sealer.header() + sealer.last(RecordJson);
}

// What open() must give back for sealedJournal() with the same number of parts: headers add
// nothing and each line ends in a newline, so two parts give eight lines.
QByteArray plainJournal(int parts = 1)
{
    QByteArray plain;
    for (int part = 0; part < parts; ++part) {
        for (const QByteArray &line : JournalLines)
            plain += line + '\n';
    }
    return plain;
}

} // namespace

void tst_Sealing::initTestCase()
{
    m_key = SecretKey::generate();
    m_other = SecretKey::generate();
    QVERIFY(m_key && m_other);
}

void tst_Sealing::keysRoundTrip()
{
    const PublicKey &pub = m_key->publicKey();
    // Blanks and a line end around a pasted key are tolerated, while a key two characters short,
    // or the prefix alone, is refused.
    const auto parsed = PublicKey::fromText(u"  "_s + pub.toText() + u"\n"_s);
    QVERIFY(parsed);
    QCOMPARE(*parsed, pub);
    QVERIFY(!PublicKey::fromText(pub.toText().chopped(2)));
    QVERIFY(!PublicKey::fromText(u"kvirqel-public-key-1:"_s));
    QCOMPARE(pub.fingerprint().size(), 11);
    QVERIFY(pub.fingerprint() != m_other->publicKey().fingerprint());

    const QByteArray file = m_key->toKeyFile("верный пароль");
    // The private key never stands in the file as it is.
    QVERIFY(!file.contains(
        QByteArray(reinterpret_cast<const char *>(m_key->secretBytes()), 32)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
    // Left unset on purpose of the check below: fromKeyFile() has to write None on success too,
    // not just a reason on refusal.
    SecretKey::OpenFailure failure;
    const auto opened = SecretKey::fromKeyFile(file, "верный пароль", failure);
    QVERIFY(opened);
    QCOMPARE(failure, SecretKey::OpenFailure::None);
    QCOMPARE(opened->publicKey(), pub);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(opened->secretBytes()), 32),
        QByteArray(reinterpret_cast<const char *>(m_key->secretBytes()), 32));
}

void tst_Sealing::keyFileRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("passphrase");
    QTest::addColumn<int>("failure");
    const QByteArray good = SecretKey::generate()->toKeyFile("пароль");
    using F = SecretKey::OpenFailure;
    // Differs from the right passphrase only in the case of its first letter.
    QTest::newRow("wrong passphrase") << good << QByteArray("Пароль") << int(F::WrongPassphrase);
    QTest::newRow("empty passphrase") << good << QByteArray() << int(F::WrongPassphrase);
    QTest::newRow("not JSON") << QByteArray("kvirqel") << QByteArray("пароль") << int(F::NotAKey);
    // The passphrase is right here, so the refusal must come from the public key not matching the
    // secret one, and be told as NotAKey rather than WrongPassphrase.
    QByteArray otherPublic = good;
    otherPublic.replace(
        QJsonDocument::fromJson(good).object().value(u"public"_s).toString().toLatin1(),
        m_key->publicKey().toText().toLatin1());
    QTest::newRow("a public key that is not its own")
        << otherPublic << QByteArray("пароль") << int(F::NotAKey);
    QByteArray greedy = good;
    // Works only while the key file states its memory limit as this decimal number; otherwise
    // nothing is replaced, the file opens and the row fails. The new value is 2^40 bytes, to be
    // refused before any such memory is requested.
    greedy.replace(QByteArray::number(crypto_pwhash_memlimit_moderate()), "1099511627776");
    QTest::newRow("asks for a terabyte") << greedy << QByteArray("пароль") << int(F::NotAKey);
}

void tst_Sealing::keyFileRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, passphrase);
    QFETCH(int, failure);
    SecretKey::OpenFailure found;
    QVERIFY(!SecretKey::fromKeyFile(file, passphrase, found));
    QCOMPARE(int(found), failure);
}

// A journal of two parts (taken up again once), with a line torn at its end,
// and a record: both give back exactly what was sealed; neither holds the
// plain text.
void tst_Sealing::journalAndRecordOpen()
{
    QByteArray journal = sealedJournal(m_key->publicKey(), 2);
    QVERIFY(isSealed(journal));
    QVERIFY(!journal.contains("answer"));
    QCOMPARE(sealedFor(journal), m_key->publicKey().fingerprint());
    // With no newline after it, the tail is dropped and the journal still opens, giving the eight
    // whole lines.
    journal += "AbCd"; // a line the crash tore
    QByteArray plain;
    QString reason;
    QCOMPARE(open(journal, *m_key, Kind::Journal, plain, reason), OpenOutcome::Opened);
    QCOMPARE(plain, plainJournal(2));

    const QByteArray record = sealedRecord(m_key->publicKey());
    QVERIFY(!record.contains("answers"));
    QCOMPARE(open(record, *m_key, Kind::Record, plain, reason), OpenOutcome::Opened);
    QCOMPARE(plain, RecordJson);
    QCOMPARE(open(RecordJson, *m_key, Kind::Record, plain, reason), OpenOutcome::NotSealed);
}

void tst_Sealing::tamperingRefused_data()
{
    QTest::addColumn<QByteArray>("sealed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("outcome");

    const PublicKey &pub = m_key->publicKey();
    const int journal = int(Kind::Journal);
    const int record = int(Kind::Record);
    const int damaged = int(OpenOutcome::Damaged);
    // The text ends in a newline, so split() leaves an empty last piece, removed here. Index 0 is
    // then the header and 1 to 4 the sealed lines; the rows below put the final newline back after
    // joining.
    QList<QByteArray> lines = sealedJournal(pub).split('\n');
    lines.removeLast();
    QTest::newRow("for another key")
        << sealedJournal(m_other->publicKey()) << journal << int(OpenOutcome::WrongKey);
    QList<QByteArray> swapped = lines;
    swapped.swapItemsAt(1, 2);
    QTest::newRow("lines reordered") << swapped.join('\n') + '\n' << journal << damaged;
    QList<QByteArray> dropped = lines;
    dropped.removeAt(2);
    QTest::newRow("a line dropped") << dropped.join('\n') + '\n' << journal << damaged;
    QList<QByteArray> spliced = lines;
    // Same key, same position and same plain text, but from another Sealer: a line belongs to its
    // own stream, not just to its key.
    spliced[2] = sealedJournal(pub).split('\n').at(2);
    QTest::newRow("a line from another file") << spliced.join('\n') + '\n' << journal << damaged;
    QTest::newRow("a journal read as a record") << sealedJournal(pub) << record << damaged;
    QTest::newRow("a record read as a journal") << sealedRecord(pub) << journal << damaged;
    const QByteArray whole = sealedRecord(pub);
    QTest::newRow("a record without its line")
        << whole.left(whole.indexOf('\n') + 1) << record << damaged;
    QTest::newRow("a record cut inside its line") << whole.chopped(9) << record << damaged;
    QTest::newRow("a record with a second part") << whole + sealedRecord(pub) << record << damaged;
    // The first part is for m_key and would open alone, yet the whole is refused and none of its
    // lines are handed out.
    QTest::newRow("a part sealed for another key")
        << sealedJournal(pub) + sealedJournal(m_other->publicKey()) << journal
        << int(OpenOutcome::WrongKey);
}

void tst_Sealing::tamperingRefused()
{
    QFETCH(QByteArray, sealed);
    QFETCH(int, kind);
    QFETCH(int, outcome);
    // Filled beforehand so the check below shows that a refusal empties the output instead of
    // leaving old text in it.
    QByteArray plain = "left from before";
    QString reason;
    QCOMPARE(int(open(sealed, *m_key, Kind(kind), plain, reason)), outcome);
    QVERIFY(plain.isEmpty());
    QVERIFY(!reason.isEmpty());
}

// Each byte of a record changed in turn: the record never opens as anything
// but itself, and never opens at all.
void tst_Sealing::everyByteCounts()
{
    const QByteArray record = sealedRecord(m_key->publicKey());
    for (qsizetype at = 0; at < record.size(); ++at) {
        QByteArray changed = record;
        // Flipping one bit always gives a different byte, 'A' (0x41) becoming 'E' (0x45), so no
        // round tests the unchanged record. Which refusal follows may depend on the place, so only
        // Opened is ruled out.
        changed[at] = char(changed[at] ^ 0x04);
        QByteArray plain;
        QString reason;
        const OpenOutcome outcome = open(changed, *m_key, Kind::Record, plain, reason);
        QVERIFY2(outcome != OpenOutcome::Opened, qPrintable(u"byte %1"_s.arg(at)));
    }
}

QTEST_GUILESS_MAIN(tst_Sealing)
#include "tst_sealing.moc"
