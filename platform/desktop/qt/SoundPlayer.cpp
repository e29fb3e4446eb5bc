// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundPlayer.h"

#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// The clips are Qt resources of this library (":/sounds/..."). Q_INIT_RESOURCE
// has to be used outside any namespace; registering them again does no harm.
static void registerClips()
{
    Q_INIT_RESOURCE(sounds);
}

namespace {

// The program asks for "ID_start" and "ID_Finish" while the clips are stored as
// ID_START and ID_FINISH, so names are compared without regard to case.
QString resourcePath(const QString &name)
{
    [[maybe_unused]] static const bool registered = (registerClips(), true);
    const QDir sounds(u":/sounds"_s);
    const QStringList files = sounds.entryList({ u"*.wav"_s }, QDir::Files);
    for (const QString &file : files) {
        if (QFileInfo(file).completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return sounds.filePath(file);
    }
    return {};
}

} // namespace

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
{ }

QByteArray SoundPlayer::clip(const QString &name)
{
    QFile file(resourcePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QSoundEffect loads and plays the clip on its own; each clip gets one, named
// after its resource path, made the first time it is played. An unknown name
// plays nothing.
void SoundPlayer::play(const QString &name)
{
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return;
    auto *effect = findChild<QSoundEffect *>(path, Qt::FindDirectChildrenOnly);
    if (!effect) {
        effect = new QSoundEffect(this);
        effect->setObjectName(path);
        effect->setSource(QUrl(u"qrc"_s + path));
    }
    effect->play();
}
