// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

// Answers sealed for the practitioner alone. The practitioner makes a key pair
// once; the participant's program is given the public key and seals every
// journal line and every record with it, so that a results folder, a USB
// stick or a share holds nothing that can be read without the practitioner's
// private key, which is kept under a passphrase.
//
// libsodium does the work. Each sealed file (or each part of a journal written
// in one sitting) has a key of its own, made at random and sealed to the
// practitioner's public key (crypto_box_seal: only the private key opens it);
// the lines are an authenticated stream under that key (crypto_secretstream),
// so that a changed, reordered, dropped or spliced line is found out. The
// private key is kept encrypted with a key derived from the passphrase
// (Argon2id, then crypto_secretbox).
//
// A sealed file is text, one line at a time, so that a journal can grow
// line by line as a plain one does and a line torn by a crash is known:
//   KVIRQEL-SEALED 1 <kind> <recipient> <sealed key> <stream header>
//   <one base64 line per plain line>
// A journal taken up again goes on with another such first line (a new
// part, with a new key) and its lines. A record is one part whose single line
// is the final message of its stream: a record cut short has no end.
namespace Sealing {

enum class Kind { Journal, Record };

inline constexpr QByteArrayView Magic = "KVIRQEL-SEALED";

// Whether `content` is a sealed file at all (and so needs the private key).
bool isSealed(QByteArrayView content);

class PublicKey
{
public:
    static constexpr qsizetype Size = 32;

    // "kvirqel-public-key-1:<base64url>", as key files and settings hold it;
    // nothing when the text is not a key.
    static std::optional<PublicKey> fromText(QStringView text);
    // The public key a key file (SecretKey::toKeyFile()) names, which it
    // holds in the clear; nothing when it is no key file. Unchecked until the
    // file is opened with its passphrase.
    static std::optional<PublicKey> ofKeyFile(QByteArrayView keyFile);
    QString toText() const;
    // A short name for the key (the first bytes of its hash), for messages
    // and to tell which key a file was sealed for.
    QString fingerprint() const;

    const QByteArray &bytes() const { return m_bytes; }
    bool operator==(const PublicKey &other) const = default;

private:
    friend class SecretKey;
    QByteArray m_bytes;
};

// The practitioner's private key, held in memory that is locked, never
// swapped out, and wiped when it goes.
class SecretKey
{
public:
    ~SecretKey();
    SecretKey(const SecretKey &) = delete;
    SecretKey &operator=(const SecretKey &) = delete;

    const PublicKey &publicKey() const { return m_public; }

    // A new key pair.
    static std::unique_ptr<SecretKey> generate();

    // The key file: the public key and the private key encrypted under the
    // passphrase. Never holds the private key in the clear.
    QByteArray toKeyFile(QByteArrayView passphrase) const;
    // Opens a key file with its passphrase; nothing, with the reason, for a
    // wrong passphrase or a file that is not such a key.
    enum class OpenFailure { None, NotAKey, WrongPassphrase, OutOfMemory };
    static std::unique_ptr<SecretKey> fromKeyFile(
        QByteArrayView keyFile, QByteArrayView passphrase, OpenFailure &failure);

    // The key as SecretKey holds it, for the opening of sealed files.
    const unsigned char *secretBytes() const { return m_secret; }

private:
    SecretKey();
    PublicKey m_public;
    unsigned char *m_secret = nullptr; // sodium_malloc'd
};

// The writer of one sealed file, or of one part of a journal.
class Sealer
{
public:
    Sealer(const PublicKey &recipient, Kind kind);
    ~Sealer();
    Sealer(const Sealer &) = delete;
    Sealer &operator=(const Sealer &) = delete;

    // The part's first line; once, before any other.
    QByteArray header() const;
    // A plain journal line (its own line end left off) as a sealed line.
    QByteArray line(QByteArrayView plain);
    // Plain journal lines, each ended by "\n", as sealed lines.
    QByteArray lines(QByteArrayView plain);
    // A whole record as the part's only, final, line.
    QByteArray last(QByteArrayView plain);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// What a sealed file held. A journal's torn last line is passed over as a
// plain journal's is; anything else out of place fails the whole file.
enum class OpenOutcome {
    Opened,
    NotSealed,
    WrongKey, // sealed for another practitioner's key
    Damaged, // changed, cut short, reordered or not a sealed file after all
};
// The plain content: a journal's lines each ended with "\n" (as a plain
// journal has them), a record's JSON as it was written. `reason` says what is
// wrong when it is not Opened.
OpenOutcome open(
    QByteArrayView sealed, const SecretKey &key, Kind kind, QByteArray &plain, QString &reason);

// The public key a file was sealed for (its fingerprint), as its first line
// says; empty when it says none.
QString sealedFor(QByteArrayView sealed);

// Whether `sealed` is laid out as a sealed file of `kind` is, as far as can be
// told without the private key: every part's first line in its form, every
// other line a sealed line of the length a line can have, a record one part of
// one line, whole. Nothing is opened: a file that passes may still be found
// changed once it is. `reason` says what is out of place.
bool checkForm(QByteArrayView sealed, Kind kind, QString &reason);

} // namespace Sealing
