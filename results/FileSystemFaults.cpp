// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileSystemFaults.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMutex>

namespace FileSystemFaults {

namespace {

    struct Fault
    {
        Step step;
        QString folder;
        int errorCode;
    };

    QMutex mutex;
    QList<Fault> faults;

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

void clear()
{
    const QMutexLocker lock(&mutex);
    faults.clear();
}

int injected(Step step, const QString &path)
{
    const QMutexLocker lock(&mutex);
    if (faults.isEmpty())
        return 0;
    const QString where = absolute(path);
    for (const Fault &fault : std::as_const(faults)) {
        if (fault.step == step
            && (where == fault.folder || where.startsWith(fault.folder + QLatin1Char('/'))))
            return fault.errorCode;
    }
    return 0;
}

} // namespace FileSystemFaults
