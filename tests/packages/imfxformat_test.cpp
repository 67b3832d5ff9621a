/*
 * Checks the building blocks of the package format one by one: checksum, Base64, codes and dates,
 * the element maps, Windows-1251 text, document entries, the document list and entry names. Most
 * tests run a table of inputs against expected results and need no database. The document tests go
 * full circle: pages written to a temporary folder become an entry through Stream, and
 * LoadFromBuffer reads that entry into a second object. The tests share no state, so their order
 * does not matter.
 */
#include "packages/imfxfieldmap.h"
#include "packages/imfximagedoc.h"
#include "packages/imfximport.h"
#include "packages/imfxrecord.h"
#include "packages/imfxvalues.h"
#include "packages/imfxzip.h"
#include "storage/identitycrc.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Expected values computed by an independent script of the same table-driven variant.
TEST(ImfxFormat, PackageCrcIsTheZeroStartVariantAsSignedNumber)
{
    // The expected values are signed, so a checksum with its top bit set is negative: "b" gives
    // -1547960204, which is 2747007092 as an unsigned number.
    const struct
    {
        QByteArray bytes;
        qint32 expected;
    } cases[] = {{"", 0},
                 {"123456789", 771566984},
                 {"a", 984961486},
                 {"<cor/>", 1248310502},
                 {"b", -1547960204},
                 {"abc", -899311408}};
    for (const auto& c : cases)
        EXPECT_EQ(PackageCrc(c.bytes), c.expected) << c.bytes.constData();
    // The ZIP check value of "123456789" is 0xCBF43926; the package's is not.
    EXPECT_NE(quint32(PackageCrc("123456789")), 0xCBF43926u);
}

// The fast reader must take and refuse exactly what Qt's strict reader does.
TEST(ImfxFormat, Base64IsReadAsQtReadsIt)
{
    // The factor 37 runs through the byte values and i / 7 shifts the pattern, so the data does
    // not simply repeat every 256 bytes. 3000 divides by 3, so the encoded text is 4000 characters
    // without padding; cutting one or two characters or adding "A" then gives lengths that are no
    // multiple of four.
    QByteArray long_;
    for (int i = 0; i < 3000; ++i)
        long_ += char(i * 37 + i / 7);
    const QByteArray encoded = long_.toBase64();
    // Covers complete groups with zero, one and two padding signs, missing, surplus and misplaced
    // padding, a foreign character and the "-_" of the URL alphabet.
    QList<QByteArray> cases = {"",           "Zg==",     "Zm8=",      "Zm9v",     "Zm9vYg==",
                               "Zm9vYg",     "Zm9vYg=",  "Zm9v=mFy",  "Zm9vY===", "Zm9v!mFy",
                               "Zm9vYmFy",   "Zm9vYmF=", "=Zm9vYmFy", "Z",        "Zm9",
                               "Zm9vYmFy-_", encoded};
    QByteArray broken = encoded;
    broken[100] = '*';
    cases << broken;
    QByteArray padInside = encoded;
    padInside[200] = '=';
    cases << padInside;
    cases << encoded.left(encoded.size() - 1) << encoded.left(encoded.size() - 2) << encoded + "A";
    for (const QByteArray& text : cases) {
        // Qt's answer is computed on the spot, so the table needs no expected results. Without the
        // abort option Qt would skip invalid characters instead of refusing the text.
        const auto qt =
            QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        const std::optional<QByteArray> ours = DecodeBase64Strict(text);
        ASSERT_EQ(ours.has_value(), bool(qt)) << text.left(40).constData();
        if (ours)
            EXPECT_EQ(*ours, qt.decoded) << text.left(40).constData();
    }
    // The loop would also pass if both readers refused the long text; this line demands the very
    // bytes it was made from.
    EXPECT_EQ(DecodeBase64Strict(encoded).value_or(QByteArray()), long_);
}

TEST(ImfxFormat, ClientUori)
{
    // Each non-empty result is "UA" and eleven characters: "100" before an eight-digit code, "0"
    // before a ten-digit one. The fifteen-digit code gives "0" and its second to eleventh digits.
    // Blanks around the code are dropped, while a blank code, lower-case "ua" or another country
    // gives an empty text.
    const struct
    {
        QString country, code, expected;
    } cases[] = {{u"UA"_s, u"12345678"_s, u"UA10012345678"_s},
                 {u"UA"_s, u"1234567890"_s, u"UA01234567890"_s},
                 {u"UA"_s, u" 12345678 "_s, u"UA10012345678"_s},
                 {u"UA"_s, u"123456789012345"_s, u"UA02345678901"_s},
                 {u"ua"_s, u"12345678"_s, u""_s},
                 {u"DE"_s, u"12345678"_s, u""_s},
                 {u"UA"_s, u"   "_s, u""_s}};
    for (const auto& c : cases)
        EXPECT_EQ(ClientUori(c.country, c.code), c.expected) << qPrintable(c.code);
}

TEST(ImfxFormat, DatesAreReadAsTheyAreWritten)
{
    EXPECT_EQ(XmlDateText(QDate(2024, 1, 31)), u"20240131"_s);
    EXPECT_EQ(XmlDateText(QDate()), u""_s);
    EXPECT_EQ(XmlStampText(QDateTime(QDate(2024, 1, 31), QTime(14, 25, 1))), u"20240131T142501"_s);
    // A date without a time is read as midnight. 31 February is refused, not carried over into
    // March, and so are a text one digit short and the dotted form; each refusal is a default
    // QDateTime.
    const struct
    {
        QString text;
        QDateTime expected;
    } cases[] = {{u"20240131"_s, QDateTime(QDate(2024, 1, 31), QTime(0, 0))},
                 {u"20240131T142501"_s, QDateTime(QDate(2024, 1, 31), QTime(14, 25, 1))},
                 {u"20240231"_s, {}},
                 {u"2024013"_s, {}},
                 {u"31.01.2024"_s, {}},
                 {u""_s, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadXmlDate(c.text), c.expected) << qPrintable(c.text);
}

TEST(ImfxFormat, FieldMapsInTheirOrderAndLookedUpSorted)
{
    EXPECT_EQ(GetXmlStru(XmlCert, false).size(), 28);
    // With false the table comes in its own order. Sorted by name, cor_remarks would stand before
    // cor_trn_details, so positions 13 and 14 tell the two orders apart.
    EXPECT_EQ(GetXmlStru(XmlCert, false).at(13).element, u"cor_trn_details"_s);
    EXPECT_EQ(GetXmlStru(XmlCert, false).at(14).element, u"cor_remarks"_s);
    // Given as a bare number, so that 7 itself stays tied to the table starting with SenderCode.
    EXPECT_EQ(GetXmlStru(7, false).at(0).element, u"SenderCode"_s);
    // The lookup takes the sorted table and respects case. One element may map to several columns
    // separated by ";", as cor_cli_adr does, and an unknown element gives an empty text. In the
    // XmlSender table cor_cli_name is a column and not an element, so looking it up finds nothing.
    const struct
    {
        int kind;
        QString element, fields;
    } cases[] = {{XmlCert, u"cor_place"_s, u"cor_fill_place"_s},
                 {XmlCert, u"cor_registered"_s, u"cor_iss_date"_s},
                 {XmlCert, u"cor_conditions"_s, u"order_conds"_s},
                 {XmlCert, u"COR_PLACE"_s, u""_s},
                 {XmlClient, u"cor_cli_adr"_s, u"cor_cli_adr;cor_cli_cnt_name"_s},
                 {XmlGoods, u"cor_g_inv_date"_s, u"cor_g_inv_date"_s},
                 {XmlSender, u"SenderName"_s, u"cor_cli_name"_s},
                 {XmlSender, u"cor_cli_name"_s, u""_s}};
    for (const auto& c : cases)
        EXPECT_EQ(GetFieldName(GetXmlStru(c.kind, true), c.element), c.fields)
            << qPrintable(c.element);
}

TEST(ImfxFormat, ClientIdentityOverItsMappedValuesInDocumentOrder)
{
    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_string("<cor_client><cor_cli_gr>1</cor_cli_gr><cor_cli_uori>UA1</cor_cli_uori>"
                        "<cor_cli_code>123</cor_cli_code><cor_cli_name>Steel Works"
                        "</cor_cli_name><cor_cli_adr>Kyiv\r\nUKRAINE</cor_cli_adr>"
                        "<cor_cli_cnt>UA</cor_cli_cnt></cor_client>"));
    // cor_cli_gr and cor_cli_uori stand in the element but take no part in the checksum. By
    // default pugixml turns "\r\n" into "\n" while parsing, so the address has to give the same
    // result with either line end.
    EXPECT_EQ(ClientElementCrc(doc.document_element()),
              IdentityCrc({u"123"_s, u"Steel Works"_s, u"Kyiv\r\nUKRAINE"_s, u"UA"_s}));
}

TEST(ImfxFormat, DoctypeIsRefused)
{
    pugi::xml_document doc;
    QString error;
    EXPECT_FALSE(ParseXml(
        doc, "<?xml version=\"1.0\"?><!DOCTYPE cor [<!ENTITY x \"boom\">]><cor>&x;</cor>", &error));
    EXPECT_FALSE(ParseXml(doc, "<!DOCTYPE cor SYSTEM \"file:///etc/passwd\"><cor/>", &error));
    // An ordinary entity still passes, so it is the DOCTYPE that makes the two texts above fail,
    // with its declaration inline or in another file.
    EXPECT_TRUE(ParseXml(doc, "<cor>&amp;</cor>", &error));
}

TEST(ImfxFormat, Windows1251XmlKeepsEveryCharacter)
{
    // Characters outside Windows-1251 become decimal references: U+4E2D is 20013. The emoji takes
    // two UTF-16 units and must still give one reference, 128512, not two. Markup passes through
    // unchanged.
    struct Case
    {
        QString text;
        QByteArray expected;
    } cases[] = {
        {u"<a>plain</a>"_s, "<a>plain</a>"},
        {u"<a>Ж № 5</a>"_s, "<a>\xC6 \xB9 5</a>"},
        {u"Жx中y😀"_s, "\xC6x&#20013;y&#128512;"},
        {u"中"_s, "&#20013;"},
        {QString(), QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToCp1251Xml(c.text.toUtf8()), c.expected) << qPrintable(c.text);
}

TEST(ImfxFormat, DocumentEntryIsWindows1251AndPagesRoundTrip)
{
    QTemporaryDir dir;
    const QByteArray png("\x89PNG fake page");
    const QByteArray bmp = QByteArray("BM") + QByteArray(3000, 'x');
    const struct
    {
        QString name;
        QByteArray bytes;
    } files[] = {{u"first.png"_s, png}, {u"missing.jpg"_s, {}}, {u"Third.BMP"_s, bmp}};
    TImfxImageDoc doc(u"380"_s, u"Рахунок № 5"_s, QDate(2024, 2, 3));
    for (const auto& f : files) {
        const QString path = dir.filePath(f.name);
        // Empty bytes stand for a file that is not created, while its path is attached to the
        // document all the same.
        if (!f.bytes.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(f.bytes);
        }
        doc.images.append(TDocObject{path});
    }
    const QByteArray entry = doc.Stream();
    ASSERT_FALSE(entry.isEmpty());
    EXPECT_TRUE(entry.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    EXPECT_TRUE(entry.contains("\xD0\xE0\xF5\xF3\xED\xEE\xEA")); // "Рахунок" in 1251
    // Numbers are given to the pages that could be read: missing.jpg is skipped without a gap, so
    // the third file becomes page 2 and there is no page 3. Its name is written in lower case.
    EXPECT_TRUE(entry.contains("<page_num>2</page_num>"));
    EXPECT_FALSE(entry.contains("<page_num>3</page_num>"));
    EXPECT_TRUE(entry.contains("<page_file_name>third.bmp</page_file_name>"));

    TImfxImageDoc back;
    back.LoadFromBuffer(entry);
    EXPECT_EQ(back.FDocNum, u"Рахунок № 5"_s);
    EXPECT_EQ(back.FDocCode, u"380"_s);
    EXPECT_EQ(back.FDocDate, QDate(2024, 2, 3));
    ASSERT_EQ(back.images.size(), 2);
    EXPECT_EQ(back.images[0].fileName, u"first.png"_s);
    EXPECT_EQ(back.images[0].FStream, png);
    EXPECT_EQ(back.images[1].FStream, bmp);
}

TEST(ImfxFormat, OnlyBmpDocumentIsZippedAndReadBack)
{
    QTemporaryDir dir;
    const QByteArray bmp = QByteArray("BM") + QByteArray(500, '\0');
    QFile file(dir.filePath(u"scan.bmp"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    // The file object lives on to the end of the test, so it must be closed here for the bytes to
    // be on disk when Stream reads them.
    file.close();
    TImfxImageDoc doc(u"1"_s, u"2"_s, {});
    doc.images.append(TDocObject{file.fileName()});
    const QByteArray entry = doc.Stream();
    EXPECT_TRUE(entry.contains("<page_zip_status>1</page_zip_status>"));
    // A null date leaves the element out instead of writing it empty.
    EXPECT_FALSE(entry.contains("<doc_date>"));
    TImfxImageDoc back;
    back.LoadFromBuffer(entry);
    ASSERT_EQ(back.images.size(), 1);
    EXPECT_EQ(back.images[0].FStream, bmp);
}

TEST(ImfxFormat, DocumentWithoutReadablePagesHasNoEntry)
{
    TImfxImageDoc doc(u"1"_s, u"2"_s, {});
    doc.images.append(TDocObject{u"/nonexistent/page.png"_s});
    EXPECT_TRUE(doc.Stream().isEmpty());
}

TEST(ImfxFormat, DocListKeysCertificatesAndAttachments)
{
    // The attachment with ID 2 stands before its certificate, so pairing cannot depend on the
    // order. ID 3 names a parent that does not exist and ID 4 has a code other than 86 or 43, and
    // both are passed over. The key is the ID padded to five digits, "1" to "00001".
    const QByteArray list =
        "<cor version=\"3\">"
        "<Document><ID>2</ID><ParentID>1</ParentID><DocCode>43</DocCode>"
        "<FileName>doc1.xml</FileName></Document>"
        "<Document><ID>1</ID><DocCode>86</DocCode><FileName>cert7.xml</FileName></Document>"
        "<Document><ID>3</ID><ParentID>9</ParentID><DocCode>43</DocCode>"
        "<FileName>doc2.xml</FileName></Document>"
        "<Document><ID>4</ID><DocCode>12</DocCode><FileName>x.xml</FileName></Document>"
        "</cor>";
    QList<TPackageCert> certs;
    QString error;
    ASSERT_TRUE(ReadDocList(list, certs, &error)) << qPrintable(error);
    ASSERT_EQ(certs.size(), 1);
    EXPECT_EQ(certs[0].key, u"00001"_s);
    EXPECT_EQ(certs[0].certFile, u"cert7.xml"_s);
    EXPECT_EQ(certs[0].attachments, QStringList{u"doc1.xml"_s});

    // A DocCode that is no number fails the whole list, unlike the unknown code 12 above, which is
    // skipped.
    EXPECT_FALSE(
        ReadDocList("<cor><Document><DocCode>x</DocCode></Document></cor>", certs, &error));
}

TEST(ImfxZip, EntryNamesMustBeBare)
{
    // A bare name has no slash of either kind, no drive colon and no control character, and is
    // neither empty nor "..".
    const struct
    {
        QString name;
        bool bare;
    } cases[] = {{u"cert1.xml"_s, true},    {u"../cert1.xml"_s, false},
                 {u"a/b.xml"_s, false},     {u"a\\b.xml"_s, false},
                 {u"/etc/passwd"_s, false}, {u"C:evil"_s, false},
                 {u".."_s, false},          {u""_s, false},
                 {u"x\ny"_s, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsBareEntryName(c.name), c.bare) << qPrintable(c.name);
}
