/*
 * Imports a zip package of certificates into the database. The document list is read first and
 * groups attachments under their certificates; then, inside one transaction, each listed
 * certificate is added with its clients, goods lines and attached pages. The steps share a
 * TImportRun, which holds the open tables and the result, and a step that fails records the reason
 * and returns false up to ImportPackageBytes. Page files lie outside the transaction, so their
 * paths are collected and the files are removed when the import fails.
 */
#include "imfximport.h"

#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "imfxfieldmap.h"
#include "imfximagedocuments.h"
#include "imfxrecord.h"
#include "imfxvalues.h"
#include "storage/dbtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The position is the message number of TImportResult. An entry holds the Russian and the
// Ukrainian text separated by "|", both with a %s for the package path.
const QString Messages[3] = {
    u"Файл %s\r\nне содержит электронных копий сертификатов.|Файл %s\r\nне містить електронних "
    u"копій сертифікатів."_s,
    u"Заблокирован доступ в режиме записи к базе данных сертификатов.\r\nДанные из файла %s не "
    u"внесены в базу данных.|Заблоковано доступ у режимі запису до бази даних сертифікатів.\r\n"
    u"Дані з файлу %s не внесені до бази даних."_s,
    u"Ошибка записи данных из файла %s\r\nв базу данных сертификатов.|Помилка запису даних з "
    u"файлу %s\r\nдо бази даних сертифікатів."_s};

bool canCreateFileIn(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // Creating a real file tests write access more surely than reading permission flags.
    // QTemporaryFile deletes the probe when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(u"chk.XXXXXX.tmp"_s));
    return probe.open();
}

// The bare file name of a page: any folder part of the package's name is dropped.
QString barePageName(const QString& name)
{
    // Both separators are cut whatever the platform, since the package may come from another
    // system: "scans\old/a.png" gives "a.png".
    QString bare = name.section(u'/', -1).section(u'\\', -1);
    // A name such as "C:a.png" has no separator, so the drive part is still there and is cut here.
    if (bare.size() >= 2 && bare[1] == u':')
        bare = bare.mid(2);
    QString clean;
    for (const QChar c : bare)
        if (c.unicode() >= 32)
            clean += c;
    // An empty name, "." or ".." would point at a folder instead of a file. A name ending in a
    // slash, such as "scans/", arrives here empty and becomes "page".
    if (clean.isEmpty() || clean == u"."_s || clean == u".."_s)
        return u"page"_s;
    return clean;
}

// Writes a page under a free name ("a.png", "a(1).png", ...), never over an existing file.
bool writePage(const QString& folder, const QString& pageName, const QByteArray& bytes,
               QString& path, QString* error)
{
    const QString name = barePageName(pageName);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The number goes before the last dot, so "a.tar.gz" is split into "a.tar" and ".gz". A
    // leading dot does not start an extension: ".png" is all base.
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    for (int n = 0; n < 10000; ++n) {
        const QString candidate =
            QDir(folder).filePath(n == 0 ? name : u"%1(%2)%3"_s.arg(base).arg(n).arg(ext));
        QFile file(candidate);
        // NewOnly makes the check and the creation one step, so a file that appears in between is
        // not overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A taken name moves on to the next number. The link test is needed because exists()
            // follows links and reports false for one with a missing target. Other failures, such
            // as a folder without write access, would repeat for every number and end the search.
            if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
                continue;
            *error = u"%1: %2"_s.arg(candidate, file.errorString());
            return false;
        }
        path = candidate;
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            *error = u"%1: %2"_s.arg(candidate, file.errorString());
            return false;
        }
        return true;
    }
    *error = u"%1: no free file name"_s.arg(name);
    return false;
}

// State of one import, shared by its steps. The references belong to the caller and must outlive
// the run. ImportPackageBytes fills the members by position, so a change of their order here must
// be repeated there.
struct TImportRun
{
    TDbDatabase& db;
    TZipReader& zip;
    TImfxImageDocuments& documents;
    const TImportOptions& options;
    TImportResult& result;
    TDbTable cert;
    TDbTable clients;
    TDbTable goods;
    TDbTable earth;
    QString imagesFolder;

    // Returns false so that a step can record the reason and leave in one statement, or use it
    // after || in a condition.
    bool fail(const QString& error)
    {
        result.error = error;
        return false;
    }

    // Reads a package entry by name. On nullopt the reason is already in result.error, so callers
    // just return false.
    std::optional<QByteArray> entry(const QString& name)
    {
        const int index = zip.find(name);
        if (index < 0) {
            fail(u"%1: not in the package"_s.arg(name));
            return std::nullopt;
        }
        auto bytes = zip.read(index);
        if (!bytes)
            fail(zip.error());
        return bytes;
    }

    // The English name of a country of the reference table; empty when it is not there.
    QString countryName(const QString& code)
    {
        if (code.isEmpty() || !earth.isOpen() || !earth.locate({code}))
            return {};
        return earth.field(u"NAME_EN").toString().trimmed();
    }

    // Finds or adds the client of an element and returns its key. The lookup goes by the checksum
    // of the element's texts, and a match is used as it stands: the stored row is not updated and
    // newClients does not grow.
    bool importClient(const pugi::xml_node& element, qint64& key)
    {
        const qint32 crc = ClientElementCrc(element);
        if (clients.locate({crc})) {
            key = clients.field(u"cor_cli_id").toLongLong();
            return true;
        }
        QString error;
        // The checksum comes from the element, not from the finished row, so the address change
        // below does not stop the same element from matching next time.
        if (!clients.append() || !ReadXmlRecord(element, clients, XmlClient, &error) ||
            !clients.setField(u"crc", crc)) {
            clients.cancel();
            // ReadXmlRecord fills error itself; an empty error means the table refused the step,
            // and its own message is used.
            return fail(u"cert_client: "_s + (error.isEmpty() ? clients.lastError() : error));
        }
        if (clients.hasField(u"uid"))
            clients.setField(u"uid", 1);
        const QString country = countryName(clients.field(u"cor_cli_cnt").toString());
        if (!country.isEmpty()) {
            QString address = clients.field(u"cor_cli_adr").toString();
            // The country gets its own field, so it is cut from the end of the address regardless
            // of case: "1 Main St POLAND" with the country "Poland" becomes "1 Main St".
            if (address.endsWith(country, Qt::CaseInsensitive))
                address = address.left(address.size() - country.size()).trimmed();
            clients.setField(u"cor_cli_adr", address);
            clients.setField(u"cor_cli_cnt_name", country);
        }
        if (!clients.post()) {
            clients.cancel();
            return fail(u"cert_client: "_s + clients.lastError());
        }
        key = clients.field(u"cor_cli_id").toLongLong();
        ++result.newClients;
        return true;
    }

    // Adds the goods lines under corId, so the certificate must be posted before. A failure leaves
    // the earlier lines to the rollback.
    bool importGoods(const pugi::xml_node& root, qint64 corId)
    {
        int number = 0;
        for (pugi::xml_node line = root.child("cor_goods"); line;
             line = line.next_sibling("cor_goods")) {
            QString error;
            // Number and certificate key are set after the record is read, so they replace values
            // the package may have brought. Lines are numbered 1, 2, 3 in document order.
            if (!goods.append() || !ReadXmlRecord(line, goods, XmlGoods, &error) ||
                !goods.setField(u"cor_g_num", ++number) || !goods.setField(u"cor_id", corId) ||
                !goods.post()) {
                goods.cancel();
                return fail(u"cert_goods: "_s + (error.isEmpty() ? goods.lastError() : error));
            }
        }
        return true;
    }

    bool importAttachments(const TPackageCert& entryInfo, qint64 corId)
    {
        // The folder is settled once per run, at the first certificate with attachments; a package
        // without them creates no folder.
        if (imagesFolder.isEmpty()) {
            imagesFolder =
                options.imagesFolder.isEmpty() ? ImportImagesFolder() : options.imagesFolder;
            if (!QDir().mkpath(imagesFolder))
                return fail(u"%1: cannot be created"_s.arg(imagesFolder));
        }
        // The list serves one certificate at a time. After a successful import it holds the
        // documents of the last certificate that had attachments.
        documents.clear();
        for (const QString& name : entryInfo.attachments) {
            const std::optional<QByteArray> bytes = entry(name);
            if (!bytes)
                return false;
            TImfxImageDoc doc;
            // An entry that cannot be understood leaves the document without pages and does not
            // stop the import; an entry that cannot be read from the zip does.
            doc.LoadFromBuffer(*bytes);
            for (TDocObject& page : doc.images) {
                QString path;
                QString error;
                if (!writePage(imagesFolder, page.fileName, page.FStream, path, &error))
                    return fail(error);
                // Recorded as soon as the page is written, so that a later failure can remove the
                // file.
                result.writtenFiles << path;
                // The bare name gives way to the full path before the list is saved, because
                // saving stores this path and takes the file size from it. The content is then on
                // disk and is released from memory.
                page.fileName = path;
                page.FStream.clear();
                page.hasStream = false;
            }
            documents.docs() << doc;
        }
        QString error;
        // No reload is needed: saving already puts the new keys into the list.
        if (!documents.UpdateCorID(db, corId, false, &error))
            return fail(error);
        return true;
    }

    // Adds one certificate. Its row stays unposted while the clients are stored, since it needs
    // their keys; goods and attachments follow the post, since they need the certificate's key.
    bool importCertificate(const TPackageCert& entryInfo)
    {
        const std::optional<QByteArray> bytes = entry(entryInfo.certFile);
        if (!bytes)
            return false;
        pugi::xml_document doc;
        QString error;
        if (!ParseXml(doc, *bytes, &error))
            return fail(entryInfo.certFile + u": "_s + error);
        const pugi::xml_node root = doc.document_element();
        if (!cert.append() || !ReadXmlRecord(root, cert, XmlCert, &error) ||
            !cert.setField(u"date_modify", QDateTime::currentDateTime())) {
            cert.cancel();
            return fail(u"cert: "_s + (error.isEmpty() ? cert.lastError() : error));
        }
        int position = 0;
        for (pugi::xml_node client = root.child("cor_client"); client;
             client = client.next_sibling("cor_client")) {
            // The certificate row has two client fields, so a third client fails the import
            // instead of being dropped. The count runs even when the client table is not open.
            if (++position > 2) {
                cert.cancel();
                return fail(entryInfo.certFile + u": more than two clients"_s);
            }
            if (!clients.isOpen())
                continue;
            qint64 key = 0;
            if (!importClient(client, key)) {
                cert.cancel();
                return false;
            }
            // The first client element goes to cor_cli1_id, the second to cor_cli2_id.
            cert.setField(position == 1 ? u"cor_cli1_id" : u"cor_cli2_id", key);
        }
        if (!cert.post()) {
            cert.cancel();
            return fail(u"cert: "_s + cert.lastError());
        }
        const qint64 corId = cert.field(u"cor_id").toLongLong();
        if (goods.isOpen() && !importGoods(root, corId))
            return false;
        if (!entryInfo.attachments.isEmpty() && !importAttachments(entryInfo, corId))
            return false;
        // Reached when the goods and attachments are stored too, so corIds lists complete
        // certificates.
        result.corIds << corId;
        result.lastCorId = corId;
        return true;
    }
};

void removeFiles(const QStringList& files)
{
    for (const QString& file : files)
        QFile::remove(file);
}

} // namespace

bool ReadDocList(const QByteArray& bytes, QList<TPackageCert>& certs, QString* error)
{
    certs.clear();
    pugi::xml_document doc;
    if (!ParseXml(doc, bytes, error))
        return false;
    QList<TPackageCert> all;
    // Finds the group of a key or appends an empty one, which keeps the order of first appearance.
    // The reference is good until the next append, so it is used at once and not kept.
    auto entryOf = [&all](const QString& key) -> TPackageCert& {
        for (TPackageCert& cert : all)
            if (cert.key == key)
                return cert;
        all.append({key, {}, {}});
        return all.last();
    };
    auto keyOf = [](const pugi::xml_node& node) {
        // Pads the number to five digits, so that "7" and "007" both give "00007" and an
        // attachment finds its certificate despite different spelling.
        return QString::number(ElementValue(node).trimmed().toInt()).rightJustified(5, u'0');
    };
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node document = root.child("Document"); document;
         document = document.next_sibling("Document")) {
        bool ok = false;
        const int code = ElementValue(document.child("DocCode")).trimmed().toInt(&ok);
        // A missing or non-numeric DocCode rejects the whole list, and certs stays empty.
        if (!ok) {
            if (error)
                *error = u"doclist.xml: DocCode is not a number"_s;
            return false;
        }
        const QString fileName = ElementValue(document.child("FileName"));
        // A document with code 86 names the certificate entry under its own ID; one with code 43
        // is an attachment filed under its ParentID. Either may come first. Other codes are passed
        // over.
        if (code == 86)
            entryOf(keyOf(document.child("ID"))).certFile = fileName;
        else if (code == 43)
            entryOf(keyOf(document.child("ParentID"))).attachments << fileName;
    }
    // Drops groups that have attachments but no certificate entry.
    for (const TPackageCert& cert : all)
        if (!cert.certFile.isEmpty())
            certs << cert;
    return true;
}

QString ImportImagesFolder()
{
    const TXmlIniFile ini;
    for (const QString& section : {u"frmcertdocuments0"_s, u"frmcertdocuments1"_s}) {
        for (const QString& line : ini.ReadSectionValues(section, u"PrivateSettings"_s)) {
            if (!line.startsWith(u"images="_s))
                continue;
            // Skips the 7 characters of "images=". A folder that fails the write probe is passed
            // over and the search goes on.
            const QString folder = line.mid(7);
            if (canCreateFileIn(folder))
                return QDir(folder).absolutePath() + u'/';
        }
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return pictures + u'/';
    // Never the current folder: the program's own folder holds a place for them.
    return ProgramFolder() + u"/images/"_s;
}

QString ImportMessageText(int message, const QString& packagePath)
{
    // The -1 of a successful import also ends here and gives an empty text.
    if (message < 0 || message > 2)
        return {};
    return QString(Messages[message]).replace(u"%s"_s, packagePath);
}

TImportResult ImportPackage(TDbDatabase& db, const QString& packagePath,
                            TImfxImageDocuments& documents, const TImportOptions& options)
{
    QFile file(packagePath);
    // The size is checked before readAll, so an oversized package is not loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > options.maxPackageBytes) {
        TImportResult result;
        result.message = 0;
        // An open file at this point means the size check failed, not the open.
        result.error = file.isOpen() ? u"%1: too large"_s.arg(packagePath) : file.errorString();
        return result;
    }
    return ImportPackageBytes(db, file.readAll(), documents, options);
}

TImportResult ImportPackageBytes(TDbDatabase& db, const QByteArray& package,
                                 TImfxImageDocuments& documents, const TImportOptions& options)
{
    TImportResult result;
    // The message number is set ahead of each stage, so an early return already carries the right
    // one: 0 until the list is read, 1 if the cert table does not open, 2 while writing, -1 at the
    // end.
    result.message = 0;
    TZipReader zip;
    if (!zip.open(package, options.limits)) {
        result.error = zip.error();
        return result;
    }
    for (const QString& name : zip.names())
        if (name.endsWith(u".p7s"_s, Qt::CaseInsensitive) ||
            name.compare(u"envelope.xml"_s, Qt::CaseInsensitive) == 0)
            result.ignored << name;
    const int listIndex = zip.find(u"doclist.xml"_s);
    if (listIndex < 0) {
        result.error = u"no doclist.xml"_s;
        return result;
    }
    const std::optional<QByteArray> listBytes = zip.read(listIndex);
    QList<TPackageCert> certs;
    if (!listBytes) {
        result.error = zip.error();
        return result;
    }
    if (!ReadDocList(*listBytes, certs, &result.error))
        return result;
    if (certs.isEmpty()) {
        result.error = u"no certificate in the document list"_s;
        return result;
    }

    TImportRun run{db,
                   zip,
                   documents,
                   options,
                   result,
                   TDbTable(&db),
                   TDbTable(&db),
                   TDbTable(&db),
                   TDbTable(&db),
                   {}};
    if (!run.cert.open(u"cert"_s, u"cor_id"_s)) {
        result.message = 1;
        result.error = u"cert: "_s + run.cert.lastError();
        return result;
    }
    // These tables are optional, unlike cert. Their open results are not checked here; the steps
    // ask isOpen and leave out clients, goods or country names.
    run.clients.open(u"cert_client"_s, u"crc"_s);
    run.goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s);
    if (db.tableExists(u"earth"_s))
        run.earth.open(u"earth"_s, u"a2code"_s, true);

    result.message = 2;
    bool ok = true;
    {
        // The block ends the transaction object before the cleanup below. There is no explicit
        // rollback: leaving the block without a commit is what undoes the rows.
        TDbTransaction transaction(db);
        ok = transaction.isActive() || run.fail(db.lastError());
        for (const TPackageCert& cert : certs) {
            if (!ok)
                break;
            ok = run.importCertificate(cert);
        }
        // Commits when every certificate succeeded; a failed commit is handled like a failed
        // write.
        ok = ok && (transaction.commit() || run.fail(db.lastError()));
    }
    if (!ok) {
        // The result must not name rows or files that are gone, so keys, counts and paths are
        // reset, while the error and the message stay. The document list is emptied because it may
        // hold keys from the undone transaction.
        removeFiles(result.writtenFiles);
        result.writtenFiles.clear();
        result.corIds.clear();
        result.lastCorId = 0;
        result.newClients = 0;
        documents.clear();
        return result;
    }
    result.message = -1;
    return result;
}
