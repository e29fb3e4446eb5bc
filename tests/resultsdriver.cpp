// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the window program that a test can kill: it starts an
// assessment of a colleague with results kept under the data location, answers
// the first N items (item n gets n % 7 + 1; the last one is answered 1 first
// and then changed), prints "answered n" after each answer has been recorded,
// and then waits to be killed.
#include "AssessmentController.h"
#include "RecordStore.h"
#include "RecordingView.h"
#include "ResultsKeeper.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kvirqel"_s);
    // Never outlive a test that lost track of us.
    QTimer::singleShot(std::chrono::minutes(2), [] { std::_Exit(3); });

    const QStringList arguments = QCoreApplication::arguments();
    const int count = arguments.value(1).toInt();
    if (count < 1 || count > 145) {
        std::fputs("usage: resultsdriver N (1 to 145)\n", stderr);
        return 2;
    }

    RecordingView view;
    view.form = 3;
    view.subjectNameText = u"Ковалёва Н. Н."_s;
    view.subjectJobText = u"Главный бухгалтер"_s;
    view.assessorNameText = u"Орлов О. О."_s;
    view.assessorJobText = u"Бухгалтер"_s;
    AssessmentController controller(view);
    ResultsKeeper keeper(RecordStore::defaultDirectory(), view);
    controller.setObserver(&keeper);

    controller.cbFormChange();
    controller.BtnEnterClick();
    std::printf("started %s\n", qPrintable(keeper.record().id));
    std::fflush(stdout);

    for (int item = 1; item <= count; ++item) {
        if (item > 1)
            controller.bbContinueClick();
        if (item == count) {
            view.clickAnswerButton(1);
            controller.sbAnswerSelectClick();
        }
        view.clickAnswerButton(item % 7 + 1);
        controller.sbAnswerSelectClick();
        std::printf("answered %d\n", item);
        std::fflush(stdout);
    }
    return app.exec();
}
