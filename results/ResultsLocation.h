// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Where the results folder is, for the window program and kvir-results alike,
// so that on a practitioner's computer both find the same folder. The first of
// these that names a folder wins:
//   1. the command line (kvirqel --dir DIR or --results DIR, KvirqelArguments;
//      kvir-results --dir DIR);
//   2. the user's settings;
//   3. the system-wide settings, which an administrator sets for everyone;
//   4. the user's own data folder, FolderStore::defaultDirectory().
// The settings are the key "results/folder" of organisation and application
// "kvirqel" (QSettings' native format): on Linux ~/.config/kvirqel/kvirqel.conf
// and /etc/xdg/kvirqel/kvirqel.conf, on Windows HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE\Software\kvirqel\kvirqel.
namespace ResultsLocation {

inline constexpr auto Organisation = "kvirqel";
inline constexpr auto Application = "kvirqel";
inline constexpr auto FolderKey = "results/folder";

enum class Source { CommandLine, UserSettings, SystemSettings, Default };

struct Folder
{
    QString path;
    Source source = Source::Default;
};

// `commandLine` is the folder the command line gave, empty when it gave none.
// The default needs the application name set first.
Folder find(const QString &commandLine = {});

// Where the results are read, by kvir-results and the practitioner's window,
// each a results folder or a server (a PostgreSQL connection string or URI),
// the first that is set winning:
//   1. the locations the command line gave (--store and --dir, in order);
//   2. the user's settings: "results/store" (a server or a folder), else
//      "results/folder";
//   3. the system-wide settings, the same keys;
//   4. the user's own data folder.
// A server's connection string holds no password: a password file or a prompt
// gives it. The locations come as they are written; the store they make
// (ResultsStores::open()) tells folders from servers.
inline constexpr auto StoreKey = "results/store";
QStringList stores(const QStringList &commandLine = {});

// The setting "results/store" of the user, else of the system: where the
// participant's program sends its answers when it names a server, beside
// the results folder it keeps them in (find()). Empty when neither sets it.
QString storeSetting();

// The practitioner's own folder, never one that participants reach: the log
// of the pages handed out for managers, and the practitioner's key. The
// environment's KVIR_PRACTITIONER_DIR (as GNUPGHOME names a keyring: a folder
// on an encrypted disk, or a test's own), else the user's setting
// "practitioner/folder", else "practitioner" in the user's data folder.
inline constexpr auto PractitionerKey = "practitioner/folder";
QString practitionerFolder();

} // namespace ResultsLocation
