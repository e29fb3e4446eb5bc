#include "Resource.h"

#include <QtTest/QtTest>

using namespace Qt::Literals::StringLiterals;

class tst_Content : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void itemLookupUsesBothTables();
};

void tst_Content::itemLookupUsesBothTables()
{
    QVERIFY(Resource::itemText(1).startsWith(u"1.  "_s));
    QVERIFY(Resource::itemText(101).startsWith(u"101. "_s));
    QCOMPARE(Resource::itemText(100), QString::fromUtf8(Resource::ItemsPartOne.back()));
    QCOMPARE(Resource::itemText(145), QString::fromUtf8(Resource::ItemsPartTwo.back()));
}

QTEST_GUILESS_MAIN(tst_Content)
#include "tst_content.moc"
