#include "imfximport.h"

#include "base/diskpath.h"
#include "base/langtext.h"
#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "imfxfieldmap.h"
#include "imfximagedocuments.h"
#include "imfxrecord.h"
#include "imfxvalues.h"
#include "storage/dbquery.h"
#include "storage/dbtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Messages[4] = {
    u"Файл %s\r\nне содержит электронных копий сертификатов.|Файл %s\r\nне містить електронних "
    u"копій сертифікатів."_s,
    u"Заблокирован доступ в режиме записи к базе данных сертификатов.\r\nДанные из файла %s не "
    u"внесены в базу данных.|Заблоковано доступ у режимі запису до бази даних сертифікатів.\r\n"
    u"Дані з файлу %s не внесені до бази даних."_s,
    u"Ошибка записи данных из файла %s\r\nв базу данных сертификатов.|Помилка запису даних з "
    u"файлу %s\r\nдо бази даних сертифікатів."_s,
    u"Данные из файла %s\r\nне внесены в базу данных сертификатов:|Дані з файлу %s\r\nне "
    u"внесені до бази даних сертифікатів:"_s};

// The hidden folder an import writes its page files into until the commit.
const QString StagingPrefix = u".plemo-import-"_s;
const QString StagingLock = u".lock"_s;
// Inside it, each page under the file name it is to have, so that the pages of an import
// killed after its commit can still be moved in.
const QString StagingPages = u"pages"_s;

// The images folder as the import names its pages, and as the cleanup looks them up.
QString absoluteFolder(const QString& folder)
{
    return QFileInfo(DiskPath(folder)).absoluteFilePath();
}

// Moves a page written aside to its name, never over a file there: when another program took
// the name meanwhile, the page is kept beside it. Empty when moved, else "path: kept as ...".
QString moveInPage(const QString& aside, const QString& path)
{
    if (QFile::rename(aside, path))
        return {};
    QString kept;
    for (int n = 1; n < 1000 && kept.isEmpty(); ++n)
        if (QFile::rename(aside, u"%1.import-%2"_s.arg(path).arg(n)))
            kept = u"%1.import-%2"_s.arg(path).arg(n);
    return u"%1: %2 %3"_s.arg(QDir::toNativeSeparators(path),
                              PickLangText(u"имя уже занято, страница сохранена как|ім'я вже "
                                           u"зайняте, сторінку збережено як"),
                              QDir::toNativeSeparators(kept));
}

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

// The page files of one import: written into a hidden folder of the images folder, each under
// the free name it is to have; moved to those names after the commit.
class TPageStaging
{
public:
    ~TPageStaging() { discard(); }

    bool open(const QString& folder, QString* error)
    {
        FFolder = absoluteFolder(folder);
        FDir = std::make_unique<QTemporaryDir>(DiskPathIn(folder, StagingPrefix + u"XXXXXX"_s));
        if (!FDir->isValid()) {
            *error = u"%1: %2"_s.arg(QDir::toNativeSeparators(folder), FDir->errorString());
            return false;
        }
        // The lock tells a later import whether this one still runs.
        FLock = std::make_unique<QLockFile>(DiskPathIn(FDir->path(), StagingLock));
        FLock->setStaleLockTime(0);
        if (!FLock->tryLock(0)) {
            *error = u"%1: cannot be locked"_s.arg(QDir::toNativeSeparators(FDir->path()));
            return false;
        }
        FPagesDir = DiskPathIn(FDir->path(), StagingPages);
        if (!QDir().mkdir(FPagesDir)) {
            *error = u"%1: cannot be created"_s.arg(QDir::toNativeSeparators(FPagesDir));
            return false;
        }
        return true;
    }

    bool isOpen() const { return FDir && FDir->isValid(); }

    // Writes a page aside; path is the name it will have in the images folder.
    bool write(const QString& pageName, const QByteArray& bytes, QString& path, QString* error)
    {
        const QString name = freeName(pageName);
        if (name.isEmpty()) {
            *error = PickLangText(u"%1: нет свободного имени файла|%1: немає вільного імені "
                                  u"файлу")
                         .arg(pageName);
            return false;
        }
        path = DiskPathIn(FFolder, name);
        const QString aside = DiskPathIn(FPagesDir, name);
        QFile file(aside);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            file.write(bytes) != bytes.size() || !file.flush()) {
            *error = u"%1: %2"_s.arg(QDir::toNativeSeparators(aside), file.errorString());
            return false;
        }
        FPages.append({aside, path});
        return true;
    }

    // After the commit: every page under its name. A name another program took meanwhile
    // is never overwritten: the page is kept under a name beside it, and both are listed.
    QStringList moveIn()
    {
        QStringList unmoved;
        for (const auto& [aside, path] : std::as_const(FPages))
            if (const QString text = moveInPage(aside, path); !text.isEmpty())
                unmoved << text;
        FPages.clear();
        discard();
        return unmoved;
    }

    // Leaves the pages aside with the lock released, as a kill after the commit would.
    void abandon()
    {
        FPages.clear();
        if (FDir)
            FDir->setAutoRemove(false);
        discard();
    }

    void discard()
    {
        FPages.clear();
        if (FLock)
            FLock->unlock();
        FLock.reset();
        FDir.reset(); // removes the folder with what is in it
    }

private:
    // "a.png", "a(1).png", ...: a name neither in the folder nor taken by an earlier page.
    QString freeName(const QString& pageName)
    {
        const QString name = FileNameWithin(barePageName(pageName), 255 - 12);
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString base = dot > 0 ? name.left(dot) : name;
        const QString ext = dot > 0 ? name.mid(dot) : QString();
        // Counting on from the last number given to this name keeps many pages of one name
        // from trying every earlier number again.
        int& next = FNext[name.toLower()];
        for (; next < 100000; ++next) {
            const QString candidate = next == 0 ? name : u"%1(%2)%3"_s.arg(base).arg(next).arg(ext);
            const QFileInfo info(DiskPathIn(FFolder, candidate));
            if (info.exists() || info.isSymLink() || FTaken.contains(candidate))
                continue;
            FTaken.insert(candidate);
            ++next;
            return candidate;
        }
        return {};
    }

    QString FFolder;
    QString FPagesDir;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<QLockFile> FLock;
    QList<std::pair<QString, QString>> FPages; // (written aside, final path)
    QHash<QString, int> FNext;
    QSet<QString> FTaken; // file names
};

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
    TPageStaging staging;
    bool refused = false;

    // Returns false so that a step can record the reason and leave in one statement, or use it
    // after || in a condition.
    bool fail(const QString& error)
    {
        result.error = error;
        return false;
    }

    // The package holds what cannot be read or passes a limit: refused, not a write error.
    bool refuse(const QString& reason)
    {
        refused = true;
        return fail(reason);
    }

    std::optional<QByteArray> entry(const QString& name)
    {
        const int index = zip.find(name);
        if (index < 0) {
            fail(u"%1: not in the package"_s.arg(name));
            return std::nullopt;
        }
        auto bytes = zip.read(index);
        if (!bytes)
            refuse(zip.error());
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
        if (imagesFolder.isEmpty()) {
            imagesFolder = absoluteFolder(options.imagesFolder.isEmpty() ? ImportImagesFolder()
                                                                         : options.imagesFolder);
            if (!QDir().mkpath(imagesFolder))
                return fail(u"%1: cannot be created"_s.arg(imagesFolder));
        }
        QString error;
        if (!staging.isOpen() && !staging.open(imagesFolder, &error))
            return fail(error);
        documents.clear();
        for (const QString& name : entryInfo.attachments) {
            const std::optional<QByteArray> bytes = entry(name);
            if (!bytes)
                return false;
            // Each page goes to disk as soon as it is read; only its path stays.
            TPageReading reading;
            reading.budget = &zip.budget();
            reading.take = [this](TDocObject& page, QString* why) {
                QString path;
                if (!staging.write(page.fileName, page.FStream, path, why))
                    return false;
                result.writtenFiles << path;
                page.fileName = path;
                page.pendingSize = page.FStream.size();
                page.FStream.clear();
                page.hasStream = false;
                return true;
            };
            TImfxImageDoc doc;
            if (!doc.LoadFromBuffer(*bytes, reading, &error))
                return refuse(u"%1: %2"_s.arg(name, error));
            documents.docs() << doc;
        }
        if (!documents.UpdateCorID(db, corId, false, &error))
            return fail(error);
        return true;
    }

    bool importCertificate(const TPackageCert& entryInfo)
    {
        const std::optional<QByteArray> bytes = entry(entryInfo.certFile);
        if (!bytes)
            return false;
        pugi::xml_document doc;
        QString error;
        if (!ParseXml(doc, *bytes, &error))
            return refuse(entryInfo.certFile + u": "_s + error);
        const pugi::xml_node root = doc.document_element();
        if (!cert.append() || !ReadXmlRecord(root, cert, XmlCert, &error) ||
            !cert.setField(u"date_modify", QDateTime::currentDateTime())) {
            cert.cancel();
            return fail(u"cert: "_s + (error.isEmpty() ? cert.lastError() : error));
        }
        int position = 0;
        for (pugi::xml_node client = root.child("cor_client"); client;
             client = client.next_sibling("cor_client")) {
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
        result.corIds << corId;
        result.lastCorId = corId;
        return true;
    }
};

} // namespace

bool ReadDocList(const QByteArray& bytes, QList<TPackageCert>& certs, QString* error, bool* refused)
{
    certs.clear();
    if (refused)
        *refused = false;
    pugi::xml_document doc;
    if (!XmlWithinLimits(bytes, error)) {
        if (refused)
            *refused = true;
        return false;
    }
    if (!ParseXml(doc, bytes, error))
        return false;
    QList<TPackageCert> all;
    QHash<QString, qsizetype> positions; // key -> its entry in all
    auto entryOf = [&](const QString& key) -> TPackageCert& {
        const auto it = positions.constFind(key);
        if (it != positions.constEnd())
            return all[it.value()];
        positions.insert(key, all.size());
        all.append({key, {}, {}});
        return all.last();
    };
    // A number is written with five digits; any other ID is a key of its own text, so that
    // two certificates with such IDs stay two.
    auto keyOf = [](const pugi::xml_node& node) {
        const QString text = ElementValue(node).trimmed();
        bool ok = false;
        const int number = text.toInt(&ok);
        return ok || text.isEmpty() ? QString::number(number).rightJustified(5, u'0')
                                    : u"id:"_s + text;
    };
    const pugi::xml_node root = doc.document_element();
    for (pugi::xml_node document = root.child("Document"); document;
         document = document.next_sibling("Document")) {
        bool ok = false;
        const int code = ElementValue(document.child("DocCode")).trimmed().toInt(&ok);
        if (!ok) {
            if (error)
                *error = u"doclist.xml: DocCode is not a number"_s;
            return false;
        }
        const QString fileName = ElementValue(document.child("FileName"));
        if (code == 86) {
            TPackageCert& cert = entryOf(keyOf(document.child("ID")));
            // A second certificate under the same key would replace the first: refused, so
            // that no certificate of the package is lost without a word.
            if (!cert.certFile.isEmpty() && cert.certFile != fileName) {
                if (refused)
                    *refused = true;
                if (error)
                    *error = PickLangText(u"doclist.xml: сертификаты %1 и %2 под одним ID "
                                          u"%3|doclist.xml: сертифікати %1 та %2 під одним ID %3")
                                 .arg(cert.certFile, fileName,
                                      ElementValue(document.child("ID")).trimmed());
                return false;
            }
            cert.certFile = fileName;
        } else if (code == 43) {
            entryOf(keyOf(document.child("ParentID"))).attachments << fileName;
        }
    }
    for (const TPackageCert& cert : all)
        if (!cert.certFile.isEmpty())
            certs << cert;
    return true;
}

namespace {

// Whether a row of the database names the page file: 1 yes, 0 no, -1 the database cannot tell.
int pageReferenced(TDbDatabase& db, const QString& path)
{
    // Without the table no row names a page; a database that shows no certificates either
    // cannot tell.
    if (!db.tableExists(u"cert_img"_s))
        return db.tableExists(u"cert"_s) ? 0 : -1;
    TDbQuery query(db);
    if (!query.exec(u"SELECT img_id FROM cert_img WHERE filename = ?"_s, {path}))
        return -1;
    return query.next() ? 1 : 0;
}

// The pages of an import whose process is gone: those its committed rows name go to their
// names, the others (a rolled-back import) are deleted. False when a page has to stay.
bool settleAbandonedPages(TDbDatabase& db, const QString& root, const QString& staging)
{
    const QString pages = DiskPathIn(staging, StagingPages);
    bool settled = true;
    for (const QString& name : QDir(pages).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString aside = DiskPathIn(pages, name);
        const QString path = DiskPathIn(root, name);
        switch (pageReferenced(db, path)) {
        case 1:
            moveInPage(aside, path);
            settled = settled && !QFileInfo::exists(aside);
            break;
        case 0:
            settled = QFile::remove(aside) && settled;
            break;
        default:
            return false;
        }
    }
    return settled;
}

} // namespace

void RemoveAbandonedImportFiles(TDbDatabase& db, const QString& folder)
{
    if (folder.isEmpty())
        return;
    // Absolute, so that no step takes a folder starting with ":" for a resource.
    const QString root = absoluteFolder(folder);
    if (!QFileInfo(root).isDir())
        return;
    const QStringList names = QDir(root).entryList(
        {StagingPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = DiskPathIn(root, name);
        // A lock that cannot be taken belongs to an import still running; one whose process is
        // gone is taken over and held while its pages are settled.
        QLockFile lock(DiskPathIn(path, StagingLock));
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue;
        if (!settleAbandonedPages(db, root, path))
            continue; // kept for a later start, when the database can tell
        lock.unlock();
        QDir(path).removeRecursively();
    }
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
    if (message < 0 || message > 3)
        return {};
    return QString(Messages[message]).replace(u"%s"_s, packagePath);
}

QString ImportFailureText(const TImportResult& result, const QString& packagePath)
{
    QString text = PickLangText(ImportMessageText(qMax(result.message, 0), u"%s"_s))
                       .replace(u"%s"_s, QDir::toNativeSeparators(packagePath));
    if (result.message == 3 && !result.error.isEmpty())
        text += u"\r\n"_s + result.error;
    return text;
}

namespace {

TImportResult importFrom(TDbDatabase& db, TZipReader& zip, TImfxImageDocuments& documents,
                         const TImportOptions& options);

// The archive cannot be taken as a package: message 0, or 3 when it passes a limit.
TImportResult notOpened(const QString& error, bool limit)
{
    TImportResult result;
    result.message = limit ? 3 : 0;
    result.error = error;
    return result;
}

QString tooLargeText(qint64 limit)
{
    return PickLangText(u"файл больше %1|файл більший за %1").arg(MegabytesText(limit));
}

} // namespace

TImportResult ImportPackage(TDbDatabase& db, const QString& packagePath,
                            TImfxImageDocuments& documents, const TImportOptions& options)
{
    // The package is read from the file entry by entry, never whole into memory.
    const QString path = DiskPath(packagePath);
    if (QFileInfo(path).size() > options.maxPackageBytes)
        return notOpened(tooLargeText(options.maxPackageBytes), true);
    TZipReader zip;
    if (!zip.openFile(path, options.limits))
        return notOpened(zip.error(), zip.limitHit());
    return importFrom(db, zip, documents, options);
}

TImportResult ImportPackageBytes(TDbDatabase& db, const QByteArray& package,
                                 TImfxImageDocuments& documents, const TImportOptions& options)
{
    if (package.size() > options.maxPackageBytes)
        return notOpened(tooLargeText(options.maxPackageBytes), true);
    TZipReader zip;
    if (!zip.open(package, options.limits))
        return notOpened(zip.error(), zip.limitHit());
    return importFrom(db, zip, documents, options);
}

namespace {

TImportResult importFrom(TDbDatabase& db, TZipReader& zip, TImfxImageDocuments& documents,
                         const TImportOptions& options)
{
    TImportResult result;
    result.message = 0;
    // What an import killed before its end left is cleared first, whatever this one holds.
    const QString folder =
        DiskPath(options.imagesFolder.isEmpty() ? ImportImagesFolder() : options.imagesFolder);
    RemoveAbandonedImportFiles(db, folder);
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
        result.message = 3;
        result.error = zip.error();
        return result;
    }
    bool refused = false;
    if (!ReadDocList(*listBytes, certs, &result.error, &refused)) {
        // A list that is no XML: the file holds no certificates; one that passes a limit or
        // names two certificates under one key is refused for that.
        if (refused)
            result.message = 3;
        return result;
    }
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
    run.clients.open(u"cert_client"_s, u"crc"_s);
    run.goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s);
    if (db.tableExists(u"earth"_s))
        run.earth.open(u"earth"_s, u"a2code"_s, true);

    result.message = 2;
    bool ok = true;
    {
        TDbTransaction transaction(db);
        ok = transaction.isActive() || run.fail(db.lastError());
        for (const TPackageCert& cert : certs) {
            if (!ok)
                break;
            ok = run.importCertificate(cert);
        }
        ok = ok && (transaction.commit() || run.fail(db.lastError()));
    }
    if (!ok) {
        run.staging.discard();
        result.writtenFiles.clear();
        result.corIds.clear();
        result.lastCorId = 0;
        result.newClients = 0;
        result.message = run.refused ? 3 : 2;
        documents.clear();
        return result;
    }
    result.message = -1;
    if (options.stopAfterCommit)
        run.staging.abandon();
    else
        result.unmovedFiles = run.staging.moveIn();
    return result;
}

} // namespace
