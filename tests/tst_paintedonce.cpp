// SPDX-License-Identifier: GPL-3.0-or-later
// The test page's widgets that paint a kept picture of themselves look exactly
// as the plain Qt widgets do, and a change of text, colour or state shows at
// once: no picture of an earlier look is painted again.

#include "ui/PaintedGroupBox.h"
#include "ui/PaintedPushButton.h"
#include "ui/StatusLabel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using Change = std::function<void(QWidget *)>;

// The largest difference of one colour channel between two pictures of the
// same size; -1 when their sizes differ. Drawing into a picture first rounds
// half-transparent edges by a step at most.
int difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            largest = std::max({ largest, std::abs(p.red() - q.red()),
                std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue()) });
        }
    }
    return largest;
}

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Paints a push button's change of state as the Windows style does: the
// first picture after the change shows the look the button had before, and
// the next ones, asked for by the style itself, its own. Like Qt's styles it
// animates only the object an option names.
class TransitionStyle : public QProxyStyle
{
public:
    TransitionStyle()
        : QProxyStyle(u"Fusion"_s)
    { }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
        const QWidget *widget) const override
    {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        QObject *object = option->styleObject;
        if (element != CE_PushButton || !button || !object) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const QVariant before = object->property("transitionFrom");
        object->setProperty("transitionFrom", int(option->state));
        if (!before.isValid() || before.toInt() == int(option->state)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton from = *button;
        from.state = QStyle::State(before.toInt());
        QProxyStyle::drawControl(element, &from, painter, widget);
        if (auto *animated = qobject_cast<QWidget *>(object))
            QTimer::singleShot(0, animated, qOverload<>(&QWidget::update));
    }
};

} // namespace

class tst_PaintedOnce : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void looksAsThePlainWidget_data();
    void looksAsThePlainWidget();
    void buttonSettlesWhereTheStyleAnimates_data();
    void buttonSettlesWhereTheStyleAnimates();
};

void tst_PaintedOnce::looksAsThePlainWidget_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Change>("change");

    const QString label = u"label"_s;
    const QString button = u"button"_s;
    const QString group = u"group"_s;
    QTest::newRow("status text") << label << Change([](QWidget *w) {
        static_cast<QLabel *>(w)->setText(u"Для оценки используйте клавиши."_s);
    });
    QTest::newRow("status colour")
        << label << Change([](QWidget *w) { setColour(w, QPalette::WindowText, Qt::red); });
    QTest::newRow("status font") << label << Change([](QWidget *w) {
        QFont font = w->font();
        font.setPixelSize(font.pixelSize() + 5);
        w->setFont(font);
    });
    QTest::newRow("status resized") << label << Change([](QWidget *w) { w->resize(300, 30); });
    QTest::newRow("button disabled") << button << Change([](QWidget *w) { w->setEnabled(false); });
    QTest::newRow("button text") << button << Change([](QWidget *w) {
        static_cast<QPushButton *>(w)->setText(u"Esc - Выход"_s);
    });
    QTest::newRow("button text colour")
        << button << Change([](QWidget *w) { setColour(w, QPalette::ButtonText, Qt::red); });
    QTest::newRow("button down") << button << Change([](QWidget *w) {
        static_cast<QPushButton *>(w)->setDown(true);
    });
    QTest::newRow("group caption")
        << group
        << Change([](QWidget *w) { static_cast<QGroupBox *>(w)->setTitle(u"Панель вопросов"_s); });
    QTest::newRow("group focused") << group << Change([](QWidget *w) { w->setFocus(); });
    QTest::newRow("group disabled") << group << Change([](QWidget *w) { w->setEnabled(false); });
}

void tst_PaintedOnce::looksAsThePlainWidget()
{
    QFETCH(QString, kind);
    QFETCH(Change, change);

    QWidget window;
    window.resize(900, 300);
    QFont font = window.font();
    font.setPixelSize(17);
    window.setFont(font);
    QWidget *painted = nullptr;
    QWidget *plain = nullptr;
    if (kind == u"label"_s) {
        const QString text = u"Для перехода к следующему пункту нажмите кнопку Продолжение."_s;
        painted = new StatusLabel(text, &window);
        plain = new QLabel(text, &window);
        for (auto *label : { static_cast<QLabel *>(painted), static_cast<QLabel *>(plain) })
            label->setAlignment(Qt::AlignCenter);
        painted->setGeometry(0, 0, 600, 22);
        plain->setGeometry(0, 100, 600, 22);
    } else if (kind == u"button"_s) {
        painted = new PaintedPushButton(u"Enter - Продолжение"_s, &window);
        plain = new QPushButton(u"Enter - Продолжение"_s, &window);
        painted->setGeometry(10, 10, 222, 30);
        plain->setGeometry(10, 110, 222, 30);
    } else {
        painted = new PaintedGroupBox(u"Шкала"_s, &window);
        plain = new QGroupBox(u"Шкала"_s, &window);
        for (QWidget *box : { painted, plain })
            box->setFocusPolicy(Qt::StrongFocus);
        painted->setGeometry(10, 10, 400, 80);
        plain->setGeometry(10, 110, 400, 80);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto compare = [&] {
        const QImage ours = window.grab(painted->geometry()).toImage();
        const QImage theirs = window.grab(plain->geometry()).toImage();
        return difference(ours, theirs);
    };
    // Painted once as it is first, so that a kept picture of that look exists.
    QCOMPARE_LE(compare(), 1);
    QCOMPARE_GE(compare(), 0);
    change(painted);
    change(plain);
    if (kind == u"group"_s && painted->hasFocus()) {
        // One widget has the focus at a time; each is compared while it has it.
        const QImage ours = window.grab(painted->geometry()).toImage();
        plain->setFocus();
        const QImage theirs = window.grab(plain->geometry()).toImage();
        QCOMPARE_LE(difference(ours, theirs), 1);
        QCOMPARE_GE(difference(ours, theirs), 0);
        return;
    }
    const int now = compare();
    QCOMPARE_LE(now, 1);
    QCOMPARE_GE(now, 0);
}

void tst_PaintedOnce::buttonSettlesWhereTheStyleAnimates_data()
{
    QTest::addColumn<Change>("before");
    QTest::addColumn<Change>("change");

    const Change nothing = [](QWidget *) {};
    const Change down = [](QWidget *w) { static_cast<QPushButton *>(w)->setDown(true); };
    const Change up = [](QWidget *w) { static_cast<QPushButton *>(w)->setDown(false); };
    QTest::newRow("pressed") << nothing << down;
    // An answer button clicked on one item, raised for the next.
    QTest::newRow("raised after a press") << down << up;
    QTest::newRow("disabled") << nothing << Change([](QWidget *w) { w->setEnabled(false); });
}

// A style that animates a change of state paints the look before it first; no
// picture of that passing look is kept for the state the button is in.
void tst_PaintedOnce::buttonSettlesWhereTheStyleAnimates()
{
    QFETCH(Change, before);
    QFETCH(Change, change);

    TransitionStyle style;
    QWidget window;
    window.resize(400, 200);
    auto *painted = new PaintedPushButton(u"5"_s, &window);
    auto *plain = new QPushButton(u"5"_s, &window);
    painted->setGeometry(10, 10, 40, 40);
    plain->setGeometry(10, 110, 40, 40);
    for (QWidget *button : { static_cast<QWidget *>(painted), static_cast<QWidget *>(plain) }) {
        button->setStyle(&style);
        before(button);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto look = [&](QWidget *button) { return window.grab(button->geometry()).toImage(); };
    look(painted);
    look(plain);

    change(painted);
    change(plain);
    // The plain button shows the passing look once, then its own for good.
    const QImage passing = look(plain);
    QTRY_COMPARE_NE(difference(look(plain), passing), 0);
    const QImage settled = look(plain);
    QCOMPARE(difference(look(plain), settled), 0);
    QCOMPARE_LE(difference(look(painted), settled), 1);
    QCOMPARE_GE(difference(look(painted), settled), 0);
}

QTEST_MAIN(tst_PaintedOnce)
#include "tst_paintedonce.moc"
