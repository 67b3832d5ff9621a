/*
 * Runs complete imports and exports on SQLite and PostgreSQL and checks their limits, their
 * failures and what they leave on disk. The helpers build a package from the inside out: page
 * tuples become a document entry, entries and a document list become an archive, and import()
 * reads that archive into an images folder. The tests then hold the result, the cert_img rows and
 * the folder against each other. Hidden folders count too, because pages lie in one until the
 * commit and get their final names after it. TenThousandKeys stands apart and calls the list
 * reader without a database.
 */
#include "packagefixture.h"

#include "packages/imfxexport.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "packages/imfxvalues.h"
#include "packages/imfxzip.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace {

using TEntries = QList<QPair<QString, QByteArray>>;

// A document entry of pages given as (file name, zipped, bytes as stored).
QByteArray DocEntry(const QList<std::tuple<QString, bool, QByteArray>>& pages,
                    const char* root = "img")
{
    // Puts the texts in without escaping and writes the zip flag as given, whether or not the
    // bytes are an archive. That, together with the root name, lets a test build entries the
    // import has to refuse.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><" + QByteArray(root) +
                     " version=\"1\"><doc_code>380</doc_code><doc_num>N1</doc_num>";
    int number = 0;
    for (const auto& [name, zipped, bytes] : pages)
        xml += "<img_page><page_num>" + QByteArray::number(++number) +
               "</page_num><page_file_name>" + name.toUtf8() +
               "</page_file_name><page_zip_status>" + (zipped ? "1" : "0") +
               "</page_zip_status><page_image>" + bytes + "</page_image></img_page>";
    return xml + "</" + root + ">";
}

// Gives the Base64 text of the archive, ready for DocEntry. If zipping fails the result is empty,
// and the page with it.
QByteArray Zipped(const QString& name, const QByteArray& bytes)
{
    return ZipOneEntry(name, bytes).value_or(QByteArray()).toBase64();
}

QByteArray Document(const QString& id, const QString& parent, int code, const QString& file)
{
    QByteArray xml = "<Document><ID>" + id.toUtf8() + "</ID>";
    // A null parent leaves the element out, which is how the tests write a certificate; an empty
    // but non-null text would still produce an empty ParentID.
    if (!parent.isNull())
        xml += "<ParentID>" + parent.toUtf8() + "</ParentID>";
    return xml + "<DocCode>" + QByteArray::number(code) + "</DocCode><FileName>" + file.toUtf8() +
           "</FileName></Document>";
}

QByteArray DocList(const QByteArray& documents)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cor version=\"3\">" + documents + "</cor>";
}

const QByteArray CertXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cor><cor_place>Kyiv"
    "</cor_place><cor_goods><cor_g_name>pipes</cor_g_name></cor_goods></cor>";

// One certificate with one attached document entry.
TEntries WithDocument(const QByteArray& docEntry)
{
    // The links are in the document list: ID 1 with code 86 is the certificate, and ID 2 with code
    // 43 is attached to it through ParentID 1.
    return {{u"cert1.xml"_s, CertXml},
            {u"doc1.xml"_s, docEntry},
            {u"doclist.xml"_s, DocList(Document(u"1"_s, {}, 86, u"cert1.xml"_s) +
                                       Document(u"2"_s, u"1"_s, 43, u"doc1.xml"_s))}};
}

} // namespace

class ImfxLimits : public PackageTest
{
protected:
    // Sets the images folder over whatever the passed options name, so the files land where
    // images() and imageFolderContents() look.
    TImportResult import(const QString& file, const TImportOptions& extra = {})
    {
        TImportOptions options = extra;
        options.imagesFolder = images();
        TImfxImageDocuments docs;
        return ImportPackage(db(), file, docs, options);
    }
    TImportResult import(const TEntries& entries, const TImportOptions& extra = {})
    {
        WriteArchive(path(u"case.imfx"_s), entries);
        return import(path(u"case.imfx"_s), extra);
    }
    QString images() const { return path(u"images"_s); }
    // Everything in the images folder, hidden folders included.
    QStringList imageFolderContents() const
    {
        // The import's own folders start with a dot and would be missed without the Hidden flag. A
        // folder that does not exist gives an empty list as well.
        return QDir(images()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Reads the paths of all certificates in img_id order, so a test that uses it must know what
    // else has been stored.
    QStringList storedPaths()
    {
        QStringList paths;
        QList<QVariantList> rows;
        EXPECT_TRUE(db().selectRows(u"SELECT filename FROM cert_img ORDER BY img_id"_s, {}, rows));
        for (const QVariantList& row : rows)
            paths << row.value(0).toString();
        return paths;
    }
};

// Each hostile package is refused with message 3 and a reason that names what it passed or
// what cannot be read; nothing is stored and no page file is left.
TEST_P(ImfxLimits, HostilePackagesAreRefusedNamingWhy)
{
    const QByteArray megabyteOfZeros(1 << 20, '\0');
    // Each page inflates to 1 MiB, well below the limit for one entry, but forty of them make 40
    // MiB against a budget of 16 MiB for the package. Only a sum kept across pages can catch this.
    QList<std::tuple<QString, bool, QByteArray>> bombPages;
    for (int i = 0; i < 40; ++i)
        bombPages.append({u"p%1.bmp"_s.arg(i), true, Zipped(u"p.bmp"_s, megabyteOfZeros)});
    // An acceptable package of three entries, brought to 33 by the loop; the limit set below is
    // 10.
    TEntries manyEntries = WithDocument(DocEntry({{u"a.png"_s, false, "YQ=="}}));
    for (int i = 0; i < 30; ++i)
        manyEntries.append({u"extra%1.p7s"_s.arg(i), "x"});
    QByteArray manyTags;
    // Running up to and including MaxXmlTags gives one tag more than allowed, before the list's
    // own tags are counted.
    for (qsizetype i = 0; i <= MaxXmlTags; ++i)
        manyTags += "<a/>";

    struct Case
    {
        const char* what;
        TEntries entries;
        QStringList named; // texts the reason must hold
    };
    const Case cases[] = {
        {"pages that inflate past the package's budget",
         WithDocument(DocEntry(bombPages)),
         {u"doc1.xml"_s, u"16 МБ"_s}},
        {"a zipped page that is no archive",
         WithDocument(DocEntry({{u"a.png"_s, false, "YQ=="}, {u"b.bmp"_s, true, "bm90IGEgemlw"}})),
         {u"doc1.xml"_s, u"2"_s, u"b.bmp"_s}},
        {"a page that is no Base64",
         WithDocument(DocEntry({{u"c.png"_s, false, "@@@@"}})),
         {u"doc1.xml"_s, u"c.png"_s, u"Base64"_s}},
        {"a document entry that is not a document",
         WithDocument(DocEntry({{u"a.png"_s, false, "YQ=="}}, "cor")),
         {u"doc1.xml"_s, u"cor"_s}},
        {"an empty document entry", WithDocument({}), {u"doc1.xml"_s}},
        {"more entries than allowed", manyEntries, {u"10"_s}},
        {"a document list of too much markup",
         {{u"cert1.xml"_s, CertXml},
          {u"doclist.xml"_s, DocList(Document(u"1"_s, {}, 86, u"cert1.xml"_s) + manyTags)}},
         {QString::number(MaxXmlTags)}},
        {"two certificates under one ID",
         {{u"cert1.xml"_s, CertXml},
          {u"cert2.xml"_s, CertXml},
          {u"doclist.xml"_s, DocList(Document(u"7"_s, {}, 86, u"cert1.xml"_s) +
                                     Document(u"7"_s, {}, 86, u"cert2.xml"_s))}},
         {u"cert1.xml"_s, u"cert2.xml"_s, u"7"_s}},
    };
    // 1 << 20 is one MiB, so an entry may have 8 MiB and the package 16 MiB. The numbers 16 and 10
    // come back in the reasons expected above, so limits and texts must be changed together.
    TImportOptions options;
    options.limits.entryBytes = 8 << 20;
    options.limits.totalBytes = 16 << 20;
    options.limits.entries = 10;
    // One snapshot serves all cases, because none of them may add a row.
    const QList<int> before = counts();
    for (const Case& c : cases) {
        const TImportResult result = import(c.entries, options);
        EXPECT_EQ(result.message, 3) << c.what << ": " << qPrintable(result.error);
        for (const QString& text : c.named)
            EXPECT_TRUE(result.error.contains(text))
                << c.what << ": " << qPrintable(result.error) << " lacks " << qPrintable(text);
        // The message for the user has to end with the same reason, so the detail is not lost on
        // its way to the screen.
        EXPECT_TRUE(ImportFailureText(result, u"case.imfx"_s).endsWith(result.error)) << c.what;
        EXPECT_EQ(counts(), before) << c.what;
        EXPECT_TRUE(imageFolderContents().isEmpty())
            << c.what << ": " << qPrintable(imageFolderContents().join(u", "_s));
    }

    // A package file larger than the import reads is refused before it is opened.
    options.maxPackageBytes = 100;
    const TImportResult large =
        import(WithDocument(DocEntry({{u"a.png"_s, false, "YQ=="}})), options);
    EXPECT_EQ(large.message, 3);
    EXPECT_TRUE(large.error.contains(MegabytesText(100))) << qPrintable(large.error);
}

TEST_P(ImfxLimits, CertificatesWhoseIdsAreNoNumbersStayApart)
{
    // Were "A" and "B" both read as the number 0, the two certificates would fall under one key.
    // The attachments are listed in the reverse order of the certificates, so pairing them by
    // position would swap a.png and b.png.
    const TEntries entries = {
        {u"certA.xml"_s, CertXml},
        {u"certB.xml"_s, QByteArray(CertXml).replace("Kyiv", "Lviv")},
        {u"docA.xml"_s, DocEntry({{u"a.png"_s, false, QByteArray("page A").toBase64()}})},
        {u"docB.xml"_s, DocEntry({{u"b.png"_s, false, QByteArray("page B").toBase64()}})},
        {u"doclist.xml"_s, DocList(Document(u"A"_s, {}, 86, u"certA.xml"_s) +
                                   Document(u"B"_s, {}, 86, u"certB.xml"_s) +
                                   Document(u"x"_s, u"B"_s, 43, u"docB.xml"_s) +
                                   Document(u"y"_s, u"A"_s, 43, u"docA.xml"_s))}};
    const TImportResult result = import(entries);
    ASSERT_EQ(result.message, -1) << qPrintable(result.error);
    ASSERT_EQ(result.corIds.size(), 2);
    QList<QVariantList> places;
    ASSERT_TRUE(
        db().selectRows(u"SELECT cor_fill_place FROM cert WHERE cor_id IN (?, ?) ORDER BY cor_id"_s,
                        {result.corIds[0], result.corIds[1]}, places));
    ASSERT_EQ(places.size(), 2);
    // The certificates are stored in the order of the document list, so the lower cor_id belongs
    // to certA.xml with Kyiv.
    EXPECT_EQ(places[0].value(0).toString(), u"Kyiv"_s);
    EXPECT_EQ(places[1].value(0).toString(), u"Lviv"_s);
    // Each attachment went to the certificate its ParentID names.
    for (int i = 0; i < 2; ++i) {
        const auto file = db().selectValue(u"SELECT filename FROM cert_img WHERE cor_id = ?"_s,
                                           {result.corIds[i]});
        ASSERT_TRUE(file);
        EXPECT_EQ(QFileInfo(file->toString()).fileName(), i == 0 ? u"a.png"_s : u"b.png"_s);
        EXPECT_EQ(FileBytes(file->toString()), i == 0 ? "page A" : "page B");
    }
}

// Pages are written aside and moved in after the commit: a failed import and a successful one
// leave no hidden folder, and the folder of an import whose process is gone is removed by the
// next import while the folder of one still running is kept.
TEST_P(ImfxLimits, PageFilesAppearOnlyAfterTheCommit)
{
    ASSERT_TRUE(QDir().mkpath(images()));
    // Provides a process id that no longer belongs to a running process.
    QProcess gone;
    gone.start(u"true"_s);
    ASSERT_TRUE(gone.waitForStarted());
    // Read before waitForFinished, because QProcess reports 0 once the process has ended.
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString abandoned = images() + u"/.plemo-import-dead01"_s;
    ASSERT_TRUE(QDir().mkpath(abandoned));
    {
        // Written in the layout of a QLockFile: process id, application name and host name, one to
        // a line. The host must be this machine, since only here can the lock tell that the
        // process is gone. The block closes both files before the import looks at them.
        QFile lock(abandoned + u"/.lock"_s);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(deadPid) + "\nplemo\n" +
                   QSysInfo::machineHostName().toUtf8() + "\n");
        QFile page(abandoned + u"/0"_s);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("half a page");
    }
    const QString running = images() + u"/.plemo-import-live01"_s;
    ASSERT_TRUE(QDir().mkpath(running));
    // This process holds the lock until the test ends, so the folder looks like that of an import
    // still at work.
    QLockFile runningLock(running + u"/.lock"_s);
    ASSERT_TRUE(runningLock.tryLock(0));

    // The second page cannot be read: the first one, already written aside, goes again.
    const TImportResult failed = import(WithDocument(
        DocEntry({{u"one.png"_s, false, "b25l"}, {u"two.bmp"_s, true, "bm90IGEgemlw"}})));
    EXPECT_EQ(failed.message, 3);
    // The failed import has already cleared dead01 away, along with its own folder, and left the
    // locked one alone.
    EXPECT_EQ(imageFolderContents(), QStringList{u".plemo-import-live01"_s});

    const TImportResult done = import(WithDocument(DocEntry({{u"one.png"_s, false, "b25l"}})));
    ASSERT_EQ(done.message, -1) << qPrintable(done.error);
    EXPECT_EQ(imageFolderContents(), (QStringList{u".plemo-import-live01"_s, u"one.png"_s}));
    EXPECT_EQ(FileBytes(images() + u"/one.png"_s), "one");
    // The rows hold the final path, not the place where the page lay before the commit.
    EXPECT_EQ(storedPaths(), QStringList{images() + u"/one.png"_s});
}

// An import killed after its commit leaves its pages aside while its rows name them: the next
// cleanup moves each page in, beside its name when another program took that name, and a
// database that cannot tell keeps them aside. An import killed before its commit has no rows:
// its pages are deleted. Either way the hidden folder goes and no other file is touched.
TEST_P(ImfxLimits, PagesOfAKilledImportAreSettledByTheDatabase)
{
    struct Case
    {
        const char* what;
        bool committed;
        bool nameTaken;
        QStringList left; // the folder's contents after the cleanup
    };
    const QList<Case> cases = {
        {"killed after the commit", true, false, {u"one.png"_s, u"two.png"_s}},
        {"name taken meanwhile", true, true, {u"one.png"_s, u"one.png.import-1"_s, u"two.png"_s}},
        {"killed before the commit", false, false, {}},
    };
    // Written once and imported anew in each case, each time into a folder of its own, so neither
    // files nor stored paths of one case meet those of another.
    WriteArchive(path(u"case.imfx"_s), WithDocument(DocEntry({{u"one.png"_s, false, "b25l"},
                                                              {u"two.png"_s, false, "dHdv"}})));
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = path(u"images%1"_s.arg(++number));
        ASSERT_TRUE(QDir().mkpath(folder));
        auto contents = [&] {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        TImportOptions options;
        options.imagesFolder = folder;
        // Ends the import at the point where a killed one would have stopped: the rows are stored
        // and the pages still lie in the hidden folder.
        options.stopAfterCommit = true;
        TImfxImageDocuments docs;
        const TImportResult result = ImportPackage(db(), path(u"case.imfx"_s), docs, options);
        ASSERT_EQ(result.message, -1) << qPrintable(result.error);
        ASSERT_EQ(result.corIds.size(), 1);
        ASSERT_EQ(contents().size(), 1);
        EXPECT_TRUE(contents().value(0).startsWith(u".plemo-import-"_s));
        QList<QVariantList> rows;
        ASSERT_TRUE(db().selectRows(u"SELECT filename, filesize FROM cert_img WHERE cor_id = ? "
                                    u"ORDER BY img_id"_s,
                                    {result.corIds[0]}, rows));
        ASSERT_EQ(rows.size(), 2);
        // The row already names the final path although no file is there yet. The cleanup depends
        // on this to know where each page belongs.
        EXPECT_EQ(rows[0].value(0).toString(), folder + u"/one.png"_s);
        EXPECT_EQ(rows[1].value(0).toString(), folder + u"/two.png"_s);
        EXPECT_EQ(rows[0].value(1).toInt(), 3) << "the size of the page written aside";

        QString error;
        // A fresh database with no certificate tables. It cannot say whether the pages are wanted,
        // so the cleanup must keep the folder and not take a missing answer for "no rows".
        const auto unknown = TDbDatabase::OpenSqlite(path(u"empty%1.db"_s.arg(number)), &error);
        ASSERT_TRUE(unknown) << qPrintable(error);
        RemoveAbandonedImportFiles(*unknown, folder);
        EXPECT_EQ(contents().size(), 1) << "a database without certificates cannot tell";

        // Taking the image rows away makes the database look as if the import had been killed
        // before its commit.
        if (!c.committed)
            ASSERT_TRUE(db().exec(u"DELETE FROM cert_img WHERE cor_id = ?"_s, {result.corIds[0]}));
        // The name is taken after the import, so the stored row still says one.png when the
        // cleanup finds another file there. That file must stay as it is, and the page goes to
        // one.png.import-1.
        if (c.nameTaken) {
            QFile other(folder + u"/one.png"_s);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("another program's");
        }
        RemoveAbandonedImportFiles(db(), folder);
        EXPECT_EQ(contents(), c.left);
        if (c.committed) {
            EXPECT_EQ(FileBytes(folder + u"/one.png"_s), c.nameTaken ? "another program's" : "one");
            EXPECT_EQ(FileBytes(folder + u"/two.png"_s), "two");
        }
        if (c.nameTaken)
            EXPECT_EQ(FileBytes(folder + u"/one.png.import-1"_s), "one");
    }
}

// Names from the package are file names wherever they start: a page named ":x.png" is written
// into the images folder, and a package path starting with ":" is a file, not a resource.
TEST_P(ImfxLimits, NamesStartingWithAColonAreFiles)
{
    const QString previous = QDir::currentPath();
    // The package has to be opened by a relative name, since in a full path the colon would not
    // come first. Qt takes a path that begins with ":" for one of its resources.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    WriteArchive(u":package.imfx"_s,
                 WithDocument(DocEntry({{u":x.png"_s, false, QByteArray("colon").toBase64()}})));
    const TImportResult result = import(u":package.imfx"_s);
    // Put back before the first check of the result, so a failure there does not leave later tests
    // in a folder that is about to be deleted.
    QDir::setCurrent(previous);
    ASSERT_EQ(result.message, -1) << qPrintable(result.error);
    EXPECT_EQ(FileBytes(images() + u"/:x.png"_s), "colon");
    EXPECT_EQ(storedPaths(), QStringList{images() + u"/:x.png"_s});
}

// Many pages of one name get "(1)" ... "(n)" in one pass; a name longer than a file system
// takes is cut, its extension kept.
TEST_P(ImfxLimits, ManyPagesOfOneNameAndLongNames)
{
    // Each page holds its own number as text, so a file's content tells which page it came from.
    // Page 0 keeps the name scan.png and page 1499 becomes scan(1499).png.
    QList<std::tuple<QString, bool, QByteArray>> pages;
    for (int i = 0; i < 1500; ++i)
        pages.append({u"scan.png"_s, false, QByteArray::number(i).toBase64()});
    // The letter takes two bytes in UTF-8, so the name is 400 bytes long before its extension.
    const QString longName = QString(200, QChar(u'ж')) + u".pdf"_s;
    pages.append({longName, false, QByteArray("long").toBase64()});
    const TImportResult result = import(WithDocument(DocEntry(pages)));
    ASSERT_EQ(result.message, -1) << qPrintable(result.error);
    const QStringList stored = storedPaths();
    ASSERT_EQ(stored.size(), 1501);
    EXPECT_EQ(QFileInfo(stored[0]).fileName(), u"scan.png"_s);
    EXPECT_EQ(QFileInfo(stored[1499]).fileName(), u"scan(1499).png"_s);
    EXPECT_EQ(FileBytes(stored[1499]), "1499");
    const QString cut = QFileInfo(stored[1500]).fileName();
    // Measured in bytes and not in characters, because the 255 is a limit on bytes.
    EXPECT_LE(cut.toUtf8().size(), 255);
    EXPECT_TRUE(cut.endsWith(u".pdf"_s));
    EXPECT_EQ(FileBytes(stored[1500]), "long");
}

// The document list of many keys is read in one pass, every certificate kept.
TEST(ImfxDocList, TenThousandKeys)
{
    QByteArray documents;
    // Attachment IDs run from 20001 to 30000, clear of the certificates' 1 to 10000, so no two of
    // the 20000 entries share an ID.
    for (int i = 1; i <= 10000; ++i)
        documents +=
            Document(QString::number(i), {}, 86, u"cert%1.xml"_s.arg(i)) +
            Document(QString::number(i + 20000), QString::number(i), 43, u"doc%1.xml"_s.arg(i));
    QList<TPackageCert> certs;
    QString error;
    ASSERT_TRUE(ReadDocList(DocList(documents), certs, &error)) << qPrintable(error);
    ASSERT_EQ(certs.size(), 10000);
    // The key has five digits already, so nothing is padded. The last certificate must still be in
    // last place and have its own attachment.
    EXPECT_EQ(certs[9999].key, u"10000"_s);
    EXPECT_EQ(certs[9999].certFile, u"cert10000.xml"_s);
    EXPECT_EQ(certs[9999].attachments, QStringList{u"doc10000.xml"_s});
}

// The export writes nothing the import would refuse, and says which entry passes which limit.
TEST_P(ImfxLimits, ExportRefusesWhatTheImportWouldRefuse)
{
    const qint64 corId = storeCertificate();
    TZipLimits limits;
    // One MiB for an entry. The export gets these limits directly and the import through its
    // options, so both measure by the same rule.
    limits.entryBytes = 1 << 20;
    const QString file = path(u"out.imfx"_s);
    struct Case
    {
        const char* what;
        QString page;
        QByteArray bytes;
        QString named;
    };
    // The three pages pass the 1 MiB limit in different ways. 900 KiB fits as it is but grows by a
    // third to 1200 KiB in Base64, so the entry is named and not the page. 3 << 19 bytes are 1.5
    // MiB and too large already as a file. The 2 MiB of zeros zip to very little, but would pass
    // the limit when the import unpacks them.
    const Case cases[] = {
        {"a page too large for its entry", u"big.png"_s, QByteArray(900 << 10, 'x'), u"doc"_s},
        {"a page file larger than an entry holds", u"huge.png"_s, QByteArray(3 << 19, 'y'),
         u"huge.png"_s},
        {"a bitmap that inflates past the limit", u"big.bmp"_s, QByteArray(2 << 20, '\0'),
         u"big.bmp"_s},
    };
    for (const Case& c : cases) {
        // Clears the document of the previous case, so the refusal can only come from the page
        // attached here.
        ASSERT_TRUE(db().exec(u"DELETE FROM cert_img"_s));
        ASSERT_TRUE(db().exec(u"DELETE FROM cert_docs"_s));
        attach(corId, u"D1"_s, {{c.page, c.bytes}});
        TImfxImageDocuments docs;
        const TExportResult result =
            ExportPackage(db(), corId, file, docs, {}, QDateTime::currentDateTime(), limits);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_TRUE(result.error.contains(c.named)) << c.what << ": " << qPrintable(result.error);
        EXPECT_TRUE(result.error.contains(MegabytesText(limits.entryBytes)))
            << c.what << ": " << qPrintable(result.error);
        // A refused export must not leave a partial package behind.
        EXPECT_FALSE(QFile::exists(file)) << c.what;
    }
    // What passes the export is read back by the import with the same limits.
    ASSERT_TRUE(db().exec(u"DELETE FROM cert_img"_s));
    ASSERT_TRUE(db().exec(u"DELETE FROM cert_docs"_s));
    // 700 KiB stays under the limit when unpacked, and the zeros shrink to a small part of that in
    // the archive, so both the entry and the inflated page fit.
    attach(corId, u"D1"_s, {{u"fits.bmp"_s, QByteArray(700 << 10, '\0')}});
    TImfxImageDocuments docs;
    ASSERT_TRUE(
        ExportPackage(db(), corId, file, docs, {}, QDateTime::currentDateTime(), limits).ok);
    TImportOptions options;
    options.limits = limits;
    const TImportResult back = import(file, options);
    EXPECT_EQ(back.message, -1) << qPrintable(back.error);
}

INSTANTIATE_TEST_SUITE_P(Engines, ImfxLimits,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
