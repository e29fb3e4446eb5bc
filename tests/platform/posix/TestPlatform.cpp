// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/TestPlatform.h"

#include <QFile>
#include <QProcessEnvironment>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Puts the tests' platform layer on POSIX calls: file modes, FIFOs and the file size limit go
// straight to the system, and memory figures are read from /proc/self/status. limitFileSize()
// keeps the earlier limit and SIGXFSZ handler in the two variables here, and liftFileSizeLimit()
// puts them back. Call the lift only after a limit that succeeded, and before setting another,
// which would overwrite the saved values.
struct rlimit g_savedLimit = {};
void (*g_savedHandler)(int) = SIG_DFL;

} // namespace

namespace TestPlatform {

QString useScratchDataHome(const QString &scratch, QProcessEnvironment *environment, QString &)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch));
    // qputenv() does not reach an environment object that was filled earlier, so the variable goes
    // in there too.
    if (environment)
        environment->insert(u"XDG_DATA_HOME"_s, scratch);
    return scratch;
}

bool hasFileModes()
{
    return true;
}

int modeOf(const QString &path)
{
    struct stat info = {};
    // st_mode also carries the file type, which the mask drops: 0100644 becomes 0644.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool setMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

int setUmask(int mask)
{
    return int(::umask(mode_t(mask)));
}

QString portableOutput(QString text)
{
    return text;
}

void useFontStandIns() { }

bool hasSpecialFiles(QString &why)
{
    if (QFile::exists(u"/dev/zero"_s))
        return true;
    why = u"no /dev/zero here"_s;
    return false;
}

bool namesMayHoldControls(QString &)
{
    return true;
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool limitFileSize(qint64 bytes, QString &why)
{
    if (::getrlimit(RLIMIT_FSIZE, &g_savedLimit) != 0) {
        why = u"getrlimit failed"_s;
        return false;
    }
    // Ignored before the limit drops, because the signal's default action ends the process;
    // ignored, the write fails with EFBIG instead.
    g_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = g_savedLimit;
    // The hard limit stays as it was, so an unprivileged process can raise the soft one again.
    limited.rlim_cur = rlim_t(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, g_savedHandler);
        why = u"setrlimit failed"_s;
        return false;
    }
    return true;
}

void liftFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &g_savedLimit);
    std::signal(SIGXFSZ, g_savedHandler);
}

namespace {

    qint64 statusKiB(const QByteArray &field)
    {
        QFile status(u"/proc/self/status"_s);
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        // "VmRSS:   5120 kB" loses its name and colon, is trimmed to "5120 kB" and gives 5120.
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field + ':'))
                return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
        }
        return -1;
    }

} // namespace

qint64 peakMemoryKiB(QString &why)
{
#if defined(__SANITIZE_ADDRESS__)
    why = u"AddressSanitizer keeps freed memory in quarantine"_s;
    return -1;
#else
    const qint64 peak = statusKiB("VmHWM");
    if (peak < 0)
        why = u"no /proc/self/status here"_s;
    return peak;
#endif
}

qint64 memoryNowKiB()
{
    return statusKiB("VmRSS");
}

void resetPeakMemory()
{
    // After this write VmHWM starts again from the present resident size; if the file does not
    // open, the old peak stands.
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace TestPlatform
