// SPDX-License-Identifier: GPL-3.0-or-later
// What the start finds ahead, on a thread of its own, to stand in for the
// window's faces is what Qt itself would pick for them: the window looks the
// same whether the start found them or Qt did. The warm-up is made in the
// order of its two threads that a loaded machine can give: its thread runs to
// its end before the constructor that started it goes on.

#include "platform/desktop/FontWarmUp.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QFontInfo>
#include <QtTest/QtTest>

#include <atomic>
#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <pthread.h>
#include <semaphore>

namespace {

// Made before the application object, as the program makes it.
std::unique_ptr<FontWarmUp> warmUp;

// Set, the next thread this process starts runs to its end before
// pthread_create() returns to the thread that started it.
std::atomic<bool> holdCreator = false;

struct HeldStart
{
    void *(*routine)(void *);
    void *argument;
    std::binary_semaphore ended { 0 };
};

void *runToEnd(void *data)
{
    auto *start = static_cast<HeldStart *>(data);
    void *result = start->routine(start->argument);
    start->ended.release();
    return result;
}

} // namespace

// Stands in for the C library's own (found next in the search order), which
// std::thread calls through it.
extern "C" int pthread_create(
    pthread_t *thread, const pthread_attr_t *attributes, void *(*routine)(void *), void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!holdCreator.exchange(false))
        return create(thread, attributes, routine, argument);
    HeldStart start { routine, argument };
    const int error = create(thread, attributes, runToEnd, &start);
    if (error == 0)
        start.ended.acquire();
    return error;
}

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
    holdCreator = true;
    warmUp = std::make_unique<FontWarmUp>(TForm1::designFaces());
    if (holdCreator) {
        std::fputs("the warm-up started no thread of its own\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    tst_FontWarmUp test;
    const int failed = QTest::qExec(&test, argc, argv);
    warmUp.reset();
    return failed;
}

#include "tst_fontwarmup.moc"
