// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/PractitionerKey.h"

#include "platform/system/FileSystem.h"
#include "results/DurableFile.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace PractitionerKey {

namespace {

    // A key file or a public key file is small; anything larger is none.
    constexpr qint64 KeySizeLimit = 64 * 1024;

    // Reads the key text of one scope alone. A missing or blank setting comes back empty, which
    // forResults() takes as not set.
    QString setting(QSettings::Scope scope)
    {
        QSettings settings(QSettings::NativeFormat, scope,
            QString::fromLatin1(ResultsLocation::Organisation),
            QString::fromLatin1(ResultsLocation::Application));
        // By default QSettings looks in the system-wide settings when the user's have no such key.
        // forResults() would then name the user's setting as the source of a system-wide key.
        settings.setFallbacksEnabled(false);
        return settings.value(QString::fromLatin1(PublicKeySetting)).toString().trimmed();
    }

    // Reads at most KeySizeLimit bytes. The error is written only on failure and left as it was on
    // success, so callers that go on to judge the content fill it themselves.
    bool readSmall(const QString &path, QByteArray &content, ResultsError &error)
    {
        FileError failure;
        const FileSystem::ReadOutcome outcome
            = FileSystem::readRegularFile(path, KeySizeLimit, content, failure);
        if (outcome == FileSystem::ReadOutcome::Read)
            return true;
        error = {};
        error.kind = outcome == FileSystem::ReadOutcome::Vanished ? ResultsError::Kind::Vanished
                                                                  : ResultsError::Kind::Other;
        error.step = ResultsError::Step::Read;
        error.path = QDir::toNativeSeparators(path);
        error.detail = failure.detail;
        return false;
    }

} // namespace

QString keyFilePath()
{
    return ResultsLocation::practitionerFolder() + u'/' + QString::fromLatin1(KeyFileName);
}

QString publicFilePath()
{
    return ResultsLocation::practitionerFolder() + u'/' + QString::fromLatin1(PublicFileName);
}

// isFile() follows links and is false for a folder, so only something that can be read as a file
// counts.
bool haveKeyFile()
{
    return QFileInfo(keyFilePath()).isFile();
}

// The first source that holds anything decides, even if what it holds is no key: a garbled user
// setting gives a problem and does not fall through to the system-wide one, which could seal for
// somebody else.
Configured forResults(const QString &resultsFolder)
{
    Configured configured;
    const auto fromText = [&configured](const QString &text, const QString &from) {
        // Set before the text is checked, so the source is known for a bad key as well.
        configured.from = from;
        configured.key = Sealing::PublicKey::fromText(text);
        if (!configured.key)
            configured.problem = u"%1: это не открытый ключ практика"_s.arg(from);
        return configured;
    };
    for (const QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope }) {
        if (const QString text = setting(scope); !text.isEmpty()) {
            const QString where = scope == QSettings::UserScope
                ? u"настройка пользователя %1"_s
                : u"настройка для всех пользователей %1"_s;
            return fromText(text, where.arg(QString::fromLatin1(PublicKeySetting)));
        }
    }
    // For "/data/results/" cleanPath() drops the last slash, and dir() then gives "/data", so the
    // file looked for is "/data/kvirqel-key.pub". With the slash left on, dir() would be the
    // results folder itself.
    const QString beside = QFileInfo(QDir::cleanPath(resultsFolder))
                               .dir()
                               .filePath(QString::fromLatin1(PublicFileName));
    // No source at all: key and problem both stay empty, which sealFor() accepts.
    if (!QFileInfo::exists(beside))
        return configured;
    QByteArray content;
    ResultsError error;
    const QString shown = QDir::toNativeSeparators(beside);
    // A file that is there but cannot be read is a problem, not an absent key, otherwise the
    // results would be written unsealed without a word.
    if (!readSmall(beside, content, error)) {
        configured.from = shown;
        configured.problem
            = u"%1: файл открытого ключа не читается (%2)"_s.arg(shown, error.detail);
        return configured;
    }
    return fromText(QString::fromUtf8(content), shown);
}

bool sealFor(ResultsStore &store, QString &problem)
{
    // value(0) gives an empty string, not a failed assertion, when the store names no location.
    const Configured configured = forResults(store.locations().value(0));
    problem = configured.problem;
    if (!problem.isEmpty())
        return false;
    // The store's present keys are fetched and put back with only sealFor changed, so its other
    // keys survive. With no key configured, sealFor becomes empty and the call still succeeds.
    ResultsStore::Keys keys = store.keys();
    keys.sealFor = configured.key;
    store.setKeys(keys);
    return true;
}

bool make(QByteArrayView passphrase, Sealing::PublicKey &made, ResultsError &error)
{
    error = {};
    const QString keyFile = keyFilePath();
    // exists() follows a link and is false when its target is gone, so links are asked about
    // separately: a dangling one also counts as a key that is there.
    if (QFileInfo::exists(keyFile) || QFileInfo(keyFile).isSymLink()) {
        error.kind = ResultsError::Kind::Other;
        error.step = ResultsError::Step::Write;
        error.path = QDir::toNativeSeparators(keyFile);
        error.detail = u"ключ уже есть; он не заменяется, иначе запечатанные им ответы не "
                       u"открыть"_s;
        return false;
    }
    if (!FileSystem::prepareFolder(ResultsLocation::practitionerFolder(), into(error)))
        return false;
    const std::unique_ptr<Sealing::SecretKey> key = Sealing::SecretKey::generate();
    // A key that could not be generated and one that could not be written out both end as empty
    // content, so one branch reports the two.
    const QByteArray content = key ? key->toKeyFile(passphrase) : QByteArray();
    if (content.isEmpty()) {
        error.kind = ResultsError::Kind::Other;
        error.step = ResultsError::Step::Write;
        error.path = QDir::toNativeSeparators(keyFile);
        error.detail = u"не хватило памяти для ключа (libsodium)"_s;
        return false;
    }
    // Refuse covers the time since the check above, in which another process may have made a key
    // file.
    DurableFile file(keyFile, DurableFile::OwnerOnly, DurableFile::Existing::Refuse);
    if (!file.commit(content, error))
        return false;
    // From here the key file exists. If the public file then fails to be written, the result is
    // false with `made` already set, and another make() is refused, but publicKey() can still read
    // the public key from the key file.
    made = key->publicKey();
    // The public key is no secret: readable by all, to be handed out.
    return DurableFile::write(publicFilePath(), (made.toText() + u'\n').toLatin1(),
        DurableFile::OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther, error);
}

std::optional<Sealing::PublicKey> publicKey(ResultsError &error)
{
    QByteArray content;
    if (!readSmall(keyFilePath(), content, error))
        return std::nullopt;
    auto key = Sealing::PublicKey::ofKeyFile(content);
    // The read succeeded and left the error alone, so it is filled here for content that is no key
    // file.
    if (!key) {
        error.kind = ResultsError::Kind::Damaged;
        error.step = ResultsError::Step::Read;
        error.path = QDir::toNativeSeparators(keyFilePath());
        error.detail = u"это не файл ключа практика"_s;
    }
    return key;
}

Opening open(
    QByteArrayView passphrase, std::shared_ptr<const Sealing::SecretKey> &key, ResultsError &error)
{
    error = {};
    // Cleared first, so that a caller's earlier key never outlives a failed attempt: the pointer
    // is set only with Opened.
    key.reset();
    if (!haveKeyFile())
        return Opening::NoKeyFile;
    QByteArray content;
    if (!readSmall(keyFilePath(), content, error))
        return Opening::Unreadable;
    Sealing::SecretKey::OpenFailure failure = Sealing::SecretKey::OpenFailure::None;
    std::unique_ptr<Sealing::SecretKey> opened
        = Sealing::SecretKey::fromKeyFile(content, passphrase, failure);
    switch (failure) {
    case Sealing::SecretKey::OpenFailure::None:
        key = std::move(opened);
        return Opening::Opened;
    case Sealing::SecretKey::OpenFailure::WrongPassphrase:
        return Opening::WrongPassphrase;
    case Sealing::SecretKey::OpenFailure::OutOfMemory:
        // Reported as Unreadable because that is the outcome for which openingText() shows the
        // error's detail.
        error.detail = u"не хватило памяти, чтобы открыть ключ"_s;
        return Opening::Unreadable;
    case Sealing::SecretKey::OpenFailure::NotAKey:
        break;
    }
    return Opening::NotAKey;
}

QString openingText(Opening opening, const ResultsError &error)
{
    const QString path = QDir::toNativeSeparators(keyFilePath());
    // The error is used for Unreadable alone; the other outcomes explain themselves, and Opened
    // gives an empty text.
    switch (opening) {
    case Opening::Opened:
        return {};
    case Opening::NoKeyFile:
        return u"ключа практика нет (искали %1; kvir-results key new делает его)"_s.arg(path);
    case Opening::Unreadable:
        return u"ключ практика %1 не читается: %2"_s.arg(path, error.detail);
    case Opening::NotAKey:
        return u"%1 не файл ключа практика или поврежден"_s.arg(path);
    case Opening::WrongPassphrase:
        return u"неверная парольная фраза ключа практика"_s;
    }
    return {};
}

} // namespace PractitionerKey
