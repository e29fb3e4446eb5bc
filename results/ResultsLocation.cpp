// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultsLocation.h"

#include "results/FolderStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace ResultsLocation {

namespace {

    // Settles where results are read and kept by asking several places in a fixed order, the first
    // non-empty answer winning: the command line or environment, then the stored settings, then a
    // default folder. No state is kept between calls. Settings are read through this helper, which
    // asks a single scope and trims the value, so one holding only blanks counts as unset.
    QString configured(QSettings::Scope scope, const char *key = FolderKey)
    {
        QSettings settings(QSettings::NativeFormat, scope, QString::fromLatin1(Organisation),
            QString::fromLatin1(Application));
        // The user's scope would otherwise answer with the system's value too,
        // and the order could not be told.
        settings.setFallbacksEnabled(false);
        return settings.value(QString::fromLatin1(key)).toString().trimmed();
    }

} // namespace

Folder find(const QString &commandLine)
{
    if (!commandLine.isEmpty())
        return { QDir::cleanPath(commandLine), Source::CommandLine };
    if (const QString user = configured(QSettings::UserScope); !user.isEmpty())
        return { QDir::cleanPath(user), Source::UserSettings };
    if (const QString system = configured(QSettings::SystemScope); !system.isEmpty())
        return { QDir::cleanPath(system), Source::SystemSettings };
    return { FolderStore::defaultDirectory(), Source::Default };
}

QStringList stores(const QStringList &commandLine)
{
    if (!commandLine.isEmpty())
        return commandLine;
    // Scope is the outer loop, so a folder set by the user beats a store set system-wide.
    for (const QSettings::Scope scope : { QSettings::UserScope, QSettings::SystemScope }) {
        // Returned as written: a store may be a connection URI, whose double slash cleanPath()
        // could fold into one.
        if (const QString store = configured(scope, StoreKey); !store.isEmpty())
            return { store };
        if (const QString folder = configured(scope, FolderKey); !folder.isEmpty())
            return { QDir::cleanPath(folder) };
    }
    return { FolderStore::defaultDirectory() };
}

QString storeSetting()
{
    if (const QString user = configured(QSettings::UserScope, StoreKey); !user.isEmpty())
        return user;
    return configured(QSettings::SystemScope, StoreKey);
}

QString practitionerFolder()
{
    if (const QString given = qEnvironmentVariable("KVIR_PRACTITIONER_DIR").trimmed();
        !given.isEmpty())
        return QDir::cleanPath(given);
    // Only the user's scope is asked here, so a system-wide practitioner/folder has no effect.
    if (const QString user = configured(QSettings::UserScope, PractitionerKey); !user.isEmpty())
        return QDir::cleanPath(user);
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/practitioner"_s;
}

} // namespace ResultsLocation
