/*
 * Exercises the export of a stored certificate to an archive and the import of such an archive
 * back into the database, once per database engine. Typically a test stores a certificate through
 * the fixture, exports it to out.imfx in a temporary folder, and then either inspects the entries
 * or imports the file, sometimes after rebuilding it with changed entries. Outcomes are judged by
 * the message number, where -1 is success, by row counts taken before and after, and by the files
 * in the images folder. Row counts have to be taken after the setup is stored, or the setup itself
 * would show up as a change.
 */
#include "packagefixture.h"

#include "packages/imfxexport.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfximport.h"
#include "packages/imfxvalues.h"
#include "storage/dbtable.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps the archive order, so comparing the result with a list also checks the order in which the
// entries were written.
QStringList names(const QList<QPair<QString, QByteArray>>& entries)
{
    QStringList list;
    for (const auto& entry : entries)
        list << entry.first;
    return list;
}

// Gives the first entry of that name. A missing entry yields empty bytes, and then a check that
// some text is absent passes by itself, so it only means something next to a check for text that
// has to be there.
QByteArray entryOf(const QList<QPair<QString, QByteArray>>& entries, const QString& name)
{
    for (const auto& entry : entries)
        if (entry.first == name)
            return entry.second;
    return {};
}

} // namespace

class ImfxPackage : public PackageTest
{
protected:
    // Writes to the same out.imfx on each call, so a later export replaces the earlier file of the
    // same test. A failure is reported with EXPECT because ASSERT can only be used in functions
    // that return void; the path is returned even then.
    QString exportPackage(qint64 corId, const TSignFiles& signer = {})
    {
        const QString file = path(u"out.imfx"_s);
        TImfxImageDocuments docs;
        // The fixed creation time makes the document list predictable: 1 February 2024, 09:05 must
        // appear there as 20240201T090500.
        const TExportResult result = ExportPackage(db(), corId, file, docs, signer,
                                                   QDateTime(QDate(2024, 2, 1), QTime(9, 5)));
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return file;
    }

    // Only the images folder of the given options is replaced, so limits set by a test stay in
    // force while extracted pages always land inside the temporary folder.
    TImportResult import(const QString& file, const TImportOptions& extra = {})
    {
        TImportOptions options = extra;
        options.imagesFolder = path(u"images"_s);
        TImfxImageDocuments docs;
        return ImportPackage(db(), file, docs, options);
    }

    // QDir sorts by name unless told otherwise, so the order does not depend on the file system. A
    // folder that does not exist gives an empty list, so the refusal tests can call this without
    // creating it.
    QStringList imageFiles() { return QDir(path(u"images"_s)).entryList(QDir::Files); }
};

TEST_P(ImfxPackage, CertificateEntryFollowsTheFieldMaps)
{
    // Stored without a consignee, so the entry must hold exactly one cor_client element.
    const qint64 corId = storeCertificate(false);
    // Goods lines numbered 1, 2, 5 are written 1, 2, 3.
    ASSERT_TRUE(db().exec(u"UPDATE cert_goods SET cor_g_num = 5 WHERE cor_g_num = 3"_s));
    const auto entries = ReadArchive(exportPackage(corId));
    EXPECT_EQ(names(entries), (QStringList{u"cert%1.xml"_s.arg(corId), u"doclist.xml"_s}));
    const QByteArray cert = entryOf(entries, u"cert%1.xml"_s.arg(corId));
    EXPECT_TRUE(cert.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(cert.count("<cor_client>"), 1);
    EXPECT_TRUE(cert.contains("<cor_cli_gr>1</cor_cli_gr>"));
    EXPECT_TRUE(cert.contains("<cor_cli_uori>UA10012345678</cor_cli_uori>"));
    EXPECT_TRUE(cert.contains("<cor_cli_adr>Kyiv, Main st. 1\r\nUKRAINE</cor_cli_adr>"));
    EXPECT_TRUE(cert.contains("<cor_place>Kyiv</cor_place>"));
    EXPECT_TRUE(cert.contains("<cor_fill_date>20240131</cor_fill_date>"));
    // Goods are numbered by position and not by their stored number, so the line stored as 5
    // becomes 3.
    EXPECT_TRUE(cert.contains("<cor_g_num>3</cor_g_num>"));
    EXPECT_FALSE(cert.contains("<cor_g_num>5</cor_g_num>"));
    EXPECT_TRUE(cert.contains("<cor_g_inv_date>20240105</cor_g_inv_date>"));
    EXPECT_FALSE(cert.contains("<cor_number>")); // not in the map

    const QByteArray list = entryOf(entries, u"doclist.xml"_s);
    EXPECT_TRUE(list.contains("<cor version=\"3\">"));
    EXPECT_TRUE(list.contains("<SenderCode>12345678</SenderCode>"));
    EXPECT_TRUE(list.contains("<CreationDate>20240201T090500</CreationDate>"));
    // The checksum covers the exact bytes of the certificate entry, so it is computed here from
    // what was read back out of the archive.
    EXPECT_TRUE(list.contains("<CRC>" + QByteArray::number(PackageCrc(cert)) + "</CRC>"));
    // No signer was passed, so the list must not announce any protection.
    EXPECT_FALSE(list.contains("<Protection>"));
}

TEST_P(ImfxPackage, LowerCaseUaGetsNoUoriAndSecondClientIsGroupThree)
{
    // The country code is compared with regard to case: "ua" brings no cor_cli_uori, while "UA"
    // does. The group is not a running count either, as the exporter is written as 1 and the
    // consignee as 3.
    const qint64 corId = storeCertificate(true, u"ua"_s);
    const QByteArray cert = entryOf(ReadArchive(exportPackage(corId)), u"cert%1.xml"_s.arg(corId));
    EXPECT_FALSE(cert.contains("<cor_cli_uori>"));
    EXPECT_TRUE(cert.contains("<cor_cli_gr>3</cor_cli_gr>"));
}

// An attachment without a readable page is left out but still uses up its number, so the second
// one remains doc2.xml with ID 2. Page numbers inside a document behave the other way round and
// close up over a missing page.
TEST_P(ImfxPackage, DocumentWithoutReadablePagesLeavesAGap)
{
    const qint64 corId = storeCertificate();
    attach(corId, u"D1"_s, {{u"gone.png"_s, {}}});
    attach(corId, u"D2"_s, {{u"p1.png"_s, "one"}, {u"gone2.png"_s, {}}, {u"p3.png"_s, "three"}});
    const auto entries = ReadArchive(exportPackage(corId));
    EXPECT_EQ(names(entries),
              (QStringList{u"cert%1.xml"_s.arg(corId), u"doc2.xml"_s, u"doclist.xml"_s}));
    const QByteArray list = entryOf(entries, u"doclist.xml"_s);
    EXPECT_TRUE(list.contains("<ID>2</ID>"));
    EXPECT_TRUE(list.contains("<FileName>doc2.xml</FileName>"));
    EXPECT_FALSE(list.contains("<ID>3</ID>"));
    const QByteArray doc = entryOf(entries, u"doc2.xml"_s);
    // p3.png was attached third, but the unreadable page before it is dropped. The text therefore
    // has to run p1.png, page number 2, p3.png, and no page number 3 may occur.
    EXPECT_LT(doc.indexOf("<page_num>2</page_num>"), doc.indexOf("<page_file_name>p3.png"));
    EXPECT_LT(doc.indexOf("<page_file_name>p1.png"), doc.indexOf("<page_num>2</page_num>"));
    EXPECT_FALSE(doc.contains("<page_num>3</page_num>"));
}

TEST_P(ImfxPackage, FailedSigningLeavesNoPackageAndKeepsAnEarlierOne)
{
    const qint64 corId = storeCertificate();
    const QString file = path(u"out.imfx"_s);
    TImfxImageDocuments docs;
    // The signer refuses and supplies a reason, which the result must carry unchanged. The target
    // file must not appear at all, not even half finished.
    const TExportResult fresh = ExportPackage(
        db(), corId, file, docs, [](const QStringList&, const QString&, QString* error) {
            *error = u"no key"_s;
            return false;
        });
    EXPECT_FALSE(fresh.ok);
    EXPECT_EQ(fresh.error, u"no key"_s);
    EXPECT_FALSE(QFile::exists(file));

    exportPackage(corId);
    const QByteArray earlier = FileBytes(file);
    // Now a package already exists under the target name. Its bytes must survive a refused
    // signing, so an export may not touch the target before the signer has agreed.
    ExportPackage(db(), corId, file, docs,
                  [](const QStringList&, const QString&, QString*) { return false; });
    EXPECT_EQ(FileBytes(file), earlier);
}

TEST_P(ImfxPackage, RoundTripTwiceAddsTwoCertificatesAndOneClientEach)
{
    const qint64 corId = storeCertificate();
    // Apart from its first two bytes this is no real picture. Page content travels as plain bytes,
    // and all 102 of them are compared after the import.
    attach(corId, u"D1"_s, {{u"scan.bmp"_s, QByteArray("BM") + QByteArray(100, 'z')}});
    const QString file = exportPackage(corId);
    // Taken after the attachment is stored. The indexes used below are 0 for cert, 1 for
    // cert_client, 2 for cert_goods and 3 for cert_docs.
    const QList<int> before = counts();
    const TImportResult first = import(file);
    ASSERT_EQ(first.message, -1) << qPrintable(first.error);
    // The consignee's identity is the same in the package; the exporter's carries the
    // country name in its address and is a new client once.
    EXPECT_EQ(first.newClients, 1);
    const TImportResult second = import(file);
    ASSERT_EQ(second.message, -1) << qPrintable(second.error);
    // The exporter added by the first import is recognized by the second, so no further client is
    // created.
    EXPECT_EQ(second.newClients, 0);
    // Each import adds one certificate, three goods lines and one attachment, which makes 2, 6 and
    // 2 after two runs. The single new client is shared by both.
    EXPECT_EQ(count(u"cert"_s), before[0] + 2);
    EXPECT_EQ(count(u"cert_client"_s), before[1] + 1);
    EXPECT_EQ(count(u"cert_goods"_s), before[2] + 6);
    EXPECT_EQ(count(u"cert_docs"_s), before[3] + 2);
    // A file name already in use gets a number before its extension, and the earlier file is not
    // overwritten. The numbered name comes first because "(" sorts before ".".
    EXPECT_EQ(imageFiles(), (QStringList{u"scan(1).bmp"_s, u"scan.bmp"_s}));
    EXPECT_EQ(FileBytes(path(u"images/scan.bmp"_s)), QByteArray("BM") + QByteArray(100, 'z'));

    TDbTable cert(&db());
    ASSERT_TRUE(cert.open(u"cert"_s, u"cor_id"_s, true));
    // lastCorId is the key given to the certificate just imported, so the fields below come from
    // the imported row and not from the stored original.
    ASSERT_TRUE(cert.locate({second.lastCorId}));
    EXPECT_EQ(cert.field(u"cor_remarks").toString(), u"Ремарка № 1"_s);
    EXPECT_EQ(cert.field(u"cor_fill_date").toDate(), QDate(2024, 1, 31));
    EXPECT_EQ(cert.field(u"cor_fill_place").toString(), u"Kyiv"_s);
    EXPECT_GT(cert.field(u"cor_cli2_id").toLongLong(), 0);
}

TEST_P(ImfxPackage, KnownCountryIsCutOffTheAddressUnknownOneStays)
{
    // The name is stored with a trailing blank. The country must still be recognized in the
    // exporter's address and end up in the client row without that blank.
    addCountry(u"UA"_s, u"Ukraine "_s);
    const qint64 corId = storeCertificate();
    const TImportResult result = import(exportPackage(corId));
    ASSERT_EQ(result.message, -1) << qPrintable(result.error);
    TDbTable clients(&db());
    ASSERT_TRUE(clients.open(u"cert_client"_s, u"cor_cli_id"_s, true));
    TDbTable cert(&db());
    ASSERT_TRUE(cert.open(u"cert"_s, u"cor_id"_s, true));
    ASSERT_TRUE(cert.locate({result.lastCorId}));
    ASSERT_TRUE(clients.locate({cert.field(u"cor_cli1_id")}));
    EXPECT_EQ(clients.field(u"cor_cli_adr").toString(), u"Kyiv, Main st. 1"_s);
    EXPECT_EQ(clients.field(u"cor_cli_cnt_name").toString(), u"Ukraine"_s);
    // No country is recognized for the consignee, so its address is kept and the country name
    // stays empty.
    ASSERT_TRUE(clients.locate({cert.field(u"cor_cli2_id")}));
    EXPECT_EQ(clients.field(u"cor_cli_adr").toString(), u"Berlin"_s);
    EXPECT_TRUE(clients.field(u"cor_cli_cnt_name").toString().isEmpty());
}

TEST_P(ImfxPackage, AttachmentListedBeforeItsCertificateIsImported)
{
    const qint64 corId = storeCertificate();
    attach(corId, u"D1"_s, {{u"a.png"_s, "page"}});
    auto entries = ReadArchive(exportPackage(corId));
    QByteArray list = entryOf(entries, u"doclist.xml"_s);
    // Move the attachment's Document element in front of the certificate's.
    const qsizetype certAt = list.indexOf("<Document>");
    // The certificate comes first in an exported list, so the search for the attachment's element
    // starts just behind the first match.
    const qsizetype docAt = list.indexOf("<Document>", certAt + 1);
    // 11 is the length of "</Document>", so the piece that is moved includes its closing tag.
    const qsizetype docEnd = list.indexOf("</Document>", docAt) + 11;
    const QByteArray doc = list.mid(docAt, docEnd - docAt);
    // certAt lies in front of the removed piece and stays valid after the removal. Inserting first
    // would shift the attachment, and docAt would then point at the wrong text.
    list.remove(docAt, docEnd - docAt);
    list.insert(certAt, doc);
    for (auto& entry : entries)
        if (entry.first == u"doclist.xml"_s)
            entry.second = list;
    WriteArchive(path(u"moved.imfx"_s), entries);
    const TImportResult result = import(path(u"moved.imfx"_s));
    ASSERT_EQ(result.message, -1) << qPrintable(result.error);
    EXPECT_EQ(imageFiles(), QStringList{u"a.png"_s});
}

TEST_P(ImfxPackage, IgnoredEntriesAreNamed)
{
    const qint64 corId = storeCertificate();
    auto entries = ReadArchive(exportPackage(corId));
    // Neither name is in the document list. Such entries do not stop the import; they are reported
    // in the order in which they stand in the archive.
    entries.append({u"cert%1.p7s"_s.arg(corId), "sig"});
    entries.append({u"envelope.xml"_s, "<envelope/>"});
    WriteArchive(path(u"extra.imfx"_s), entries);
    const TImportResult result = import(path(u"extra.imfx"_s));
    EXPECT_EQ(result.message, -1);
    EXPECT_EQ(result.ignored, (QStringList{u"cert%1.p7s"_s.arg(corId), u"envelope.xml"_s}));
}

// Every bad package is refused with a message, changes no row and leaves no file behind.
TEST_P(ImfxPackage, BadPackagesChangeNothing)
{
    const qint64 corId = storeCertificate();
    attach(corId, u"D1"_s, {{u"a.png"_s, "page one"}});
    const QString good = exportPackage(corId);
    const auto entries = ReadArchive(good);
    const QString certName = u"cert%1.xml"_s.arg(corId);
    const QByteArray goodBytes = FileBytes(good);
    const QByteArray list = entryOf(entries, u"doclist.xml"_s);

    // This helper and the two after it each work on a copy of the good package's entries, so one
    // case cannot influence another.
    auto without = [&](const QString& name) {
        QList<QPair<QString, QByteArray>> kept;
        for (const auto& entry : entries)
            if (entry.first != name)
                kept << entry;
        return kept;
    };
    auto replaced = [&](const QString& name, const QByteArray& bytes) {
        auto changed = entries;
        for (auto& entry : changed)
            if (entry.first == name)
                entry.second = bytes;
        return changed;
    };
    auto withExtra = [&](const QString& name, const QByteArray& bytes) {
        auto changed = entries;
        changed.append({name, bytes});
        return changed;
    };
    // The certificate is missing only after the attachment was written, so that the rollback
    // also has a file to take back.
    auto certLast = without(certName);
    // Here the certificate entry stays in the archive, but the list points to a name that does not
    // exist. The import goes by the listed name, so the result is the same as for a missing entry.
    const QByteArray listDocFirst = QByteArray(list).replace(
        "<FileName>" + certName.toUtf8() + "</FileName>", "<FileName>nothere.xml</FileName>");

    struct Case
    {
        const char* what;
        QByteArray package;
        // Expected message number. In the cases below 0 goes with an unusable archive, entry name
        // or document list, 2 with a certificate that is missing or has too many clients, and 3
        // with an entry whose contents are refused.
        int message;
    };
    QByteArray lying = WriteArchive(path(u"lying.imfx"_s), entries);
    {
        // Lower the declared size of the first entry in its local and central headers.
        const qsizetype local = lying.indexOf("PK\x03\x04");
        const qsizetype central = lying.indexOf("PK\x01\x02");
        // In the zip format the uncompressed size lies 22 bytes into a local header and 24 bytes
        // into a central one. Both are lowered by the same 7, so the headers still agree with each
        // other and only the inflated data contradicts them.
        for (const qsizetype at : {local + 22, central + 24}) {
            quint32 size = 0;
            // The size field need not be aligned for a 32-bit access, hence the copy. Zip stores
            // it low byte first, so the arithmetic fits little-endian machines.
            std::memcpy(&size, lying.constData() + at, 4);
            size -= 7;
            std::memcpy(lying.data() + at, &size, 4);
        }
    }
    // WriteArchive runs while this table is being built, so every variant exists on disk before
    // the folder is listed further down. QByteArray(list) makes a copy because replace changes its
    // object in place. The truncated case loses the archive's directory, which stands at the end
    // of a zip file.
    const Case cases[] = {
        {"not a zip", "hello, world", 0},
        {"empty file", "", 0},
        {"truncated", goodBytes.left(goodBytes.size() / 2), 0},
        {"zip slip", WriteArchive(path(u"slip.imfx"_s), withExtra(u"../evil.xml"_s, "x")), 0},
        {"absolute", WriteArchive(path(u"abs.imfx"_s), withExtra(u"/tmp/evil.xml"_s, "x")), 0},
        {"folder", WriteArchive(path(u"folder.imfx"_s), withExtra(u"a/evil.xml"_s, "x")), 0},
        {"drive", WriteArchive(path(u"drive.imfx"_s), withExtra(u"C:evil.xml"_s, "x")), 0},
        {"no doclist", WriteArchive(path(u"nolist.imfx"_s), without(u"doclist.xml"_s)), 0},
        {"doctype",
         WriteArchive(
             path(u"doctype.imfx"_s),
             replaced(u"doclist.xml"_s,
                      QByteArray(list).replace("<cor ", "<!DOCTYPE cor [<!ENTITY e "
                                                        "SYSTEM \"file:///etc/passwd\">]><cor "))),
         0},
        {"only attachments",
         WriteArchive(
             path(u"onlydocs.imfx"_s),
             replaced(u"doclist.xml"_s, QByteArray(list).replace("<DocCode>86<", "<DocCode>87<"))),
         0},
        {"bad DocCode",
         WriteArchive(
             path(u"badcode.imfx"_s),
             replaced(u"doclist.xml"_s, QByteArray(list).replace("<DocCode>86<", "<DocCode>x<"))),
         0},
        {"lying size", lying, 3},
        {"missing certificate entry", WriteArchive(path(u"nocert.imfx"_s), certLast), 2},
        {"certificate entry renamed",
         WriteArchive(path(u"renamed.imfx"_s), replaced(u"doclist.xml"_s, listDocFirst)), 2},
        {"certificate with doctype",
         WriteArchive(path(u"certdtd.imfx"_s),
                      replaced(certName, "<?xml version=\"1.0\"?><!DOCTYPE cor><cor/>")),
         3},
        {"third client",
         WriteArchive(
             path(u"third.imfx"_s),
             replaced(certName, QByteArray(entryOf(entries, certName))
                                    .replace("</cor>", "<cor_client><cor_cli_name>x"
                                                       "</cor_cli_name></cor_client></cor>"))),
         2},
    };
    TImportOptions limits;
    // One megabyte per entry and two in total are far above what these small packages hold, so the
    // case with the lying size fails because of the mismatch and not because of a limit.
    limits.limits.entryBytes = 1 << 20;
    limits.limits.totalBytes = 2 << 20;
    const QList<int> before = counts();
    // Listed after all variants were written, so case.imfx is the only name that may be added by
    // the loop.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    for (const Case& c : cases) {
        const QString file = path(u"case.imfx"_s);
        {
            // The enclosing block closes the file and so flushes it before the import opens it.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(c.package);
        }
        const TImportResult result = import(file, limits);
        EXPECT_EQ(result.message, c.message) << c.what << ": " << qPrintable(result.error);
        EXPECT_EQ(counts(), before) << c.what;
        EXPECT_TRUE(imageFiles().isEmpty()) << c.what;
        EXPECT_TRUE(result.writtenFiles.isEmpty()) << c.what;
    }
    // Nothing was written beside the packages, in particular no escaped entry.
    QStringList filesAfter = QDir(dir.path()).entryList(QDir::Files);
    filesAfter.removeAll(u"case.imfx"_s);
    EXPECT_EQ(filesAfter, filesBefore);
    EXPECT_FALSE(QFile::exists(u"/tmp/evil.xml"_s));
}

TEST_P(ImfxPackage, InflatingStopsAtTheLimits)
{
    const qint64 corId = storeCertificate();
    attach(corId, u"D1"_s, {{u"a.png"_s, "x"}});
    auto entries = ReadArchive(exportPackage(corId));
    // A page that inflates past the entry limit, and three pages that together pass the
    // package limit, named by the document list as attachments.
    TImfxImageDoc big(u"1"_s, u"big"_s, {});
    TDocObject page{u"zeros.png"_s};
    // Three megabytes of one repeated byte compress to very little, so the size only shows while
    // the entry is being inflated.
    page.FStream = QByteArray(3 << 20, 'A');
    page.hasStream = true;
    big.images << page;
    // The entry keeps its name and place, so the document list still refers to it.
    for (auto& entry : entries)
        if (entry.first == u"doc1.xml"_s)
            entry.second = big.Stream();
    WriteArchive(path(u"bomb.imfx"_s), entries);
    TImportOptions options;
    options.limits.entryBytes = 1 << 20;
    const QList<int> before = counts();
    TImportResult result = import(path(u"bomb.imfx"_s), options);
    // Number 3 is also used for other refused entries, so only the text checks below prove that
    // the entry limit was the cause.
    EXPECT_EQ(result.message, 3);
    // The message names the entry and the limit it passed.
    EXPECT_TRUE(result.error.contains(u"doc1.xml"_s)) << qPrintable(result.error);
    EXPECT_TRUE(result.error.contains(u"1 МБ"_s)) << qPrintable(result.error);
    EXPECT_TRUE(ImportFailureText(result, u"bomb.imfx"_s).contains(result.error));
    EXPECT_EQ(counts(), before);

    // The entry now stays within its own limit of 8 MB, but its 3 MB page alone is more than the 2
    // MB allowed for the whole package, and the message must name that second limit.
    options.limits.entryBytes = 8 << 20;
    options.limits.totalBytes = 2 << 20;
    result = import(path(u"bomb.imfx"_s), options);
    EXPECT_EQ(result.message, 3);
    EXPECT_TRUE(result.error.contains(u"2 МБ"_s)) << qPrintable(result.error);
    EXPECT_EQ(counts(), before);
    EXPECT_TRUE(imageFiles().isEmpty());
}

TEST_P(ImfxPackage, ProposedName)
{
    // The day comes first as year, month and day, so the names sort by date; the number follows
    // without padding.
    EXPECT_EQ(ProposedPackageName(15, QDate(2024, 1, 31)), u"20240131_15.imfx"_s);
}

// Runs each test of the suite once per engine, with the engine's name in the test name so that a
// failure shows which database it concerns.
INSTANTIATE_TEST_SUITE_P(Engines, ImfxPackage,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
