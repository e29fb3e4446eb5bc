// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/TestPlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QProcessEnvironment>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace TestPlatform {

// With no organisation name, the application's data location is
// "<roaming application data>/<application name>".
QString useScratchDataHome(const QString &, QProcessEnvironment *, QString &skip)
{
    // Checked before anything else because the code below deletes a folder: any value but exactly
    // "1", or none, leaves the profile untouched.
    if (qgetenv("KVIR_TEST_OWN_PROFILE") != "1") {
        skip = u"Windows takes the data location from the user's profile; this test only "
               u"changes it in a profile of the tests' own (KVIR_TEST_OWN_PROFILE=1, as "
               u"CTest sets it in its Wine prefix)"_s;
        return {};
    }
    // The location ends in the running program's own name, and path() cuts that off:
    // "<roaming>/some_test" gives "<roaming>", whatever the test is called.
    const QString dataHome
        = QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).path();
    // A folder that does not exist counts as removed, so a first run passes; a file that cannot be
    // deleted makes the test skip rather than start with leftovers.
    if (!QDir(dataHome + u"/kvirqel"_s).removeRecursively()) {
        skip = u"cannot empty "_s + dataHome + u"/kvirqel"_s;
        return {};
    }
    return dataHome;
}

bool hasFileModes()
{
    return false;
}

// The same -1 as for an unreadable path elsewhere, so hasFileModes() is what tells the two apart.
int modeOf(const QString &)
{
    return -1;
}

bool setMode(const QString &, int)
{
    return false;
}

int setUmask(int)
{
    return 0;
}

QString portableOutput(QString text)
{
    // Only CR LF pairs are changed, a lone CR stays; every backslash becomes a slash, even outside
    // a path.
    return text.replace(u"\r\n"_s, u"\n"_s).replace(u'\\', u'/');
}

void useFontStandIns()
{
    // Substitutions hold for the whole process. Liberation faces share the metrics of the three
    // fonts they replace, so text keeps its widths.
    QFont::insertSubstitution(u"Arial"_s, u"Liberation Sans"_s);
    QFont::insertSubstitution(u"Courier New"_s, u"Liberation Mono"_s);
    QFont::insertSubstitution(u"Times New Roman"_s, u"Liberation Serif"_s);
    QFont::insertSubstitution(u"MS Sans Serif"_s, u"DejaVu Sans"_s);
    QFont::insertSubstitution(u"System"_s, u"DejaVu Sans"_s);
}

bool hasSpecialFiles(QString &why)
{
    why = u"Windows has no FIFOs or /dev/zero, and Qt makes shortcut files (.lnk), not "
          u"symbolic links"_s;
    return false;
}

bool namesMayHoldControls(QString &why)
{
    why = u"Windows file names cannot hold control characters"_s;
    return false;
}

bool makeFifo(const QString &)
{
    return false;
}

bool limitFileSize(qint64, QString &why)
{
    why = u"Windows has no limit on the size of the files a process writes (POSIX "
          u"RLIMIT_FSIZE), which stands in for a full disk here"_s;
    return false;
}

// Nothing to undo, as limitFileSize() sets no limit here.
void liftFileSizeLimit() { }

qint64 peakMemoryKiB(QString &why)
{
    why = u"Windows keeps no peak of a process's memory that can be started again"_s;
    return -1;
}

qint64 memoryNowKiB()
{
    return -1;
}

void resetPeakMemory() { }

} // namespace TestPlatform
