/*
 * Builds a certificate package from XML entries made in memory, reads them back under the import's
 * limits, has them signed when a signer is given, and zips them. ExportPackage drives the order:
 * the certificate entry first, then one entry per document that has pages, then the list entry,
 * which needs the bytes of the others for its checksums. Signatures come after that because they
 * cover finished entries. The target path is not touched until the read-back, the signing and the
 * size check have passed.
 */
#include "imfxexport.h"

#include "base/langtext.h"
#include "imfxfieldmap.h"
#include "imfximagedocuments.h"
#include "imfxrecord.h"
#include "imfxvalues.h"
#include "imfxzip.h"
#include "storage/dbtable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// One package entry held whole in memory: its name inside the zip and its uncompressed content.
struct TEntry
{
    QString name;
    QByteArray bytes;
};

// A zero or negative key, a table that did not open and a key without a row all end the same way:
// no client element is added. locate() leaves the table standing on the client's row, which the
// field() calls and WriteXmlRecord then read.
void appendClient(pugi::xml_node& root, TDbTable& clients, qint64 key, const char* group)
{
    if (key <= 0 || !clients.isOpen() || !clients.locate({key}))
        return;
    pugi::xml_node client = root.append_child("cor_client");
    client.append_child("cor_cli_gr").text().set(group);
    AppendValue(client, "cor_cli_uori",
                ClientUori(clients.field(u"cor_cli_cnt").toString(),
                           clients.field(u"cor_cli_code").toString()));
    WriteXmlRecord(client, clients, XmlClient);
}

void appendGoods(pugi::xml_node& root, TDbDatabase& db, qint64 corId)
{
    TDbTable goods(&db);
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s, true))
        return;
    goods.setRange({corId});
    int number = 0;
    for (goods.first(); !goods.eof(); goods.next()) {
        pugi::xml_node line = root.append_child("cor_goods");
        line.append_child("cor_g_num").text().set(++number);
        WriteXmlRecord(line, goods, XmlGoods);
    }
}

void appendDocument(pugi::xml_node& root, int id, int parent, const QString& code,
                    const QString& number, const QString& description, const QString& modified,
                    const TEntry& entry, bool sign)
{
    pugi::xml_node document = root.append_child("Document");
    document.append_child("ID").text().set(id);
    // Parent 0 stands for no parent: the certificate itself gets no ParentID element.
    if (parent > 0)
        document.append_child("ParentID").text().set(parent);
    AppendValue(document, "DocCode", code);
    AppendValue(document, "DocNumber", number);
    AppendValue(document, "Description", description);
    AppendValue(document, "ModificationDate", modified);
    AppendValue(document, "FileName", entry.name);
    // The checksum covers the entry's bytes as they are now, so an entry must not be altered once
    // the list has been built.
    document.append_child("CRC").text().set(PackageCrc(entry.bytes));
    if (sign) {
        pugi::xml_node protection = document.append_child("Protection");
        protection.append_child("MethodID").text().set("1");
        protection.append_child("SelfSigned").text().set("0");
        AppendValue(protection, "SignFileName",
                    QFileInfo(entry.name).completeBaseName() + u".p7s"_s);
    }
}

// Only the last extension is replaced: cert12.xml gives cert12.p7s. appendDocument builds
// SignFileName by the same rule, and ExportPackage looks for the signer's output under this name,
// so the two must change together.
QString signatureName(const QString& name)
{
    return QFileInfo(name).completeBaseName() + u".p7s"_s;
}

} // namespace

QString SenderProgramVersion()
{
    QString version = QStringLiteral(PLEMO_FILE_VERSION);
    const qsizetype dot = version.lastIndexOf(u'.');
    return dot > 0 ? version.left(dot) : version;
}

QString ProposedPackageName(qint64 corId, QDate today)
{
    return today.toString(u"yyyyMMdd"_s) + u"_"_s + QString::number(corId) + u".imfx"_s;
}

QByteArray CertificateEntry(TDbDatabase& db, qint64 corId, QString* error)
{
    TDbTable cert(&db);
    if (!cert.open(u"cert"_s, u"cor_id"_s, true) || !cert.locate({corId})) {
        // An empty lastError() means the table opened but holds no such row, so the reason is
        // worded here. ExportPackage recognises the failure by the empty result.
        if (error)
            *error = cert.lastError().isEmpty() ? u"certificate %1 not found"_s.arg(corId)
                                                : cert.lastError();
        return {};
    }
    pugi::xml_document doc;
    AddDeclaration(doc, "UTF-8");
    pugi::xml_node root = doc.append_child("cor");
    WriteXmlRecord(root, cert, XmlCert);
    TDbTable clients(&db);
    // The result of open() is not tested here because appendClient asks isOpen() before it uses
    // the table.
    clients.open(u"cert_client"_s, u"cor_cli_id"_s, true);
    appendClient(root, clients, cert.field(u"cor_cli1_id").toLongLong(), "1");
    appendClient(root, clients, cert.field(u"cor_cli2_id").toLongLong(), "3");
    appendGoods(root, db, corId);
    return SaveXml(doc);
}

namespace {

// docEntries and docs run in parallel: docs[i] must be the document that docEntries[i] was made
// from.
QByteArray docListEntry(TDbDatabase& db, qint64 corId, const QDateTime& stamp,
                        const TEntry& certEntry, const QList<TEntry>& docEntries,
                        const QList<const TImfxImageDoc*>& docs, bool sign)
{
    pugi::xml_document doc;
    AddDeclaration(doc, "UTF-8");
    pugi::xml_node root = doc.append_child("cor");
    root.append_attribute("version") = "3";
    TDbTable cert(&db);
    TDbTable clients(&db);
    // The sender is the client under cor_cli1_id. The chain stops at the first step that fails;
    // the list is then written without the sender's elements.
    if (cert.open(u"cert"_s, u"cor_id"_s, true) && cert.locate({corId}) &&
        clients.open(u"cert_client"_s, u"cor_cli_id"_s, true) &&
        clients.locate({cert.field(u"cor_cli1_id").toLongLong()}))
        WriteXmlRecord(root, clients, XmlSender);
    root.append_child("SenderProgName").text().set("Plemo");
    AppendValue(root, "SenderProgVer", SenderProgramVersion());
    AppendValue(root, "CreationDate", XmlStampText(stamp));
    appendDocument(root, 1, 0, u"86"_s, QString::number(corId), u"EUR.1"_s, XmlStampText(stamp),
                   certEntry, sign);
    // The certificate has ID 1, so two documents get IDs 2 and 3, both with ParentID 1.
    for (qsizetype i = 0; i < docEntries.size(); ++i)
        appendDocument(root, int(i) + 2, 1, u"43"_s, docs[i]->FDocNum, docs[i]->FDocCode,
                       XmlDateText(docs[i]->FDocDate), docEntries[i], sign);
    return SaveXml(doc);
}

// The package is read back as the import reads it, so that nothing is sent or saved that
// the import refuses: each entry and each zipped page within its limit, all of them within
// the package's, no entry with more markup than the XML reader takes.
bool readableByImport(const QList<TEntry>& entries, const TZipLimits& limits, QString* error)
{
    TZipBudget budget{limits, 0};
    for (const TEntry& entry : entries) {
        QString reason;
        if (entry.bytes.size() > limits.entryBytes)
            reason = PickLangText(u"запись больше %1, чем допускает импорт; уменьшите вложенные "
                                  u"изображения|запис більший за %1, ніж допускає імпорт; "
                                  u"зменште вкладені зображення")
                         .arg(MegabytesText(limits.entryBytes));
        else if (entry.bytes.size() > limits.totalBytes - budget.inflated)
            reason = PickLangText(u"все записи пакета вместе больше %1|усі записи пакета разом "
                                  u"більші за %1")
                         .arg(MegabytesText(limits.totalBytes));
        // The entry's own size is counted here, and pages unzipped by LoadFromBuffer count against
        // the same budget. With a total of 100 and 60 used, an entry of 50 is refused because only
        // 40 remain.
        budget.inflated += entry.bytes.size();
        // doclist.xml also begins with "doc" but holds no pages, so like the certificate it gets
        // only the markup check. An entry already refused for its size is not parsed at all.
        if (reason.isEmpty() && entry.name.startsWith(u"doc"_s) && entry.name != u"doclist.xml"_s) {
            TImfxImageDoc back;
            TPageReading reading;
            reading.budget = &budget;
            // The check needs no content, so each page is dropped as soon as it has been read and
            // they do not pile up in memory.
            reading.take = [](TDocObject& page, QString*) {
                page.FStream.clear();
                return true;
            };
            back.LoadFromBuffer(entry.bytes, reading, &reason);
        } else if (reason.isEmpty()) {
            XmlWithinLimits(entry.bytes, &reason);
        }
        if (!reason.isEmpty()) {
            *error = u"%1: %2"_s.arg(entry.name, reason);
            return false;
        }
    }
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QFile file(path);
    // A short write counts as failure. Writes are buffered, so flush() is needed to learn of a
    // full disk while the error can still be reported.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush())
        return true;
    *error = u"%1: %2"_s.arg(path, file.errorString());
    return false;
}

bool readFile(const QString& path, QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"%1: %2"_s.arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace

TExportResult ExportPackage(TDbDatabase& db, qint64 corId, const QString& packagePath,
                            TImfxImageDocuments& documents, const TSignFiles& signer,
                            const QDateTime& now, const TZipLimits& limits, qint64 maxPackageBytes)
{
    TExportResult result;
    result.stamp = now;
    const bool sign = bool(signer);
    TEntry certEntry{u"cert%1.xml"_s.arg(corId), CertificateEntry(db, corId, &result.error)};
    if (certEntry.bytes.isEmpty())
        return result;

    // If the list is already on this certificate, SetCorID returns at once, so rows changed but
    // not yet saved are exported as they stand.
    documents.SetCorID(db, corId);
    QList<TEntry> docEntries;
    QList<const TImfxImageDoc*> writtenDocs;
    for (qsizetype i = 0; i < documents.docs().size(); ++i) {
        const TImfxImageDoc& doc = documents.docs()[i];
        // Documents marked for deletion are left out, but entry names follow the position in the
        // list: with the second of three deleted, the entries are doc1.xml and doc3.xml.
        if (doc.FDocID < 0)
            continue;
        QString error;
        const QByteArray bytes = doc.Stream(&error, limits.entryBytes);
        if (!error.isEmpty()) {
            result.error = u"doc%1.xml: %2"_s.arg(i + 1).arg(error);
            return result;
        }
        // No bytes and no error means that no page could be written; the document then appears
        // neither in the package nor in its list.
        if (bytes.isEmpty())
            continue;
        docEntries << TEntry{u"doc%1.xml"_s.arg(i + 1), bytes};
        // These point into the list held by documents, which must not change until docListEntry
        // has used them.
        writtenDocs << &doc;
    }
    const TEntry listEntry{u"doclist.xml"_s,
                           docListEntry(db, corId, now, certEntry, docEntries, writtenDocs, sign)};
    QList<TEntry> entries = {certEntry};
    entries << docEntries << listEntry;
    if (!readableByImport(entries, limits, &result.error))
        return result;

    // The signer signs files: only then are the entries written out first.
    if (sign) {
        // The directory and the files in it are removed when work goes out of scope, on the early
        // returns as well.
        QTemporaryDir work;
        if (!work.isValid()) {
            result.error = work.errorString();
            return result;
        }
        QStringList files;
        for (const TEntry& entry : entries) {
            files << work.filePath(entry.name);
            if (!writeFile(files.last(), entry.bytes, &result.error))
                return result;
        }
        if (!signer(files, u".p7s"_s, &result.error))
            return result;
        // The loop runs over a copy because it appends to entries. The list entry is signed along
        // with the rest.
        for (const TEntry& entry : QList<TEntry>(entries)) {
            TEntry signature{signatureName(entry.name), {}};
            if (!readFile(work.filePath(signature.name), signature.bytes, &result.error))
                return result;
            entries << signature;
        }
    }
    // Deflate may add a little to what does not compress, and signatures hold their entries.
    qint64 stored = 0;
    // An entry of 1,000,000 bytes is reckoned as 1,000,000 + 1,000 + 1,024 = 1,002,024. Since this
    // comes before create(), a refusal leaves an earlier package at the path alone.
    for (const TEntry& entry : entries)
        stored += entry.bytes.size() + entry.bytes.size() / 1000 + 1024;
    if (stored > maxPackageBytes) {
        result.error = PickLangText(u"пакет был бы больше %1, чем допускает импорт|пакет був би "
                                    u"більший за %1, ніж допускає імпорт")
                           .arg(MegabytesText(maxPackageBytes));
        return result;
    }
    TZipWriter zip;
    if (!zip.create(packagePath)) {
        result.error = zip.error();
        return result;
    }
    for (const TEntry& entry : entries)
        if (!zip.add(entry.name, entry.bytes)) {
            result.error = zip.error();
            return result;
        }
    if (!zip.close()) {
        result.error = zip.error();
        return result;
    }
    // Set only once close() has succeeded, since finishing the archive can still fail after every
    // entry was added.
    result.ok = true;
    return result;
}
