// A reply package: the envelope and the document list pick the documents to show.

#include "replyviewer.h"

#include "base/diskpath.h"
#include "base/htmlproducer.h"
#include "packages/imfxvalues.h"
#include "packages/imfxzip.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Replies are small; anything far bigger is not one.
constexpr qint64 MaxReplyFileBytes = 64LL << 20;
const TZipLimits ReplyZipLimits{16LL << 20, 64LL << 20, 4096, 1LL << 20};

// The key given to each response entry; RenderPackage picks the renderer by comparing with it.
const QString ResponseKey = u"32767"_s;

// One document to show. A certificate may be gathered from several list nodes: code 86 supplies
// file, and each code 43 node adds to documentFiles.
struct TListedDocument
{
    QString key;
    QString file;
    QStringList documentFiles; // attached documents of a certificate
};

QString Value(const pugi::xml_node& parent, const char* name)
{
    return ElementValue(parent.child(name)).trimmed();
}

// Keeps a text that is no number apart from a real 0, which toInt alone would return for both.
std::optional<int> Number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A day-month-year text, the other form a creation date takes.
QDateTime ReadDayMonthYear(const QString& text)
{
    // The text has to fit a format as a whole, so a date without a time needs formats of its own.
    // The d.M forms also take one-digit days and months.
    for (const QString& format :
         {u"dd.MM.yyyy hh:mm:ss"_s, u"d.M.yyyy h:mm:ss"_s, u"dd.MM.yyyy"_s, u"d.M.yyyy"_s}) {
        const QDateTime stamp = QDateTime::fromString(text, format);
        if (stamp.isValid())
            return stamp;
    }
    return {};
}

// Brings both accepted forms to one. A text that fits neither gives an empty string, and
// RenderCertificate then leaves the row out.
QString CreationDateText(const QString& value)
{
    QDateTime stamp = ReadXmlDate(value);
    if (!stamp.isValid())
        stamp = ReadDayMonthYear(value);
    return stamp.isValid() ? stamp.toString(u"dd.MM.yyyy hh:mm:ss"_s) : QString();
}

// The document list; none when a code or key is not a number.
std::optional<QList<TListedDocument>> ReadDocumentList(const QByteArray& xml)
{
    pugi::xml_document doc;
    if (!ParseXml(doc, xml, nullptr))
        return std::nullopt;
    QList<TListedDocument> list;
    QHash<QString, qsizetype> positions; // certificate key -> its entry in list
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node node = root.child("Document"); node; node = node.next_sibling("Document")) {
        const std::optional<int> code = Number(Value(node, "DocCode"));
        // The code must be a number even in a node that is then ignored for having none of the
        // four known codes.
        if (!code)
            return std::nullopt;
        const QString file = Value(node, "FileName");
        if (*code == 86 || *code == 43) {
            const std::optional<int> id = Number(Value(node, *code == 86 ? "ID" : "ParentID"));
            if (!id)
                return std::nullopt;
            // The nodes of one certificate meet under this key in either order, and whichever
            // comes first creates the entry. ID 42 and ParentID 42 both give "00042".
            const QString key = u"%1"_s.arg(*id, 5, 10, QChar(u'0'));
            const auto found = positions.constFind(key);
            if (found == positions.constEnd()) {
                positions.insert(key, list.size());
                list.append({key, {}, {}});
            }
            // Taken only after the append above, which may move the list's elements. If two code
            // 86 nodes share an ID, the later file name replaces the earlier one.
            TListedDocument* entry = &list[positions.value(key)];
            if (*code == 86)
                entry->file = file;
            else
                entry->documentFiles.append(file);
        } else if (*code == 61 || *code == 62) {
            // Responses are not merged: each node becomes an entry of its own, without attached
            // documents.
            list.append({ResponseKey, file, {}});
        }
    }
    return list;
}

TReplyAttachedDoc ReadAttachedDoc(const QByteArray& xml)
{
    // Unreadable XML gives an empty result rather than a failure, so one bad attachment does not
    // stop RenderPackage. An attachment absent from the archive does stop it.
    TReplyAttachedDoc result;
    pugi::xml_document doc;
    if (!ParseXml(doc, xml, nullptr))
        return result;
    const pugi::xml_node root = doc.document_element();
    result.number = Value(root, "doc_num");
    for (pugi::xml_node page = root.child("img_page"); page; page = page.next_sibling("img_page"))
        result.pages.append(Value(page, "page_file_name"));
    return result;
}

class TReplyArchive
{
public:
    // Read from the file entry by entry; a name starting with ":" is a file, not a resource.
    bool open(const QString& fileName)
    {
        const QFileInfo file(DiskPath(fileName));
        if (!file.isFile() || file.size() > MaxReplyFileBytes)
            return false;
        return FZip.openFile(file.filePath(), ReplyZipLimits);
    }

    // Gives nullopt both when no entry has the name and when the entry can't be read;
    // RenderPackage treats the two alike.
    std::optional<QByteArray> read(const QString& name)
    {
        const int index = FZip.find(name);
        if (index < 0)
            return std::nullopt;
        return FZip.read(index);
    }

    // Open to RenderPackage, which walks the entries by index to find the envelope and the list.
    TZipReader FZip;
};

} // namespace

// Returns the number of documents rendered, or -1 when the package can't be used. It reads the
// envelope and the list, then all attached documents, and only then renders, so a failure up to
// that point leaves producer untouched. In the last loop a main file that can't be read also gives
// -1, but documents before it have already gone to producer.
int RenderPackage(const QString& fileName, THtmlProducer& producer, int* certificateKey,
                  TReplyFacts* facts)
{
    if (certificateKey)
        *certificateKey = 0;
    TReplyArchive archive;
    if (!archive.open(fileName))
        return -1;

    QString receiver;
    QString creationDate;
    std::optional<QList<TListedDocument>> list;
    bool envelopeMet = false;
    const QStringList names = archive.FZip.names();
    // The two files may come in either order, and the search ends once both are found. Reaching
    // the end without an envelope is no error; without a list it is.
    for (int i = 0; i < names.size() && !(envelopeMet && list); ++i) {
        const bool envelope = names[i].compare(u"envelope.xml"_s, Qt::CaseInsensitive) == 0;
        const bool doclist = names[i].compare(u"doclist.xml"_s, Qt::CaseInsensitive) == 0;
        if (!envelope && !doclist)
            continue;
        const std::optional<QByteArray> bytes = archive.FZip.read(i);
        if (!bytes)
            return -1;
        if (envelope) {
            envelopeMet = true;
            pugi::xml_document doc;
            // An envelope that doesn't parse only costs the receiver and the date, while a bad
            // list ends the whole call.
            if (ParseXml(doc, *bytes, nullptr)) {
                receiver = Value(doc.document_element(), "Receiver");
                creationDate = CreationDateText(Value(doc.document_element(), "CreationDate"));
            }
        } else {
            list = ReadDocumentList(*bytes);
            if (!list)
                return -1;
        }
    }
    if (!list)
        return -1;
    // Drops entries with nothing to render, such as a certificate known only from its code 43
    // nodes. This has to happen before documents is filled, because the last loop uses one index
    // for both lists.
    list->removeIf([](const TListedDocument& entry) { return entry.file.isEmpty(); });
    if (list->isEmpty())
        return -1;

    QList<QList<TReplyAttachedDoc>> documents;
    for (const TListedDocument& entry : *list) {
        QList<TReplyAttachedDoc> docs;
        for (const QString& docFile : entry.documentFiles) {
            const std::optional<QByteArray> bytes = archive.read(docFile);
            if (!bytes)
                return -1;
            docs.append(ReadAttachedDoc(*bytes));
        }
        documents.append(docs);
    }

    int rendered = 0;
    for (qsizetype i = 0; i < list->size(); ++i) {
        const TListedDocument& entry = list->at(i);
        const std::optional<QByteArray> bytes = archive.read(entry.file);
        if (!bytes)
            return -1;
        QString status;
        bool shown = false;
        if (entry.key == ResponseKey) {
            int key = 0;
            // With several responses in a package, the key of the last one shown is what the
            // caller gets.
            shown = RenderResponse(*bytes, producer, &key, &status);
            if (shown && certificateKey)
                *certificateKey = key;
        } else {
            shown = RenderCertificate(*bytes, producer, receiver, documents[i], creationDate);
            status = u"EUR.1"_s;
        }
        if (shown) {
            ++rendered;
            if (facts)
                facts->statuses.append(status);
        }
    }
    // The key reaches facts only when the caller also passed certificateKey; otherwise the field
    // is left as it was.
    if (facts && certificateKey)
        facts->certificateKey = *certificateKey;
    return rendered;
}

// Renders one document that came without a package and returns 1 when it was shown, else 0. The
// root element chooses the renderer: anything but EdResponse and EdAction is taken as a
// certificate. There is no envelope or list here, so receiver, attachments and date stay empty.
int RenderSignedData(const QByteArray& data, THtmlProducer& producer, int* certificateKey,
                     TReplyFacts* facts)
{
    if (certificateKey)
        *certificateKey = 0;
    pugi::xml_document doc;
    if (!ParseXml(doc, data, nullptr))
        return 0;
    const QString root = QString::fromUtf8(doc.document_element().name());
    QString status;
    bool shown = false;
    if (root == u"EdResponse"_s || root == u"EdAction"_s) {
        shown = RenderResponse(data, producer, certificateKey, &status);
    } else {
        shown = RenderCertificate(data, producer, {}, {}, {});
        status = u"EUR.1"_s;
    }
    if (!shown)
        return 0;
    if (facts) {
        facts->statuses.append(status);
        facts->certificateKey = certificateKey ? *certificateKey : 0;
    }
    return 1;
}
