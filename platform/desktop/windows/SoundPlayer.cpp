// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/SoundPlayer.h"

#include <QCoreApplication>

#include <windows.h>

#include <mmsystem.h>

namespace {

// The .exe carries the clips as resources of type WAVE (windows/sounds.rc.in).
// Resource names are looked up without regard to case, so "ID_start" finds
// ID_START.
HMODULE programModule()
{
    return GetModuleHandleW(nullptr);
}

const wchar_t *wide(const QString &name)
{
    return reinterpret_cast<const wchar_t *>(name.utf16());
}

} // namespace

SoundPlayer::SoundPlayer(QObject *parent)
    : QObject(parent)
{
    if (auto *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SoundPlayer::end);
}

SoundPlayer::~SoundPlayer()
{
    end();
}

// PlaySound plays on a thread of the system's own, which the process's exit
// would cut off wherever it is; the audio driver, letting go of its sound
// server as the process ends, then finds that thread's stream half closed
// (under Wine, with a PulseAudio server, it crashed there). Stopped here, the
// thread ends and closes its stream first: PlaySound(nullptr) waits for that.
void SoundPlayer::end()
{
    PlaySoundW(nullptr, nullptr, 0);
}

QByteArray SoundPlayer::clip(const QString &name)
{
    const HMODULE module = programModule();
    HRSRC resource = FindResourceW(module, wide(name), L"WAVE");
    if (!resource)
        return {};
    HGLOBAL loaded = LoadResource(module, resource);
    const void *bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes)
        return {};
    return QByteArray(
        static_cast<const char *>(bytes), qsizetype(SizeofResource(module, resource)));
}

// The system plays the clip straight from the program's resources on a thread
// of its own; SND_ASYNC returns as soon as playing has started, and a newer
// sound cuts an older one short. The result is not looked at: with no sound
// device the call fails and the program goes on silently.
void SoundPlayer::play(const QString &name)
{
    PlaySoundW(wide(name), programModule(), SND_RESOURCE | SND_ASYNC);
}

// The system reads the clip straight from the program's resources as it
// plays it: there is nothing to get ready.
void SoundPlayer::prepare(const QString &) { }
