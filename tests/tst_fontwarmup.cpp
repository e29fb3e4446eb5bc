// SPDX-License-Identifier: GPL-3.0-or-later
// What the start finds ahead, on a thread of its own, to stand in for the
// window's faces is what Qt itself would pick for them: the window looks the
// same whether the start found them or Qt did.

#include "FontWarmUp.h"
#include "TForm1.h"

#include <QApplication>
#include <QFontInfo>
#include <QtTest/QtTest>

#include <memory>

namespace {

// Made before the application object, as the program makes it.
std::unique_ptr<FontWarmUp> warmUp;

} // namespace

class tst_FontWarmUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void standInsAreQtsOwn_data();
    void standInsAreQtsOwn();
};

void tst_FontWarmUp::initTestCase()
{
    warmUp->wait();
}

void tst_FontWarmUp::standInsAreQtsOwn_data()
{
    QTest::addColumn<QString>("face");
    for (const QString &face : TForm1::designFaces())
        QTest::newRow(qPrintable(face)) << face;
}

void tst_FontWarmUp::standInsAreQtsOwn()
{
    QFETCH(QString, face);
    const QString found = QFont::substitute(face);
    QFont::removeSubstitutions(face);
    const QString qts = QFontInfo(QFont(face)).family();
    QFont::insertSubstitution(face, found);
    // Where Qt finds the face itself, nothing stands in for it. Qt keeps
    // substitutes in lower case.
    QCOMPARE(found.toCaseFolded(), qts.toCaseFolded());
}

int main(int argc, char *argv[])
{
    warmUp = std::make_unique<FontWarmUp>(TForm1::designFaces());
    QApplication app(argc, argv);
    tst_FontWarmUp test;
    const int failed = QTest::qExec(&test, argc, argv);
    warmUp.reset();
    return failed;
}

#include "tst_fontwarmup.moc"
