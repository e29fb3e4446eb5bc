// SPDX-License-Identifier: GPL-3.0-or-later
// The files kvir-results writes for the practitioner (the CSV export and the
// report pages), as the built tool writes them: never over something that is
// not a regular file, and never reported as written unless all of it reached
// the disk.
#include "app/QtTranslation.h"
#include "results/Record.h"
#include "tests/ReportFixtures.h"

#include <QtTest/QtTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace ReportFixtures;

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// kvir-results with no display, and with `extra` in its environment; with
// `fileSizeLimit`, no file it writes may grow beyond that many bytes.
Run runKvirResults(
    const QStringList &arguments, const QProcessEnvironment &extra = {}, int fileSizeLimit = 0)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : { u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s })
        environment.remove(name);
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    if (fileSizeLimit > 0) {
        // In the child, before it runs: the signal as a shell leaves it.
        process.setChildProcessModifier([fileSizeLimit] {
            struct rlimit limit = {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(fileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_DFL);
        });
    }
    process.start(QStringLiteral(KVIR_RESULTS_BINARY), arguments);
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The command line of each output, %RESULTS and %TARGET to be filled in.
QStringList outputCommand(const QString &output, const Record &record)
{
    if (output == u"export csv"_s)
        return { u"--dir"_s, u"%RESULTS"_s, u"export"_s, u"--csv"_s, u"%TARGET"_s };
    if (output == u"report pdf"_s)
        return { u"--dir"_s, u"%RESULTS"_s, u"report"_s, record.id, u"--pdf"_s, u"%TARGET"_s };
    if (output == u"report png"_s)
        return { u"--dir"_s, u"%RESULTS"_s, u"report"_s, record.id, u"--png"_s, u"%TARGET"_s };
    return { u"--dir"_s, u"%RESULTS"_s, u"compare"_s, record.subjectName, u"--pdf"_s,
        u"%TARGET"_s };
}

QStringList filledIn(QStringList arguments, const QString &results, const QString &target)
{
    for (QString &argument : arguments) {
        if (argument == u"%RESULTS"_s)
            argument = results;
        else if (argument == u"%TARGET"_s)
            argument = target;
    }
    return arguments;
}

int fileType(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & S_IFMT)
                                                                    : 0;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// What the output looks like when it was written: its first bytes.
QByteArray signature(const QString &output)
{
    if (output.endsWith(u"pdf"_s))
        return "%PDF-";
    if (output.endsWith(u"png"_s))
        return "\x89PNG";
    // The byte order mark, then the first heading.
    return QByteArray("\xEF\xBB\xBF") + u"Запись;"_s.toUtf8();
}

} // namespace

class tst_OutputFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void targets_data();
    void targets();
    void fullDisk_data();
    void fullDisk();
    void fileSizeLimit_data();
    void fileSizeLimit();

private:
    QTemporaryDir m_results;
    QTemporaryDir m_runtime;
    QString m_folder;
    Record m_record;
};

void tst_OutputFiles::initTestCase()
{
    QVERIFY(m_results.isValid());
    // Run by hand, outside CTest: keeps Qt's warning about it off stderr.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    // The tool gives the system's reason in Qt's Russian, as this test then does.
    QVERIFY(!QtTranslation::installRussian().isEmpty());
    m_record = rater(0, Subject, 4);
    m_folder = writeFolder(m_results, { m_record });
    QVERIFY(!m_folder.isEmpty());
}

// A target that exists and is not a regular file is refused in one line and
// left as it is; a regular file, or a link to one, is replaced.
void tst_OutputFiles::targets_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("what"); // the reason given; empty: written

    const QString fifo = u"это FIFO (именованный канал)"_s;
    QTest::newRow("export onto a FIFO") << u"export csv"_s << u"fifo"_s << fifo;
    QTest::newRow("export onto a device") << u"export csv"_s << u"device"_s << u"это устройство"_s;
    QTest::newRow("export onto a folder") << u"export csv"_s << u"folder"_s << u"это папка"_s;
    QTest::newRow("export onto a link to a FIFO") << u"export csv"_s << u"link to fifo"_s << fifo;
    QTest::newRow("report page onto a FIFO") << u"report pdf"_s << u"fifo"_s << fifo;
    QTest::newRow("report page onto a device")
        << u"report pdf"_s << u"device"_s << u"это устройство"_s;
    QTest::newRow("report picture onto a folder")
        << u"report png"_s << u"folder"_s << u"это папка"_s;
    QTest::newRow("comparison onto a link to a FIFO")
        << u"compare pdf"_s << u"link to fifo"_s << fifo;
    QTest::newRow("export over a file") << u"export csv"_s << u"file"_s << QString();
    QTest::newRow("report picture over a link to a file")
        << u"report png"_s << u"link to file"_s << QString();
}

void tst_OutputFiles::targets()
{
    QFETCH(QString, output);
    QFETCH(QString, target);
    QFETCH(QString, what);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString fifo = out.filePath(u"fifo"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString file = out.filePath(u"file"_s);
    QVERIFY(writeFile(file, "old content"));
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    QVERIFY(QDir().mkdir(out.filePath(u"folder"_s)));
    QVERIFY(QFile::link(fifo, out.filePath(u"link to fifo"_s)));
    QVERIFY(QFile::link(file, out.filePath(u"link to file"_s)));
    // A null device of our own: were the check ever to fail, root would
    // replace this one and not the system's /dev/null. Without root /dev/null
    // itself is safe, and it is the device that a typing slip would name.
    QString path = out.filePath(target);
    if (target == u"device"_s
        && ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        if (::geteuid() == 0)
            QSKIP("cannot make a device node here");
        path = u"/dev/null"_s;
    }
    const int typeBefore = fileType(path);
    const QStringList before
        = QDir(out.path())
              .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    const Run run = runKvirResults(filledIn(outputCommand(output, m_record), m_folder, path));

    QCOMPARE(fileType(path), typeBefore);
    // A report's second page goes beside the first, as "<name>-2".
    QStringList after = before;
    if (output == u"report png"_s && what.isEmpty()) {
        after << QFileInfo(path).fileName() + u"-2"_s;
        after.sort();
    }
    QCOMPARE(QDir(out.path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
        after);
    if (what.isEmpty()) {
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY(contentOf(file).startsWith(signature(output)));
        // The file keeps the mode its owner gave it.
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0644);
        return;
    }
    QCOMPARE(run.code, 1);
    QCOMPARE(run.err,
        u"kvir-results: не удалось записать %1: %2, а не обычный файл; ничего не изменено\n"_s.arg(
            path, what));
    QCOMPARE(contentOf(file), "old content");
}

// A disk that fills up under the write, or refuses the sync, as a library in
// LD_PRELOAD (tests/tools/failwrites.cpp) makes it for the output folder only:
// the command fails with the system's reason, the target keeps what it held
// (or stays absent) and no temporary file is left.
void tst_OutputFiles::fullDisk_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("existing");

    QTest::newRow("export, write fails") << u"export csv"_s << u"write"_s << false;
    QTest::newRow("export over a file, write fails") << u"export csv"_s << u"write"_s << true;
    QTest::newRow("export, sync fails") << u"export csv"_s << u"fsync"_s << false;
    QTest::newRow("report page, write fails") << u"report pdf"_s << u"write"_s << false;
    QTest::newRow("report picture over a file, sync fails")
        << u"report png"_s << u"fsync"_s << true;
    QTest::newRow("comparison page, write fails") << u"compare pdf"_s << u"write"_s << false;
}

void tst_OutputFiles::fullDisk()
{
    QFETCH(QString, output);
    QFETCH(QString, call);
    QFETCH(bool, existing);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString target = out.filePath(u"output"_s);
    if (existing)
        QVERIFY(writeFile(target, "old content"));

    QProcessEnvironment failing;
    failing.insert(u"LD_PRELOAD"_s, QStringLiteral(KVIR_FAILWRITES_LIBRARY));
    failing.insert(u"KVIR_FAIL_UNDER"_s, out.path() + u'/');
    failing.insert(u"KVIR_FAIL_CALL"_s, call);
    // A sanitizer build would otherwise refuse a library loaded before its own.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    failing.insert(u"ASAN_OPTIONS"_s,
        (asan.isEmpty() ? QString() : asan + u':') + u"verify_asan_link_order=0"_s);
    const Run run
        = runKvirResults(filledIn(outputCommand(output, m_record), m_folder, target), failing);

    QCOMPARE(run.code, 1);
    QCOMPARE(run.err,
        u"kvir-results: не удалось записать %1: %2\n"_s.arg(target, qt_error_string(ENOSPC)));
    QVERIFY2(!run.out.contains(u"Exported"_s), qPrintable(run.out));
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        existing ? QStringList { u"output"_s } : QStringList());
    if (existing)
        QCOMPARE(contentOf(target), "old content");

    // The same command with room on the disk writes the file: the failure
    // above was the disk's.
    const Run again = runKvirResults(filledIn(outputCommand(output, m_record), m_folder, target));
    QVERIFY2(again.code == 0, qPrintable(again.err));
    QVERIFY(contentOf(target).startsWith(signature(output)));
}

// A file size limit (ulimit -f) would end the program with SIGXFSZ at the
// write that crosses it; ignored, that write fails with EFBIG, and the
// command handles it as it handles a full disk.
void tst_OutputFiles::fileSizeLimit_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("export") << u"export csv"_s;
    QTest::newRow("report page") << u"report pdf"_s;
    QTest::newRow("a record imported") << u"import"_s;
}

void tst_OutputFiles::fileSizeLimit()
{
    QFETCH(QString, output);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString target = out.filePath(u"output"_s);
    const QStringList arguments = output == u"import"_s
        ? QStringList { u"--dir"_s, target, u"import"_s, m_folder }
        : filledIn(outputCommand(output, m_record), m_folder, target);
    // Smaller than any of them, a record's 8 KB included.
    const Run run = runKvirResults(arguments, {}, 512);

    QVERIFY2(run.code == 1, qPrintable(u"exit %1: %2"_s.arg(run.code).arg(run.err)));
    QVERIFY2(run.err.contains(qt_error_string(EFBIG)), qPrintable(run.err));
    if (output == u"import"_s) {
        QVERIFY2(run.out.contains(u": добавлено 0, уже были 0, поврежденных 0, не скопировано 1"_s),
            qPrintable(run.out));
        QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    } else {
        QCOMPARE(run.err,
            u"kvir-results: не удалось записать %1: %2\n"_s.arg(target, qt_error_string(EFBIG)));
        QVERIFY(!QFileInfo::exists(target));
    }
}

QTEST_GUILESS_MAIN(tst_OutputFiles)
#include "tst_outputfiles.moc"
