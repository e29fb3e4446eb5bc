// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QProcessEnvironment;

// What the tests need of the operating system beyond Qt, one source file per
// platform (posix/TestPlatform.cpp, windows/TestPlatform.cpp), so that the
// same suites run on Linux and, cross-built, on Windows under Wine.
namespace TestPlatform {

// Points the user's data location (where the results folder lies by default)
// at a folder the test may fill and empty: for this process and, given
// `environment`, for the programs the test starts with it. Returns that folder.
// On Linux it is `scratch`, as XDG_DATA_HOME. Windows takes the location from
// the user's profile alone, so there it is the roaming application-data
// folder of the profile the test runs in, emptied of the program's folder
// first; that is only done in a profile of the tests' own (CTest's Wine prefix
// says so with KVIR_TEST_OWN_PROFILE=1), never in a real user's. Otherwise the
// result is empty and `skip` says why.
QString useScratchDataHome(const QString &scratch, QProcessEnvironment *environment, QString &skip);

// POSIX file modes, which Windows does not have (it keeps access lists).
bool hasFileModes();
// The mode bits of `path` (07777), -1 when they cannot be read.
int modeOf(const QString &path);
bool setMode(const QString &path, int mode);
// Sets the file-creation mask and returns the one before.
int setUmask(int mask);

// FIFOs, symbolic links and /dev/zero, which the tests of files that are not
// records make. Windows has none of them in this form: false, `why` says so.
bool hasSpecialFiles(QString &why);
bool makeFifo(const QString &path);

// Whether a file name may hold control characters (escape, bell, CR). Windows
// refuses them: false, `why` says so.
bool namesMayHoldControls(QString &why);

// What the tools print, as they print it on Linux: on Windows paths are shown
// with backslashes, and a program's text output ends its lines with CR LF.
QString portableOutput(QString text);

// The window programs ask for their faces by their Windows names (Arial,
// "MS Sans Serif", Courier New, Times New Roman). On Linux fontconfig maps
// them onto Liberation and DejaVu; the offscreen platform under Wine reads a
// font folder of those same files without any such map, so it is given here.
// Call after the application object is made.
void useFontStandIns();

// Makes every write of this process fail beyond `bytes` bytes of a file, as a
// full disk does (RLIMIT_FSIZE, with SIGXFSZ ignored). Windows has no such
// limit: the result is false and `why` says so.
bool limitFileSize(qint64 bytes, QString &why);
void liftFileSizeLimit();

// The most memory this process has held at once since the last
// resetPeakMemory() (Linux's VmHWM, reset through clear_refs), and what it
// holds now, in KiB. -1, with `why`, where that cannot be told: Windows keeps
// no peak that can be reset, and AddressSanitizer holds on to what is freed.
qint64 peakMemoryKiB(QString &why);
qint64 memoryNowKiB();
void resetPeakMemory();

} // namespace TestPlatform
