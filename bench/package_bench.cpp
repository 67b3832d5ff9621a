// Packages of a certificate with 10 scans of 1 MB (2 attached documents of 5 pages; scanned
// pages that do not compress, as JPEG files do not). Export to .imfx against raw libzip
// writing the same entry bytes with Deflate; import into a fresh database against raw libzip
// unpacking, pugixml parsing, the pages decoded and written out, and raw SQLite inserting the
// same rows the import stored.

#include "benchcertificate.h"
#include "benchpair.h"
#include "certpage/certificatestore.h"
#include "packages/imfxexport.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <pugixml.hpp>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Two documents of five pages make 10 page files, the number that importRaw insists on finding.
constexpr int Documents = 2;
constexpr int PagesPerDocument = 5;
// Has to be a multiple of 4, because the pages are filled with 32-bit words.
constexpr int PageBytes = 1024 * 1024;
constexpr int GoodsLines = 10;
// readRows copies these tables in this order, and insertRows puts the rows back in the same order.
const char* const CertTables[] = {"cert", "cert_client", "cert_goods", "cert_docs", "cert_img"};

// Reads the whole file into memory and ends the program if it cannot be opened.
QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        die(name + u": cannot be read"_s);
    return file.readAll();
}

// A short write counts as a failure just like a file that cannot be opened, so no run is timed on
// partial output.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        die(name + u": cannot be written"_s);
}

// The remark holds Cyrillic letters and a number sign, so the package also carries text outside
// ASCII.
TCertificate certificate()
{
    TCertificate c = BenchCertificate(GoodsLines);
    c.cert.insert(u"cor_remarks"_s, u"Ремарка № 1"_s);
    return c;
}

void attachDocuments(TDbDatabase& db, qint64 corId, const QString& folder)
{
    // The fixed seed gives the same page bytes each time the bench is started, so package sizes
    // can be compared between runs.
    QRandomGenerator random(42);
    TImfxImageDocuments docs;
    docs.SetCorID(db, corId);
    for (int d = 1; d <= Documents; ++d) {
        TImfxImageDoc doc(u"380"_s, u"INV-%1"_s.arg(d), QDate(2026, 2, d));
        for (int p = 1; p <= PagesPerDocument; ++p) {
            // Left uninitialised because the next call overwrites all of it: 1048576 / 4 = 262144
            // words.
            QByteArray page(PageBytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32*>(page.data()), PageBytes / 4);
            const QString name = QDir(folder).filePath(u"scan%1_%2.jpg"_s.arg(d).arg(p));
            // The document gets only the file's name, so the file is written first and stays in
            // the folder for Save to find.
            writeFile(name, page);
            doc.images.append(TDocObject{name});
        }
        docs.docs() << doc;
    }
    QString error;
    if (!docs.Save(db, &error))
        die(error);
}

// Holds its own copies of name and content, so it stays valid after the archive is closed.
struct TEntry
{
    QByteArray name;
    QByteArray bytes;
};

// The entries of an archive in order, read with libzip.
std::vector<TEntry> readArchive(const QByteArray& archive)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer in the caller's hands: libzip neither copies nor frees it, so the
    // archive bytes must outlive the open zip.
    zip_source_t* source =
        zip_source_buffer_create(archive.constData(), zip_uint64_t(archive.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip)
        die(u"the package is not an archive"_s);
    std::vector<TEntry> entries;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // The stat gives the unpacked size, so the buffer is allocated once at full length, and a
        // read that returns fewer bytes ends the program.
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!file || zip_fread(file, bytes.data(), stat.size) != zip_int64_t(stat.size))
            die(u"an entry cannot be read"_s);
        zip_fclose(file);
        entries.push_back({QByteArray(stat.name), bytes});
    }
    // Closes the archive without trying to write anything back, which is all that reading needs.
    zip_discard(zip);
    return entries;
}

// Compression happens in zip_close, not when an entry is added. The entries are handed over
// without a copy, so they must stay unchanged until that call returns.
void writeArchive(const QString& fileName, const std::vector<TEntry>& entries)
{
    int code = 0;
    // ZIP_TRUNCATE drops what an earlier run left under the same name, so each run writes a
    // complete archive.
    zip_t* zip =
        zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        die(fileName + u": cannot be created"_s);
    for (const TEntry& entry : entries) {
        zip_source_t* source =
            zip_source_buffer(zip, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = zip_file_add(zip, entry.name.constData(), source, 0);
        // Level 0 asks libzip for its default Deflate level, not for storing without compression.
        if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 0))
            die(u"an entry cannot be added"_s);
    }
    // The deflating and the file writing are done here, so this call carries most of the raw
    // export's work and reports its errors.
    if (zip_close(zip) != 0)
        die(fileName + u": cannot be written"_s);
}

// One stored row as SQLite gives it back: column names and values.
struct TRow
{
    // The three lists run in parallel, one element per column, and insertRows relies on their
    // equal length.
    QByteArray table;
    std::vector<QByteArray> columns;
    std::vector<int> types;
    std::vector<QByteArray> values;
};

// The caller owns the handle and closes it with sqlite3_close.
sqlite3* openRaw(const QString& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK)
        die(file + u": cannot be opened"_s);
    // As the program opens its database.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    return db;
}

// Takes every row of the certificate tables into memory, so that the raw import later spends its
// time on inserting and not on reading.
std::vector<TRow> readRows(const QString& file)
{
    sqlite3* db = openRaw(file);
    std::vector<TRow> rows;
    for (const char* table : CertTables) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, QByteArray("SELECT * FROM ").append(table).constData(), -1, &st,
                           nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            TRow row{table, {}, {}, {}};
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                row.columns.push_back(sqlite3_column_name(st, c));
                // The type is asked before the value, since sqlite3_column_blob may convert the
                // column and the type is not defined after that.
                row.types.push_back(sqlite3_column_type(st, c));
                // A number read this way arrives as its text: the integer 42 becomes the two bytes
                // "42", which insertRows turns back with toLongLong. A NULL gives a null pointer
                // and length 0, and its type alone tells it from empty text.
                const auto* blob = static_cast<const char*>(sqlite3_column_blob(st, c));
                row.values.push_back(QByteArray(blob, sqlite3_column_bytes(st, c)));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Puts all rows into one transaction, so there is a single commit for the whole import. The
// statement is prepared anew for each row, because the column list comes from the row.
void insertRows(sqlite3* db, const std::vector<TRow>& rows)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const TRow& row : rows) {
        // For table t with columns a and b this builds "INSERT INTO t (a, b) VALUES (?, ?)"; the
        // separator is left out before the first column.
        QByteArray sql = "INSERT INTO " + row.table + " (";
        QByteArray marks;
        for (std::size_t c = 0; c < row.columns.size(); ++c) {
            sql += (c ? ", " : "") + row.columns[c];
            marks += c ? ", ?" : "?";
        }
        sql += ") VALUES (" + marks + ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            die(QString::fromUtf8(sqlite3_errmsg(db)));
        for (std::size_t c = 0; c < row.columns.size(); ++c) {
            // SQLite counts parameters from 1, the lists from 0.
            const int at = int(c) + 1;
            const QByteArray& value = row.values[c];
            switch (row.types[c]) {
            case SQLITE_INTEGER:
                sqlite3_bind_int64(st, at, value.toLongLong());
                break;
            case SQLITE_FLOAT:
                sqlite3_bind_double(st, at, value.toDouble());
                break;
            case SQLITE_TEXT:
                // SQLITE_STATIC makes SQLite use the bytes in place. That holds because the rows
                // are not changed and outlive the statement, which is finalized below.
                sqlite3_bind_text(st, at, value.constData(), int(value.size()), SQLITE_STATIC);
                break;
            case SQLITE_BLOB:
                sqlite3_bind_blob(st, at, value.constData(), int(value.size()), SQLITE_STATIC);
                break;
            // What is left is SQLITE_NULL, whose stored bytes are not looked at.
            default:
                sqlite3_bind_null(st, at);
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            die(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Every element's text, as a reader walks the tree.
std::size_t walk(const pugi::xml_node& node)
{
    // child_value gives an empty string for a node without text, so strlen is fine on every node;
    // the recursion then adds the text of the levels below.
    std::size_t size = std::strlen(node.child_value());
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        size += walk(child);
    return size;
}

// Raw import work: unpack and parse every entry, decode the pages and write them out, insert
// the rows.
void importRaw(const QString& package, sqlite3* db, const QString& pagesFolder,
               const std::vector<TRow>& rows)
{
    // The package is read from disk and unpacked in every run, as part of the timed raw work.
    const std::vector<TEntry> entries = readArchive(fileBytes(package));
    std::size_t text = 0;
    int page = 0;
    for (const TEntry& entry : entries) {
        // load_buffer parses a copy of its own and leaves the entry's bytes as they were. With the
        // doctype flag cleared, a DOCTYPE gets no node in the tree.
        pugi::xml_document doc;
        if (!doc.load_buffer(entry.bytes.constData(), std::size_t(entry.bytes.size()),
                             pugi::parse_default & ~pugi::parse_doctype))
            die(QString::fromUtf8(entry.name) + u": not XML"_s);
        text += walk(doc);
        for (pugi::xml_node image : doc.document_element().children("img_page")) {
            // A page of 1048576 bytes takes 1398104 characters of Base64, so decoding is a real
            // part of the work.
            const QByteArray bytes = QByteArray::fromBase64(image.child_value("page_image"));
            // The counter runs on across entries, so pages of different documents get different
            // names, page1.jpg to page10.jpg.
            writeFile(QDir(pagesFolder).filePath(u"page%1.jpg"_s.arg(++page)), bytes);
        }
    }
    // Ends the bench if the raw side skipped work: there must be some text and exactly 2 * 5 = 10
    // pages. It also keeps the result of walk in use.
    if (text == 0 || page != Documents * PagesPerDocument)
        die(u"the raw import found %1 pages"_s.arg(page));
    insertRows(db, rows);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the databases, so the folder is removed only after they have been destroyed.
    QTemporaryDir home;
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
    const QDir dir(home.path());
    QString error;

    // A fresh embedded database, kept as the pattern every import starts from.
    const QString fresh = dir.filePath(u"fresh.db"_s);
    {
        // The block closes the pattern's connection before the file made from it is copied.
        auto db = OpenEmbeddedDatabase(dir.filePath(u"pattern"_s), &error);
        if (!db || !EnsureDocumentTables(*db, &error))
            die(error);
        // VACUUM INTO writes one complete database file with nothing left in a separate log, so a
        // plain file copy of it is a whole database.
        if (!db->exec(u"VACUUM INTO '%1'"_s.arg(fresh), {}))
            die(db->lastError());
    }
    // The certificate is saved into a copy, so fresh.db stays without one for the import runs.
    QFile::copy(fresh, dir.filePath(u"source.db"_s));
    auto db = TDbDatabase::OpenSqlite(dir.filePath(u"source.db"_s), &error);
    if (!db)
        die(error);
    const TSaveResult saved = SaveCertificate(*db, certificate());
    if (!saved.ok)
        die(saved.error);
    dir.mkpath(u"scans"_s);
    attachDocuments(*db, saved.corId, dir.filePath(u"scans"_s));

    // Export.
    const QString package = dir.filePath(u"cert.imfx"_s);
    TImfxImageDocuments documents;
    // This first export is not timed; it makes the package from which the raw side's entries and
    // the import's input come.
    const TExportResult exported = ExportPackage(*db, saved.corId, package, documents);
    if (!exported.ok)
        die(exported.error);
    // Reading the program's own package back gives the raw side the very same bytes to compress.
    const std::vector<TEntry> entries = readArchive(fileBytes(package));
    qint64 entryBytes = 0;
    for (const TEntry& entry : entries)
        entryBytes += entry.bytes.size();
    std::printf("package: %zu entries, %lld bytes unpacked, %lld bytes packed\n", entries.size(),
                entryBytes, qint64(QFileInfo(package).size()));
    const QString rawPackage = dir.filePath(u"raw.imfx"_s);
    // Both sides write over the same file names in every run. With 11 runs the median is the sixth
    // smallest time.
    const auto [oursExport, rawExport] =
        medianMicros(11, {[&] {
                         const TExportResult result =
                             ExportPackage(*db, saved.corId, package, documents);
                         if (!result.ok)
                             die(result.error);
                     }},
                     {[&] { writeArchive(rawPackage, entries); }});
    report("export a package with 10 scans of 1 MB", oursExport, rawExport, 1.5);

    // Import, each run into a fresh copy of the pattern database and an empty page folder.
    int run = 0;
    // Both lambdas below see these by reference, so each run works on the paths its own prepare
    // call has just set.
    QString target;
    QString pages;
    const auto prepare = [&] {
        // A new number for every run is needed because QFile::copy does not overwrite an existing
        // file.
        ++run;
        target = dir.filePath(u"import%1.db"_s.arg(run));
        pages = dir.filePath(u"pages%1"_s.arg(run));
        if (!QFile::copy(fresh, target) || !dir.mkpath(pages))
            die(u"cannot prepare run %1"_s.arg(run));
    };
    std::unique_ptr<TDbDatabase> importDb;
    // Expects importDb to be open on a fresh copy, and treats anything but exactly one imported
    // certificate as a failure.
    const auto importOurs = [&] {
        TImportOptions options;
        options.imagesFolder = pages;
        TImfxImageDocuments imported;
        const TImportResult result = ImportPackage(*importDb, package, imported, options);
        if (result.corIds.size() != 1)
            die(u"import: "_s + result.error);
    };
    // Run 1 is not timed: it shows which rows the program stores, and those are what the raw side
    // inserts.
    prepare();
    importDb = TDbDatabase::OpenSqlite(target, &error);
    if (!importDb)
        die(error);
    importOurs();
    // The program's connection is closed before the same file is opened through the C API.
    importDb.reset();
    const std::vector<TRow> rows = readRows(target);
    std::printf("import stores %zu rows and %d page files\n", rows.size(),
                Documents * PagesPerDocument);
    // Still null at the first raw run, which is why the preparation there tests it before closing.
    sqlite3* raw = nullptr;
    const auto [oursImport, rawImport] =
        medianMicros(11,
                     {importOurs,
                      [&] {
                          // The previous run's database is closed and the new one opened outside
                          // the timed part. As the sides take turns, the program gets runs 2, 4
                          // and so on to 22, raw SQLite 3 to 23.
                          importDb.reset();
                          prepare();
                          importDb = TDbDatabase::OpenSqlite(target, &error);
                          if (!importDb)
                              die(error);
                      }},
                     {[&] { importRaw(package, raw, pages, rows); },
                      [&] {
                          if (raw)
                              sqlite3_close(raw);
                          prepare();
                          raw = openRaw(target);
                      }});
    // The last database of each side is still open after the measurement and is closed here,
    // before the folder goes.
    importDb.reset();
    sqlite3_close(raw);
    report("import that package into a fresh database", oursImport, rawImport, 3);
    return 0;
}
