// SPDX-License-Identifier: GPL-3.0-or-later
// The assessment must run, and be tested, without any window. Linking one of
// Qt's GUI modules anywhere in this library's chain (here or through content)
// puts that module's headers on the include path, and this file then stops the
// build. Includes spelled with the module folder ("QtGui/...") get past this
// through Qt's shared include root; the test qt_core_only catches those.
#if __has_include(<QGuiApplication>)
#error "Qt GUI reached the assessment library"
#endif
#if __has_include(<QWidget>)
#error "Qt Widgets reached the assessment library"
#endif
#if __has_include(<QSoundEffect>)
#error "Qt Multimedia reached the assessment library"
#endif
