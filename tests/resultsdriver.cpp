// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the window program that a test can kill: it starts an
// assessment of a colleague with results kept under the data location (or in
// the folder given with --results), answers the first N items (item n gets
// n % 7 + 1; the last one is answered 1 first and then changed), prints
// "answered n" after each answer has been recorded, and then waits to be
// killed.
//
//   resultsdriver N [--results DIR] [--fail-journal FROM COUNT] [--finish]
//
// --fail-journal makes the journal's writes fail for COUNT answers from item
// FROM on, as a full disk would: a file size limit at the journal's size
// (Windows has no such limit: there the file-system layer fails them instead).
// --finish (with N = 145) continues past the last item and ends the program
// once the record has been written, printing "finished" and the caption.
#include "AssessmentController.h"
#include "FileSystemFaults.h"
#include "RecordStore.h"
#include "RecordingView.h"
#include "ResultsKeeper.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

int usage()
{
    std::fputs("usage: resultsdriver N (1 to 145) [--results DIR] [--fail-journal FROM COUNT] "
               "[--finish]\n",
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
    QString folder = RecordStore::defaultDirectory();
    int failFrom = 0;
    int failCount = 0;
    bool finish = false;
    for (qsizetype index = 2; index < arguments.size(); ++index) {
        if (arguments.at(index) == u"--results"_s && index + 1 < arguments.size()) {
            folder = arguments.at(++index);
        } else if (arguments.at(index) == u"--fail-journal"_s && index + 2 < arguments.size()) {
            failFrom = arguments.at(++index).toInt();
            failCount = arguments.at(++index).toInt();
        } else if (arguments.at(index) == u"--finish"_s && count == 145) {
            finish = true;
        } else {
            return usage();
        }
    }
#ifdef Q_OS_WIN
    journalFolder = folder;
#else
    // The limit makes writes fail with EFBIG instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &limitAtStart);
#endif

    RecordingView view;
    view.form = 3;
    view.subjectNameText = u"Ковалёва Н. Н."_s;
    view.subjectJobText = u"Главный бухгалтер"_s;
    view.assessorNameText = u"Орлов О. О."_s;
    view.assessorJobText = u"Бухгалтер"_s;
    AssessmentController controller(view);
    ResultsKeeper keeper(folder, view);
    controller.setObserver(&keeper);

    controller.cbFormChange();
    controller.BtnEnterClick();
    if (controller.state().stage != AssessmentStage::Test) {
        std::printf("not started: %s\n", qPrintable(view.caption));
        return 1;
    }
    std::printf("started %s\n", qPrintable(keeper.record().id));
    std::fflush(stdout);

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
        controller.bbContinueClick();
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
