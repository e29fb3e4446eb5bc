// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ResultsWindowSetUp.h"

#include "app/ArtworkResources.h"
#include "app/QtTranslation.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

using namespace Qt::Literals::StringLiterals;

// Replaces the application name, so kvir-results-gui looks up the folders found under the name
// kvirqel before calling this.
void setUpResultsWindowApplication()
{
    QCoreApplication::setApplicationName(u"kvir-results-gui"_s);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QtTranslation::installRussian();
    initArtworkResources();
    QIcon icon;
    // Sizes match the PNGs MakeArtwork.cpp writes; 16 gives :/artwork/kvirqel-16.png, found only
    // once the pictures are registered.
    for (int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        icon.addFile(u":/artwork/kvirqel-%1.png"_s.arg(size), { size, size });
    QApplication::setWindowIcon(icon);
}
