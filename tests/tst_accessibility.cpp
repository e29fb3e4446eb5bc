// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology is told of the program's controls, read back the
// way a screen reader's bridge reads it: through QAccessible.
#include "app/ArtworkResources.h"
#include "content/Resource.h"
#include "ui/AnswerButton.h"
#include "ui/TAboutBox.h"
#include "ui/TForm1.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

QAccessibleInterface *accessible(QWidget *widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *face = accessible(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor &colour)
{
    auto channel
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The face of an answer button as drawn: the colour of a point left of its
// digit, halfway down.
QColor faceOf(QPushButton *button)
{
    const QImage image = button->grab().toImage();
    return image.pixelColor(image.width() / 6, image.height() / 2);
}

// How many drawn pixels of a button are close to `colour`.
int pixelsNear(QPushButton *button, const QColor &colour)
{
    const QImage image = button->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40
                && std::abs(pixel.green() - colour.green()) < 40
                && std::abs(pixel.blue() - colour.blue()) < 40)
                ++count;
        }
    }
    return count;
}

struct Program
{
    Program()
    {
        Form1.setAboutBox(&AboutBox);
        Form1.setControlVisible(ViewControl::gbForm, true);
        Form1.show();
        if (!QTest::qWaitForWindowActive(&Form1))
            qWarning("the window did not become active");
    }

    template <typename T = QWidget> T *find(const QString &name)
    {
        T *widget = Form1.findChild<T *>(name);
        if (!widget)
            widget = AboutBox.findChild<T *>(name);
        return widget;
    }

    // Each says which widget is missing, and returns false, rather than crash.
    template <typename T> T *found(const QString &name)
    {
        T *widget = find<T>(name);
        if (!widget)
            qWarning("%s missing", qPrintable(name));
        return widget;
    }

    [[nodiscard]] bool chooseForm(int form)
    {
        auto *cbForm = found<QComboBox>(u"cbForm"_s);
        if (cbForm)
            cbForm->setCurrentIndex(form);
        return cbForm;
    }

    [[nodiscard]] bool startSelfAssessment()
    {
        auto *name = found<QLineEdit>(u"edSubjectName"_s);
        auto *job = found<QLineEdit>(u"edSubjectJob"_s);
        auto *enter = found<QPushButton>(u"BtnEnter"_s);
        if (!chooseForm(0) || !name || !job || !enter)
            return false;
        name->setText(u"Иванов И.И."_s);
        job->setText(u"Инженер"_s);
        enter->click();
        return true;
    }

    QPushButton *answer(int n) { return find<QPushButton>(u"sbAnswer%1"_s.arg(n)); }

    TForm1 Form1;
    TAboutBox AboutBox { Form1.findChild<QWidget *>(u"gbForm"_s), &Form1 };
};

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void controls_data();
    void controls();
    void labelsTiedToTheirControls_data();
    void labelsTiedToTheirControls();
    void detailEditsToldApart_data();
    void detailEditsToldApart();
    void formsSayWhoRatesWhom_data();
    void formsSayWhoRatesWhom();
    void answerButtonsAreOneGroupOfRadioButtons();
    void newItemAnnounced();
    void chosenAnswerStandsOut_data();
    void chosenAnswerStandsOut();
};

void tst_Accessibility::initTestCase()
{
    initArtworkResources();
}

// Every control of the start page, the test page and the About dialog is
// announced by a name of its own in the right role, and those whose keys or
// purpose the caption does not tell have a description. The detail edits are
// named for the form of row "form"; the test page's controls are looked at
// once a test has started, as the page is built then.
constexpr int OnTestPage = -2;

void tst_Accessibility::controls_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("described");

    const int group = QAccessible::Grouping;
    const int button = QAccessible::Button;
    const int edit = QAccessible::EditableText;
    const int label = QAccessible::StaticText;
    QTest::newRow("gbForm") << -1 << u"gbForm"_s << group << u"Укажите форму оценки"_s << true;
    QTest::newRow("cbForm") << -1 << u"cbForm"_s << int(QAccessible::ComboBox) << u"Форма оценки"_s
                            << true;
    QTest::newRow("self: subject name")
        << 0 << u"edSubjectName"_s << edit << u"Ваши фамилия и инициалы"_s << false;
    QTest::newRow("self: subject job")
        << 0 << u"edSubjectJob"_s << edit << u"Ваша должность"_s << false;
    QTest::newRow("self: subject group")
        << 0 << u"gbSubject"_s << group << u"Ваши данные"_s << false;
    QTest::newRow("other: subject name")
        << 1 << u"edSubjectName"_s << edit << u"Фамилия и инициалы оцениваемого"_s << false;
    QTest::newRow("other: subject job")
        << 2 << u"edSubjectJob"_s << edit << u"Должность оцениваемого"_s << false;
    QTest::newRow("other: subject group")
        << 3 << u"gbSubject"_s << group << u"Данные оцениваемого"_s << false;
    QTest::newRow("other: assessor name")
        << 1 << u"edAssessorName"_s << edit << u"Ваши фамилия и инициалы"_s << false;
    QTest::newRow("other: assessor job")
        << 3 << u"edAssessorJob"_s << edit << u"Ваша должность"_s << false;
    QTest::newRow("other: assessor group")
        << 1 << u"gbAssessor"_s << group << u"Ваши данные"_s << false;
    QTest::newRow("name label") << 1 << u"lbSubjectName"_s << label << u"Фамилия И.О."_s << false;
    QTest::newRow("BtnEnter") << 0 << u"BtnEnter"_s << button << u"Enter — Ввод"_s << true;
    QTest::newRow("BtnExit") << 0 << u"BtnExit"_s << button << u"Esc — Выход"_s << true;
    QTest::newRow("gbInstr") << OnTestPage << u"gbInstr"_s << group << u"Инструкция"_s << false;
    QTest::newRow("mInstruction") << OnTestPage << u"mInstruction"_s << edit << u"Инструкция"_s
                                  << false;
    QTest::newRow("mQuestion") << OnTestPage << u"mQuestion"_s << edit
                               << u"Высказывание 1\u00A0из\u00A0145"_s << true;
    QTest::newRow("gbAnswer") << OnTestPage << u"gbAnswer"_s << group << u"Шкала"_s << true;
    QTest::newRow("scale axis") << OnTestPage << u"shAxis"_s << int(QAccessible::Client)
                                << u"Ось шкалы"_s << false;
    QTest::newRow("scale tick 4") << OnTestPage << u"shTick4"_s << int(QAccessible::Client)
                                  << u"Деление 4"_s << false;
    QTest::newRow("scale end 1") << OnTestPage << u"lbCompletelyFalse"_s << label
                                 << u"Совершенно неверно"_s << true;
    QTest::newRow("scale end 7") << OnTestPage << u"lbCompletelyTrue"_s << label
                                 << u"Совершенно верно"_s << true;
    QTest::newRow("bbContinue") << OnTestPage << u"bbContinue"_s << button
                                << u"Enter — Продолжение"_s << true;
    QTest::newRow("sbShotInstr") << OnTestPage << u"sbShotInstr"_s << int(QAccessible::StatusBar)
                                 << u"Подсказка"_s << false;
    QTest::newRow("About icon") << -1 << u"AppIcon"_s << int(QAccessible::Graphic)
                                << u"Значок программы"_s << false;
    QTest::newRow("About OK") << -1 << u"OKButton"_s << button << u"OK"_s << true;
}

void tst_Accessibility::controls()
{
    QFETCH(int, form);
    QFETCH(QString, object);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, described);

    Program program;
    if (form == OnTestPage)
        QVERIFY(program.startSelfAssessment());
    else if (form >= 0)
        QVERIFY(program.chooseForm(form));
    QWidget *widget = program.find(object);
    QVERIFY2(widget, qPrintable(object + u" missing"_s));
    QAccessibleInterface *face = accessible(widget);
    QVERIFY(face && face->isValid());
    QCOMPARE(face->role(), QAccessible::Role(role));
    QCOMPARE(face->text(QAccessible::Name), name);
    if (described)
        QVERIFY2(!face->text(QAccessible::Description).isEmpty(), "no description");
}

// A screen reader names a control also by what labels it: each details edit
// by the label above it, the form combo by its group (on Linux the combo's own
// name is the text in it, as for any editable combo).
void tst_Accessibility::labelsTiedToTheirControls_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("label");
    QTest::newRow("subject name") << u"edSubjectName"_s << u"lbSubjectName"_s;
    QTest::newRow("subject job") << u"edSubjectJob"_s << u"lbSubjectJob"_s;
    QTest::newRow("assessor name") << u"edAssessorName"_s << u"lbAssessorName"_s;
    QTest::newRow("assessor job") << u"edAssessorJob"_s << u"lbAssessorJob"_s;
    QTest::newRow("form combo") << u"cbForm"_s << u"gbForm"_s;
}

void tst_Accessibility::labelsTiedToTheirControls()
{
    QFETCH(QString, object);
    QFETCH(QString, label);

    Program program;
    QVERIFY(program.chooseForm(1));
    QAccessibleInterface *face = accessible(program.find(object));
    QAccessibleInterface *labelFace = accessible(program.find(label));
    QVERIFY2(face && labelFace, "control or label missing");
    QStringList labels;
    for (const auto &relation : face->relations(QAccessible::Label))
        labels << relation.first->object()->objectName();
    QVERIFY2(labels.contains(label), qPrintable(labels.join(u", "_s)));
}

// In every form the edits a participant can reach have four different names
// (two in a self-assessment), none of them only the caption of its group.
void tst_Accessibility::detailEditsToldApart_data()
{
    QTest::addColumn<QList<int>>("forms");
    QTest::addColumn<int>("edits");
    QTest::newRow("Самооценка") << QList<int> { 0 } << 2;
    QTest::newRow("Оценка руководителя") << QList<int> { 1 } << 4;
    QTest::newRow("Оценка подчиненного") << QList<int> { 2 } << 4;
    QTest::newRow("Оценка коллеги") << QList<int> { 3 } << 4;
    QTest::newRow("Оценка коллеги, then Самооценка") << QList<int> { 3, 0 } << 2;
    QTest::newRow("Самооценка, then Оценка руководителя") << QList<int> { 0, 1 } << 4;
}

void tst_Accessibility::detailEditsToldApart()
{
    QFETCH(QList<int>, forms);
    QFETCH(int, edits);

    Program program;
    for (int form : forms)
        QVERIFY(program.chooseForm(form));
    QSet<QString> names;
    for (const QString &object :
        { u"edSubjectName"_s, u"edSubjectJob"_s, u"edAssessorName"_s, u"edAssessorJob"_s }) {
        auto *edit = program.find<QLineEdit>(object);
        QVERIFY2(edit, qPrintable(object + u" missing"_s));
        if (!edit->isVisible())
            continue;
        const QString name = accessibleName(edit);
        QVERIFY2(!name.isEmpty(), qPrintable(object));
        auto *group = qobject_cast<QGroupBox *>(edit->parentWidget());
        QVERIFY(group);
        QVERIFY2(name != group->title(), qPrintable(object + u": "_s + name));
        names.insert(name);
    }
    QCOMPARE(names.size(), edits);
}

// The form names read either way round ("Оценка руководителя": the boss's
// rating, or a rating of the boss?), so each item says who rates whom, in its
// tooltip and to a screen reader reading the open list; the names stay as
// they are. A subordinate rating their boss fills in form 1, which the
// comparison counts under the subordinates; the boss rating a subordinate
// fills in form 2.
void tst_Accessibility::formsSayWhoRatesWhom_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("explanation");
    QTest::newRow("self") << 0 << u"Самооценка"_s << u"Вы оцениваете себя"_s;
    QTest::newRow("subordinate rates the boss")
        << 1 << u"Оценка руководителя"_s << u"Вы подчиненный и оцениваете своего руководителя"_s;
    QTest::newRow("boss rates a subordinate")
        << 2 << u"Оценка подчиненного"_s << u"Вы руководитель и оцениваете своего подчиненного"_s;
    QTest::newRow("colleague") << 3 << u"Оценка коллеги"_s << u"Вы оцениваете коллегу"_s;
}

void tst_Accessibility::formsSayWhoRatesWhom()
{
    QFETCH(int, form);
    QFETCH(QString, text);
    QFETCH(QString, explanation);

    Program program;
    auto *combo = program.find<QComboBox>(u"cbForm"_s);
    QVERIFY2(combo, "cbForm missing");
    QCOMPARE(combo->itemText(form), text);
    const QString tip = combo->itemData(form, Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(explanation), qPrintable(tip));

    // The open list, as a screen reader's bridge walks it.
    QTest::keyClick(combo, Qt::Key_F4);
    QTRY_VERIFY(combo->view()->isVisible());
    QAccessibleInterface *list = accessible(combo->view());
    QVERIFY(list);
    QAccessibleInterface *item = nullptr;
    for (int index = 0; index < list->childCount() && !item; ++index) {
        QAccessibleInterface *child = list->child(index);
        if (child && child->text(QAccessible::Name) == text)
            item = child;
    }
    QVERIFY2(item, "the form is not in the open list");
    QCOMPARE(item->text(QAccessible::Description), tip);
    combo->hidePopup();

    // The closed combo tells the direction of the two forms that read both
    // ways while none is chosen, and of the one chosen once it is.
    const QString whole = accessible(combo)->text(QAccessible::Description);
    QVERIFY2(whole.contains(u"руководителя (вы его подчиненный)"_s)
            && whole.contains(u"подчиненного (вы его руководитель)"_s),
        qPrintable(whole));
    QCOMPARE(combo->toolTip(), whole);
    QVERIFY(program.chooseForm(form));
    QCOMPARE(accessible(combo)->text(QAccessible::Description), tip);
    QCOMPARE(combo->toolTip(), tip);
}

// The seven are radio buttons, not check boxes, named with their digit, the
// ends with their meaning; a digit key checks one and unchecks the others,
// and Continue leaves all seven unchecked.
void tst_Accessibility::answerButtonsAreOneGroupOfRadioButtons()
{
    Program program;
    QVERIFY(program.startSelfAssessment());
    QCOMPARE(program.Form1.Tag(), 2);

    for (int n = 1; n <= 7; ++n) {
        QAccessibleInterface *face = accessible(program.answer(n));
        QVERIFY2(face, qPrintable(u"sbAnswer%1 missing"_s.arg(n)));
        QCOMPARE(face->role(), QAccessible::RadioButton);
        const QString name = face->text(QAccessible::Name);
        QVERIFY2(name.startsWith(QString::number(n)), qPrintable(name));
        QVERIFY2(face->text(QAccessible::Description).contains(u"Клавиша %1"_s.arg(n)),
            qPrintable(face->text(QAccessible::Description)));
        QVERIFY(!face->state().checked);
    }
    QVERIFY(accessibleName(program.answer(1)).contains(u"совершенно неверно"_s));
    QVERIFY(accessibleName(program.answer(7)).contains(u"совершенно верно"_s));
    QVERIFY(!accessibleName(program.answer(4)).contains(u"верно"_s));

    QTest::keyClick(&program.Form1, Qt::Key_5);
    for (int n = 1; n <= 7; ++n)
        QCOMPARE(accessible(program.answer(n))->state().checked, n == 5);
    QTest::mouseClick(program.answer(2), Qt::LeftButton);
    for (int n = 1; n <= 7; ++n)
        QCOMPARE(accessible(program.answer(n))->state().checked, n == 2);
    QTest::keyClick(&program.Form1, Qt::Key_Return);
    for (int n = 1; n <= 7; ++n)
        QVERIFY(!accessible(program.answer(n))->state().checked);
}

// Each new item renames the question memo with its number, which Qt sends
// out as a name change: at the start, on Continue, at the second part's first
// item; Enter without an answer and the finish leave it as it was.
void tst_Accessibility::newItemAnnounced()
{
    Program program;
    auto itemName = [](int item) { return u"Высказывание %1\u00A0из\u00A0145"_s.arg(item); };

    QVERIFY(program.startSelfAssessment());
    auto *mQuestion = program.find<QPlainTextEdit>(u"mQuestion"_s);
    QVERIFY2(mQuestion, "mQuestion missing");
    auto *gbAnswer = program.find(u"gbAnswer"_s);
    QVERIFY2(gbAnswer, "gbAnswer missing");
    QCOMPARE(accessibleName(mQuestion), itemName(1));
    QCOMPARE(QApplication::focusWidget(), gbAnswer);
    QTest::keyClick(&program.Form1, Qt::Key_Return);
    QCOMPARE(accessibleName(mQuestion), itemName(1));
    for (int item = 1; item < Resource::ItemCount; ++item) {
        QTest::keyClick(&program.Form1, Qt::Key_4);
        QTest::keyClick(&program.Form1, Qt::Key_Return);
        QCOMPARE(accessibleName(mQuestion), itemName(item + 1));
        // The text is the memo's value, read after its new name, and it
        // leads the description of the scale, which has the focus.
        QCOMPARE(accessible(mQuestion)->text(QAccessible::Value), mQuestion->toPlainText());
        QVERIFY(accessible(gbAnswer)
                    ->text(QAccessible::Description)
                    .startsWith(Resource::itemText(item + 1).simplified() + u" — "_s));
    }
    QTest::keyClick(&program.Form1, Qt::Key_4);
    QTest::keyClick(&program.Form1, Qt::Key_Return);
    QCOMPARE(program.Form1.Tag(), 4);
    QCOMPARE(accessibleName(mQuestion), itemName(145));
}

// The chosen button's face differs from the unchosen ones by at least 3:1 in
// luminance, whatever the hue, and its red digit stands at least 3:1 against
// it; the unchosen ones keep black digits on their light faces.
void tst_Accessibility::chosenAnswerStandsOut_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("1 by key") << 1 << true;
    QTest::newRow("4 by click") << 4 << false;
    QTest::newRow("7 by key") << 7 << true;
}

void tst_Accessibility::chosenAnswerStandsOut()
{
    QFETCH(int, chosen);
    QFETCH(bool, byKey);

    Program program;
    QVERIFY(program.startSelfAssessment());
    QVERIFY(program.answer(chosen));
    if (byKey)
        QTest::keyClick(&program.Form1, Qt::Key(Qt::Key_0 + chosen));
    else
        QTest::mouseClick(program.answer(chosen), Qt::LeftButton);
    QVERIFY(program.answer(chosen)->isChecked());

    const QColor red = program.answer(chosen)->palette().color(QPalette::ButtonText);
    QCOMPARE(red, QColor(Qt::red));
    const QColor chosenFace = faceOf(program.answer(chosen));
    QVERIFY2(contrast(chosenFace, red) >= 3.0,
        qPrintable(u"digit on chosen face %1"_s.arg(contrast(chosenFace, red))));
    // The digit is drawn, in red, on that face.
    QVERIFY(pixelsNear(program.answer(chosen), red) > 20);

    for (int n = 1; n <= 7; ++n) {
        if (n == chosen)
            continue;
        QPushButton *other = program.answer(n);
        const QColor face = faceOf(other);
        QVERIFY2(contrast(chosenFace, face) >= 3.0,
            qPrintable(u"chosen face against %1: %2"_s.arg(n).arg(contrast(chosenFace, face))));
        const QColor digit = other->palette().color(QPalette::ButtonText);
        QCOMPARE(digit, QColor(Qt::black));
        QVERIFY2(contrast(face, digit) >= 4.5, qPrintable(u"digit %1 on its face"_s.arg(n)));
        QVERIFY(pixelsNear(other, red) == 0);
    }
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
