// SPDX-License-Identifier: GPL-3.0-or-later
// The sound layer on Linux against a PulseAudio server of the test's own
// (with-pulseaudio.sh), as a desktop has one: its sounds end, and what played
// them goes, while the application is still there; and a PulseAudio
// connection is ended only while its main loop's thread is not in the middle
// of its work, as Qt 6.4 ends its own at exit without asking.

#include "app/ArtworkResources.h"
#include "platform/desktop/SoundPlayer.h"

#include <QAudioSink>
#include <QtTest/QtTest>

#include <pulse/pulseaudio.h>

#include <chrono>
#include <future>
#include <semaphore>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The loop's thread stopped inside a callback of its own, as it is while it
// handles a message of the server: it holds the loop's lock until let go.
struct Held
{
    std::binary_semaphore inside { 0 };
    std::binary_semaphore letGo { 0 };
};

void holdLoop(pa_mainloop_api *api, pa_defer_event *event, void *data)
{
    api->defer_free(event);
    auto *held = static_cast<Held *>(data);
    held->inside.release();
    held->letGo.acquire();
}

void signalLoop(pa_context *, void *loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

} // namespace

class tst_SoundPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void endStopsAndLetsGo();
    void disconnectWaitsForTheMainLoop();
};

void tst_SoundPlayer::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("no PulseAudio server of the test's own (run through with-pulseaudio.sh)");
    initArtworkResources();
}

// Every sound stopped and its player gone, and a sound after that plays afresh.
void tst_SoundPlayer::endStopsAndLetsGo()
{
    SoundPlayer player;
    player.play(u"ID_start"_s);
    player.play(u"ID_Finish"_s);
    const auto outputs = player.findChildren<QAudioSink *>();
    QCOMPARE(outputs.size(), 2);
    QTRY_COMPARE(outputs.first()->state(), QAudio::ActiveState);
    QSignalSpy gone(outputs.first(), &QObject::destroyed);
    player.end();
    QCOMPARE(gone.size(), 1);
    QVERIFY(player.findChildren<QAudioSink *>().isEmpty());
    player.play(u"ID_start"_s);
    const auto again = player.findChildren<QAudioSink *>();
    QCOMPARE(again.size(), 1);
    QTRY_COMPARE(again.first()->state(), QAudio::ActiveState);
}

// Qt 6.4 ends its connection from another thread than the main loop's and
// without its lock; the call waits until the loop's thread has finished what
// it was doing.
void tst_SoundPlayer::disconnectWaitsForTheMainLoop()
{
    pa_threaded_mainloop *loop = pa_threaded_mainloop_new();
    QVERIFY(loop);
    QCOMPARE(pa_threaded_mainloop_start(loop), 0);
    pa_threaded_mainloop_lock(loop);
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(loop);
    pa_context *context = pa_context_new(api, "tst_soundplayer");
    pa_context_set_state_callback(context, signalLoop, loop);
    pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr);
    pa_context_state_t state = pa_context_get_state(context);
    while (PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY) {
        pa_threaded_mainloop_wait(loop);
        state = pa_context_get_state(context);
    }
    Held held;
    if (state == PA_CONTEXT_READY)
        api->defer_new(api, holdLoop, &held);
    pa_threaded_mainloop_unlock(loop);
    QCOMPARE(state, PA_CONTEXT_READY);

    held.inside.acquire();
    auto disconnected
        = std::async(std::launch::async, [context] { pa_context_disconnect(context); });
    // Nothing to wait for but the call not ending while the loop is held.
    const bool waited = disconnected.wait_for(300ms) == std::future_status::timeout;
    held.letGo.release();
    QVERIFY2(disconnected.wait_for(10s) == std::future_status::ready, "the call never ended");
    pa_context_unref(context);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    QVERIFY2(waited, "the connection was ended while the main loop's thread was at work");
}

QTEST_MAIN(tst_SoundPlayer)
#include "tst_soundplayer.moc"
