// SPDX-License-Identifier: GPL-3.0-or-later
#include "campaigns/RosterTable.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zlib.h>

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// --- CSV ---

// Windows-1251, for the CSV files Excel saves on a Russian Windows. The
// letters lie in one run; of the rest only what a roster may hold is mapped.
QString fromWindows1251(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Plain char may be signed, and a byte such as 0xC8 would then be negative and pass for
        // ASCII. As 200 it gives 0x0410 + 8 = 0x0418, the letter "И".
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80)
            text += QChar(char16_t(code));
        else if (code >= 0xC0)
            text += QChar(0x0410 + (code - 0xC0));
        else if (code == 0xA8)
            text += u'Ё';
        else if (code == 0xB8)
            text += u'ё';
        else if (code == 0xA0)
            text += QChar(0x00A0);
        else if (code == 0x96 || code == 0x97)
            text += u'–';
        else if (code == 0xAB)
            text += u'«';
        else if (code == 0xBB)
            text += u'»';
        else
            text += QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString decoded(const QByteArray &content)
{
    QByteArrayView bytes(content);
    // Left in place, the mark would become part of the first header cell, and that column would
    // not be found.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Windows-1251 text with Russian letters is hardly ever valid UTF-8, so a decoding error is
    // what tells the two apart. The whole content is then decoded again from its bytes.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fromWindows1251(bytes.toByteArray());
}

// --- zip ---

quint16 u16(const QByteArray &data, qsizetype at)
{
    // Zip numbers are little-endian: bytes 50 4B give 0x4B50. The quint8 casts stop bytes from
    // 0x80 up from being sign-extended. Neither this nor u32() checks bounds, so the caller must
    // know that the bytes are there.
    return quint16(quint8(data[at])) | quint16(quint8(data[at + 1])) << 8;
}

quint32 u32(const QByteArray &data, qsizetype at)
{
    return quint32(u16(data, at)) | quint32(u16(data, at + 2)) << 16;
}

bool inflated(QByteArrayView packed, qint64 size, QByteArray &out)
{
    // The buffer takes the size the archive declares, and inflate() is told to write no further.
    // The caller has to hold that size to LargestPart first, as zipPart() does.
    out.resize(qsizetype(size));
    z_stream stream {};
    // Negative window bits select raw deflate data, which is how zip stores it, without the zlib
    // header and checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // Both tests are needed: the stream must have ended, and it must have filled exactly the
    // declared size. A part that unpacks to less or more is refused.
    const bool whole = result == Z_STREAM_END && stream.total_out == uLong(size);
    inflateEnd(&stream);
    return whole;
}

// --- xlsx ---

// "BC12" -> 54 (0-based column), or -1 when it names none.
int columnOf(const QString &reference)
{
    // For "BC12", B gives 2, C gives 2 * 26 + 3 = 55, the digit ends the loop, and 55 - 1 = 54 is
    // returned.
    int column = 0;
    qsizetype letters = 0;
    for (const QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
        // Three letters reach at most 18278, so stopping at a fourth also keeps the number from
        // overflowing on a long reference.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The text of an element holding runs (<si>, <is>): every <t> but those of
// phonetic readings (<rPh>).
QString runsText(QXmlStreamReader &xml)
{
    // The reader must stand on the opening element. Its name is copied because the view xml.name()
    // returns does not outlast readNext(). On return the reader stands on the matching end
    // element, or at the end of broken input, which the caller finds through hasError().
    const QString end = xml.name().toString();
    QString text;
    // Counts the open <rPh> elements, so that a <t> inside one is skipped and text after it is
    // taken again.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"rPh"_s)
                ++phonetic;
            else if (xml.name() == u"t"_s && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == u"rPh"_s)
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// Cells refer to these strings by position, so an <si> without text must still add an empty
// string; skipping it would shift the ones after it.
bool sharedStrings(const QByteArray &xmlText, QStringList &strings, QString &error)
{
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"si"_s)
            strings << runsText(xml);
    }
    // An XML error also makes atEnd() true, so the loop ends the same way for damaged and complete
    // text and the difference has to be asked for here.
    if (xml.hasError()) {
        error = u"поврежден список строк: "_s + xml.errorString();
        return false;
    }
    return true;
}

// The first sheet's part, as the workbook and its relations name it.
QString firstSheet(const QByteArray &archive)
{
    // Used when the workbook or its relations cannot be read, or when no relation carries the
    // sheet's id.
    QString fallback = u"xl/worksheets/sheet1.xml"_s;
    QByteArray workbook;
    QByteArray relations;
    QString unused;
    if (!RosterTable::zipPart(archive, u"xl/workbook.xml"_s, workbook, unused)
        || !RosterTable::zipPart(archive, u"xl/_rels/workbook.xml.rels"_s, relations, unused))
        return fallback;
    QString id;
    QXmlStreamReader xml(workbook);
    // The loop ends at the first sheet that has an id, which makes that sheet the one read.
    while (!xml.atEnd() && id.isEmpty()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet"_s) {
            for (const QXmlStreamAttribute &attribute : xml.attributes()) {
                // name() leaves out the namespace prefix, so this matches r:id but not sheetId.
                if (attribute.name() == u"id"_s)
                    id = attribute.value().toString();
            }
        }
    }
    QXmlStreamReader rels(relations);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship"_s
            && rels.attributes().value(u"Id"_s) == id) {
            QString target = rels.attributes().value(u"Target"_s).toString();
            // A target with a leading slash counts from the archive's root, others from xl/:
            // "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml". Part names in the
            // archive have no leading slash.
            if (target.startsWith(u'/'))
                return target.mid(1);
            return u"xl/"_s + target;
        }
    }
    return fallback;
}

} // namespace

namespace RosterTable {

Rows fromCsv(const QByteArray &content)
{
    const QString text = decoded(content);
    // Without a line break indexOf() gives -1, and left(-1) returns the whole text, so a single
    // line works as well.
    const QString firstLine = text.left(text.indexOf(u'\n'));
    // On a tie, such as a header of one column, ';' is taken.
    const QChar separator = firstLine.count(u',') > firstLine.count(u';') ? u',' : u';';
    Rows rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    // Tells whether the current row has begun, which an empty cell alone cannot: a last line
    // holding just "" is a row too.
    bool any = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (quoted) {
            // Inside quotes a doubled quote stands for one, so "a""b" reads as a"b; a lone one
            // closes the quoted stretch. Separators and line breaks in between are kept as text.
            if (c == u'"' && at + 1 < text.size() && text.at(at + 1) == u'"') {
                cell += u'"';
                ++at;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == separator) {
            row << cell;
            cell.clear();
            any = true;
        } else if (c == u'\n' || c == u'\r') {
            // A CR and LF pair is one line end. Taken separately they would add a blank row after
            // every line and spoil the line numbers in the roster's errors.
            if (c == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n')
                ++at;
            // A blank line becomes a row of one empty cell instead of vanishing, which also keeps
            // those numbers right.
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // Takes in a last line without a line break; after a closing line break there is nothing left
    // to add.
    if (any || !cell.isEmpty()) {
        row << cell;
        rows << row;
    }
    return rows;
}

bool zipPart(const QByteArray &archive, const QString &name, QByteArray &part, QString &error)
{
    // The end of the central directory: 22 bytes and a comment of up to 64 KiB.
    constexpr qsizetype EndSize = 22;
    qsizetype end = -1;
    // The search runs backwards from the last place where the record fits. For content shorter
    // than 22 bytes the start is negative and below this limit, so the loop does not run and
    // nothing is read.
    const qsizetype lowest = std::max<qsizetype>(0, archive.size() - EndSize - 0xFFFF);
    for (qsizetype at = archive.size() - EndSize; at >= lowest; --at) {
        if (u32(archive, at) == 0x06054b50) {
            end = at;
            break;
        }
    }
    if (end < 0) {
        error = u"не файл .xlsx (не zip-архив)"_s;
        return false;
    }
    const quint16 count = u16(archive, end + 10);
    qsizetype at = qsizetype(u32(archive, end + 16));
    const QByteArray wanted = name.toUtf8();
    for (quint16 index = 0; index < count; ++index) {
        // The 46 fixed bytes of an entry must lie before the end record, or the reads below would
        // leave the array. The test is repeated for each entry because the offset comes from the
        // file.
        if (at < 0 || at + 46 > end || u32(archive, at) != 0x02014b50) {
            error = u"поврежден zip-архив"_s;
            return false;
        }
        const quint16 method = u16(archive, at + 10);
        const qint64 packedSize = u32(archive, at + 20);
        const qint64 size = u32(archive, at + 24);
        const quint16 nameLength = u16(archive, at + 28);
        // The name, the extra field and the comment follow the fixed bytes. Their combined length
        // is checked before the name is cut out and gives the step to the next entry.
        const qsizetype skip
            = qsizetype(nameLength) + u16(archive, at + 30) + u16(archive, at + 32);
        const qsizetype local = qsizetype(u32(archive, at + 42));
        if (at + 46 + skip > end) {
            error = u"поврежден zip-архив"_s;
            return false;
        }
        if (archive.sliced(at + 46, nameLength) == wanted) {
            // Just the wanted entry's local header is looked at, so damage to another part's data
            // does not stop the reading.
            if (local < 0 || local + 30 > archive.size() || u32(archive, local) != 0x04034b50) {
                error = u"поврежден zip-архив"_s;
                return false;
            }
            // The name and extra lengths are read again from the local header, because its extra
            // field may differ in length from the directory's.
            const qsizetype data = local + 30 + u16(archive, local + 26) + u16(archive, local + 28);
            // The declared size is refused here, before inflated() reserves memory for it.
            if (size > LargestPart || data + packedSize > archive.size()) {
                error = u"в архиве слишком большая или поврежденная часть %1"_s.arg(name);
                return false;
            }
            // A view into the archive's own bytes, so the packed data is not copied before
            // unpacking.
            const QByteArrayView packed(archive.constData() + data, qsizetype(packedSize));
            // A stored part is its own content, so its two sizes have to agree.
            if (method == 0 && packedSize == size) {
                part = packed.toByteArray();
                return true;
            }
            if (method == 8 && inflated(packed, size, part))
                return true;
            error = u"не удалось распаковать часть %1"_s.arg(name);
            return false;
        }
        // An entry with a 15-byte name and neither extra field nor comment moves the offset by 61.
        at += 46 + skip;
    }
    error = u"в архиве нет части %1"_s.arg(name);
    return false;
}

bool fromXlsx(const QByteArray &content, Rows &rows, QString &error)
{
    rows.clear();
    QStringList strings;
    QByteArray part;
    // A workbook may have no shared strings, so failing to get the part is not fatal by itself; a
    // cell that refers to a missing string is refused later. The exception is content that is no
    // zip at all, recognised by the opening words of zipPart()'s message, so those words must
    // change in both places together.
    if (zipPart(content, u"xl/sharedStrings.xml"_s, part, error)) {
        if (!sharedStrings(part, strings, error))
            return false;
    } else if (error.startsWith(u"не файл"_s)) {
        return false;
    }
    // Drops the message of a missing string list, which would otherwise remain in error after a
    // successful read.
    error.clear();
    const QString sheet = firstSheet(content);
    if (!zipPart(content, sheet, part, error))
        return false;
    QXmlStreamReader xml(part);
    QStringList row;
    int rowNumber = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"row"_s) {
            // Rows left out of the sheet (empty ones) are empty rows here.
            const int number = xml.attributes().value(u"r"_s).toInt();
            // If one row has been read and the next says r="4", two empty rows are added, so that
            // list positions keep matching the sheet's line numbers. The limit stops a huge row
            // number from filling the memory. A row without a number reads as 0 and adds none.
            while (number > rowNumber + 1 && rows.size() < 100000) {
                rows << QStringList();
                ++rowNumber;
            }
            row.clear();
        } else if (xml.isEndElement() && xml.name() == u"row"_s) {
            rows << row;
            ++rowNumber;
        } else if (xml.isStartElement() && xml.name() == u"c"_s) {
            const QString type = xml.attributes().value(u"t"_s).toString();
            int column = columnOf(xml.attributes().value(u"r"_s).toString());
            // A cell with no usable reference goes right after the previous one.
            if (column < 0)
                column = int(row.size());
            QString value;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == u"c"_s)
                    break;
                if (xml.isStartElement() && xml.name() == u"v"_s)
                    value = xml.readElementText();
                else if (xml.isStartElement() && xml.name() == u"is"_s)
                    value = runsText(xml);
            }
            // For this type the value is a position in the shared strings, not text, and it has to
            // be checked before it is used as an index.
            if (type == u"s"_s) {
                bool number = false;
                const int index = value.toInt(&number);
                if (!number || index < 0 || index >= strings.size()) {
                    error = u"ячейка ссылается на строку, которой нет"_s;
                    return false;
                }
                value = strings.at(index);
            }
            // Column XFD, the last one Excel has, comes out of columnOf() as 16383. The check must
            // precede the padding, which would otherwise grow the row to whatever the reference
            // asks.
            if (column > 16383) {
                error = u"слишком широкий лист"_s;
                return false;
            }
            // With only A filled, a cell in C first gets an empty B. A cell given twice overwrites
            // its earlier value.
            while (row.size() < column)
                row << QString();
            if (row.size() == column)
                row << value;
            else
                row[column] = value;
        }
    }
    if (xml.hasError()) {
        error = u"поврежден лист: "_s + xml.errorString();
        return false;
    }
    return true;
}

} // namespace RosterTable
