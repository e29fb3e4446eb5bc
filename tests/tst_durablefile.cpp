// SPDX-License-Identifier: GPL-3.0-or-later
// A file written to DurableFile in pieces, as a large export is: what lands
// is every piece in order, and a piece the disk refuses leaves the file that
// was there as it was.
#include "DurableFile.h"
#include "FileSystem.h"
#include "FileSystemFaults.h"

#include <QtTest/QtTest>

#include <cerrno>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList everythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Pieces of distinct bytes, so that one lost, doubled or out of place shows.
QList<QByteArray> piecesOf(const QList<qsizetype> &sizes)
{
    QList<QByteArray> pieces;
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

class tst_DurableFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void piecesLand_data();
    void piecesLand();
    void laterPieceRefused();
};

void tst_DurableFile::piecesLand_data()
{
    QTest::addColumn<QList<qsizetype>>("sizes");
    QTest::addColumn<bool>("existing");

    constexpr qsizetype Block = FileSystem::BlockSize;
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
    QString error;
    for (const QByteArray &piece : pieces)
        QVERIFY2(file.append(piece, error), qPrintable(error));
    QVERIFY2(file.commit(error), qPrintable(error));

    QByteArray expected;
    for (const QByteArray &piece : pieces)
        expected += piece;
    QCOMPARE(contentOf(target), expected);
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
    QString error;
    QVERIFY2(file.append("first piece\n", error), qPrintable(error));

    FileSystemFaults::inject(FileSystemFaults::Step::Write, folder.path(), ENOSPC);
    const bool second = file.append("second piece\n", error);
    FileSystemFaults::clear();
    QVERIFY(!second);
    QCOMPARE(error, target + u": "_s + qt_error_string(ENOSPC));
    // Nothing more goes in, though the disk has room again.
    QVERIFY(!file.append("third piece\n", error));
    QVERIFY(!file.commit(error));

    QCOMPARE(contentOf(target), "old content");
    QCOMPARE(everythingIn(folder.path()), QStringList { u"export.csv"_s });
}

QTEST_GUILESS_MAIN(tst_DurableFile)

#include "tst_durablefile.moc"
