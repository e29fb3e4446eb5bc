// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Sealing.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace Sealing {

namespace {

    // Encrypts journals and records for one recipient's public key and opens them again with the
    // matching private key. A sealed part starts with a text header carrying a fresh stream key
    // that only the recipient can unwrap; each line after it is one base64 message of that stream,
    // so lines open only in the order they were sealed. Sealer writes such parts, open() reads
    // them back, and checkForm() checks their layout without any key. The private key lives in
    // libsodium's locked memory, and on disk in a JSON file encrypted under a passphrase.
    constexpr QByteArrayView Version = "1";
    constexpr auto PublicKeyPrefix = "kvirqel-public-key-1:";
    constexpr auto KeyFileFormat = "kvirqel-private-key";
    constexpr qsizetype FingerprintBytes = 8;
    // The URL alphabet without padding holds no blank and no newline, so header fields can be
    // split at blanks and sealed lines at newlines.
    constexpr auto Base64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

    // libsodium sets itself up once per process; later calls only say so.
    bool ready()
    {
        // sodium_init() gives 0 the first time and 1 when already set up, so both count as
        // success. A failure is remembered too and not tried again in this process.
        static const bool initialised = sodium_init() >= 0;
        return initialised;
    }

    // The name stands in the part's header and is also authenticated with each sealed line, so a
    // line sealed for a journal does not open as a record. Changing either word would make
    // existing files unreadable.
    QByteArrayView kindName(Kind kind)
    {
        return kind == Kind::Journal ? QByteArrayView("journal") : QByteArrayView("record");
    }

    // Decodes strictly; a negative size accepts any length. One byte takes two characters with
    // four bits to spare, so "AB" could stand for the same byte as "AA", but only "AA" survives
    // the comparison with the re-encoded text.
    std::optional<QByteArray> decoded(QByteArrayView text, qsizetype size = -1)
    {
        const auto result = QByteArray::fromBase64Encoding(
            text.toByteArray(), Base64 | QByteArray::AbortOnBase64DecodingErrors);
        if (!result || (size >= 0 && result.decoded.size() != size))
            return std::nullopt;
        // Only the one way of writing the bytes: a changed unused bit is a
        // changed file too.
        if (result.decoded.toBase64(Base64) != text)
            return std::nullopt;
        return result.decoded;
    }

    // Eight hash bytes give eleven base64 characters. Callers make sure of ready() first.
    QString fingerprintOf(const QByteArray &publicKey)
    {
        unsigned char hash[FingerprintBytes];
        crypto_generichash(hash, sizeof hash,
            reinterpret_cast<const unsigned char *>(publicKey.constData()),
            std::size_t(publicKey.size()), nullptr, 0);
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(hash), sizeof hash).toBase64(Base64));
    }

    // Locked memory of libsodium's, which aborts the process when it is
    // asked for before libsodium is set up: the first thing a participant's
    // program seals may well be a journal's part.
    unsigned char *lockedBytes(std::size_t size)
    {
        return ready() ? static_cast<unsigned char *>(sodium_malloc(size)) : nullptr;
    }

    // The key of a file part, in locked memory, wiped when it goes.
    class StreamKey
    {
    public:
        StreamKey()
            : m_bytes(lockedBytes(crypto_secretstream_xchacha20poly1305_KEYBYTES))
        { }
        // sodium_free() overwrites the memory before releasing it, so no explicit wiping is needed
        // here.
        ~StreamKey()
        {
            if (m_bytes)
                sodium_free(m_bytes);
        }
        // A copy would share the pointer, and the second destructor would free the same memory
        // again.
        StreamKey(const StreamKey &) = delete;
        StreamKey &operator=(const StreamKey &) = delete;
        unsigned char *bytes() const { return m_bytes; }
        // False when libsodium could not be set up or had no locked memory to give; to be asked
        // before bytes() is handed to any libsodium call.
        explicit operator bool() const { return m_bytes != nullptr; }

    private:
        unsigned char *m_bytes;
    };

} // namespace

// The blank after the magic word is required, so a longer word that merely begins with it does not
// count. The start of the content is enough to decide; whether the rest is whole is left to open()
// and checkForm().
bool isSealed(QByteArrayView content)
{
    return content.startsWith(Magic) && content.size() > Magic.size()
        && content[Magic.size()] == ' ';
}

// Blanks and line ends around the text are dropped, so a pasted key is accepted. A key of the
// wrong length is refused here, not later when something is sealed for it.
std::optional<PublicKey> PublicKey::fromText(QStringView text)
{
    const QString trimmed = text.trimmed().toString();
    const QString prefix = QString::fromLatin1(PublicKeyPrefix);
    if (!trimmed.startsWith(prefix))
        return std::nullopt;
    const auto bytes = decoded(trimmed.mid(prefix.size()).toLatin1(), Size);
    if (!bytes)
        return std::nullopt;
    PublicKey key;
    key.m_bytes = *bytes;
    return key;
}

QString PublicKey::toText() const
{
    return QString::fromLatin1(PublicKeyPrefix) + QString::fromLatin1(m_bytes.toBase64(Base64));
}

QString PublicKey::fingerprint() const
{
    return ready() ? fingerprintOf(m_bytes) : QString();
}

// Allocation may fail, leaving the pointer null. A constructor cannot report that, so generate()
// and fromKeyFile() both check it before handing a key out.
SecretKey::SecretKey()
    : m_secret(lockedBytes(crypto_box_SECRETKEYBYTES))
{ }

SecretKey::~SecretKey()
{
    if (m_secret)
        sodium_free(m_secret);
}

std::unique_ptr<SecretKey> SecretKey::generate()
{
    if (!ready())
        return nullptr;
    std::unique_ptr<SecretKey> key(new SecretKey);
    if (!key->m_secret)
        return nullptr;
    QByteArray publicKey(crypto_box_PUBLICKEYBYTES, Qt::Uninitialized);
    // The private half is written straight into locked memory and never passes through an ordinary
    // buffer.
    crypto_box_keypair(reinterpret_cast<unsigned char *>(publicKey.data()), key->m_secret);
    key->m_public.m_bytes = publicKey;
    return key;
}

// Argon2id at libsodium's "moderate" cost: about a second and 256 MiB on an
// office PC, once per session, against an attacker who has the key file and
// tries passphrases. The cost is kept in the file, so that it may rise later.
QByteArray SecretKey::toKeyFile(QByteArrayView passphrase) const
{
    const unsigned long long opslimit = crypto_pwhash_OPSLIMIT_MODERATE;
    const std::size_t memlimit = crypto_pwhash_MEMLIMIT_MODERATE;
    unsigned char salt[crypto_pwhash_SALTBYTES];
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    // Salt and nonce are new on each call, so the same key saved twice under one passphrase gives
    // two different files. Neither is secret; both are stored, since opening needs them.
    randombytes_buf(salt, sizeof salt);
    randombytes_buf(nonce, sizeof nonce);
    // StreamKey serves here as locked memory for the key derived from the passphrase: a stream key
    // and a secretbox key are both 32 bytes long.
    StreamKey derived;
    if (!derived
        || crypto_pwhash(derived.bytes(), crypto_secretbox_KEYBYTES, passphrase.data(),
               std::size_t(passphrase.size()), salt, opslimit, memlimit,
               crypto_pwhash_ALG_ARGON2ID13)
            != 0)
        return {};
    // The 16-byte authentication tag and the 32-byte private key make 48 bytes, 64 characters in
    // the file. The tag is what lets fromKeyFile() notice a wrong passphrase.
    QByteArray boxed(crypto_secretbox_MACBYTES + crypto_box_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(boxed.data()), m_secret,
        crypto_box_SECRETKEYBYTES, nonce, derived.bytes());
    const auto text = [](const void *data, std::size_t size) {
        return QString::fromLatin1(
            QByteArray(static_cast<const char *>(data), qsizetype(size)).toBase64(Base64));
    };
    const QJsonObject object {
        { u"format"_s, QString::fromLatin1(KeyFileFormat) },
        { u"version"_s, 1 },
        { u"public"_s, m_public.toText() },
        { u"kdf"_s, u"argon2id13"_s },
        { u"opslimit"_s, double(opslimit) },
        { u"memlimit"_s, double(memlimit) },
        { u"salt"_s, text(salt, sizeof salt) },
        { u"nonce"_s, text(nonce, sizeof nonce) },
        { u"secret"_s, QString::fromLatin1(boxed.toBase64(Base64)) },
    };
    return QJsonDocument(object).toJson();
}

// Needs no passphrase, as the public key stands unencrypted in the file. That it belongs to the
// private key beside it is checked only by fromKeyFile(). Text that is not JSON gives an empty
// object and fails at the format.
std::optional<PublicKey> PublicKey::ofKeyFile(QByteArrayView keyFile)
{
    const QJsonObject object = QJsonDocument::fromJson(keyFile.toByteArray()).object();
    if (object.value(u"format"_s).toString() != QString::fromLatin1(KeyFileFormat))
        return std::nullopt;
    return fromText(object.value(u"public"_s).toString());
}

std::unique_ptr<SecretKey> SecretKey::fromKeyFile(
    QByteArrayView keyFile, QByteArrayView passphrase, OpenFailure &failure)
{
    // Set first so that each plain return below reports it, the mismatch of public and private key
    // near the end included. Other outcomes are assigned just before their return.
    failure = OpenFailure::NotAKey;
    if (!ready())
        return nullptr;
    const QJsonDocument document = QJsonDocument::fromJson(keyFile.toByteArray());
    const QJsonObject object = document.object();
    if (object.value(u"format"_s).toString() != QString::fromLatin1(KeyFileFormat)
        || object.value(u"version"_s).toInt() != 1
        || object.value(u"kdf"_s).toString() != u"argon2id13"_s)
        return nullptr;
    const auto publicKey = PublicKey::fromText(object.value(u"public"_s).toString());
    const auto salt
        = decoded(object.value(u"salt"_s).toString().toLatin1(), crypto_pwhash_SALTBYTES);
    const auto nonce
        = decoded(object.value(u"nonce"_s).toString().toLatin1(), crypto_secretbox_NONCEBYTES);
    const auto boxed = decoded(object.value(u"secret"_s).toString().toLatin1(),
        crypto_secretbox_MACBYTES + crypto_box_SECRETKEYBYTES);
    // A missing or non-numeric limit becomes -1, which is below the minimum and so refused with
    // the rest.
    const double opslimit = object.value(u"opslimit"_s).toDouble(-1);
    const double memlimit = object.value(u"memlimit"_s).toDouble(-1);
    // Limits from the file are bounded, so that a crafted file cannot ask for
    // the machine's whole memory.
    if (!publicKey || !salt || !nonce || !boxed || opslimit < crypto_pwhash_OPSLIMIT_MIN
        || opslimit > crypto_pwhash_OPSLIMIT_SENSITIVE || memlimit < crypto_pwhash_MEMLIMIT_MIN
        || memlimit > double(crypto_pwhash_MEMLIMIT_SENSITIVE))
        return nullptr;

    std::unique_ptr<SecretKey> key(new SecretKey);
    StreamKey derived;
    if (!key->m_secret || !derived) {
        failure = OpenFailure::OutOfMemory;
        return nullptr;
    }
    // An empty view may carry no pointer at all, which libsodium must not see.
    static const char noPassphrase = 0;
    const char *passphraseBytes = passphrase.isEmpty() ? &noPassphrase : passphrase.data();
    if (crypto_pwhash(derived.bytes(), crypto_secretbox_KEYBYTES, passphraseBytes,
            std::size_t(passphrase.size()),
            reinterpret_cast<const unsigned char *>(salt->constData()),
            static_cast<unsigned long long>(opslimit), static_cast<std::size_t>(memlimit),
            crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        // The limits are known to be in range by now, so a failed derivation is put down to memory
        // rather than to the passphrase.
        failure = OpenFailure::OutOfMemory;
        return nullptr;
    }
    if (crypto_secretbox_open_easy(key->m_secret,
            reinterpret_cast<const unsigned char *>(boxed->constData()), std::size_t(boxed->size()),
            reinterpret_cast<const unsigned char *>(nonce->constData()), derived.bytes())
        != 0) {
        // The tag fails in the same way when the stored secret, salt or nonce was altered, so a
        // damaged key file can be reported as a wrong passphrase too.
        failure = OpenFailure::WrongPassphrase;
        return nullptr;
    }
    // The public key in the file must be the private key's own, or sealed
    // files would be tested against the wrong fingerprint.
    unsigned char derivedPublic[crypto_box_PUBLICKEYBYTES];
    crypto_scalarmult_base(derivedPublic, key->m_secret);
    if (std::memcmp(derivedPublic, publicKey->bytes().constData(), sizeof derivedPublic) != 0)
        return nullptr;
    key->m_public = *publicKey;
    failure = OpenFailure::None;
    return key;
}

struct Sealer::State
{
    Kind kind;
    // Empty when the constructor could not set up the part; line() and last() look at this before
    // touching the stream.
    QByteArray header;
    StreamKey key;
    // Moves on with each line pushed, so the sealed lines must be stored in the order they were
    // made, and one Sealer must not be used from two threads at once.
    crypto_secretstream_xchacha20poly1305_state stream;
};

// Draws a new stream key for this part and wraps it for the recipient. Failure shows only as an
// empty header(), which callers must check: line() and last() then return nothing as well.
Sealer::Sealer(const PublicKey &recipient, Kind kind)
    : m_state(std::make_unique<State>())
{
    m_state->kind = kind;
    if (!ready() || !m_state->key || recipient.bytes().size() != PublicKey::Size)
        return;
    crypto_secretstream_xchacha20poly1305_keygen(m_state->key.bytes());
    unsigned char streamHeader[crypto_secretstream_xchacha20poly1305_HEADERBYTES];
    crypto_secretstream_xchacha20poly1305_init_push(
        &m_state->stream, streamHeader, m_state->key.bytes());
    QByteArray sealedKey(
        crypto_secretstream_xchacha20poly1305_KEYBYTES + crypto_box_SEALBYTES, Qt::Uninitialized);
    // An anonymous box: it is made with the public key alone, and only the holder of the private
    // key can open it, so the sealing program cannot reread the part from its file.
    crypto_box_seal(reinterpret_cast<unsigned char *>(sealedKey.data()), m_state->key.bytes(),
        crypto_secretstream_xchacha20poly1305_KEYBYTES,
        reinterpret_cast<const unsigned char *>(recipient.bytes().constData()));
    // Six fields with a single blank between them: magic, version, kind, fingerprint, wrapped key,
    // stream header. The readers below count on exactly six. The wrapped key's 32 + 48 bytes take
    // 107 characters, the 24-byte stream header takes 32.
    m_state->header = Magic.toByteArray() + ' ' + Version.toByteArray() + ' '
        + kindName(kind).toByteArray() + ' ' + recipient.fingerprint().toLatin1() + ' '
        + sealedKey.toBase64(Base64) + ' '
        + QByteArray(reinterpret_cast<const char *>(streamHeader), sizeof streamHeader)
              .toBase64(Base64)
        + '\n';
}

Sealer::~Sealer() = default;

QByteArray Sealer::header() const
{
    return m_state->header;
}

namespace {

    // Encrypts one message and advances the stream. Each message grows by 17 bytes before
    // encoding: 100 plain bytes become 117, written as 156 characters and a newline. The kind is
    // authenticated but not stored in the line, so open() must supply the same one.
    QByteArray pushed(crypto_secretstream_xchacha20poly1305_state &stream, QByteArrayView plain,
        Kind kind, unsigned char tag)
    {
        QByteArray sealed(
            plain.size() + crypto_secretstream_xchacha20poly1305_ABYTES, Qt::Uninitialized);
        const QByteArrayView ad = kindName(kind);
        crypto_secretstream_xchacha20poly1305_push(&stream,
            reinterpret_cast<unsigned char *>(sealed.data()), nullptr,
            reinterpret_cast<const unsigned char *>(plain.data()), std::size_t(plain.size()),
            reinterpret_cast<const unsigned char *>(ad.data()), std::size_t(ad.size()), tag);
        return sealed.toBase64(Base64) + '\n';
    }

} // namespace

QByteArray Sealer::line(QByteArrayView plain)
{
    if (m_state->header.isEmpty())
        return {};
    return pushed(
        m_state->stream, plain, m_state->kind, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
}

// Each line is sealed on its own, without its newline, which open() puts back. "a\nb" and "a\nb\n"
// therefore both give two sealed lines and open to the same text; an empty line in between is kept
// as an empty message.
QByteArray Sealer::lines(QByteArrayView plain)
{
    QByteArray sealed;
    for (qsizetype start = 0; start < plain.size();) {
        qsizetype end = plain.indexOf('\n', start);
        if (end < 0)
            end = plain.size();
        sealed += line(plain.sliced(start, end - start));
        start = end + 1;
    }
    return sealed;
}

// Seals a whole record as the single message after the header, newlines included. The final tag
// tells open() that the record is complete; in a journal the same tag is taken as damage, so
// journals use line() or lines() only.
QByteArray Sealer::last(QByteArrayView plain)
{
    if (m_state->header.isEmpty())
        return {};
    return pushed(
        m_state->stream, plain, m_state->kind, crypto_secretstream_xchacha20poly1305_TAG_FINAL);
}

// Reads the fingerprint from the first header without opening anything, for naming the key a file
// needs. Empty when the content is not sealed or the header does not have its six fields.
QString sealedFor(QByteArrayView sealed)
{
    if (!isSealed(sealed))
        return {};
    const qsizetype end = sealed.indexOf('\n');
    const QList<QByteArray> fields
        = sealed.first(end < 0 ? sealed.size() : end).toByteArray().split(' ');
    return fields.size() == 6 ? QString::fromLatin1(fields.at(3)) : QString();
}

bool checkForm(QByteArrayView sealed, Kind kind, QString &reason)
{
    if (!isSealed(sealed)) {
        reason = u"не запечатанный файл"_s;
        return false;
    }
    // Length up to and including the last newline, 0 when there is none. What follows is a line
    // never finished: an error in a record, passed over in a journal.
    const qsizetype whole = sealed.lastIndexOf('\n') + 1;
    if (whole != sealed.size() && kind == Kind::Record) {
        reason = u"запись обрезана"_s;
        return false;
    }
    int lines = 0;
    int parts = 0;
    for (qsizetype start = 0; start < whole;) {
        const qsizetype end = sealed.indexOf('\n', start);
        const QByteArrayView line = sealed.sliced(start, end - start);
        start = end + 1;
        ++lines;
        if (line.startsWith(Magic)) {
            // A journal may hold several parts, each with its own header, so a header is accepted
            // at any line and not just the first.
            const QList<QByteArray> fields = line.toByteArray().split(' ');
            if (fields.size() != 6 || fields.at(1) != Version || fields.at(2) != kindName(kind)
                || fields.at(3).isEmpty()
                || !decoded(fields.at(4),
                    crypto_secretstream_xchacha20poly1305_KEYBYTES + crypto_box_SEALBYTES)
                || !decoded(fields.at(5), crypto_secretstream_xchacha20poly1305_HEADERBYTES)) {
                reason = u"строка %1: не начало запечатанной части"_s.arg(lines);
                return false;
            }
            ++parts;
            continue;
        }
        const auto cipher = decoded(line);
        // An empty plain line still seals to 17 bytes, so anything shorter cannot be a sealed
        // line.
        if (parts == 0 || !cipher
            || cipher->size() < crypto_secretstream_xchacha20poly1305_ABYTES) {
            reason = u"строка %1: не запечатанная строка"_s.arg(lines);
            return false;
        }
    }
    // A record is its header and one sealed line. Fewer lines mean it was cut short, more that
    // something was added after its end.
    if (kind == Kind::Record && lines != 2) {
        reason = lines < 2 ? u"запись обрезана"_s : u"после конца записи еще строки"_s;
        return false;
    }
    return true;
}

// Opens line by line with one running stream state, which each header starts anew. One bad line
// refuses the whole content: plain is emptied, so lines opened before it are not handed out.
// NotSealed leaves reason untouched.
OpenOutcome open(
    QByteArrayView sealed, const SecretKey &key, Kind kind, QByteArray &plain, QString &reason)
{
    plain.clear();
    if (!isSealed(sealed))
        return OpenOutcome::NotSealed;
    if (!ready()) {
        reason = u"библиотека шифрования не запустилась"_s;
        return OpenOutcome::Damaged;
    }
    const auto damaged = [&](const QString &why) {
        plain.clear();
        reason = why;
        return OpenOutcome::Damaged;
    };
    const QString own = key.publicKey().fingerprint();
    StreamKey streamKey;
    if (!streamKey)
        return damaged(u"не хватило памяти"_s);
    crypto_secretstream_xchacha20poly1305_state stream;
    bool inPart = false;
    bool ended = false;
    int lines = 0;

    // With two finished lines and half of a third, this ends just after the second newline, and
    // the loop never sees the torn rest.
    const qsizetype whole = sealed.lastIndexOf('\n') + 1;
    // Only a journal may end in a line that a crash tore.
    if (whole != sealed.size() && kind == Kind::Record)
        return damaged(u"запись обрезана"_s);
    for (qsizetype start = 0; start < whole;) {
        const qsizetype end = sealed.indexOf('\n', start);
        const QByteArrayView line = sealed.sliced(start, end - start);
        start = end + 1;
        ++lines;
        if (ended)
            return damaged(u"после конца записи еще строки"_s);
        if (line.startsWith(Magic)) {
            const QList<QByteArray> fields = line.toByteArray().split(' ');
            if (fields.size() != 6 || fields.at(1) != Version)
                return damaged(u"строка %1: не начало запечатанной части"_s.arg(lines));
            if (fields.at(2) != kindName(kind))
                return damaged(u"строка %1: запечатан не %2"_s.arg(lines).arg(
                    kind == Kind::Journal ? u"журнал"_s : u"итог"_s));
            // Compared before unwrapping is tried, so that a file meant for someone else is
            // reported as WrongKey with both fingerprints and not as damage. In a journal one such
            // part is enough to refuse all of it.
            if (QString::fromLatin1(fields.at(3)) != own) {
                reason = u"запечатано для другого ключа (%1), ключ практика — %2"_s.arg(
                    QString::fromLatin1(fields.at(3)), own);
                plain.clear();
                return OpenOutcome::WrongKey;
            }
            const auto sealedKey = decoded(fields.at(4),
                crypto_secretstream_xchacha20poly1305_KEYBYTES + crypto_box_SEALBYTES);
            const auto header
                = decoded(fields.at(5), crypto_secretstream_xchacha20poly1305_HEADERBYTES);
            // Unwrapping the stream key and starting the stream both replace what the previous
            // part left, so a journal's next part is opened independently of the one before.
            if (!sealedKey || !header
                || crypto_box_seal_open(streamKey.bytes(),
                       reinterpret_cast<const unsigned char *>(sealedKey->constData()),
                       std::size_t(sealedKey->size()),
                       reinterpret_cast<const unsigned char *>(key.publicKey().bytes().constData()),
                       key.secretBytes())
                    != 0
                || crypto_secretstream_xchacha20poly1305_init_pull(&stream,
                       reinterpret_cast<const unsigned char *>(header->constData()),
                       streamKey.bytes())
                    != 0)
                return damaged(u"строка %1: ключ части не открывается"_s.arg(lines));
            // A record is a single part.
            if (kind == Kind::Record && inPart)
                return damaged(u"строка %1: вторая часть в итоге"_s.arg(lines));
            inPart = true;
            continue;
        }
        if (!inPart)
            return damaged(u"строка %1: нет начала запечатанной части"_s.arg(lines));
        const auto cipher = decoded(line);
        if (!cipher || cipher->size() < crypto_secretstream_xchacha20poly1305_ABYTES)
            return damaged(u"строка %1: не запечатанная строка"_s.arg(lines));
        QByteArray opened(
            cipher->size() - crypto_secretstream_xchacha20poly1305_ABYTES, Qt::Uninitialized);
        unsigned char tag = 0;
        const QByteArrayView ad = kindName(kind);
        // Checks the line's tag and moves the stream on. The expected state depends on the lines
        // before, so an altered, swapped, repeated or left-out line fails here or at the line that
        // follows it.
        if (crypto_secretstream_xchacha20poly1305_pull(&stream,
                reinterpret_cast<unsigned char *>(opened.data()), nullptr, &tag,
                reinterpret_cast<const unsigned char *>(cipher->constData()),
                std::size_t(cipher->size()), reinterpret_cast<const unsigned char *>(ad.data()),
                std::size_t(ad.size()))
            != 0)
            return damaged(u"строка %1 изменена, переставлена или не из этого файла"_s.arg(lines));
        if (kind == Kind::Record) {
            if (tag != crypto_secretstream_xchacha20poly1305_TAG_FINAL)
                return damaged(u"запись обрезана"_s);
            // A record is handed back exactly as last() was given it, with no newline added,
            // unlike a journal's lines below.
            plain = opened;
            ended = true;
        } else {
            if (tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
                return damaged(u"строка %1: неожиданный конец журнала"_s.arg(lines));
            plain += opened;
            plain += '\n';
        }
    }
    // Reached when the header is there but its sealed line is not.
    if (kind == Kind::Record && !ended)
        return damaged(u"запись обрезана"_s);
    // A journal with only a header, or one torn within its first header, also ends here, opened
    // with plain empty.
    return OpenOutcome::Opened;
}

} // namespace Sealing
