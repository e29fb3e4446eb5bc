// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/FileSystemFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <array>
#include <atomic>

namespace FileSystemFaults {

namespace {

    // Keeps one mutex-guarded list of faults and at most one held folder, set by tests and
    // consulted by file-system steps through a hook. Asking for a fault installs the hook and
    // raises a flag; a step then goes through injected(), which waits out a hold, adds up delays,
    // picks an error and counts the step. Folders and step paths both pass through absolute(), so
    // that they compare as plain strings. clear() drops all of it and wakes the steps that wait.
    constexpr int StepCount = int(Step::Read) + 1;

    struct Fault
    {
        Step step;
        QString folder;
        int errorCode; // 0 for a delay only
        int delayMs;
    };

    QMutex mutex;
    QList<Fault> faults;
    QString heldFolder;
    Step heldStep = Step::Write;
    QWaitCondition released;
    std::array<int, StepCount> takenCounts {};
    int waitingCount = 0;
    // Whether anything is asked for at all: every read of a large folder asks,
    // and should not queue for the mutex to hear that nothing is.
    std::atomic<bool> active = false;

    QString absolute(const QString &path)
    {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }

    class Hook : public FileSystem::StepHook
    {
    public:
        int errorFor(Step step, const QString &path) override { return injected(step, path); }
    };

    // Never destroyed: a thread of a keeper may still take a step while the
    // process ends.
    Hook *const hook = new Hook;

    // With the mutex held.
    void install()
    {
        active = true;
        FileSystem::setStepHook(hook);
    }

} // namespace

void inject(Step step, const QString &folder, int errorCode)
{
    const QMutexLocker lock(&mutex);
    faults.append({ step, absolute(folder), errorCode, 0 });
    install();
}

void delay(Step step, const QString &folder, int milliseconds)
{
    const QMutexLocker lock(&mutex);
    faults.append({ step, absolute(folder), 0, milliseconds });
    install();
}

void hold(const QString &folder, Step step)
{
    const QMutexLocker lock(&mutex);
    heldFolder = absolute(folder);
    heldStep = step;
    install();
}

void release()
{
    const QMutexLocker lock(&mutex);
    // An empty folder means that nothing is held, and it must be set before the wake-up, or the
    // woken steps would wait again.
    heldFolder.clear();
    released.wakeAll();
}

void clear()
{
    const QMutexLocker lock(&mutex);
    faults.clear();
    heldFolder.clear();
    takenCounts.fill(0);
    active = false;
    FileSystem::setStepHook(nullptr);
    released.wakeAll();
}

int taken(Step step)
{
    const QMutexLocker lock(&mutex);
    return takenCounts[std::size_t(step)];
}

int waiting()
{
    const QMutexLocker lock(&mutex);
    return waitingCount;
}

int injected(Step step, const QString &path)
{
    // The flag guards no data itself, so relaxed order is enough: a step that sees it set reads
    // the rest under the mutex.
    if (!active.load(std::memory_order_relaxed))
        return 0;
    QMutexLocker lock(&mutex);
    if (faults.isEmpty() && heldFolder.isEmpty())
        return 0;
    const QString where = absolute(path);
    const auto within = [&where](const QString &folder) {
        // The added slash keeps siblings out: for /tmp/a, /tmp/a/x matches and /tmp/ab does not.
        return where == folder || where.startsWith(folder + QLatin1Char('/'));
    };
    bool counted = false;
    // The wait gives the mutex up meanwhile, so release() can get in; the condition is checked
    // anew because a wake-up may be spurious or the hold may have moved.
    while (step == heldStep && !heldFolder.isEmpty() && within(heldFolder)) {
        counted = true;
        ++waitingCount;
        released.wait(&mutex);
        --waitingCount;
    }
    int delayMs = 0;
    int errorCode = 0;
    // Delays add up until the first matching error: 100 ms and 50 ms listed before an error make
    // 150 ms, one listed after it adds nothing.
    for (const Fault &fault : std::as_const(faults)) {
        if (fault.step != step || !within(fault.folder))
            continue;
        counted = true;
        delayMs += fault.delayMs;
        if (fault.errorCode != 0) {
            errorCode = fault.errorCode;
            break;
        }
    }
    if (counted)
        ++takenCounts[std::size_t(step)];
    if (delayMs > 0) {
        // Sleeping with the mutex held would stall the steps of other threads and the test's own
        // calls.
        lock.unlock();
        QThread::msleep(ulong(delayMs));
    }
    return errorCode;
}

} // namespace FileSystemFaults
