// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the window program that a test can kill: it starts an
// assessment of a colleague with results kept under the data location (or in
// the folder given with --results), answers the first N items (item n gets
// n % 7 + 1; the last one is answered 1 first and then changed), prints
// "answered n" after each answer has been recorded, and then waits to be
// killed.
//
//   resultsdriver N [--results DIR] [--fail-journal FROM COUNT] [--finish]
//                   [--hold-rename] [--pace MS [--sync-delay MS] [--kill-after MS]]
//
// --fail-journal makes the journal's writes fail for COUNT answers from item
// FROM on, as a full disk would: a file size limit at the journal's size
// (Windows has no such limit: there the file-system layer fails them instead).
// --finish (with N = 145) continues past the last item and ends the program
// once the record has been written, printing "finished" and the caption;
// with --hold-rename the record's rename never ends (the file-system layer
// holds it), and "finishing" is printed before it.
// --pace answers an item every MS milliseconds without waiting for the
// disk, as a participant typing at that pace would, and prints "shown n T"
// as each answer is on screen, T the milliseconds since the test started;
// --sync-delay makes every sync of the results that much slower (the
// file-system layer waits), and --kill-after ends the program at once, as a
// kill does, MS milliseconds after the start, printing "killed T" first.
#include "assessment/AssessmentController.h"
#include "results/FolderStore.h"
#include "results/PractitionerKey.h"
#include "results/ResultsKeeper.h"
#include "results/ResultsStore.h"
#include "tests/FileSystemFaults.h"
#include "tests/RecordingView.h"
#include "ui/ResultsSaver.h"

#include "platform/system/FileSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

int usage()
{
    std::fputs("usage: resultsdriver N (1 to 145) [--results DIR] [--fail-journal FROM COUNT] "
               "[--finish] [--hold-rename] [--pace MS [--sync-delay MS] [--kill-after MS]]\n",
        stderr);
    return 2;
}

#ifdef Q_OS_WIN
QString journalFolder;

void failJournalWrites(qint64)
{
    FileSystemFaults::inject(FileSystemFaults::Step::Write, journalFolder, ENOSPC);
}

void stopFailing()
{
    FileSystemFaults::clear();
}
#else
struct rlimit limitAtStart = {};

// Writes past `size` bytes fail part-way, so that a line may be torn.
void failJournalWrites(qint64 size)
{
    struct rlimit limit = limitAtStart;
    limit.rlim_cur = std::min(rlim_t(size), limitAtStart.rlim_cur);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void stopFailing()
{
    ::setrlimit(RLIMIT_FSIZE, &limitAtStart);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    // Never outlive a test that lost track of us.
#ifdef Q_OS_WIN
    QTimer::singleShot(std::chrono::minutes(2), [] { std::_Exit(3); });
#else
    alarm(120);
#endif

    const QStringList arguments = QCoreApplication::arguments();
    const int count = arguments.value(1).toInt();
    if (count < 1 || count > 145)
        return usage();
    QString folder = FolderStore::defaultDirectory();
    int failFrom = 0;
    int failCount = 0;
    bool finish = false;
    bool holdRename = false;
    int pace = 0;
    int syncDelay = 0;
    int killAfter = 0;
    for (qsizetype index = 2; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        const bool valued = index + 1 < arguments.size();
        if (argument == u"--results"_s && valued) {
            folder = arguments.at(++index);
        } else if (argument == u"--fail-journal"_s && index + 2 < arguments.size()) {
            failFrom = arguments.at(++index).toInt();
            failCount = arguments.at(++index).toInt();
        } else if (argument == u"--finish"_s && count == 145) {
            finish = true;
        } else if (argument == u"--hold-rename"_s) {
            holdRename = true;
        } else if (argument == u"--pace"_s && valued) {
            pace = arguments.at(++index).toInt();
        } else if (argument == u"--sync-delay"_s && valued) {
            syncDelay = arguments.at(++index).toInt();
        } else if (argument == u"--kill-after"_s && valued) {
            killAfter = arguments.at(++index).toInt();
        } else {
            return usage();
        }
    }
    if ((holdRename && !finish) || ((syncDelay > 0 || killAfter > 0) && pace <= 0))
        return usage();
#ifdef Q_OS_WIN
    journalFolder = folder;
#else
    ::getrlimit(RLIMIT_FSIZE, &limitAtStart);
#endif
    // As the window program does: the limit makes writes fail with EFBIG
    // instead of ending the program.
    FileSystem::ignoreFileSizeSignal();
    if (syncDelay > 0)
        FileSystemFaults::delay(FileSystemFaults::Step::SyncFile, folder, syncDelay);

    RecordingView view;
    view.form = 3;
    view.subjectNameText = u"Ковалёва Н. Н."_s;
    view.subjectJobText = u"Главный бухгалтер"_s;
    view.assessorNameText = u"Орлов О. О."_s;
    view.assessorJobText = u"Бухгалтер"_s;
    AssessmentController controller(view);
    // Sealed, as the window program's, when a practitioner's key is given.
    std::unique_ptr<ResultsStore> store = ResultsStore::open(folder);
    if (QString problem; !PractitionerKey::sealFor(*store, problem)) {
        std::fprintf(stderr, "resultsdriver: %s\n", qPrintable(problem));
        return 2;
    }
    ResultsKeeper keeper(std::move(store));
    ResultsSaver saver(keeper, view);
    controller.setObserver(&saver);

    controller.cbFormChange();
    controller.BtnEnterClick();
    // The journal is made by the keeper's writer; the test starts once told.
    keeper.waitForWrites();
    if (controller.state().stage != AssessmentStage::Test) {
        std::printf("not started: %s\n", qPrintable(view.caption));
        return 1;
    }
    std::printf("started %s\n", qPrintable(keeper.record().id));
    std::fflush(stdout);

    if (pace > 0) {
        QElapsedTimer clock;
        clock.start();
        // An answer given and its line "shown" go together: a kill between
        // the two would find an answer kept that was never told as shown.
        std::mutex showing;
        if (killAfter > 0) {
            QThread *killer = QThread::create([&clock, &showing, killAfter] {
                QThread::msleep(ulong(std::max<qint64>(0, killAfter - clock.elapsed())));
                showing.lock();
                std::printf("killed %lld\n", clock.elapsed());
                std::fflush(stdout);
                std::_Exit(9);
            });
            killer->start();
        }
        for (int item = 1; item <= count; ++item) {
            {
                const std::lock_guard lock(showing);
                if (item > 1)
                    controller.bbContinueClick();
                view.clickAnswerButton(item % 7 + 1);
                controller.sbAnswerSelectClick();
                std::printf("shown %d %lld\n", item, clock.elapsed());
                std::fflush(stdout);
            }
            const qint64 next = qint64(item) * pace - clock.elapsed();
            if (next > 0)
                QThread::msleep(ulong(next));
        }
        for (;;)
            QThread::sleep(60);
    }

    for (int item = 1; item <= count; ++item) {
        const bool failing = item >= failFrom && item < failFrom + failCount;
        if (failing)
            failJournalWrites(QFileInfo(keeper.journalPath()).size());
        if (item > 1)
            controller.bbContinueClick();
        if (item == count) {
            view.clickAnswerButton(1);
            controller.sbAnswerSelectClick();
        }
        view.clickAnswerButton(item % 7 + 1);
        controller.sbAnswerSelectClick();
        // An answer counts as given once it is on the disk, a few milliseconds on.
        keeper.waitForWrites();
        if (failing)
            stopFailing();
        std::printf("answered %d%s\n", item, keeper.hasUnsavedAnswers() ? " (unsaved)" : "");
        std::fflush(stdout);
    }
    if (finish) {
        if (holdRename) {
            FileSystemFaults::hold(folder, FileSystemFaults::Step::Rename);
            std::printf("finishing\n");
            std::fflush(stdout);
        }
        controller.bbContinueClick();
        // The record is written by the keeper's writer.
        keeper.waitForWrites();
        std::printf("finished: %s\n", qPrintable(view.caption));
        controller.setObserver(nullptr);
        return keeper.hasUnsavedAnswers() ? 1 : 0;
    }
#ifdef Q_OS_WIN
    return app.exec();
#else
    for (;;)
        pause();
#endif
}
