// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/KeyboardLayout.h"

#include <QtTest/QtTest>

#include <QGuiApplication>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

// Runs on the xcb platform under an Xvfb of its own (run-in-xvfb.sh). The
// keyboard map is set and read back with outside tools, as the user's desktop
// would have it.
class tst_KeyboardLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void switchesToTheRussianGroup_data();
    void switchesToTheRussianGroup();

private:
    static QString run(const QString &program, const QStringList &arguments);
};

// Gives back what the tool printed, trimmed. On failure it gives "failed" instead, so a caller
// that expects an empty string or a group number sees its comparison fail, with the tool's own
// message in the log.
QString tst_KeyboardLayout::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished() is also false when the program could not be started, so a missing tool
    // ends here too, as does one still running after 10 seconds.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(u' ')
                             << "failed:" << process.readAllStandardError();
        return u"failed"_s;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

void tst_KeyboardLayout::initTestCase()
{
    // A skip in initTestCase() skips the test functions as well, so no row runs on another
    // platform.
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs a real X server: run through run-in-xvfb.sh");
}

void tst_KeyboardLayout::switchesToTheRussianGroup_data()
{
    QTest::addColumn<QString>("layouts");
    QTest::addColumn<QString>("variants");
    // Groups count from 0 in the order of the layout list: in "us,de,ru", de is 1 and ru is 2.
    QTest::addColumn<int>("groupBefore");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<int>("groupAfter");

    QTest::newRow("us,ru from us") << u"us,ru"_s << QString() << 0 << true << 1;
    QTest::newRow("ru,us from us") << u"ru,us"_s << QString() << 1 << true << 0;
    QTest::newRow("us,de,ru from de") << u"us,de,ru"_s << QString() << 1 << true << 2;
    // Nothing has to change here, yet the call still reports true: the result says that the
    // Russian group is active, not that it moved.
    QTest::newRow("us,ru already ru") << u"us,ru"_s << QString() << 1 << true << 1;
    // Variants pair with layouts by position: the empty entry before the comma leaves us plain,
    // and phonetic goes to ru.
    QTest::newRow("phonetic Russian variant") << u"us,ru"_s << u",phonetic"_s << 0 << true << 1;
    // Cyrillic, but not Russian: the layout stays as it was.
    QTest::newRow("us,ua from ua") << u"us,ua"_s << QString() << 1 << false << 1;
    QTest::newRow("us,de from de") << u"us,de"_s << QString() << 1 << false << 1;
    QTest::newRow("us only") << u"us"_s << QString() << 0 << false << 0;
}

void tst_KeyboardLayout::switchesToTheRussianGroup()
{
    QFETCH(QString, layouts);
    QFETCH(QString, variants);
    QFETCH(int, groupBefore);
    QFETCH(bool, switched);
    QFETCH(int, groupAfter);

    const QString tool = QStringLiteral(KVIR_XHELPER);
    QStringList setxkbmap { u"-layout"_s, layouts };
    if (!variants.isEmpty())
        setxkbmap << u"-variant"_s << variants;
    // Setting the map prints nothing when it succeeds, hence the empty string expected.
    QCOMPARE(run(u"setxkbmap"_s, setxkbmap), QString());
    QCOMPARE(run(tool, { u"lock"_s, QString::number(groupBefore) }), QString());
    // Read back first, so that a lock that did not take fails here and not as a wrong switch
    // below.
    QCOMPARE(run(tool, { u"group"_s }), QString::number(groupBefore));
    const QString namesBefore = run(tool, { u"names"_s });

    QCOMPARE(KeyboardLayout::activateRussian(), switched);
    QCOMPARE(run(tool, { u"group"_s }), QString::number(groupAfter));
    // The user's map itself is left alone.
    QCOMPARE(run(tool, { u"names"_s }), namesBefore);
}

QTEST_MAIN(tst_KeyboardLayout)
#include "tst_keyboardlayout.moc"
