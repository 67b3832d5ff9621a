// .xlsx and .ods archives through libzip, their XML parts through pugixml. Every entry is
// unpacked once, bounded by the size it declares and by the workbook's total, before
// liborcus sees the archive. Some writers give package relationships absolute targets
// ("/xl/worksheets/sheet1.xml") and keep cell texts inline (openpyxl, Gnumeric); liborcus
// resolves targets against the part's folder and reads only shared strings, so such
// archives are written again with relative targets and the inline texts shared.
#include "workbookreaders.h"

#include "base/xmlbytewriter.h"
#include "base/zipinmemory.h"

#include <QHash>
#include <QSet>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// What an invoice workbook may hold; beyond it the file is refused, naming the limit.
constexpr zip_int64_t MaxEntries = 10000;
// Larger .ods contents show plain values: their shown texts would need too much memory.
constexpr qsizetype MaxOdsContentBytes = 64 * 1024 * 1024;

// A read-only archive over bytes in memory. The bytes are not copied, so `data` must outlive the
// object. The constructor reports no error: get() gives null when the archive could not be opened,
// and this has to be checked before read() is called.
class TZip
{
public:
    explicit TZip(const QByteArray& data)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
        if (source) {
            // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and refuse
            // one where they disagree.
            FZip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            // libzip takes over the source only when opening succeeds; after a failure it still
            // belongs to this code.
            if (!FZip)
                zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~TZip()
    {
        // Discarding closes the archive without writing and also releases its source.
        if (FZip)
            zip_discard(FZip);
    }
    // Both copies would discard the same archive.
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    zip_t* get() const { return FZip; }

    // The entry whole; none when it unpacks to other than declared or fails its check.
    std::optional<QByteArray> read(zip_uint64_t index, zip_uint64_t declared) const
    {
        zip_file_t* file = zip_fopen_index(FZip, index, 0);
        if (!file)
            return std::nullopt;
        // The buffer is allocated from the declared size, so callers must have bounded that size
        // first, as ReadWorkbookPackage does.
        QByteArray bytes(qsizetype(declared), Qt::Uninitialized);
        const zip_int64_t got = declared ? zip_fread(file, bytes.data(), declared) : 0;
        char extra = 0;
        // Reading one byte further shows whether the entry really ends here, and lets libzip check
        // the sum at the end. An entry declared as 10 bytes but holding 12 gives 10 and then 1, so
        // it is refused; a failed check gives a negative count.
        const zip_int64_t more = zip_fread(file, &extra, 1);
        zip_fclose(file);
        if (got != zip_int64_t(declared) || more != 0)
            return std::nullopt;
        return bytes;
    }

private:
    zip_t* FZip = nullptr;
};

// The name without its prefix: "x:sheet" and "sheet" both give "sheet", as writers differ in
// whether they use prefixes.
QString localName(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return QString::fromUtf8(colon ? colon + 1 : name);
}

// The "x:" of a prefixed element, so that added elements share its namespace.
std::string prefixOf(const pugi::xml_node& node)
{
    const char* colon = std::strchr(node.name(), ':');
    return colon ? std::string(node.name(), std::size_t(colon - node.name() + 1)) : std::string();
}

bool parse(pugi::xml_document& xml, const QByteArray& bytes)
{
    // No DTD processing: entity declarations are not expanded.
    return bool(xml.load_buffer(bytes.constData(), std::size_t(bytes.size()),
                                pugi::parse_default & ~pugi::parse_doctype));
}

// Raw format adds no indentation, which could otherwise end up among the texts of the part.
QByteArray written(const pugi::xml_document& xml)
{
    QByteArray out;
    TXmlByteWriter writer(out);
    xml.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

// Visits matching elements at any depth, each before its descendants. The walk goes on from the
// visited node, so `visit` may change its children but must not remove the node itself. A null
// node has no children and gives no visits.
template <typename Visit> void eachElement(pugi::xml_node node, const QString& name, Visit visit)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (localName(child.name()) == name)
            visit(child);
        eachElement(child, name, visit);
    }
}

// "xl/_rels/workbook.xml.rels" speaks for the part "xl/workbook.xml": its folder "xl/".
QString sourceFolder(const QString& relsName)
{
    // For "_rels/.rels" the folder is empty, which stands for the root of the package.
    const qsizetype rels = relsName.lastIndexOf(u"_rels/"_s);
    return rels < 0 ? QString() : relsName.left(rels);
}

// Gives the part with relative targets, or none when it can stay as it is, which includes a part
// that does not parse.
std::optional<QByteArray> relativeTargets(const QByteArray& bytes, const QString& relsName)
{
    pugi::xml_document xml;
    // A quick look for a quote followed by a slash spares parsing parts without absolute targets.
    if (!bytes.contains("\"/") && !bytes.contains("'/"))
        return std::nullopt;
    if (!parse(xml, bytes))
        return std::nullopt;
    const QString folder = sourceFolder(relsName);
    // One step up for each folder level: "xl/worksheets/" gives "../../", which leads back to the
    // root.
    const QString up = u"../"_s.repeated(folder.count(u'/'));
    bool changed = false;
    eachElement(xml, u"Relationship"_s, [&](pugi::xml_node relationship) {
        pugi::xml_attribute target = relationship.attribute("Target");
        const QString value = QString::fromUtf8(target.value());
        // External targets are addresses outside the package and keep their form.
        if (!value.startsWith(u'/') ||
            QString::fromUtf8(relationship.attribute("TargetMode").value()) == u"External")
            return;
        const QString path = value.mid(1);
        // With the folder "xl/", "/xl/worksheets/sheet1.xml" becomes "worksheets/sheet1.xml". With
        // "xl/worksheets/", "/xl/drawings/drawing1.xml" lies outside the folder and becomes
        // "../../xl/drawings/drawing1.xml".
        target.set_value(
            (path.startsWith(folder) ? path.mid(folder.size()) : up + path).toUtf8().constData());
        changed = true;
    });
    if (!changed)
        return std::nullopt;
    return written(xml);
}

// Moves the inline texts of a worksheet to the shared strings: each cell of type
// "inlineStr" becomes "s" with the index of its text, which is added to `shared`.
std::optional<QByteArray> shareInlineTexts(const QByteArray& bytes, pugi::xml_node shared,
                                           int* count)
{
    pugi::xml_document xml;
    // The bytes are searched first, so that sheets without inline texts are not parsed.
    if (!bytes.contains("inlineStr") || !parse(xml, bytes))
        return std::nullopt;
    bool changed = false;
    // The new items follow the prefix of the shared strings part, which can differ from the one
    // used in the worksheet.
    const std::string item = prefixOf(shared) + "si";
    const std::string text = prefixOf(shared) + "t";
    eachElement(xml, u"c"_s, [&](pugi::xml_node cell) {
        pugi::xml_attribute type = cell.attribute("t");
        if (std::strcmp(type.value(), "inlineStr") != 0)
            return;
        QString value;
        pugi::xml_node inlineText;
        for (pugi::xml_node child = cell.first_child(); child; child = child.next_sibling()) {
            if (localName(child.name()) == u"is")
                inlineText = child;
        }
        // Formatted text is split into runs, each with its own "t"; they are joined, so "ab" and
        // "c" give "abc". The formatting of the runs is dropped. A cell without an "is" element
        // gets an empty text.
        eachElement(inlineText, u"t"_s,
                    [&value](pugi::xml_node run) { value += QString::fromUtf8(run.text().get()); });
        if (inlineText)
            cell.remove_child(inlineText);
        type.set_value("s");
        const std::string valueName = prefixOf(cell) + "v";
        // The index is the count before the new item is added: with 7 texts present, numbered 0 to
        // 6, this cell gets 7. The item must therefore go to the end of the list.
        cell.append_child(valueName.c_str()).text().set(*count);
        pugi::xml_node added = shared.append_child(item.c_str()).append_child(text.c_str());
        // Keeps leading and trailing spaces of the text significant.
        added.append_attribute("xml:space") = "preserve";
        added.text().set(value.toUtf8().constData());
        // The counter belongs to the caller and runs on over all worksheets, since they share one
        // list.
        ++*count;
        changed = true;
    });
    if (!changed)
        return std::nullopt;
    return written(xml);
}

std::optional<QByteArray> withoutDefinedNames(const QByteArray& bytes)
{
    pugi::xml_document xml;
    if (!bytes.contains("definedName") || !parse(xml, bytes))
        return std::nullopt;
    // The nodes are gathered first and removed after the walk, because eachElement still needs a
    // visited node to reach its children and next sibling.
    std::vector<pugi::xml_node> names;
    eachElement(xml, u"definedNames"_s, [&names](pugi::xml_node node) { names.push_back(node); });
    for (pugi::xml_node node : names)
        node.parent().remove_child(node);
    if (names.empty())
        return std::nullopt;
    return written(xml);
}

// An archive entry as listed; its position in the vector is its index in the archive.
struct TEntry
{
    QString name;
    zip_uint64_t size = 0;
};

// The archive again, with the replaced parts (and any added one); the other entries are
// copied as they are stored.
std::optional<QByteArray> rewriteArchive(zip_t* source, const QHash<QString, QByteArray>& parts)
{
    // The new archive refers to the bytes in `parts` and to the open `source` without copying
    // them, so both must stay alive until finish() has written it.
    TZipInMemory zip;
    zip_t* archive = zip.archive();
    if (!archive)
        return std::nullopt;
    bool ok = true;
    QSet<QString> written;
    // libzip owns an entry's source once it has been added. If adding fails, or an earlier step
    // already did, the source is freed here. After the first failure `ok` stays false and both
    // loops stop.
    auto add = [&](const QString& name, zip_source_t* entry) {
        ok = ok && entry &&
             zip_file_add(archive, name.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8) >= 0;
        if (!ok && entry)
            zip_source_free(entry);
        written.insert(name);
    };
    const zip_int64_t count = zip_get_num_entries(source, 0);
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(source, zip_uint64_t(i), 0));
        const auto part = parts.constFind(name);
        // A replaced part takes the place of the old one, so the order of the entries is kept. The
        // others are passed on from the source archive, with -1 meaning up to their end.
        add(name, part != parts.cend()
                      ? zip_source_buffer(archive, part->constData(), zip_uint64_t(part->size()), 0)
                      : zip_source_zip(archive, source, zip_uint64_t(i), 0, 0, -1));
    }
    // Parts the source archive does not have, such as newly made shared strings, are added at the
    // end.
    for (auto part = parts.cbegin(); ok && part != parts.cend(); ++part) {
        if (!written.contains(part.key()))
            add(part.key(),
                zip_source_buffer(archive, part->constData(), zip_uint64_t(part->size()), 0));
    }
    if (!ok)
        return std::nullopt;
    return zip.finish();
}

} // namespace

// The messages hold the Russian text before the bar and the Ukrainian one after it.
QString WorkbookTooLargeText()
{
    return u"Книга слишком велика для загрузки|Книга завелика для завантаження"_s;
}

QString WorkbookCorruptText()
{
    return u"Файл книги поврежден или имеет неизвестный формат|"
           u"Файл книги пошкоджено або він має невідомий формат"_s;
}

QString SheetTooLargeText(const QString& sheetName)
{
    // replace() fills in the name in both languages, as it changes every "%1" in the string.
    return u"Лист \"%1\" слишком велик для загрузки|Аркуш \"%1\" завеликий для завантаження"_s
        .replace(u"%1"_s, sheetName);
}

QString TooManySheetsText(qint64 declared, qint64 limit)
{
    return u"В книге %1 листов, допускается не более %2|"
           u"У книзі %1 аркушів, допускається не більше %2"_s
               .replace(u"%1"_s, QString::number(declared))
               .replace(u"%2"_s, QString::number(limit));
}

// Checks the archive against the limits, notes what the reader needs to know about it, and gives
// the bytes for liborcus: the original ones, or a rewritten archive if some part had to change. On
// false, `error` is set and the package may be partly filled.
bool ReadWorkbookPackage(const QByteArray& data, TWorkbookPackage* package, QString* error)
{
    const TZip zip(data);
    if (!zip.get()) {
        *error = WorkbookCorruptText();
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // A negative count means that libzip could not give one.
    if (count < 0 || count > MaxEntries) {
        *error = u"В архиве книги %1 частей, допускается не более %2|"
                 u"В архіві книги %1 частин, допускається не більше %2"_s
                     .replace(u"%1"_s, QString::number(count))
                     .replace(u"%2"_s, QString::number(MaxEntries));
        return false;
    }
    std::vector<TEntry> entries;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // libzip marks which fields it could fill in; without a size or a name the entry cannot be
        // checked.
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_NAME)) {
            *error = WorkbookCorruptText();
            return false;
        }
        total += qint64(stat.size);
        // The size is tested by itself as well as in the total, so a huge value that turns
        // negative in the cast is still refused. With a limit of 100, entries of 60 and 50 pass
        // singly, but their total of 110 does not.
        if (stat.size > zip_uint64_t(TWorkbook::MaxUnpackedBytes) ||
            total > TWorkbook::MaxUnpackedBytes) {
            *error = WorkbookTooLargeText();
            return false;
        }
        entries.push_back({QString::fromUtf8(stat.name), stat.size});
    }

    // Every entry unpacks to what it declares; the parts to look into are kept.
    QHash<QString, QByteArray> parts;
    // All entries are read, even those not used below, so a damaged part is found before liborcus
    // starts. The sizes were bounded in the loop above, before anything is unpacked.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::optional<QByteArray> bytes = zip.read(zip_uint64_t(i), entries[i].size);
        if (!bytes) {
            *error = WorkbookCorruptText();
            return false;
        }
        const QString& name = entries[i].name;
        // Worksheets are kept only when they mention inline texts; the bytes of the others are
        // released at once, which saves memory in large workbooks.
        if (name.endsWith(u".rels"_s) || name == u"xl/workbook.xml"_s ||
            name == u"xl/sharedStrings.xml"_s || name == u"[Content_Types].xml"_s ||
            (name.startsWith(u"xl/worksheets/"_s) && bytes->contains("inlineStr")))
            parts.insert(name, *bytes);
        // The space or bracket after the name keeps "<table:table-row" and "<table:table-cell" out
        // of the count.
        if (name == u"content.xml"_s) {
            // OpenDocument tables; counted from the text, since the part can be large.
            package->declaredSheets =
                int(bytes->count("<table:table ") + bytes->count("<table:table>"));
            // Otherwise no content is handed over, and ReadZippedWorkbook leaves out the step that
            // sets the shown texts.
            if (bytes->size() <= MaxOdsContentBytes)
                package->odsContent = *bytes;
        }
    }
    if (parts.contains(u"xl/workbook.xml"_s)) {
        pugi::xml_document workbook;
        if (parse(workbook, parts.value(u"xl/workbook.xml"_s))) {
            int sheets = 0;
            // The number of sheets is needed before liborcus runs, both for the limit below and
            // for the column width ReadZippedWorkbook reserves.
            eachElement(workbook, u"sheet"_s, [&sheets](pugi::xml_node) { ++sheets; });
            package->declaredSheets = sheets;
            eachElement(workbook, u"workbookPr"_s, [package](pugi::xml_node properties) {
                // A missing attribute reads as "" and leaves the date system at 1900.
                const QString value =
                    QString::fromUtf8(properties.attribute("date1904").value()).toLower();
                package->date1904 = value == u"1" || value == u"true";
            });
        }
    }
    if (package->declaredSheets > TWorkbook::MaxSheets) {
        *error = TooManySheetsText(package->declaredSheets, TWorkbook::MaxSheets);
        return false;
    }

    QHash<QString, QByteArray> replaced;
    // liborcus (0.17) puts the string constants of defined names into the pool the shared
    // string indices count in, so every shared text would come out shifted (Gnumeric
    // writes sheet titles as such names). The import needs no names.
    if (auto unnamed = withoutDefinedNames(parts.value(u"xl/workbook.xml"_s)))
        replaced.insert(u"xl/workbook.xml"_s, *unnamed);
    // Goes over the relationship parts of all folders, not just the workbook's, since each may
    // hold absolute targets.
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        if (part.key().endsWith(u".rels"_s)) {
            if (auto relative = relativeTargets(part.value(), part.key()))
                replaced.insert(part.key(), *relative);
        }
    }
    // Only worksheets holding inline texts are kept among the parts; without them the shared
    // strings stay as they are, unread.
    const bool inlineTexts = std::any_of(parts.keyBegin(), parts.keyEnd(), [](const QString& name) {
        // The relationships of worksheets lie in the same folder, under "_rels/", and are not
        // worksheets.
        return name.startsWith(u"xl/worksheets/"_s) && !name.endsWith(u".rels"_s);
    });
    if (inlineTexts) {
        pugi::xml_document shared;
        const bool hadShared = parts.contains(u"xl/sharedStrings.xml"_s);
        // If the shared strings are missing or do not parse, an empty list is started, and the
        // inline texts are numbered from 0.
        if (!hadShared || !parse(shared, parts.value(u"xl/sharedStrings.xml"_s)) ||
            !shared.document_element()) {
            shared.reset();
            shared.append_child("sst").append_attribute("xmlns") =
                "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        }
        pugi::xml_node sst = shared.document_element();
        // Only "si" elements count, because the indices in cells refer to them and not to other
        // children of the list.
        int strings = 0;
        for (pugi::xml_node item = sst.first_child(); item; item = item.next_sibling())
            strings += localName(item.name()) == u"si" ? 1 : 0;
        const int before = strings;
        // The hash gives the worksheets in no fixed order. This does no harm, as each cell
        // receives its index at the moment its text is added.
        for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
            if (part.key().startsWith(u"xl/worksheets/"_s) && !part.key().endsWith(u".rels"_s)) {
                if (auto sharedSheet = shareInlineTexts(part.value(), sst, &strings))
                    replaced.insert(part.key(), *sharedSheet);
            }
        }
        // "inlineStr" may occur in a worksheet without any such cell; then no text was added and
        // the shared strings are not written.
        if (strings > before) {
            // "uniqueCount" is brought up to the new number of items. "count" is the number of
            // uses in cells, which is not worked out here, so the optional attribute is removed.
            if (sst.attribute("uniqueCount"))
                sst.attribute("uniqueCount").set_value(strings);
            sst.remove_attribute("count");
            replaced.insert(u"xl/sharedStrings.xml"_s, written(shared));
            // A new part has to be announced twice: by a relationship of the workbook and by its
            // content type. An existing one already is, even if its list was started anew.
            if (!hadShared) {
                pugi::xml_document rels;
                const QString relsName = u"xl/_rels/workbook.xml.rels"_s;
                // The relationships may have been given relative targets above; starting from the
                // original part would lose that change.
                const QByteArray relsBytes = replaced.value(relsName, parts.value(relsName));
                if (parse(rels, relsBytes) && rels.document_element()) {
                    pugi::xml_node root = rels.document_element();
                    pugi::xml_node link =
                        root.append_child((prefixOf(root) + "Relationship").c_str());
                    link.append_attribute("Id") = "rIdPlemoShared";
                    link.append_attribute("Type") =
                        "http://schemas.openxmlformats.org/"
                        "officeDocument/2006/relationships/sharedStrings";
                    // Relative to the workbook's folder "xl/", in the form liborcus resolves.
                    link.append_attribute("Target") = "sharedStrings.xml";
                    replaced.insert(relsName, written(rels));
                }
                pugi::xml_document types;
                if (parse(types, parts.value(u"[Content_Types].xml"_s)) &&
                    types.document_element()) {
                    pugi::xml_node root = types.document_element();
                    pugi::xml_node type = root.append_child((prefixOf(root) + "Override").c_str());
                    // Unlike the relationship target, a part name in the content types is absolute
                    // and starts with a slash.
                    type.append_attribute("PartName") = "/xl/sharedStrings.xml";
                    type.append_attribute("ContentType") =
                        "application/"
                        "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
                    replaced.insert(u"[Content_Types].xml"_s, written(types));
                }
            }
        }
    }
    // With nothing to change, the archive is passed on as it came, without being packed again.
    if (replaced.isEmpty()) {
        package->bytes = data;
        return true;
    }
    // Needs the source archive still open, since unchanged entries are copied from it.
    std::optional<QByteArray> rewritten = rewriteArchive(zip.get(), replaced);
    if (!rewritten) {
        *error = WorkbookCorruptText();
        return false;
    }
    package->bytes = std::move(*rewritten);
    return true;
}
