// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystemFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QWaitCondition>

namespace FileSystemFaults {

namespace {

    // Keeps a list of faults and at most one held folder behind one mutex, so that one thread can
    // set them while another is in injected(). Paths are made absolute and cleaned both when
    // stored and when looked up, so they can be compared as plain strings.
    struct Fault
    {
        Step step;
        QString folder;
        int errorCode;
    };

    QMutex mutex;
    QList<Fault> faults;
    QString heldFolder;
    QWaitCondition released;

    QString absolute(const QString &path)
    {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }

} // namespace

void inject(Step step, const QString &folder, int errorCode)
{
    const QMutexLocker lock(&mutex);
    faults.append({ step, absolute(folder), errorCode });
}

void hold(const QString &folder)
{
    const QMutexLocker lock(&mutex);
    heldFolder = absolute(folder);
}

void release()
{
    const QMutexLocker lock(&mutex);
    heldFolder.clear();
    released.wakeAll();
}

void clear()
{
    const QMutexLocker lock(&mutex);
    faults.clear();
    heldFolder.clear();
    released.wakeAll();
}

int injected(Step step, const QString &path)
{
    QMutexLocker lock(&mutex);
    if (faults.isEmpty() && heldFolder.isEmpty())
        return 0;
    const QString where = absolute(path);
    const auto within = [&where](const QString &folder) {
        // The added slash keeps /a/bc from counting as inside /a/b.
        return where == folder || where.startsWith(folder + QLatin1Char('/'));
    };
    // wait() gives up the mutex while it sleeps, so release() can get in; the condition is then
    // tested again, as another hold may be set by then.
    while (step == Step::Write && !heldFolder.isEmpty() && within(heldFolder))
        released.wait(&mutex);
    for (const Fault &fault : std::as_const(faults)) {
        if (fault.step == step && within(fault.folder))
            return fault.errorCode;
    }
    return 0;
}

} // namespace FileSystemFaults
