// SPDX-License-Identifier: GPL-3.0-or-later
// The practitioner's window at a results folder, made as kvir-results-gui
// makes it and timed from the inside, on whatever display Qt is given (an
// Xvfb of the benchmark's own, or offscreen in the tests).
//
//   kvir_bench_window window FOLDER ID
//       Shows the window and gives it FOLDER as the program does; then, in
//       turn: the reading to its end and 1 s after, the window's reload
//       action to its end and 1 s after, and record ID opened as a person
//       opens it (a click on its row, Enter). Prints one line:
//         <µs exec → first paint> <VmHWM KiB then> <WIDTHxHEIGHT> <records listed>
//         <µs reading> <µs longest stall> <VmHWM KiB>
//         <µs reload> <µs longest stall> <VmHWM KiB> <µs Enter → the record's page drawn>
//       A stall is the longest gap between the ticks of a 5 ms timer, from
//       just before the folders are given (or the reload asked for) until 1 s
//       after the reading ended; the reading ends when the window has shown
//       what it read. VmHWM is the process's peak memory so far, read 1 s
//       after the reading ended.
//
//   kvir_bench_window bare WIDTHxHEIGHT
//       The baseline: the same program showing a bare QMainWindow of that
//       size. Prints "<µs exec → first paint> <VmHWM KiB then>".
//
// "exec" is the moment this program was started: it runs itself again at
// once, so that loading its libraries and Qt's start-up are timed as well.
// Its first paint ends once the first pass that painted the window is over
// (the window flushed to the screen). The window works in a practitioner's
// folder of its own, made empty for the run: nothing is written into the
// results folder, and no campaign or log of the user's counts. It fails with
// a message (exit code 1) whenever a figure could not be taken, a dialog the
// window opened among them.

#include "app/ResultsWindowSetUp.h"
#include "ui/practitioner/Dialogs.h"
#include "ui/practitioner/PageTab.h"
#include "ui/practitioner/PageView.h"
#include "ui/practitioner/RecordListModel.h"
#include "ui/practitioner/ResultsFolders.h"
#include "ui/practitioner/ResultsWindow.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

// Where the first process leaves the moment it ran this program again.
constexpr char StartVariable[] = "KVIR_BENCH_WINDOW_EXEC_US";
constexpr int TickMs = 5;
constexpr int AfterReadingMs = 1000;
// Long enough for 100,000 records on a slow disk; a reading that takes
// longer is a failure rather than a figure.
constexpr int ReadingTimeoutMs = 600'000;
constexpr int PaintTimeoutMs = 30'000;

long long nowMicros()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

long peakKib()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

[[noreturn]] void fail(const QString &why)
{
    std::fprintf(stderr, "kvir_bench_window: %s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

// Runs the event loop until `done` holds, looked at each time the loop has
// nothing left to do; false when `timeoutMs` passed first.
bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
    QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
            if (done())
                loop.exit(0);
        });
    limit.start(timeoutMs);
    return loop.exec() == 0;
}

// The event loop left to run for `ms`, whatever comes.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Notes when a paint that `painted` accepts is over: the first pass of the
// event loop after it, so that the rest of that repaint and its flush to the
// screen are in. The peak memory is read then too.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(std::function<bool(QWidget *)> painted)
        : m_painted(std::move(painted))
    {
        qApp->installEventFilter(this);
    }

    // When the paint was over; empty until then.
    std::optional<long long> over() const { return m_over; }
    long peakThen() const { return m_peak; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && m_painted(static_cast<QWidget *>(watched))) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_over = nowMicros();
                    m_peak = peakKib();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<bool(QWidget *)> m_painted;
    bool m_seen = false;
    std::optional<long long> m_over;
    long m_peak = -1;
};

// The longest the event loop went without answering: the longest gap between
// the ticks of a short timer, the gap still open included.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(TickMs);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            const long long now = nowMicros();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }

    void start()
    {
        m_last = nowMicros();
        m_longest = 0;
        m_tick.start();
    }

    long long stop()
    {
        m_tick.stop();
        return std::max(m_longest, nowMicros() - m_last);
    }

private:
    QTimer m_tick;
    long long m_last = 0;
    long long m_longest = 0;
};

// Anything the window asks through a dialog ends the run: a figure taken past
// a message box (a missing folder, a key asked for) would not be the window's.
class FailingDialogs : public Dialogs
{
public:
    QString saveFileName(QWidget *, const QString &title, const QString &, const QString &) override
    {
        fail(u"the window asked for a file to save to: "_s + title);
    }
    QString existingFolder(QWidget *, const QString &title, const QString &) override
    {
        fail(u"the window asked for a folder: "_s + title);
    }
    QString openFileName(QWidget *, const QString &title, const QString &, const QString &) override
    {
        fail(u"the window asked for a file: "_s + title);
    }
    QString line(QWidget *, const QString &title, const QString &, const QString &) override
    {
        fail(u"the window asked for a line of text: "_s + title);
    }
    QStringList existingFolders(QWidget *, const QString &title, const QString &) override
    {
        fail(u"the window asked for folders: "_s + title);
    }
    void error(QWidget *, const QString &title, const QString &text) override
    {
        fail(u"the window showed an error: %1: %2"_s.arg(title, text));
    }
    QByteArray password(QWidget *, const QString &title, const QString &) override
    {
        fail(u"the window asked for a password: "_s + title);
    }
    void information(QWidget *, const QString &title, const QString &text) override
    {
        fail(u"the window showed a message: %1: %2"_s.arg(title, text));
    }
    bool passphrase(QWidget *, const QString &title, const QString &, QByteArray &) override
    {
        fail(u"the window asked for a passphrase: "_s + title);
    }
};

QModelIndex findRecord(
    const QAbstractItemModel &model, const QString &id, const QModelIndex &parent)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data(RecordListModel::RecordIdRole).toString() == id)
            return index;
        if (const QModelIndex inside = findRecord(model, id, index); inside.isValid())
            return inside;
    }
    return {};
}

template <typename T> T *widget(QWidget &window, const QString &name)
{
    T *found = window.findChild<T *>(name);
    if (!found)
        fail(u"the window has no %1"_s.arg(name));
    return found;
}

// One reading of the window's folders, from what sets it off to its end and
// 1 s after.
class ReadingWatch
{
public:
    struct Figures
    {
        long long micros = 0; // to the end
        long long stall = 0; // the longest, 1 s after the end included
        long peak = 0; // VmHWM 1 s after the end
    };

    explicit ReadingWatch(ResultsWindow &window)
    {
        // After the window's own handler, which shows what was read.
        m_connection
            = QObject::connect(&window.folders(), &ResultsFolders::reloaded, &window, [this] {
                  if (!m_endedAt)
                      m_endedAt = nowMicros();
              });
    }
    ~ReadingWatch() { QObject::disconnect(m_connection); }

    void begin(const std::function<void()> &start)
    {
        m_stalls.start();
        m_startedAt = nowMicros();
        start();
    }
    bool begun() const { return m_startedAt != 0; }

    Figures finish()
    {
        if (!runUntil([this] { return m_endedAt != 0; }, ReadingTimeoutMs))
            fail(u"the reading did not end within %1 s"_s.arg(ReadingTimeoutMs / 1000));
        runFor(AfterReadingMs);
        return { m_endedAt - m_startedAt, m_stalls.stop(), peakKib() };
    }

private:
    QMetaObject::Connection m_connection;
    StallWatch m_stalls;
    long long m_startedAt = 0;
    long long m_endedAt = 0;
};

// The first paint of anything in `window`.
std::unique_ptr<PaintWatch> paintOf(QWidget &window)
{
    return std::make_unique<PaintWatch>(
        [&window](QWidget *widget) { return widget->window() == &window; });
}

void waitForPaint(
    const PaintWatch &watch, const std::function<bool()> &also = [] { return true; })
{
    if (!runUntil([&] { return watch.over().has_value() && also(); }, PaintTimeoutMs))
        fail(u"the window was not painted within %1 s"_s.arg(PaintTimeoutMs / 1000));
}

int measureWindow(const QString &folder, const QString &id, long long execAt)
{
    setUpResultsWindowApplication();

    FailingDialogs dialogs;
    ResultsWindow window(dialogs);
    ReadingWatch first(window);
    const std::unique_ptr<PaintWatch> paint = paintOf(window);
    window.show();
    // The program gives the folders in the loop's first pass after show():
    // the first paint is timed with the reading under way, as it is there.
    QTimer::singleShot(0, &window, [&] { first.begin([&] { window.setFolders({ folder }); }); });
    waitForPaint(*paint, [&] { return first.begun(); });
    const ReadingWatch::Figures reading = first.finish();

    auto *list = widget<QTreeView>(window, u"records"_s);
    auto *tabs = widget<QTabWidget>(window, u"tabs"_s);
    const int listed = list->model()->rowCount();
    if (listed == 0)
        fail(u"the window listed no record of "_s + folder);

    auto *refresh = window.findChild<QAction *>(u"actionRefresh"_s);
    if (!refresh)
        fail(u"the window has no actionRefresh"_s);
    ReadingWatch again(window);
    again.begin([refresh] { refresh->trigger(); });
    const ReadingWatch::Figures reload = again.finish();

    // A click on the record's row, then Enter, timed from the key to the end
    // of the pass that drew the record's page in the tab it opened.
    const QModelIndex row = findRecord(*list->model(), id, {});
    if (!row.isValid())
        fail(u"record %1 is not in the window's list"_s.arg(id));
    list->scrollTo(row);
    runFor(200);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    if (list->currentIndex() != row)
        fail(u"a click on record %1 did not make it the current row"_s.arg(id));
    // What the click repainted is let pass first.
    runFor(200);
    PaintWatch page([tabs](QWidget *painted) {
        auto *view = qobject_cast<PageView *>(painted->parentWidget());
        if (!view || painted != view->viewport() || view->page().pages.isEmpty())
            return false;
        auto *tab = qobject_cast<PageTab *>(tabs->currentWidget());
        return tab && tab->pageView() == view;
    });
    const long long pressedAt = nowMicros();
    QTest::keyClick(list, Qt::Key_Return);
    if (!runUntil([&] { return page.over().has_value(); }, PaintTimeoutMs))
        fail(u"record %1 was opened, but no page of it was drawn within %2 s"_s.arg(id).arg(
            PaintTimeoutMs / 1000));

    std::printf("%lld %ld %dx%d %d %lld %lld %ld %lld %lld %ld %lld\n", *paint->over() - execAt,
        paint->peakThen(), window.width(), window.height(), listed, reading.micros, reading.stall,
        reading.peak, reload.micros, reload.stall, reload.peak, *page.over() - pressedAt);
    return 0;
}

int measureBare(const QString &size, long long execAt)
{
    const QStringList sides = size.split(u'x');
    const int width = sides.value(0).toInt();
    const int height = sides.value(1).toInt();
    if (sides.size() != 2 || width <= 0 || height <= 0)
        fail(u"not a size: "_s + size);
    QMainWindow window;
    window.setWindowTitle(u"kvir-bench window"_s);
    window.resize(width, height);
    const std::unique_ptr<PaintWatch> paint = paintOf(window);
    window.show();
    waitForPaint(*paint);
    std::printf("%lld %ld\n", *paint->over() - execAt, paint->peakThen());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const char *started = std::getenv(StartVariable);
    if (!started) {
        const std::string at = std::to_string(nowMicros());
        setenv(StartVariable, at.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("kvir_bench_window: cannot run itself again");
        return 1;
    }
    const long long execAt = std::atoll(started);
    unsetenv(StartVariable);

    // The window's log and campaigns in a folder of the run's own; static, so
    // that it goes when a failure ends the run with std::exit as well.
    static QTemporaryDir practitioner(QDir::tempPath() + u"/kvir-bench-window-XXXXXX"_s);
    if (!practitioner.isValid())
        fail(u"no temporary folder for the practitioner's files"_s);
    qputenv("KVIR_PRACTITIONER_DIR", practitioner.path().toLocal8Bit());

    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const QString mode = arguments.value(1);
    if (mode == u"window"_s && arguments.size() == 4)
        return measureWindow(arguments.at(2), arguments.at(3), execAt);
    if (mode == u"bare"_s && arguments.size() == 3)
        return measureBare(arguments.at(2), execAt);
    std::fputs("usage: kvir_bench_window window FOLDER ID | bare WIDTHxHEIGHT\n", stderr);
    return 2;
}
