// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSoundEffect;

// Plays the program's embedded sounds (":/sounds/NAME.wav") without waiting.
class SoundPlayer : public QObject
{
    Q_OBJECT

public:
    explicit SoundPlayer(QObject *parent = nullptr);

    // The resource path of the sound `name`, matched without regard to case;
    // empty when there is no such sound.
    static QString resourcePath(const QString &name);

    void play(const QString &name);

private:
    QHash<QString, QSoundEffect *> m_effects;
};
