// SPDX-License-Identifier: GPL-3.0-or-later
#include "content/Resource.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest/QtTest>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Code page 1251 written out here rather than taken from the Qt build: Qt 6 may
// or may not carry a windows-1251 codec, and the texts must be checked either
// way. Bytes 0x00 to 0x7F are ASCII, 0xC0 to 0xFF the Cyrillic А to я in order;
// this table holds 0x80 to 0xBF, with 0 for the one byte (0x98) the page leaves
// undefined.
constexpr std::array<char16_t, 64> Cp1251UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

// The character that byte b stands for, or nullopt where the page has none.
std::optional<char16_t> cp1251ToUnicode(uchar b)
{
    // The lower half and the letters А to я are computed, so the table is consulted for 0x80 to
    // 0xBF alone. Testing the ASCII range first also keeps byte 0x00 a real character, apart from
    // the 0 that marks a gap in the table.
    if (b < 0x80)
        return char16_t(b);
    // The 64 letters stand in the same order in the page and in Unicode: 0xC5 gives 0x0410 + 5 =
    // 0x0415 (Е), and 0xFF gives 0x0410 + 0x3F = 0x044F (я).
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0));
    // Both range checks above leave an index from 0 to 63. Byte 0xA8 (Ё) becomes index 40, which
    // holds 0x0401.
    const char16_t c = Cp1251UpperHalf[std::size_t(b - 0x80)];
    return c == 0 ? std::nullopt : std::optional<char16_t>(c);
}

// The inverse of cp1251ToUnicode, found by trying each byte in turn, so there is no second table
// to keep in step. One character outside the page makes the whole result nullopt; an empty text
// gives an empty array, which is a success.
std::optional<QByteArray> encodeCp1251(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bool found = false;
        // The counter is an int because a uchar would wrap from 255 to 0 and the bound of 256
        // would never end the loop.
        for (int b = 0; b < 256 && !found; ++b) {
            // An empty optional compares unequal to every character, so the undefined byte 0x98 is
            // never chosen.
            if (cp1251ToUnicode(uchar(b)) == c.unicode()) {
                bytes.append(char(b));
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
    }
    return bytes;
}

// Gives one character for each byte. The undefined byte becomes U+FFFD, a character encodeCp1251
// cannot produce a byte for, so it can't pass for real text.
QString decodeCp1251(const QByteArray &bytes)
{
    QString text;
    // Plain char may be signed, so the cast to uchar matters: 0xC0 could otherwise arrive as -64
    // and miss the range checks.
    for (char b : bytes)
        text.append(QChar(cp1251ToUnicode(uchar(b)).value_or(u'\uFFFD')));
    return text;
}

// Keeps the order and the number of entries, so list index and table index agree. A null entry
// turns into a null QString, which looks like an empty line from then on; everyEntryIsFilled
// therefore looks at the raw tables.
template <std::size_t N> QStringList toList(const std::array<const char *, N> &table)
{
    QStringList list;
    for (const char *entry : table)
        list.append(entry ? QString::fromUtf8(entry) : QString());
    return list;
}

// Compares pointers, not contents: an empty string "" counts as filled, as it must for the blank
// lines in the main instructions.
template <std::size_t N> bool hasNullEntry(const std::array<const char *, N> &table)
{
    return std::find(table.begin(), table.end(), nullptr) != table.end();
}

// The first letter is written apart from the rest because it is the Latin E while "сли" is
// Cyrillic. The 17 spaces before it are the column that closingLineLetter checks.
const QString OtherClosingLine
    = QString(17, u' ') + u'E' + u"сли у Вас нет вопросов, можете начинать отвечать."_s;
const QString PartTwoHeading = QString(21, u' ') + u"Мотивация и духовный настрой коллектива."_s;
const QString PartTwoClosingLine
    = QString(20, u' ') + u"Если Вы готовы, можете начинать отвечать."_s;
const QString RememberLine
    = u"ПОМНИТЕ: цифры от 1 до 7 отражают то, насколько точно каждое высказывание характеризует"_s;
const QString FirstLine
    = u"Это исследование направлено на выявление навыков и умений, которые необходимы менедже-"_s;

// The blocks as the lookups hand them over, which is what reaches the memo.
QStringList block(const QString &name)
{
    // Form 1 stands for forms 1 to 3 here, since lookupsByForm requires those three to return the
    // same text. Form 0 is self-assessment.
    if (name == u"OtherInstruction")
        return Resource::mainInstruction(1);
    if (name == u"SelfInstruction")
        return Resource::mainInstruction(0);
    if (name == u"PartTwoIntroOther")
        return Resource::partTwoIntroduction(1);
    // Any name not matched above ends here, so a new block needs its own branch before test rows
    // can use its name.
    return Resource::partTwoIntroduction(0);
}

// How blockLines compares a line with the expected text. The partial kinds let a row fix just the
// words that matter in a long line.
enum class Match { Exact, StartsWith, EndsWith, Contains };

} // namespace

// Lets Match be stored as a test data column and fetched back. The macro has to stand outside the
// unnamed namespace that holds the enum.
Q_DECLARE_METATYPE(Match)

class tst_Content : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these slots in the order declared. A slot whose name ends in _data is not a test
    // itself: it fills the table for the slot of that name, which then runs once for each row.
    void everyEntryIsFilled();
    void itemShape_data();
    void itemShape();
    void itemLengthExtremes();
    void noItemRepeats();
    void quotedItems_data();
    void quotedItems();
    void blockStructure_data();
    void blockStructure();
    void blockLines_data();
    void blockLines();
    void closingLineLetter_data();
    void closingLineLetter();
    void textsStayInCodePage1251_data();
    void textsStayInCodePage1251();
    void noWordMixesLatinAndCyrillic();
    void ownCodePageTableAgreesWithQt();
    void lookupsByItemNumber();
    void lookupsByForm_data();
    void lookupsByForm();
};

// A table initialised with too few strings still compiles; the missing entries
// are null pointers.
void tst_Content::everyEntryIsFilled()
{
    // Has to look at the tables themselves, because a null turned into an empty string would pass
    // the code page test: it encodes to no bytes and decodes to the same empty text.
    QVERIFY(!hasNullEntry(Resource::ItemsPartOne));
    QVERIFY(!hasNullEntry(Resource::ItemsPartTwo));
    QVERIFY(!hasNullEntry(Resource::OtherInstruction));
    QVERIFY(!hasNullEntry(Resource::SelfInstruction));
    QVERIFY(!hasNullEntry(Resource::PartTwoIntroOther));
    QVERIFY(!hasNullEntry(Resource::PartTwoIntroSelf));
    QVERIFY(!hasNullEntry(Resource::ScaleNames));
    QVERIFY(!hasNullEntry(Resource::ScaleGroupNames));
}

// One row for each item, so a failure names its item and the remaining items are still checked.
void tst_Content::itemShape_data()
{
    QTest::addColumn<int>("item");
    for (int item = 1; item <= Resource::ItemCount; ++item)
        QTest::addRow("item %d", item) << item;
}

// "1.  " up to item 9, "10. " from item 10 on; then a capitalised statement
// that ends with a full stop, on one line, within the lengths the memo expects.
// Every statement speaks to the reader ("Вы", "ваши подчиненные", "в вашей
// организации"), save item 101, which has always been worded without it.
void tst_Content::itemShape()
{
    // Static, so the pattern is built once for all rows. The lookarounds demand whole words: "вы"
    // does not match inside "выполнение" or "навыков". For "вами" the branch "вам" fails on the
    // following letter and the next branch takes over.
    static const QRegularExpression secondPerson(
        u"(?<!\\p{L})(вы|вас|вам|вами|ваш\\p{L}*)(?!\\p{L})"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

    QFETCH(int, item);
    const QString text = Resource::itemText(item);
    // The padding puts the statement at index 4 for items 1 to 99. From item 100 on the prefix has
    // five characters, so it starts at index 5.
    const QString prefix = item < 10 ? u"%1.  "_s.arg(item) : u"%1. "_s.arg(item);

    QVERIFY2(text.startsWith(prefix), qPrintable(text));
    // The size is tested first, since reading the character after the prefix would be out of range
    // for a text that is nothing but its number.
    QVERIFY2(text.size() > prefix.size() && text.at(prefix.size()).isUpper(), qPrintable(text));
    QVERIFY2(text.endsWith(u'.'), qPrintable(text));
    // Both limits count the number prefix and are inclusive. They are the extremes
    // itemLengthExtremes finds, so a change to the shortest or longest item may touch both tests.
    QVERIFY2(
        text.size() >= 18 && text.size() <= 122, qPrintable(u"%1 characters"_s.arg(text.size())));
    for (QChar c : text)
        QVERIFY2(c.unicode() >= 0x20, "item holds a control character");
    if (item != 101)
        QVERIFY2(text.contains(secondPerson), qPrintable(text));
}

// The lengths run from 18 to 122 characters: whichever statement is the
// shortest must be exactly 18 long, and the longest is item 69, quoted as it
// stands.
void tst_Content::itemLengthExtremes()
{
    qsizetype shortest = 1000;
    qsizetype longest = 0;
    QList<int> longestItems;
    for (int item = 1; item <= Resource::ItemCount; ++item) {
        const qsizetype length = Resource::itemText(item).size();
        shortest = std::min(shortest, length);
        if (length > longest) {
            longest = length;
            longestItems.clear();
        }
        if (length == longest)
            longestItems.append(item);
    }
    QCOMPARE(shortest, qsizetype(18));
    QCOMPARE(longest, qsizetype(122));
    QCOMPARE(longestItems, QList<int> { 69 });
}

// Items of one scale are meant to resemble each other, never to be the same
// sentence twice.
void tst_Content::noItemRepeats()
{
    // Maps each statement already met to its item number, so the failure message can name both
    // items.
    QHash<QString, int> seen;
    for (int item = 1; item <= Resource::ItemCount; ++item) {
        const QString text = Resource::itemText(item);
        // Cuts off the number up to the first space, then evens out spacing and case. Two items
        // differing just in a doubled space or a capital letter count as the same sentence.
        const QString body = text.mid(text.indexOf(u' ')).simplified().toLower();
        QVERIFY2(!seen.contains(body),
            qPrintable(u"items %1 and %2 say the same"_s.arg(seen.value(body)).arg(item)));
        seen.insert(body, item);
    }
}

// Fixes the exact wording at the places most easily disturbed: the first and last item, the switch
// to two and three digits, both sides of the step from 100 to 101, and the longest item.
void tst_Content::quotedItems_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("text");

    QTest::newRow("1")
        << 1 << u"1.  Вы проявляете искренний интерес к предложениям ваших подчиненных."_s;
    QTest::newRow("2")
        << 2
        << u"2.  Вы планируете работу коллектива таким образом, чтобы избежать возможных сбоев."_s;
    QTest::newRow("10") << 10 << u"10. Вы выполняете свои обязательства."_s;
    QTest::newRow("69")
        << 69
        << u"69. Выполнение задач, которые вы ставите перед коллективом, дает работникам "
           u"возможность сделать важный вклад в общее дело."_s;
    // The doubled space belongs to the expected text. itemShape would accept either spacing, so
    // this row is what guards it; item 115 is the same case.
    QTest::newRow("95, two spaces")
        << 95 << u"95. Вы позволяете  изменять ход выполнения работы на усмотрение коллектива."_s;
    QTest::newRow("100")
        << 100 << u"100. Вы обсуждаете и комментируете выполнение работы каждым членом группы."_s;
    QTest::newRow("101") << 101 << u"101. Сотрудники относятся друг к другу дружелюбно."_s;
    QTest::newRow("115, two spaces")
        << 115 << u"115. Ваши подчиненные  стараются выполнять работу как можно лучше."_s;
    QTest::newRow("145") << 145
                         << u"145. Ваши подчиненные целиком посвящают себя делу организации."_s;
}

void tst_Content::quotedItems()
{
    QFETCH(int, item);
    QFETCH(QString, text);
    QCOMPARE(Resource::itemText(item), text);
}

// The lists hold 1-based line numbers. A line is empty, a single space, or text; "indented" refers
// to text lines alone, so one-space lines are not repeated there.
void tst_Content::blockStructure_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("empty");
    QTest::addColumn<QList<int>>("oneSpace");
    QTest::addColumn<QList<int>>("indented");

    QTest::newRow("OtherInstruction") << u"OtherInstruction"_s << 26 << QList<int> { 5, 13, 21, 24 }
                                      << QList<int> { 26 } << QList<int> { 25 };
    QTest::newRow("SelfInstruction") << u"SelfInstruction"_s << 25 << QList<int> { 5, 13, 21, 24 }
                                     << QList<int> {} << QList<int> { 25 };
    QTest::newRow("PartTwoIntroOther") << u"PartTwoIntroOther"_s << 14 << QList<int> {}
                                       << QList<int> { 1, 3, 9, 13 } << QList<int> { 2, 14 };
    QTest::newRow("PartTwoIntroSelf") << u"PartTwoIntroSelf"_s << 14 << QList<int> {}
                                      << QList<int> { 1, 3, 9, 13 } << QList<int> { 2, 14 };
}

// Line numbers are 1-based, as a reader counts the memo's lines. Empty lines
// and one-space lines sit exactly where listed; only the listed lines open with
// spaces; no line is wider than the memo's 87 columns or ends in a space; a line
// that ends with a hyphen splits a word, so the next line goes on in lower case.
void tst_Content::blockStructure()
{
    QFETCH(QString, name);
    QFETCH(int, count);
    QFETCH(QList<int>, empty);
    QFETCH(QList<int>, oneSpace);
    QFETCH(QList<int>, indented);

    const QStringList lines = block(name);
    // Must come before the loop: a failed comparison leaves the test, so the indexing below stays
    // within the list.
    QCOMPARE(lines.size(), count);
    for (int number = 1; number <= count; ++number) {
        const QString &line = lines.at(number - 1);
        // Held in a variable because the checks below take a pointer into it.
        const QByteArray where = u"%1 line %2: \"%3\""_s.arg(name).arg(number).arg(line).toUtf8();

        // Comparing two truth values tests both directions: a listed line that has text fails, and
        // so does an empty line that is not listed.
        QVERIFY2(line.isEmpty() == empty.contains(number), where.constData());
        QVERIFY2((line == u" ") == oneSpace.contains(number), where.constData());
        QVERIFY2(line.size() <= 87, where.constData());
        // A one-space line both starts and ends with a space, so it would fail the indent and
        // trailing-space checks meant for text.
        if (line.isEmpty() || line == u" ")
            continue;
        QVERIFY2(line.startsWith(u' ') == indented.contains(number), where.constData());
        QVERIFY2(!line.endsWith(u' '), where.constData());
        if (line.endsWith(u'-')) {
            // A letter before the hyphen tells a split word from a dash set off by a space.
            QVERIFY2(line.size() > 1 && line.at(line.size() - 2).isLetter(), where.constData());
            // With 1-based numbers, lines.at(number) is the next line. The two tests in front keep
            // a hyphen on the last line, or before an empty line, from reading out of range.
            // "менедже-" followed by "рам" passes.
            QVERIFY2(
                number < count && !lines.at(number).isEmpty() && lines.at(number).at(0).isLower(),
                where.constData());
        }
    }
}

void tst_Content::blockLines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<Match>("match");
    QTest::addColumn<QString>("text");

    const QString other = u"OtherInstruction"_s;
    const QString self = u"SelfInstruction"_s;
    const QString introOther = u"PartTwoIntroOther"_s;
    const QString introSelf = u"PartTwoIntroSelf"_s;

    QTest::newRow("other: opening") << other << 1 << Match::Exact << FirstLine;
    QTest::newRow("other: hyphenated word goes on") << other << 2 << Match::StartsWith << u"рам "_s;
    QTest::newRow("other: line 18 without comma")
        << other << 18 << Match::EndsWith << u"Причина в том, что"_s;
    QTest::newRow("other: who sees the answers")
        << other << 15 << Match::EndsWith << u"Ответы получит"_s;
    QTest::newRow("other: remember") << other << 22 << Match::Exact << RememberLine;
    QTest::newRow("other: remember, second line")
        << other << 23 << Match::Exact << u"менеджера, указанного на панели вопросов."_s;
    QTest::newRow("other: closing") << other << 25 << Match::Exact << OtherClosingLine;

    QTest::newRow("self: opening") << self << 1 << Match::Exact << FirstLine;
    QTest::newRow("self: rate yourself")
        << self << 2 << Match::Contains << u"Вам необходимо оценить себя по"_s;
    QTest::newRow("self: line 18 with comma")
        << self << 18 << Match::EndsWith << u"Причина в том, что,"_s;
    QTest::newRow("self: who sees the answers")
        << self << 15 << Match::EndsWith << u"Ответы получит"_s;
    QTest::newRow("self: remember") << self << 22 << Match::Exact << RememberLine;
    QTest::newRow("self: remember, second line")
        << self << 23 << Match::Exact << u"Вас как менеджера."_s;
    QTest::newRow("self: closing") << self << 25 << Match::Exact << OtherClosingLine;

    QTest::newRow("intro other: heading") << introOther << 2 << Match::Exact << PartTwoHeading;
    QTest::newRow("intro other: the manager's team")
        << introOther << 7 << Match::EndsWith << u"коллектив, которым управляет менеджер, чье"_s;
    QTest::newRow("intro other: named on the panel")
        << introOther << 8 << Match::StartsWith << u"имя указано на панели вопросов"_s;
    QTest::newRow("intro other: closing") << introOther << 14 << Match::Exact << PartTwoClosingLine;

    QTest::newRow("intro self: heading") << introSelf << 2 << Match::Exact << PartTwoHeading;
    QTest::newRow("intro self: your team")
        << introSelf << 7 << Match::EndsWith << u"коллектив, которым Вы управляете как ме-"_s;
    QTest::newRow("intro self: word goes on") << introSelf << 8 << Match::StartsWith << u"неджер"_s;
    QTest::newRow("intro self: closing") << introSelf << 14 << Match::Exact << PartTwoClosingLine;
}

void tst_Content::blockLines()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(Match, match);
    QFETCH(QString, text);

    // value() yields a null string for a line that does not exist, so a block that is too short
    // fails the comparison instead of stopping the program.
    const QString line = block(name).value(number - 1);
    switch (match) {
    case Match::Exact:
        QCOMPARE(line, text);
        break;
    case Match::StartsWith:
        QVERIFY2(line.startsWith(text), qPrintable(line));
        break;
    case Match::EndsWith:
        QVERIFY2(line.endsWith(text), qPrintable(line));
        break;
    case Match::Contains:
        QVERIFY2(line.contains(text), qPrintable(line));
        break;
    }
}

// The main instructions close with "Eсли" spelt with a Latin E; the part-two
// blocks use the Cyrillic Е. An editor's search-and-replace would not show the
// difference, so the code points are checked one by one.
void tst_Content::closingLineLetter_data()
{
    // The column is a 0-based index and equals the number of leading spaces: 17 in the main
    // instructions, 20 in part two.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("letter");

    QTest::newRow("other: Latin E") << u"OtherInstruction"_s << 25 << 17 << 0x0045;
    QTest::newRow("self: Latin E") << u"SelfInstruction"_s << 25 << 17 << 0x0045;
    QTest::newRow("intro other: Cyrillic Е") << u"PartTwoIntroOther"_s << 14 << 20 << 0x0415;
    QTest::newRow("intro self: Cyrillic Е") << u"PartTwoIntroSelf"_s << 14 << 20 << 0x0415;
}

void tst_Content::closingLineLetter()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(int, column);
    QFETCH(int, letter);

    const QString line = block(name).value(number - 1);
    QCOMPARE(line.left(column), QString(column, u' '));
    // Compared as numbers so that a failure prints two different values; as characters, 0x0045 and
    // 0x0415 would look alike.
    QCOMPARE(int(line.at(column).unicode()), letter);
    QCOMPARE(line.mid(column + 1, 3), u"сли"_s);
}

// Takes the tables directly, one row for each, so the scale names are covered too and a failure
// names the table.
void tst_Content::textsStayInCodePage1251_data()
{
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("ItemsPartOne") << toList(Resource::ItemsPartOne);
    QTest::newRow("ItemsPartTwo") << toList(Resource::ItemsPartTwo);
    QTest::newRow("OtherInstruction") << toList(Resource::OtherInstruction);
    QTest::newRow("SelfInstruction") << toList(Resource::SelfInstruction);
    QTest::newRow("PartTwoIntroOther") << toList(Resource::PartTwoIntroOther);
    QTest::newRow("PartTwoIntroSelf") << toList(Resource::PartTwoIntroSelf);
    QTest::newRow("ScaleNames") << toList(Resource::ScaleNames);
    QTest::newRow("ScaleGroupNames") << toList(Resource::ScaleGroupNames);
}

// Each text must survive the trip to single bytes and back unchanged, and
// stay on one line.
void tst_Content::textsStayInCodePage1251()
{
    QFETCH(QStringList, texts);

    for (const QString &text : texts) {
        const std::optional<QByteArray> bytes = encodeCp1251(text);
        // A failure returns from the test here, before the optional is dereferenced below.
        QVERIFY2(bytes.has_value(), qPrintable(u"outside code page 1251: "_s + text));
        QCOMPARE(bytes->size(), text.size());
        QCOMPARE(decodeCp1251(*bytes), text);
        // Line breaks and tabs are ASCII and survive the round trip unchanged, so they have to be
        // looked for separately.
        QVERIFY2(!bytes->contains('\n') && !bytes->contains('\r') && !bytes->contains('\t'),
            qPrintable(text));
    }
}

// A Latin letter inside a Cyrillic word (a Latin "o" or "c" typed by mistake)
// passes every other check and looks right on screen. The one word meant to be
// mixed is "Eсли" on the main instructions' closing line.
void tst_Content::noWordMixesLatinAndCyrillic()
{
    QStringList texts;
    for (int item = 1; item <= Resource::ItemCount; ++item)
        texts.append(Resource::itemText(item));
    texts << toList(Resource::OtherInstruction) << toList(Resource::SelfInstruction)
          << toList(Resource::PartTwoIntroOther) << toList(Resource::PartTwoIntroSelf)
          << toList(Resource::ScaleNames) << toList(Resource::ScaleGroupNames);

    int mixed = 0;
    for (const QString &text : std::as_const(texts)) {
        QString word;
        // Judges the word collected so far and empties it. An empty word has neither kind of
        // letter and passes, so several separators in a row do no harm. A failing QVERIFY2 returns
        // from the lambda alone, which is why the callers ask currentTestFailed.
        const auto check = [&] {
            // The word holds nothing but letters, so a code below 0x80 means A to Z in either
            // case. Every other letter is counted as Cyrillic.
            const bool latin
                = std::any_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; });
            const bool cyrillic = std::any_of(
                word.begin(), word.end(), [](QChar c) { return c.unicode() >= 0x80; });
            if (latin && cyrillic) {
                QVERIFY2(
                    word == u"Eсли", qPrintable(u"mixed word \"%1\" in: %2"_s.arg(word, text)));
                ++mixed;
            }
            word.clear();
        };
        // Anything that is not a letter ends a word, digits and hyphens included. "10. Вы" yields
        // empty words up to the space and then "Вы".
        for (QChar c : text) {
            if (c.isLetter()) {
                word.append(c);
            } else {
                check();
                if (QTest::currentTestFailed())
                    return;
            }
        }
        check();
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(mixed, 2);
}

// Where this Qt build knows windows-1251, the table above is held against it.
void tst_Content::ownCodePageTableAgreesWithQt()
{
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        QSKIP("this Qt build has no windows-1251 codec; the texts are checked against the built-in "
              "table only");

    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue; // undefined in the page; codecs disagree on what to make of it
        const QByteArray byte(1, char(b));
        // Storing a QString is what carries out the decoding; decode() alone returns a pending
        // result. The error state below is therefore read after the byte has been converted.
        const QString system = decoder.decode(byte);
        QVERIFY2(!decoder.hasError(), qPrintable(u"byte %1"_s.arg(b, 2, 16)));
        QCOMPARE(decodeCp1251(byte), system);
    }
}

// Checks both ends of both tables, so a shift by one at the step from item 100 to 101 shows up.
void tst_Content::lookupsByItemNumber()
{
    QCOMPARE(Resource::itemText(1), QString::fromUtf8(Resource::ItemsPartOne.front()));
    QCOMPARE(Resource::itemText(100), QString::fromUtf8(Resource::ItemsPartOne.back()));
    QCOMPARE(Resource::itemText(101), QString::fromUtf8(Resource::ItemsPartTwo.front()));
    QCOMPARE(Resource::itemText(145), QString::fromUtf8(Resource::ItemsPartTwo.back()));
}

void tst_Content::lookupsByForm_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("main");
    QTest::addColumn<QStringList>("partTwo");

    QTest::newRow("0 self-assessment")
        << 0 << toList(Resource::SelfInstruction) << toList(Resource::PartTwoIntroSelf);
    // The three forms must give identical texts, which is what allows block() to ask for form 1
    // alone.
    for (int form = 1; form <= 3; ++form) {
        QTest::addRow("%d another manager", form)
            << form << toList(Resource::OtherInstruction) << toList(Resource::PartTwoIntroOther);
    }
}

void tst_Content::lookupsByForm()
{
    QFETCH(int, form);
    QFETCH(QStringList, main);
    QFETCH(QStringList, partTwo);

    // Compares whole lists, order and blank lines included. The block tests read through the
    // lookups, so this ties their results to the tables.
    QCOMPARE(Resource::mainInstruction(form), main);
    QCOMPARE(Resource::partTwoIntroduction(form), partTwo);
}

// Runs the tests without a GUI application. The moc output is included after it because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Content)
#include "tst_content.moc"
