// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark's X client, for the X server named by DISPLAY (an Xvfb of the
// benchmark's own, no window manager).
//
//   kvir_bench_x startup PROGRAM [ARGS...]
//       Starts PROGRAM and waits for its first top-level window to be mapped
//       (MapNotify, seen through SubstructureNotify on the root window); at
//       that moment reads the program's peak memory (VmHWM in /proc/PID/status)
//       and again 300 ms later, and kills it. Prints "<µs from fork to map>
//       <VmHWM KiB at the map> <VmHWM KiB 300 ms later> <width>x<height>", the
//       last the window's size, so that a baseline can be given the same.
//
//   kvir_bench_x steps WINDOW PID ITEMS LOG
//       Answers ITEMS items in WINDOW, belonging to process PID: for each a
//       digit key and then Enter, sent with XTest. After each key it waits for
//       the window's repaint, seen as DAMAGE events on it, until none has come
//       for a quiet spell. A key's latency runs from sending it to the last
//       repaint it caused; its CPU time is what PID spent meanwhile. Writes
//       one line per key to LOG and prints
//       "<CPU µs per step> <median µs digit> <median µs Enter> <worst µs> <worst key>".

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A key's repaint is over once the window has had no damage for this long.
// Qt paints what a key changed in the next pass of its event loop, well inside
// this; a repaint that came later still would be counted with the next key.
constexpr long long QuietMicros = 40'000;
// A key that brings no repaint at all within this long is a failure.
constexpr long long NoRepaintMicros = 5'000'000;
constexpr long long NoMapMicros = 60'000'000;
// The start-up's peak memory is read again this long after the first map.
constexpr long SettleMicros = 300'000;

long long nowMicros()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

int fail(const char *message)
{
    std::fprintf(stderr, "kvir_bench_x: %s\n", message);
    return 1;
}

// Waits up to `micros` for the X connection to have something to read.
void waitForEvents(Display *display, long long micros)
{
    if (micros <= 0)
        return;
    pollfd connection { ConnectionNumber(display), POLLIN, 0 };
    const timespec timeout { static_cast<time_t>(micros / 1'000'000),
        static_cast<long>(micros % 1'000'000) * 1000 };
    ppoll(&connection, 1, &timeout, nullptr);
}

long peakKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The _NET_WM_PID a toolkit puts on its windows; 0 when there is none.
long windowPid(Display *display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
            &count, &after, &data)
            == Success
        && data && format == 32 && count == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

int startup(Display *display, char **command)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

    const long long start = nowMicros();
    const pid_t pid = fork();
    if (pid < 0)
        return fail("cannot fork");
    if (pid == 0) {
        execvp(command[0], command);
        std::fprintf(stderr, "kvir_bench_x: cannot run %s: %s\n", command[0], std::strerror(errno));
        _exit(127);
    }

    long long mappedAt = 0;
    XWindowAttributes mapped {};
    long peak = -1;
    while (!mappedAt) {
        while (!mappedAt && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != root)
                continue;
            const long long at = nowMicros();
            const long owner = windowPid(display, event.xmap.window);
            if (owner != 0 && owner != pid)
                continue;
            mappedAt = at;
            peak = peakKib(pid);
            XGetWindowAttributes(display, event.xmap.window, &mapped);
        }
        if (mappedAt)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return fail("the program ended before it mapped a window");
        if (nowMicros() - start > NoMapMicros) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return fail("the program mapped no window within a minute");
        }
        waitForEvents(display, 100'000);
    }
    // What the program goes on to take once it is on screen (its sounds, its
    // first paints) counts too: the peak again a little later.
    const timespec settle { 0, SettleMicros * 1000 };
    nanosleep(&settle, nullptr);
    const long settledPeak = peakKib(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (peak < 0 || settledPeak < 0)
        return fail("cannot read VmHWM of the program");
    std::printf(
        "%lld %ld %ld %dx%d\n", mappedAt - start, peak, settledPeak, mapped.width, mapped.height);
    return 0;
}

struct KeyResult
{
    int item = 0;
    bool enter = false;
    long long firstMicros = 0; // to the first repaint
    long long lastMicros = 0; // to the last repaint of the key
    int repaints = 0;
    long long cpuMicros = 0;
};

class Stepper
{
public:
    Stepper(Display *display, Window window, pid_t pid)
        : m_display(display)
        , m_window(window)
        , m_pid(pid)
    { }

    bool open()
    {
        int error = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error)) {
            std::fputs("kvir_bench_x: the X server has no DAMAGE extension\n", stderr);
            return false;
        }
        int event = 0;
        int major = 0;
        int minor = 0;
        if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
            std::fputs("kvir_bench_x: the X server has no XTEST extension\n", stderr);
            return false;
        }
        if (clock_getcpuclockid(m_pid, &m_cpuClock) != 0) {
            std::fprintf(stderr, "kvir_bench_x: no CPU clock for process %d\n", int(m_pid));
            return false;
        }
        m_damage = XDamageCreate(m_display, m_window, XDamageReportNonEmpty);

        // No window manager: the keyboard focus follows the pointer, so the
        // pointer rests over the window while the keys go in.
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(m_display, m_window, &attributes)) {
            std::fputs("kvir_bench_x: no such window\n", stderr);
            return false;
        }
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display),
            attributes.width / 2, attributes.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(m_display, -1, x, y, 0);
        XSync(m_display, False);
        settle();
        return true;
    }

    long long cpuMicros() const
    {
        timespec used {};
        clock_gettime(m_cpuClock, &used);
        return static_cast<long long>(used.tv_sec) * 1'000'000 + used.tv_nsec / 1000;
    }

    // Lets whatever the window still paints pass, then forgets it.
    void settle()
    {
        long long last = nowMicros();
        const long long giveUp = last + 2'000'000;
        while (nowMicros() - last < 300'000 && nowMicros() < giveUp) {
            if (drainDamage())
                last = nowMicros();
            waitForEvents(m_display, 20'000);
        }
    }

    bool press(KeySym symbol, KeyResult &result)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (code == 0) {
            std::fputs("kvir_bench_x: the keyboard map lacks a key\n", stderr);
            return false;
        }
        const long long cpuBefore = cpuMicros();
        const long long sent = nowMicros();
        XTestFakeKeyEvent(m_display, code, True, 0);
        XTestFakeKeyEvent(m_display, code, False, 0);
        XFlush(m_display);

        long long last = 0;
        for (;;) {
            if (drainDamage()) {
                last = nowMicros();
                if (result.repaints++ == 0)
                    result.firstMicros = last - sent;
            }
            const long long now = nowMicros();
            if (!last && now - sent > NoRepaintMicros) {
                std::fprintf(stderr, "kvir_bench_x: no repaint within %lld s of a key (item %d)\n",
                    NoRepaintMicros / 1'000'000, result.item);
                return false;
            }
            if (last && now - last >= QuietMicros)
                break;
            waitForEvents(m_display, last ? QuietMicros - (now - last) : 100'000);
        }
        result.lastMicros = last - sent;
        result.cpuMicros = cpuMicros() - cpuBefore;
        return true;
    }

private:
    // Reads every pending event; true if the window was repainted.
    bool drainDamage()
    {
        bool damaged = false;
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_damageEvent + XDamageNotify) {
                damaged = true;
                XDamageSubtract(m_display, m_damage, None, None);
            }
        }
        if (damaged)
            XFlush(m_display);
        return damaged;
    }

    Display *m_display;
    Window m_window;
    pid_t m_pid;
    int m_damageEvent = 0;
    Damage m_damage = 0;
    clockid_t m_cpuClock {};
};

long long median(std::vector<long long> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string keyName(const KeyResult &key, int items)
{
    if (!key.enter)
        return "digit at item " + std::to_string(key.item);
    if (key.item == items)
        return "Enter at item " + std::to_string(key.item) + ", the finish";
    return "Enter at item " + std::to_string(key.item) + " → " + std::to_string(key.item + 1);
}

int steps(Display *display, Window window, pid_t pid, int items, const char *logPath)
{
    Stepper stepper(display, window, pid);
    if (!stepper.open())
        return 1;
    const long long idleStart = stepper.cpuMicros();
    const long long idleFrom = nowMicros();
    stepper.settle();
    const long long idleCpu = stepper.cpuMicros() - idleStart;
    const long long idleWall = nowMicros() - idleFrom;

    std::vector<KeyResult> keys;
    for (int item = 1; item <= items; ++item) {
        // Every score, never the same twice in a row.
        const int answer = 1 + (item * 3) % 7;
        for (const bool enter : { false, true }) {
            KeyResult key;
            key.item = item;
            key.enter = enter;
            if (!stepper.press(enter ? XK_Return : XK_0 + answer, key))
                return 1;
            keys.push_back(key);
        }
    }

    std::FILE *log = std::fopen(logPath, "w");
    if (!log)
        return fail("cannot write the log");
    std::fprintf(log, "# idle before the keys: %lld µs CPU in %lld µs\n", idleCpu, idleWall);
    std::fputs("item\tkey\tfirst repaint µs\tlast repaint µs\trepaints\tCPU µs\n", log);
    std::vector<long long> digits;
    std::vector<long long> enters;
    long long cpu = 0;
    const KeyResult *worst = &keys.front();
    for (const KeyResult &key : keys) {
        std::fprintf(log, "%d\t%s\t%lld\t%lld\t%d\t%lld\n", key.item, key.enter ? "Enter" : "digit",
            key.firstMicros, key.lastMicros, key.repaints, key.cpuMicros);
        (key.enter ? enters : digits).push_back(key.lastMicros);
        cpu += key.cpuMicros;
        if (key.lastMicros > worst->lastMicros)
            worst = &key;
    }
    std::fclose(log);
    std::printf("%lld %lld %lld %lld %s\n", cpu / items, median(digits), median(enters),
        worst->lastMicros, keyName(*worst, items).c_str());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool isStartup = argc >= 3 && std::strcmp(argv[1], "startup") == 0;
    const bool isSteps = argc == 6 && std::strcmp(argv[1], "steps") == 0;
    if (!isStartup && !isSteps) {
        std::fputs("usage: kvir_bench_x startup PROGRAM [ARGS...]\n"
                   "       kvir_bench_x steps WINDOW PID ITEMS LOG\n",
            stderr);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return fail("cannot open the display");
    // A window may be gone by the time it is looked at; that is no reason to end.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const int status = isStartup ? startup(display, argv + 2)
                                 : steps(display, Window(std::strtoul(argv[2], nullptr, 0)),
                                     pid_t(std::atoi(argv[3])), std::atoi(argv[4]), argv[5]);
    XCloseDisplay(display);
    return status;
}
