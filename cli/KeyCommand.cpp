// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/KeyCommand.h"

#include "cli/CliSupport.h"
#include "platform/system/HiddenInput.h"
#include "results/PractitionerKey.h"
#include "results/ResultsLocation.h"
#include "results/ResultsStore.h"

#include <QTextStream>

using namespace Qt::Literals::StringLiterals;
using namespace Cli;

namespace {

const QString KeyUsage = u"kvir-results key new | kvir-results key show"_s;

const QString KeyHelp = uR"(Вызов: kvir-results key new
       kvir-results key show

Ключ практика запечатывает ответы: программа участника, которой дан открытый
ключ, пишет каждую запись и каждый журнал так, что прочитать их можно только
закрытым ключом практика, под его парольной фразой.

  key new    делает пару ключей: файл ключа (закрытый ключ под парольной
             фразой, которую спросят дважды) и открытый ключ kvirqel-key.pub
             рядом с ним, в папке практика (%1)
  key show   открытый ключ и его отпечаток: строка для настройки
             results/publicKey или файла kvirqel-key.pub у участников

Парольная фраза вводится в терминале без эха (или строкой стандартного
ввода), никогда в командной строке. Сохраните копию файла ключа: без него
запечатанные ответы не прочитать никому.
)"_s;

// The fewest characters a passphrase may have: a key file is copied to
// backups and sticks, and only the passphrase stands between it and the
// answers.
constexpr qsizetype ShortestPassphrase = 8;

void showKey(QTextStream &out, const Sealing::PublicKey &key)
{
    out << u"Открытый ключ: "_s << key.toText() << u'\n';
    out << u"Отпечаток:     "_s << key.fingerprint() << u'\n';
    out << u"Файл:          "_s << shownPath(PractitionerKey::publicFilePath()) << u'\n';
}

int newKey(const Call &call)
{
    QTextStream &err = call.err;
    if (PractitionerKey::haveKeyFile()) {
        err << u"kvir-results: ключ практика уже есть: "_s
            << shownPath(PractitionerKey::keyFilePath())
            << u"; он не заменяется, иначе запечатанные им ответы не открыть\n"_s;
        return ExitFailure;
    }
    QByteArray passphrase;
    QByteArray again;
    const auto done = [&](int code) {
        HiddenInput::wipe(passphrase);
        HiddenInput::wipe(again);
        return code;
    };
    if (!HiddenInput::readLine(u"Новая парольная фраза ключа практика: "_s, passphrase)) {
        err << u"kvir-results: парольная фраза не введена, ключ не сделан\n"_s;
        return done(ExitFailure);
    }
    if (QString::fromUtf8(passphrase).size() < ShortestPassphrase) {
        err << u"kvir-results: парольная фраза короче %1 знаков, ключ не сделан\n"_s.arg(
            ShortestPassphrase);
        return done(ExitFailure);
    }
    if (!HiddenInput::readLine(u"Та же парольная фраза еще раз: "_s, again)
        || again != passphrase) {
        err << u"kvir-results: парольные фразы не совпали, ключ не сделан\n"_s;
        return done(ExitFailure);
    }
    Sealing::PublicKey made;
    ResultsError error;
    if (!PractitionerKey::make(passphrase, made, error)) {
        err << u"kvir-results: ключ не сделан: "_s << errorLine(error) << u'\n';
        return done(ExitFailure);
    }
    call.out << u"Ключ практика сделан: "_s << shownPath(PractitionerKey::keyFilePath()) << u'\n';
    showKey(call.out, made);
    call.out << u"Сохраните копию файла ключа и запомните парольную фразу: без них "_s
                u"запечатанные ответы не прочитать.\n"_s;
    return done(ExitOk);
}

int runKey(const Call &call)
{
    const QString what = call.arguments.words().first();
    if (what == u"new"_s)
        return newKey(call);
    if (what != u"show"_s)
        return usageError(
            call.err, u"key: неизвестная команда %1"_s.arg(printable(what)), KeyUsage);
    ResultsError error;
    if (!PractitionerKey::haveKeyFile()) {
        call.err << u"kvir-results: "_s
                 << PractitionerKey::openingText(PractitionerKey::Opening::NoKeyFile, error)
                 << u'\n';
        return ExitFailure;
    }
    const auto key = PractitionerKey::publicKey(error);
    if (!key) {
        call.err << u"kvir-results: "_s << errorLine(error) << u'\n';
        return ExitFailure;
    }
    showKey(call.out, *key);
    return ExitOk;
}

} // namespace

Cli::Command keyCommand()
{
    return { .name = u"key"_s,
        .usage = KeyUsage,
        .help = KeyHelp.arg(shownPath(ResultsLocation::practitionerFolder())),
        .unknownOption = u"у key нет параметра %1"_s,
        .fewestWords = 1,
        .mostWords = 1,
        .wrongWords = u"key: укажите new или show"_s,
        .run = runKey };
}

void Cli::unlockFor(
    ResultsStore &store, QTextStream &err, const ResultsStore &lookIn, const QString &only)
{
    if (!PractitionerKey::haveKeyFile())
        return;
    if (only.isEmpty() ? !store.holdsSealed() && !lookIn.holdsSealed()
                       : !lookIn.holdsSealedOf(only))
        return;
    const int attempts = HiddenInput::isTerminal() ? 3 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        QByteArray passphrase;
        if (!HiddenInput::readLine(u"Парольная фраза ключа практика: "_s, passphrase)) {
            err << u"kvir-results: парольная фраза не введена: запечатанные оценки не "_s
                   u"прочитаны\n"_s;
            return;
        }
        std::shared_ptr<const Sealing::SecretKey> key;
        ResultsError error;
        const PractitionerKey::Opening opening = PractitionerKey::open(passphrase, key, error);
        HiddenInput::wipe(passphrase);
        if (opening == PractitionerKey::Opening::Opened) {
            ResultsStore::Keys keys = store.keys();
            keys.openWith = std::move(key);
            store.setKeys(keys);
            return;
        }
        const QString said = PractitionerKey::openingText(opening, error);
        if (opening != PractitionerKey::Opening::WrongPassphrase) {
            err << u"kvir-results: "_s << said << u'\n';
            return;
        }
        // Said at once on a terminal, where it is asked again.
        if (attempts > 1) {
            QTextStream now(stderr);
            now << said << u'\n';
        } else {
            err << u"kvir-results: "_s << said << u": запечатанные оценки не прочитаны\n"_s;
        }
    }
    if (attempts > 1)
        err << u"kvir-results: неверная парольная фраза ключа практика: запечатанные оценки не "_s
               u"прочитаны\n"_s;
}
