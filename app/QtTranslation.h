// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Qt's own texts in Russian, as the rest of the programs speak: its file and
// folder dialogs, its standard buttons, the messages of its files. They come
// from Qt's translation qtbase_ru.qm, which every program of KVIR.QEL loads
// the same way.
namespace QtTranslation {

// Where the translation is looked for, in order: where the system keeps Qt's
// translations (Debian's qt6-translations-l10n), then translations/ beside
// the program, where the Windows installer and zip put it.
QStringList folders();

// Installs qtbase_ru.qm from the first of `folders` that has it on the
// application object, which must exist and keeps it. Returns the file's path;
// empty when no folder has it, and Qt then speaks English.
QString installRussian(const QStringList &folders = QtTranslation::folders());

} // namespace QtTranslation
