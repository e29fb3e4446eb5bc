// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/SoundPlayer.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>

#include <pulse/pulseaudio.h>

#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

// The clips are Qt resources of this library (":/sounds/..."). Q_INIT_RESOURCE
// has to be used outside any namespace; registering them again does no harm.
static void registerClips()
{
    Q_INIT_RESOURCE(sounds);
}

namespace {

constexpr qsizetype WaveHeaderBytes = 44;

// The program asks for "ID_start" and "ID_Finish" while the clips are stored as
// ID_START and ID_FINISH, so names are compared without regard to case. The
// folder is listed without a name filter: a wildcard becomes a regular
// expression, and compiling it (with the memory of its JIT) was a good part
// of what the start sound added to the program's memory.
QString resourcePath(const QString &name)
{
    [[maybe_unused]] static const bool registered = (registerClips(), true);
    const QDir sounds(u":/sounds"_s);
    const QStringList files = sounds.entryList(QDir::Files);
    for (const QString &file : files) {
        const QFileInfo clip(file);
        if (clip.suffix().compare(u"wav"_s, Qt::CaseInsensitive) == 0
            && clip.completeBaseName().compare(name, Qt::CaseInsensitive) == 0)
            return sounds.filePath(file);
    }
    return {};
}

// The clip's samples, played straight from the program's resources by an
// audio output of its own: the clips are plain PCM WAVE files (a 44-byte
// header, then the samples), whose format the header gives. QSoundEffect
// would read them through a network access manager on a loading thread of
// its own, which was most of what the start sound added to the program's
// memory. Each clip gets its output, named after its resource path, made
// the first time it is played or prepared; an unknown name has none.
QAudioSink *outputFor(QObject &player, const QString &name)
{
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return nullptr;
    if (auto *output = player.findChild<QAudioSink *>(path, Qt::FindDirectChildrenOnly))
        return output;
    // Read where it lies, in the program's resources: nothing is copied.
    auto samples = std::make_unique<QFile>(path);
    if (!samples->open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray header = samples->read(WaveHeaderBytes);
    if (header.size() < WaveHeaderBytes)
        return nullptr;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    QAudioFormat format;
    format.setChannelCount(qFromLittleEndian<quint16>(bytes + 22));
    format.setSampleRate(int(qFromLittleEndian<quint32>(bytes + 24)));
    format.setSampleFormat(
        qFromLittleEndian<quint16>(bytes + 34) == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    auto *output = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, &player);
    output->setObjectName(path);
    samples.release()->setParent(output);
    return output;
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

// An output's stream goes as the output is deleted; every output is stopped
// and deleted here, and as the application quits, with the event loop still
// there to run what the audio back end leaves for it to delete: left to the
// process's exit, the streams would outlive every window. From a destructor
// no deferred deletion is run: it would delete whatever else waits for one,
// perhaps a sibling being deleted at that moment.
void SoundPlayer::end()
{
    const auto outputs = findChildren<QAudioSink *>(Qt::FindDirectChildrenOnly);
    for (QAudioSink *output : outputs) {
        output->stop();
        delete output;
    }
    if (!outputs.isEmpty() && sender() == QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray SoundPlayer::clip(const QString &name)
{
    QFile file(resourcePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Played again, a clip starts from its beginning, cutting itself short.
void SoundPlayer::play(const QString &name)
{
    QAudioSink *output = outputFor(*this, name);
    if (!output)
        return;
    auto *samples = output->findChild<QFile *>();
    output->stop();
    samples->seek(WaveHeaderBytes);
    output->start(samples);
}

void SoundPlayer::prepare(const QString &name)
{
    outputFor(*this, name);
}

// Qt 6.4's audio back end ends its PulseAudio connection (as the process
// exits, in the destructor of a global object, and when the server is lost)
// without the lock of the main loop whose thread may be handling the server's
// messages at that very moment; later Qt takes the lock. The two threads then
// change the main loop's lists of events together, and PulseAudio aborts on a
// count gone wrong ("m->io_events_please_scan == 0") or on a reference already
// dropped. The program's own pa_context_disconnect(), which every library
// finds before libpulse's, takes the lock of the context's main loop where its
// caller holds none. Which main loop a context runs on is noted as the loop's
// interface is handed out and as the context is made on it; a loop is
// forgotten when it is freed.
namespace {

template <typename Function> Function libpulse(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct MainLoops
{
    std::mutex lock;
    std::vector<std::pair<const pa_mainloop_api *, pa_threaded_mainloop *>> loops;
    std::vector<std::pair<const pa_context *, const pa_mainloop_api *>> contexts;

    void addContext(const pa_context *context, const pa_mainloop_api *api)
    {
        if (!context)
            return;
        const std::lock_guard<std::mutex> guard(lock);
        std::erase_if(contexts, [context](const auto &entry) { return entry.first == context; });
        contexts.emplace_back(context, api);
    }

    pa_threaded_mainloop *loopOf(const pa_context *context)
    {
        const std::lock_guard<std::mutex> guard(lock);
        for (const auto &[known, api] : contexts) {
            if (known != context)
                continue;
            for (const auto &[loopApi, loop] : loops) {
                if (loopApi == api)
                    return loop;
            }
        }
        return nullptr;
    }
};

MainLoops &mainLoops()
{
    // Never destroyed: libraries end their connections after main() too.
    static auto *known = new MainLoops;
    return *known;
}

} // namespace

extern "C" pa_mainloop_api *pa_threaded_mainloop_get_api(pa_threaded_mainloop *mainLoop)
{
    static const auto getApi
        = libpulse<pa_mainloop_api *(*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_get_api");
    pa_mainloop_api *api = getApi(mainLoop);
    MainLoops &known = mainLoops();
    const std::lock_guard<std::mutex> guard(known.lock);
    std::erase_if(known.loops, [api](const auto &entry) { return entry.first == api; });
    known.loops.emplace_back(api, mainLoop);
    return api;
}

extern "C" void pa_threaded_mainloop_free(pa_threaded_mainloop *mainLoop)
{
    static const auto freeLoop
        = libpulse<void (*)(pa_threaded_mainloop *)>("pa_threaded_mainloop_free");
    {
        MainLoops &known = mainLoops();
        const std::lock_guard<std::mutex> guard(known.lock);
        std::erase_if(
            known.loops, [mainLoop](const auto &entry) { return entry.second == mainLoop; });
    }
    freeLoop(mainLoop);
}

extern "C" pa_context *pa_context_new(pa_mainloop_api *api, const char *name)
{
    static const auto makeContext
        = libpulse<pa_context *(*)(pa_mainloop_api *, const char *)>("pa_context_new");
    pa_context *context = makeContext(api, name);
    mainLoops().addContext(context, api);
    return context;
}

extern "C" pa_context *pa_context_new_with_proplist(
    pa_mainloop_api *api, const char *name, const pa_proplist *properties)
{
    static const auto makeContext
        = libpulse<pa_context *(*)(pa_mainloop_api *, const char *, const pa_proplist *)>(
            "pa_context_new_with_proplist");
    pa_context *context = makeContext(api, name, properties);
    mainLoops().addContext(context, api);
    return context;
}

extern "C" void pa_context_disconnect(pa_context *context)
{
    static const auto disconnect = libpulse<void (*)(pa_context *)>("pa_context_disconnect");
    pa_threaded_mainloop *mainLoop = mainLoops().loopOf(context);
    const bool lock = mainLoop && !pa_threaded_mainloop_in_thread(mainLoop);
    if (lock)
        pa_threaded_mainloop_lock(mainLoop);
    disconnect(context);
    if (lock)
        pa_threaded_mainloop_unlock(mainLoop);
}
