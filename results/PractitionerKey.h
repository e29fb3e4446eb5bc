// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/ResultsError.h"
#include "results/Sealing.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class ResultsStore;

// Where the practitioner's key is, for both sides.
//
// The practitioner's side: the key file "kvirqel-key" (the private key under
// a passphrase) and its public key "kvirqel-key.pub" in the practitioner's
// folder (ResultsLocation::practitionerFolder()), never in a folder that
// participants reach.
//
// The participant's side: the public key to seal for, the first of
//   1. the user's settings, key "results/publicKey";
//   2. the system-wide settings, the same key (an administrator's, or the
//      Windows installer's /PUBLICKEY=);
//   3. a file "kvirqel-key.pub" beside the results folder (in the folder that
//      holds it), where a practitioner who hands out a stick or sets up a
//      share puts it.
// None of them: the results are written plain, as they always were.
namespace PractitionerKey {

inline constexpr auto PublicKeySetting = "results/publicKey";
inline constexpr auto KeyFileName = "kvirqel-key";
inline constexpr auto PublicFileName = "kvirqel-key.pub";

QString keyFilePath();
QString publicFilePath();
// Whether the practitioner's key file is there: only then is a passphrase
// worth asking for.
bool haveKeyFile();

// The public key the participant's program seals for.
struct Configured
{
    std::optional<Sealing::PublicKey> key;
    QString from; // the setting or the file it came from, as messages name it
    // A key was given that is not one (a setting or a file garbled): no
    // result may be written until it is mended, as it would be in the clear.
    QString problem;
};
Configured forResults(const QString &resultsFolder);
// The participant's store set to seal for the key forResults() finds for its
// folder; false, with the problem, when the key given is not one.
bool sealFor(ResultsStore &store, QString &problem);

// Makes the key pair: the key file under `passphrase` (readable by its owner
// only) and the public key beside it. A key file that is there is never
// replaced: the results sealed for it would be lost.
bool make(QByteArrayView passphrase, Sealing::PublicKey &made, ResultsError &error);

// The public key of the key file, without its passphrase.
std::optional<Sealing::PublicKey> publicKey(ResultsError &error);

// Opens the key file with `passphrase`.
enum class Opening { Opened, NoKeyFile, Unreadable, NotAKey, WrongPassphrase };
Opening open(
    QByteArrayView passphrase, std::shared_ptr<const Sealing::SecretKey> &key, ResultsError &error);

// What open() said, as a message after the key file's path.
QString openingText(Opening opening, const ResultsError &error);

} // namespace PractitionerKey
