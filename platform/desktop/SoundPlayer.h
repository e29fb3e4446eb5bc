// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Plays the program's embedded sounds, "ID_START" and "ID_FINISH", without
// waiting. Where they are kept is the platform's affair: Qt resources played by
// Qt Multimedia (qt/SoundPlayer.cpp), or WAVE resources of the .exe played by
// the system (windows/SoundPlayer.cpp).
class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);
    // Ends every sound (end()).
    ~SoundPlayer() override;

    // The complete WAVE file that play(name) plays, the name matched without
    // regard to case; empty when there is no such sound.
    static QByteArray clip(const QString &name);

    // Starts the sound and returns at once. Nothing is reported back: without a
    // sound device the program simply stays silent.
    void play(const QString &name);
    // Gets the sound ready without playing it, so that a later play() starts
    // it at once instead of after its clip has been read: done ahead of a
    // moment that must not wait for its sound. Returns at once.
    void prepare(const QString &name);

    // Stops every sound and lets go of what played it, while the application
    // object and the system's audio are still there: done as the application
    // is about to quit, and by the destructor. A later play() starts afresh.
    void end();
};
