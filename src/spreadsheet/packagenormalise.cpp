// Some writers (openpyxl among them) give package relationships absolute targets such as
// "/xl/worksheets/sheet1.xml" and keep texts in the cells ("inlineStr"); liborcus resolves
// every target against the part's folder and reads only shared strings, so it would find
// an empty workbook. Such archives are rebuilt: targets made relative, inline texts moved
// to the shared string part.
#include "workbookreaders.h"

#include <QList>

#include <zlib.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Relationship parts are small; a larger one is left alone.
constexpr qint64 MaxRelsBytes = 4 * 1024 * 1024;
constexpr qint64 MaxPartBytes = TWorkbook::MaxUnpackedBytes;

// Reads an unsigned little-endian number of one to four bytes, starting from the highest: 50 4b 03
// 04 gives 0x04034b50. The caller must make sure that the bytes lie within the data.
quint32 le(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(data[at + i]);
    return value;
}

// The counterpart of le(): put(out, 20, 2) appends 14 00 in hexadecimal.
void put(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

// One archive member as it moves from readEntries to writeArchive. The data stays packed as found,
// so members nobody changes are copied without unpacking; crc and unpackedSize always describe the
// unpacked content.
struct Entry
{
    QByteArray name;
    quint16 method = 0;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    quint32 unpackedSize = 0;
    QByteArray data; // as stored
};

bool inflateRaw(const QByteArray& packed, quint32 size, QByteArray* out)
{
    // The size comes from the archive itself, so it is checked before memory is reserved for it.
    if (size > MaxPartBytes)
        return false;
    out->resize(qsizetype(size));
    z_stream stream{};
    // Negative window bits select a raw deflate stream without the zlib header, which is how zip
    // archives hold their data.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out->data());
    stream.avail_out = uInt(size);
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // The output buffer has exactly the declared size and inflate is called once, so a stream that
    // is longer, shorter or cut off fails here.
    return result == Z_STREAM_END && stream.total_out == size;
}

// "xl/_rels/workbook.xml.rels" speaks for the part "xl/workbook.xml": its folder "xl/".
QByteArray sourceFolder(const QByteArray& relsName)
{
    // The top-level "_rels/.rels" gives an empty folder, meaning the root of the archive.
    const qsizetype rels = relsName.lastIndexOf("_rels/");
    return rels < 0 ? QByteArray() : relsName.left(rels);
}

QByteArray relativeTargets(const QByteArray& xml, const QByteArray& folder)
{
    // With the folder "xl/", "/xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml" and
    // "/docProps/app.xml" becomes "../docProps/app.xml". With an empty folder only the leading
    // slash goes.
    const QByteArray up = QByteArray("../").repeated(folder.count('/'));
    QByteArray out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = xml.indexOf("Target=\"/", from);
        if (at < 0)
            break;
        // The searched text is nine characters long, so this is the position of the slash.
        // Everything before it is copied, the slash is left out, and the search goes on at the
        // closing quote.
        const qsizetype start = at + 8;
        out += xml.mid(from, start - from);
        QByteArray target = xml.mid(start + 1, xml.indexOf('"', start) - start - 1);
        out += target.startsWith(folder) ? target.mid(folder.size()) : up + target;
        from = start + 1 + target.size();
    }
    out += xml.mid(from);
    return out;
}

// Lists the members in the order of the central directory. On false the list may already hold some
// entries, so callers must not use it then.
bool readEntries(const QByteArray& data, QList<Entry>* entries)
{
    const qsizetype size = data.size();
    qsizetype end = -1;
    // The end record takes at least 22 bytes and may be followed by a comment of up to 65535, so
    // it is searched for backwards from the last place it could start.
    for (qsizetype at = size - 22; at >= 0 && at >= size - 22 - 65535; --at) {
        if (le(data, at, 4) == 0x06054b50u) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    qsizetype at = le(data, end + 16, 4);
    const quint32 count = le(data, end + 10, 2);
    for (quint32 i = 0; i < count; ++i) {
        if (at + 46 > end || le(data, at, 4) != 0x02014b50u)
            return false;
        Entry entry;
        entry.method = quint16(le(data, at + 10, 2));
        entry.time = quint16(le(data, at + 12, 2));
        entry.date = quint16(le(data, at + 14, 2));
        entry.crc = le(data, at + 16, 4);
        // The sizes are taken from the central directory because a local header may hold zeros
        // when the sizes follow the data.
        const quint32 packedSize = le(data, at + 20, 4);
        entry.unpackedSize = le(data, at + 24, 4);
        const qsizetype nameLength = le(data, at + 28, 2);
        entry.name = data.mid(at + 46, nameLength);
        const qsizetype local = le(data, at + 42, 4);
        if (local + 30 > size || le(data, local, 4) != 0x04034b50u)
            return false;
        // The name and extra lengths are read again from the local header, since its extra field
        // may differ in length from the directory's. A header at 0 with a 19-byte name and no
        // extra field puts the data at 49.
        const qsizetype start = local + 30 + le(data, local + 26, 2) + le(data, local + 28, 2);
        if (start + qint64(packedSize) > size)
            return false;
        entry.data = data.mid(start, packedSize);
        entries->append(entry);
        // The next directory header follows the fixed 46 bytes, the name, the extra field and the
        // comment.
        at += 46 + nameLength + le(data, at + 30, 2) + le(data, at + 32, 2);
    }
    return true;
}

// Writes each member behind its local header while collecting the central directory, then appends
// the directory and the end record. Extra fields, comments and attributes of the source archive
// are not carried over.
QByteArray writeArchive(const QList<Entry>& entries)
{
    QByteArray out;
    QByteArray directory;
    for (const Entry& entry : entries) {
        // Taken before the local header is appended, because the directory entry has to point at
        // that header's first byte.
        const quint32 offset = quint32(out.size());
        // These 26 bytes are the same in both kinds of header: with the signature they make the
        // 30-byte local header, and with the further directory fields the 46-byte one.
        auto common = [&entry](QByteArray& to) {
            put(to, 20, 2); // version needed
            put(to, 0, 2);  // flags: sizes known, no descriptor
            put(to, entry.method, 2);
            put(to, entry.time, 2);
            put(to, entry.date, 2);
            put(to, entry.crc, 4);
            put(to, quint32(entry.data.size()), 4);
            put(to, entry.unpackedSize, 4);
            put(to, quint32(entry.name.size()), 2);
            put(to, 0, 2); // extra
        };
        put(out, 0x04034b50u, 4);
        common(out);
        out += entry.name;
        out += entry.data;
        put(directory, 0x02014b50u, 4);
        put(directory, 20, 2); // made by
        common(directory);
        put(directory, 0, 2); // comment
        put(directory, 0, 2); // disk
        put(directory, 0, 2); // internal attributes
        put(directory, 0, 4); // external attributes
        put(directory, offset, 4);
        directory += entry.name;
    }
    const quint32 directoryStart = quint32(out.size());
    out += directory;
    put(out, 0x06054b50u, 4);
    put(out, 0, 4);
    // The count is written twice, for this disk and for the whole archive, which are the same in a
    // single-file archive.
    put(out, quint32(entries.size()), 2);
    put(out, quint32(entries.size()), 2);
    put(out, quint32(directory.size()), 4);
    put(out, directoryStart, 4);
    put(out, 0, 2);
    return out;
}

// Gives the plain content of a stored (0) or deflated (8) member. Any other method, or a declared
// size above the limit, fails.
bool unpacked(const Entry& entry, qint64 limit, QByteArray* xml)
{
    if (entry.unpackedSize > limit)
        return false;
    if (entry.method == 0) {
        *xml = entry.data;
        return true;
    }
    return entry.method == 8 && inflateRaw(entry.data, entry.unpackedSize, xml);
}

// Replaces the content without compressing it, so the packed size that writeArchive takes from
// data equals the unpacked size. The checksum has to be renewed with it.
void store(Entry& entry, const QByteArray& xml)
{
    entry.data = xml;
    entry.method = 0;
    entry.unpackedSize = quint32(xml.size());
    entry.crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(xml.constData()), uInt(xml.size())));
}

// Moves every <is> text of a sheet into the list of shared items, numbering on from first.
QByteArray sharedInlineTexts(const QByteArray& sheet, qsizetype first, QByteArray* items)
{
    static const QByteArray open = "t=\"inlineStr\"";
    QByteArray out;
    qsizetype from = 0;
    qsizetype next = first;
    // With first = 3, <c r="A1" t="inlineStr"><is><t>Hi</t></is></c> becomes <c r="A1"
    // t="s"><v>3</v></c>, and <si><t>Hi</t></si> joins the items. Numbers and items grow in step,
    // which keeps each cell pointing at its own text.
    for (;;) {
        const qsizetype at = sheet.indexOf(open, from);
        const qsizetype textStart = at < 0 ? -1 : sheet.indexOf("<is>", at);
        const qsizetype textEnd = textStart < 0 ? -1 : sheet.indexOf("</is>", textStart);
        if (textEnd < 0)
            break;
        out += sheet.mid(from, at - from);
        out += "t=\"s\"" + sheet.mid(at + open.size(), textStart - at - open.size());
        out += "<v>" + QByteArray::number(next++) + "</v>";
        *items += "<si>" + sheet.mid(textStart + 4, textEnd - textStart - 4) + "</si>";
        from = textEnd + 5;
    }
    out += sheet.mid(from);
    return out;
}

// Returns null when there is no such member. The pointer leads into the list, so it must not be
// used after an entry has been appended.
Entry* entryNamed(QList<Entry>& entries, const QByteArray& name)
{
    for (Entry& entry : entries) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool makeTargetsRelative(QList<Entry>& entries)
{
    bool changed = false;
    for (Entry& entry : entries) {
        QByteArray xml;
        if (!entry.name.endsWith(".rels") || !unpacked(entry, MaxRelsBytes, &xml) ||
            !xml.contains("Target=\"/"))
            continue;
        store(entry, relativeTargets(xml, sourceFolder(entry.name)));
        changed = true;
    }
    return changed;
}

bool shareInlineTexts(QList<Entry>& entries)
{
    Entry* shared = entryNamed(entries, "xl/sharedStrings.xml");
    QByteArray sharedXml;
    if (shared && !unpacked(*shared, MaxPartBytes, &sharedXml))
        return false;
    // Shared texts are numbered by position from zero, so the count of existing items is the first
    // free number. Both spellings are counted because an item may carry attributes.
    qsizetype count = sharedXml.count("<si>") + sharedXml.count("<si ");
    QByteArray items;
    for (Entry& entry : entries) {
        QByteArray xml;
        if (!entry.name.startsWith("xl/worksheets/") || !entry.name.endsWith(".xml") ||
            !unpacked(entry, MaxPartBytes, &xml) || !xml.contains("t=\"inlineStr\""))
            continue;
        const qsizetype before = items.size();
        xml = sharedInlineTexts(xml, count, &items);
        // Only the items this sheet added are counted, so the next sheet numbers on from there.
        count += items.mid(before).count("<si>");
        store(entry, xml);
    }
    if (items.isEmpty())
        return false;
    if (shared) {
        const qsizetype end = sharedXml.lastIndexOf("</sst>");
        if (end < 0)
            return false;
        // New items go behind the existing ones, so the numbers already used in cells keep their
        // meaning.
        store(*shared, sharedXml.left(end) + items + sharedXml.mid(end));
        return true;
    }
    // Without a shared string part one is created. It also has to be named in the workbook's
    // relationships and in the content types, or a reader following those would not find it.
    Entry part;
    store(part, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                    items + "</sst>");
    part.name = "xl/sharedStrings.xml";
    entries.append(part);
    QByteArray xml;
    if (Entry* rels = entryNamed(entries, "xl/_rels/workbook.xml.rels");
        rels && unpacked(*rels, MaxRelsBytes, &xml) && xml.contains("</Relationships>")) {
        // The target is written relative to "xl/" at once, because makeTargetsRelative has already
        // run by this point.
        xml.replace("</Relationships>",
                    "<Relationship Id=\"rIdPlemoShared\" Type=\"http://schemas.openxmlformats.org/"
                    "officeDocument/2006/relationships/sharedStrings\" "
                    "Target=\"sharedStrings.xml\"/></Relationships>");
        store(*rels, xml);
    }
    if (Entry* types = entryNamed(entries, "[Content_Types].xml");
        types && unpacked(*types, MaxRelsBytes, &xml) && xml.contains("</Types>")) {
        xml.replace("</Types>", "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\""
                                "application/vnd.openxmlformats-officedocument.spreadsheetml."
                                "sharedStrings+xml\"/></Types>");
        store(*types, xml);
    }
    return true;
}

} // namespace

QByteArray NormalisePackage(const QByteArray& data)
{
    QList<Entry> entries;
    if (!readEntries(data, &entries))
        return data;
    const bool relative = makeTargetsRelative(entries);
    // Both steps are run before the results are combined; calling them inside the condition would
    // skip this one whenever the first had changed something.
    const bool shared = shareInlineTexts(entries);
    return relative || shared ? writeArchive(entries) : data;
}

bool PackageUsesDate1904(const QByteArray& data)
{
    QList<Entry> entries;
    QByteArray xml;
    if (!readEntries(data, &entries))
        return false;
    const Entry* workbook = entryNamed(entries, "xl/workbook.xml");
    if (!workbook || !unpacked(*workbook, MaxRelsBytes, &xml))
        return false;
    const qsizetype at = xml.indexOf("<workbookPr");
    // Only the attributes of this one tag are searched. Without the tag the text is empty and the
    // answer is false, as it is for packages that have no "xl/workbook.xml".
    const QByteArray properties = at < 0 ? QByteArray() : xml.mid(at, xml.indexOf('>', at) - at);
    return properties.contains("date1904=\"1\"") || properties.contains("date1904=\"true\"");
}
