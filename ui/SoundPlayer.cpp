// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundPlayer.h"

#include <QDir>
#include <QSoundEffect>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
{ }

// The program asks for "ID_start" and "ID_Finish" while the clips are stored as
// ID_START and ID_FINISH, so names are compared without regard to case.
QString SoundPlayer::resourcePath(const QString &name)
{
    const QDir sounds(u":/sounds"_s);
    const QStringList files = sounds.entryList({ u"*.wav"_s }, QDir::Files);
    for (const QString &file : files) {
        if (QFileInfo(file).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return sounds.filePath(file);
    }
    return {};
}

// Starts the clip and returns at once; QSoundEffect loads and plays it on its
// own. Nothing is reported back: without a sound device, or for an unknown
// name, the program simply stays silent.
void SoundPlayer::play(const QString &name)
{
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return;
    QSoundEffect *effect = m_effects.value(path);
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setSource(QUrl(u"qrc"_s + path));
        m_effects.insert(path, effect);
    }
    effect->play();
}
