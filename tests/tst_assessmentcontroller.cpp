#include "AssessmentController.h"
#include "RecordingView.h"
#include "Resource.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

class tst_AssessmentController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeSelfAssessmentByKeys();
};

void tst_AssessmentController::wholeSelfAssessmentByKeys()
{
    RecordingView view;
    AssessmentController controller(view);
    view.form = 0;
    controller.cbFormChange();
    view.subjectNameText = u"Иванов И.И."_s;
    view.subjectJobText = u"Начальник отдела"_s;
    controller.FormKeyDown(VirtualKey::Return);
    QCOMPARE(controller.state().stage, AssessmentStage::Test);
    QCOMPARE(view.caption, u"KVIR.QEL - Самооценка"_s);
    for (int item = 1; item <= Resource::ItemCount; ++item) {
        QCOMPARE(controller.state().CurrentItem, item);
        controller.FormKeyDown(VirtualKey::Digit1 + (item % 7));
        controller.FormKeyDown(VirtualKey::Return);
    }
    QCOMPARE(controller.state().stage, AssessmentStage::Finished);
    QCOMPARE(controller.state().CurrentItem, 146);
    QVERIFY(view.closingMessage);
}

QTEST_GUILESS_MAIN(tst_AssessmentController)
#include "tst_assessmentcontroller.moc"
