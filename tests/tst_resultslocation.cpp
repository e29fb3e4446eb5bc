// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/FolderStore.h"
#include "results/KvirqelArguments.h"
#include "results/ResultsLocation.h"
#include "tests/platform/TestPlatform.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// Windows keeps the settings in the registry, HKEY_CURRENT_USER for the user's
// and HKEY_LOCAL_MACHINE for the system's: the test writes there, in the
// tests' own Wine prefix only. `settingsFolder` names the scope.
void setFolder(const QString &settingsFolder, const QString &value)
{
    // The registry has no folder to write to, so the end of the path only picks the scope:
    // "system" and "xdg" give the system's settings, other endings such as "user" or "config" the
    // user's. A test that adds a folder for system settings must keep to one of these two endings.
    QSettings settings(QSettings::NativeFormat,
        settingsFolder.endsWith(u"system"_s) || settingsFolder.endsWith(u"xdg"_s)
            ? QSettings::SystemScope
            : QSettings::UserScope,
        QString::fromLatin1(ResultsLocation::Organisation),
        QString::fromLatin1(ResultsLocation::Application));
    // The key goes first, so a null value leaves no trace of the previous call.
    settings.remove(QString::fromLatin1(ResultsLocation::FolderKey));
    // Null and empty differ here: a null string means no setting at all, while an empty one is
    // stored as a blank setting.
    if (!value.isNull())
        settings.setValue(QString::fromLatin1(ResultsLocation::FolderKey), value);
    // Writes the change out now, before another QSettings object or a child process reads it, and
    // brings status() up to date for the check below.
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
}
#else
// Writes by hand the file that QSettings reads on Unix, <settingsFolder>/kvirqel/kvirqel.conf. The
// value goes in unquoted and unescaped, so it must hold nothing the INI format treats specially,
// such as a comma, a semicolon or a backslash.
void setFolder(const QString &settingsFolder, const QString &value)
{
    // Deletes the whole tree, so each call starts from nothing; pass only folders inside a
    // temporary directory.
    QDir(settingsFolder).removeRecursively();
    if (value.isNull())
        return;
    QVERIFY(QDir().mkpath(settingsFolder + u"/kvirqel"_s));
    QFile file(settingsFolder + u"/kvirqel/kvirqel.conf"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is flushed and closed when `file` goes out of scope, so a reader started after the
    // return sees it whole.
    file.write("[results]\nfolder=" + value.toUtf8() + '\n');
}
#endif

} // namespace

// Checks which folder is chosen for the results and how the arguments naming it are parsed. Qt
// Test calls the private slots itself and pairs each test with the _data slot of the same name, so
// the two must be renamed together.
class tst_ResultsLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void lookupOrder_data();
    void lookupOrder();
    void commandLine_data();
    void commandLine();
    void kvirResultsUsesTheSameFolder();

private:
    // Holds the settings and data folders of lookupOrder() and is deleted with the test object.
    QTemporaryDir m_root;
    QString m_user;
    QString m_system;
};

void tst_ResultsLocation::initTestCase()
{
    QVERIFY(m_root.isValid());
#ifdef Q_OS_WIN
    if (qgetenv("KVIR_TEST_OWN_PROFILE") != "1")
        QSKIP("the settings are in the registry, which this test changes only in a Wine "
              "prefix of the tests' own (KVIR_TEST_OWN_PROFILE=1)");
#endif
    // Qt takes the user's data folder from this variable on Unix, so the default stays inside
    // m_root and away from the real one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath(u"data"_s)));
    // Without this Qt would use the name of the test's executable.
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    m_user = m_root.filePath(u"user"_s);
    m_system = m_root.filePath(u"system"_s);
    // Affects only QSettings objects made later, so it has to come before the first lookup. On
    // Windows it changes nothing for the native format, which is why setFolder() works by scope
    // there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_user);
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_system);
}

// No setting of the test's may outlive it (on Windows the registry stays).
void tst_ResultsLocation::cleanupTestCase()
{
    setFolder(m_user, QString());
    setFolder(m_system, QString());
}

// The first that names a folder wins: the command line, the user's settings,
// the system's, the user's data folder. A null setting is one not there at all.
void tst_ResultsLocation::lookupOrder_data()
{
    // Each row below must give its values in this order and with these types; lookupOrder()
    // fetches them by name.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("expected"); // "default" for the data folder
    QTest::addColumn<int>("source");

    using ResultsLocation::Source;
    // Null, not merely empty: setFolder() then writes no setting.
    const QString none;
    QTest::newRow("nothing set: the data folder")
        << none << none << none << u"default"_s << int(Source::Default);
    QTest::newRow("system only") << none << none << u"/srv/kvir/results"_s << u"/srv/kvir/results"_s
                                 << int(Source::SystemSettings);
    QTest::newRow("user only") << none << u"/media/usb/results"_s << none << u"/media/usb/results"_s
                               << int(Source::UserSettings);
    QTest::newRow("user before system") << none << u"/media/usb/results"_s << u"/srv/kvir/results"_s
                                        << u"/media/usb/results"_s << int(Source::UserSettings);
    QTest::newRow("command line before both")
        << u"/tmp/here"_s << u"/media/usb/results"_s << u"/srv/kvir/results"_s << u"/tmp/here"_s
        << int(Source::CommandLine);
    QTest::newRow("command line alone")
        << u"/tmp/here"_s << none << none << u"/tmp/here"_s << int(Source::CommandLine);
    // The user's setting is present but holds only spaces, so the search must go on to the
    // system's.
    QTest::newRow("a blank user setting counts as none")
        << none << u"  "_s << u"/srv/kvir/results"_s << u"/srv/kvir/results"_s
        << int(Source::SystemSettings);
    // Here the key exists with nothing after it, unlike the rows that use `none`.
    QTest::newRow("a blank system setting counts as none")
        << none << none << u""_s << u"default"_s << int(Source::Default);
    // The doubled slash, the "." and the slash at the end all have to go from the path found.
    QTest::newRow("paths are cleaned") << none << u"/srv//kvir/./results/"_s << none
                                       << u"/srv/kvir/results"_s << int(Source::UserSettings);
    QTest::newRow("Cyrillic in the path") << none << none << u"/srv/Результаты"_s
                                          << u"/srv/Результаты"_s << int(Source::SystemSettings);
}

void tst_ResultsLocation::lookupOrder()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, user);
    QFETCH(QString, system);
    QFETCH(QString, expected);
    QFETCH(int, source);

    // Both scopes are set for every row, null ones too, so nothing is left over from the row
    // before.
    setFolder(m_user, user);
    setFolder(m_system, system);
    const ResultsLocation::Folder found = ResultsLocation::find(commandLine);
    // The default lies under a temporary folder whose name is known only at run time, so the table
    // holds a marker that is replaced here.
    QCOMPARE(found.path, expected == u"default"_s ? FolderStore::defaultDirectory() : expected);
    QCOMPARE(int(found.source), source);
}

// kvirqel's command line: where the results go and what to resume. `error`
// is part of the message, empty when the arguments are taken.
void tst_ResultsLocation::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("resume");
    QTest::addColumn<QString>("error");

    QTest::newRow("none") << QStringList() << true << QString() << QString() << QString();
    QTest::newRow("--results DIR")
        << QStringList { u"--results"_s, u"/a b"_s } << true << u"/a b"_s << QString() << QString();
    QTest::newRow("--results=DIR")
        << QStringList { u"--results=/a"_s } << true << u"/a"_s << QString() << QString();
    QTest::newRow("the last one counts")
        << QStringList { u"--results"_s, u"/a"_s, u"--results=/b"_s } << true << u"/b"_s
        << QString() << QString();
    // "offscreen" belongs to -platform and must not be reported as a stray word.
    QTest::newRow("Qt's own options are left alone")
        << QStringList { u"-platform"_s, u"offscreen"_s, u"--results"_s, u"/a"_s } << true
        << u"/a"_s << QString() << QString();
    QTest::newRow("--results without a folder")
        << QStringList { u"--results"_s } << false << QString() << QString()
        << u"--results needs a folder"_s;
    QTest::newRow("--results= with nothing after it")
        << QStringList { u"--results="_s } << false << QString() << QString()
        << u"--results needs a folder"_s;
    // --dir, as kvir-results and kvir-results-gui name the folder.
    QTest::newRow("--dir DIR") << QStringList { u"--dir"_s, u"/a"_s } << true << u"/a"_s
                               << QString() << QString();
    QTest::newRow("--dir=DIR") << QStringList { u"--dir=/a b"_s } << true << u"/a b"_s << QString()
                               << QString();
    QTest::newRow("--dir and --results: the last one counts")
        << QStringList { u"--dir"_s, u"/a"_s, u"--results"_s, u"/b"_s } << true << u"/b"_s
        << QString() << QString();
    QTest::newRow("--dir without a folder") << QStringList { u"--dir"_s } << false << QString()
                                            << QString() << u"--dir needs a folder"_s;
    // An argument does follow --dir here, but an empty one; it is refused with the same message as
    // a missing one.
    QTest::newRow("--dir with an empty name")
        << QStringList { u"--dir"_s, QString() } << false << QString() << QString()
        << u"--dir needs a folder"_s;
    // The word after --dir is taken as it stands, so "--help" becomes the folder and `help` stays
    // false.
    QTest::newRow("a folder named like an option")
        << QStringList { u"--dir"_s, u"--help"_s } << true << u"--help"_s << QString() << QString();
    QTest::newRow("--resume ID") << QStringList { u"--resume"_s, u"3f2a9c"_s, u"--dir=/a"_s }
                                 << true << u"/a"_s << u"3f2a9c"_s << QString();
    QTest::newRow("--resume=ID") << QStringList { u"--resume=3f2a9c"_s } << true << QString()
                                 << u"3f2a9c"_s << QString();
    QTest::newRow("--resume without an id")
        << QStringList { u"--resume"_s } << false << QString() << QString()
        << u"--resume needs the id of an assessment (kvir-results list shows it)"_s;
    // Unlike the folder options, where the last one counts, a second --resume is an error,
    // whichever spelling is used.
    QTest::newRow("--resume given twice")
        << QStringList { u"--resume"_s, u"3f2a9c"_s, u"--resume=4e5d6f"_s } << false << QString()
        << QString() << u"--resume is given twice"_s;
    // The space at the end of the expected text closes the name: a message about "--results" would
    // not match "--result ".
    QTest::newRow("a mistyped option") << QStringList { u"--result"_s, u"/a"_s } << false
                                       << QString() << QString() << u"unknown option --result "_s;
    QTest::newRow("a switch given a value") << QStringList { u"--help=yes"_s } << false << QString()
                                            << QString() << u"unknown option --help=yes "_s;
    QTest::newRow("a stray word") << QStringList { u"/a"_s } << false << QString() << QString()
                                  << u"unexpected argument /a "_s;
    // -session and -name each bring a value, and neither value may count as a stray word.
    QTest::newRow("a session manager's restart")
        << QStringList { u"-session"_s, u"10d3a8f7c1"_s, u"-name"_s, u"kvirqel"_s } << true
        << QString() << QString() << QString();
}

void tst_ResultsLocation::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, ok);
    QFETCH(QString, folder);
    QFETCH(QString, resume);
    QFETCH(QString, error);

    const KvirqelArguments parsed = KvirqelArguments::parse(arguments);
    // This decides the good rows: their expected text is empty, and the contains() check below
    // passes for any message then.
    QCOMPARE(parsed.error.isEmpty(), ok);
    QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
    // For a refused command line only the message is checked; what the other fields hold is left
    // open.
    if (ok) {
        QCOMPARE(parsed.folder, folder);
        QCOMPARE(parsed.resumeId, resume);
    }
    // No row asks for help, not even those with "--help" as a folder name or "--help=yes".
    QVERIFY(!parsed.help);
}

// The practitioner's tool looks where the window program writes: the settings,
// here given through the environment as a desktop session gives them.
void tst_ResultsLocation::kvirResultsUsesTheSameFolder()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath(u"config"_s);
    // The name must end in "xdg" for setFolder() to choose the system scope on Windows.
    const QString systemConfig = home.filePath(u"xdg"_s);
    const QString userFolder = home.filePath(u"from user settings"_s);
    const QString systemFolder = home.filePath(u"from system settings"_s);
    QVERIFY(QDir().mkpath(userFolder));
    QVERIFY(QDir().mkpath(systemFolder));
    setFolder(systemConfig, systemFolder);

    // Runs `kvir-results list` in a new process and returns what it printed. Each call reads the
    // settings afresh, so the test can change them between two calls.
    auto listed = [&] {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_CONFIG_HOME"_s, config);
        environment.insert(u"XDG_CONFIG_DIRS"_s, systemConfig);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KVIR_RESULTS_BINARY), { u"list"_s });
        // If the tool does not start or finish within 30 seconds, the output lacks the expected
        // line and the comparison in the caller fails.
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    // With only the system's setting there, its folder must be the one named. Both folders are
    // empty, so the message that there are no assessments also tells which folder was searched.
    QCOMPARE(TestPlatform::portableOutput(listed()), u"Нет оценок в %1.\n"_s.arg(systemFolder));
    // The system's setting stays in place, so this second run shows that the user's comes before
    // it.
    setFolder(config, userFolder);
    QCOMPARE(TestPlatform::portableOutput(listed()), u"Нет оценок в %1.\n"_s.arg(userFolder));
    // `home` deletes its files by itself, but on Windows the registry values would remain.
    setFolder(config, QString());
    setFolder(systemConfig, QString());
}

QTEST_GUILESS_MAIN(tst_ResultsLocation)
#include "tst_resultslocation.moc"
