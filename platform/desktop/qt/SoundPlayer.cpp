// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/SoundPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

#include <pulse/pulseaudio.h>

#include <dlfcn.h>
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

// QSoundEffect loads the clip on a thread of its own and plays it once it is
// loaded; each clip gets one, named after its resource path, made the first
// time it is played or prepared. An unknown name has none.
QSoundEffect *effectFor(QObject &player, const QString &name)
{
    const QString path = resourcePath(name);
    if (path.isEmpty())
        return nullptr;
    auto *effect = player.findChild<QSoundEffect *>(path, Qt::FindDirectChildrenOnly);
    if (!effect) {
        effect = new QSoundEffect(&player);
        effect->setObjectName(path);
        effect->setSource(QUrl(u"qrc"_s + path));
    }
    return effect;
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

// A QSoundEffect's own destructor stops it, but leaves its audio output (and
// its PulseAudio stream) to be deleted by an event loop that, at exit, is over:
// the outputs would outlive every window and go with the process. Each effect
// is stopped and deleted here instead, and as the application quits, with the
// event loop still able to, so are the outputs. From a destructor no deferred
// deletion is run: it would delete whatever else waits for one, perhaps a
// sibling being deleted at that moment.
void SoundPlayer::end()
{
    const auto effects = findChildren<QSoundEffect *>(Qt::FindDirectChildrenOnly);
    for (QSoundEffect *effect : effects) {
        effect->stop();
        delete effect;
    }
    if (!effects.isEmpty() && sender() == QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray SoundPlayer::clip(const QString &name)
{
    QFile file(resourcePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void SoundPlayer::play(const QString &name)
{
    if (QSoundEffect *sound = effectFor(*this, name))
        sound->play();
}

void SoundPlayer::prepare(const QString &name)
{
    effectFor(*this, name);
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
