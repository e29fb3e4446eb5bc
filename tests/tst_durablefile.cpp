// SPDX-License-Identifier: GPL-3.0-or-later
// A file written to DurableFile in pieces, as a large export is: what lands
// is every piece in order, and a piece the disk refuses leaves the file that
// was there as it was. What a write stopped half-way leaves behind goes with
// the next reading of the folder, and nothing else does.
#include "platform/system/FileSystem.h"
#include "reports/ErrorText.h"
#include "results/DurableFile.h"
#include "results/FolderStore.h"
#include "results/Record.h"
#include "tests/FileSystemFaults.h"
#include "tests/platform/TestPlatform.h"

#include <QtTest/QtTest>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a missing target and an empty one look alike
// here. The folder listing is what tells them apart.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden entries count too, so a temporary copy whose name begins with a dot spoils a comparison
// with the one expected name.
QStringList everythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Pieces of distinct bytes, so that one lost, doubled or out of place shows.
QList<QByteArray> piecesOf(const QList<qsizetype> &sizes)
{
    QList<QByteArray> pieces;
    // The letter runs on from one piece to the next instead of starting again at 'a': sizes 0, 7,
    // 0, 13, 0 give "", "abcdefg", "", "hijklmnopqrst", "".
    char next = 'a';
    for (qsizetype size : sizes) {
        QByteArray piece(size, Qt::Uninitialized);
        for (char &byte : piece) {
            byte = next;
            next = next == 'z' ? 'a' : char(next + 1);
        }
        pieces << piece;
    }
    return pieces;
}

} // namespace

// Each test works in a temporary folder of its own, so a listing can be compared with exactly the
// names that should be left.
class tst_DurableFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void piecesLand_data();
    void piecesLand();
    void laterPieceRefused();
    void leftoversRemoved_data();
    void leftoversRemoved();
    void writeUnderWayIsNoLeftover();
};

void tst_DurableFile::piecesLand_data()
{
    QTest::addColumn<QList<qsizetype>>("sizes");
    QTest::addColumn<bool>("existing");

    // In the last row the two-byte piece holds the final byte of the first block and the first
    // byte of the second. The pieces after it end at 2 * Block + 1 and 5 * Block + 6, so neither
    // stops on a bound.
    constexpr qsizetype Block = FileSystem::BlockSize;
    // A commit with nothing appended must still leave an empty export.csv, because the listing is
    // compared as well as the content.
    QTest::newRow("no piece") << QList<qsizetype> {} << false;
    QTest::newRow("one piece over a file") << QList<qsizetype> { 100 } << true;
    QTest::newRow("empty pieces among others") << QList<qsizetype> { 0, 7, 0, 13, 0 } << false;
    // The file is read back in blocks: pieces that do not fall on their bounds.
    QTest::newRow("pieces across read-back blocks")
        << QList<qsizetype> { Block - 1, 2, Block, 3 * Block + 5 } << true;
}

void tst_DurableFile::piecesLand()
{
    QFETCH(QList<qsizetype>, sizes);
    QFETCH(bool, existing);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(u"export.csv"_s);
    if (existing) {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old content, longer than some") > 0);
    }
    const QList<QByteArray> pieces = piecesOf(sizes);
    DurableFile file(target, DurableFile::OwnerOnly);
    ResultsError error;
    for (const QByteArray &piece : pieces)
        QVERIFY2(file.append(piece, error), qPrintable(ErrorText::line(error)));
    QVERIFY2(file.commit(error), qPrintable(ErrorText::line(error)));

    QByteArray expected;
    for (const QByteArray &piece : pieces)
        expected += piece;
    QCOMPARE(contentOf(target), expected);
    // The DurableFile is still in scope here, so its temporary file has to be gone by the end of
    // commit, not only once the object is destroyed.
    QCOMPARE(everythingIn(folder.path()), QStringList { u"export.csv"_s });
}

void tst_DurableFile::laterPieceRefused()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(u"export.csv"_s);
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old content") > 0);
    }
    DurableFile file(target, DurableFile::OwnerOnly);
    ResultsError error;
    QVERIFY2(file.append("first piece\n", error), qPrintable(ErrorText::line(error)));

    // The fault is set only after one piece has gone in, so the refusal meets a write already
    // begun. The result is kept in a variable because a failing QVERIFY returns at once, which
    // would skip clear() and leave the fault set for later tests.
    FileSystemFaults::inject(FileSystemFaults::Step::Write, folder.path(), ENOSPC);
    const bool second = file.append("second piece\n", error);
    FileSystemFaults::clear();
    QVERIFY(!second);
    // The message names the target the caller asked for, not the temporary file being written.
    QCOMPARE(ErrorText::line(error), target + u": "_s + qt_error_string(ENOSPC));
    // Nothing more goes in, though the disk has room again.
    QVERIFY(!file.append("third piece\n", error));
    // A commit that went through here would replace the old content with the first piece alone.
    QVERIFY(!file.commit(error));

    QCOMPARE(contentOf(target), "old content");
    QCOMPARE(everythingIn(folder.path()), QStringList { u"export.csv"_s });
}

namespace {

// The stem the program gives a record's files.
const QString Stem = u"20261222-100000-0123456789abcdef0123456789abcdef"_s;

// ReadWrite opens the file without truncating it, so only its modification time changes. The
// result is false if either the opening or the change of time fails.
bool backdate(const QString &path, int seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(
            QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

} // namespace

void tst_DurableFile::leftoversRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind"); // "file", "folder", "link"
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("removed");

    // The form that may be removed is a dot, the stem, the ending, another dot and six characters.
    // The rows that expect the file to stay depart from it in name, kind, age or lock.
    const QString record = u"."_s + Stem + u".json.AbC12z"_s;
    QTest::newRow("a record's temporary copy, long abandoned")
        << record << u"file"_s << 120 << false << true;
    QTest::newRow("a journal's temporary copy, long abandoned")
        << u"."_s + Stem + u".journal.XyZ987"_s << u"file"_s << 3600 << false << true;
    QTest::newRow("one written to a moment ago") << record << u"file"_s << 5 << false << false;
    // Same name and age as the first row, so the lock alone decides.
    QTest::newRow("one still held by its writer") << record << u"file"_s << 120 << true << false;
    QTest::newRow("another program's hidden file")
        << u".notes.json.AbC12z"_s << u"file"_s << 3600 << false << false;
    QTest::newRow("five letters, not QTemporaryFile's six")
        << u"."_s + Stem + u".json.AbC12"_s << u"file"_s << 3600 << false << false;
    QTest::newRow("a hidden copy of a record itself")
        << u"."_s + Stem + u".json"_s << u"file"_s << 3600 << false << false;
    QTest::newRow("another ending")
        << u"."_s + Stem + u".csv.AbC12z"_s << u"file"_s << 3600 << false << false;
    QTest::newRow("not hidden") << Stem + u".json.AbC12z"_s << u"file"_s << 3600 << false << false;
    QTest::newRow("a folder so named") << record << u"folder"_s << 3600 << false << false;
    QTest::newRow("a link so named, to an abandoned file")
        << record << u"link"_s << 3600 << false << false;
}

void tst_DurableFile::leftoversRemoved()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, ageSeconds);
    QFETCH(bool, locked);
    QFETCH(bool, removed);

    QString why;
    if (kind == u"link"_s && !TestPlatform::hasSpecialFiles(why))
        QSKIP(qPrintable(why));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    const QString elsewhere = folder.filePath(u"elsewhere"_s);
    // For a link, the age and the content belong to the file it points to.
    QFile holder(kind == u"link"_s ? elsewhere : path);
    if (kind == u"folder"_s) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(holder.open(QIODevice::ReadWrite));
        QVERIFY(holder.write("{ a copy") > 0);
        // Flushed before the time is set, since buffered bytes written afterwards would make the
        // file look new again.
        QVERIFY(holder.flush());
        QVERIFY(holder.setFileTime(
            QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        FileError error;
        // A locked holder stays open until the test returns, so the lock covers both readings
        // below.
        if (locked)
            QCOMPARE(FileSystem::lockFile(holder, error), FileSystem::Lock::Taken);
        else
            holder.close();
        if (kind == u"link"_s)
            QVERIFY(QFile::link(elsewhere, path));
    }

    // Removed by the store's own reading of the folder, and by itself.
    FolderStore(folder.path()).read();
    // exists() follows a link and answers for its target, so the link itself is asked about
    // separately.
    QCOMPARE(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink(), removed);
    FolderStore::removeLeftovers(folder.path());
    QCOMPARE(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink(), removed);
    // Following the link and removing what it points to would be as wrong as removing the link.
    if (kind == u"link"_s)
        QVERIFY(QFileInfo::exists(elsewhere));
}

// A long export or a record written to a slow disk is held by its writer the
// whole time: a reading of the folder meanwhile leaves its temporary file.
void tst_DurableFile::writeUnderWayIsNoLeftover()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath(Stem + u".json"_s);
    DurableFile file(target, DurableFile::OwnerOnly, DurableFile::Existing::Refuse);
    ResultsError error;
    QVERIFY2(file.append("{ the first piece", error), qPrintable(ErrorText::line(error)));
    const QStringList temporary
        = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // One file, hidden ones included: the write is under way.
    QCOMPARE(temporary.size(), 1);
    // An hour is an age at which an unheld copy is removed, as the journal row above shows, so age
    // cannot be what saves this one.
    QVERIFY(backdate(folder.filePath(temporary.first()), 3600));
    FolderStore::removeLeftovers(folder.path());
    QVERIFY(QFileInfo::exists(folder.filePath(temporary.first())));
    // The writer carries on after the reading, which shows that its file was left usable and not
    // merely present.
    QVERIFY2(file.append(" and the last }", error), qPrintable(ErrorText::line(error)));
    QVERIFY2(file.commit(error), qPrintable(ErrorText::line(error)));
    QCOMPARE(contentOf(target), "{ the first piece and the last }");
}

QTEST_GUILESS_MAIN(tst_DurableFile)

#include "tst_durablefile.moc"
