// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <thread>
#include <utility>

// The font system's own set-up, begun on a thread of its own so that it runs
// while the application object connects to the display. Where Qt finds its
// fonts through fontconfig, that set-up (reading every configuration file and
// the font caches) is most of what the first font costs, and Qt's own start of
// it then finds it done. The same thread finds what stands in for each of the
// faces it is given that is not installed, as Qt would, and wait() makes that
// the face's substitute, so that Qt never searches for the missing face
// itself. Elsewhere there is nothing to begin. One source file per kind of
// font system: fontconfig/FontWarmUp.cpp, generic/FontWarmUp.cpp.
class FontWarmUp
{
public:
    explicit FontWarmUp(const QStringList &faces = {});
    // Waits for the set-up to end: the font system is not left half made.
    ~FontWarmUp();

    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Returns once the set-up has ended, before the first font is asked for,
    // so that two threads never both make it; once the application object
    // exists, on its thread, as the substitutes are Qt's.
    void wait();

private:
    QList<std::pair<QString, QString>> m_substitutes; // face, what stands in
    // Last, and started only in the constructor's body: the thread fills what
    // is declared above.
    std::thread m_thread;
};
