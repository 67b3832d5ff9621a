/*
 * Renders reply files through RenderReplyFile and ProcessReplyFile and checks the HTML page, the
 * returned count, the facts gathered and the rows in mail_files. Packages are built with the reply
 * fixture's helpers inside the temporary home, and are signed where they should be archived
 * without the user's consent. Pages are compared line by line or through Digest, which reduces
 * them to headers, label and value pairs and single rows. Calls with an empty first argument
 * render without archiving. SetUp must succeed before a test uses the database or the signing
 * library.
 */
#include "replyfixture.h"

#include "signing/signingoperations.h"
#include "signing/testca.h"

#include "base/htmlproducer.h"
#include "base/langtext.h"
#include "certpage/certificatestore.h"
#include "mail/mailbox.h"
#include "mail/replyviewer.h"
#include "packages/imfxexport.h"
#include "packages/imfximagedocuments.h"
#include "packages/imfxzip.h"
#include "storage/dbdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString NotSupported = u"Формат файлу не підтримується модулем імпорту даних"_s;
const QString NoDocuments = u"Файл не містить документів для відображення"_s;
// Digest captures the whole row, so these texts must match the page to the character, the final
// period included.
const QString PublicKey = u"Сертифікат відкритого ключа."_s;
// CreationDate is written like the ActionDate of a response, but the page shows it without a
// comma: 31.01.2024 14:05:09.
const QByteArray Envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envelope version=\"3\">"
                            "<Receiver>UA100150</Receiver>"
                            "<CreationDate>20240131T140509</CreationDate></Envelope>";

// The page as a reader sees it: "# header", "label = value", "* single row".
QStringList Digest(const THtmlProducer& producer)
{
    QStringList digest;
    const QStringList& lines = producer.lines();
    // Headers have an align attribute after colspan and start with the row tag; single rows have
    // colspan alone and start with the cell. A line can therefore fit only one of the two
    // patterns.
    static const QRegularExpression header(
        u"^<tr><td colspan=\"\\d+\" align=\"center\"[^>]*>(.*)</td></tr>$"_s);
    static const QRegularExpression single(u"^<td colspan=\"\\d+\">(.*)</td></tr>$"_s);
    static const QRegularExpression cell(u"^<td>(.*)</td>$"_s);
    // Moves on by one line even after a label and value pair: the two cell lines fit none of the
    // patterns on their own, so nothing is taken twice. Lines that fit nothing, such as the
    // signature notice, are dropped, so a test about them must look at the producer's lines or
    // text.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto m = header.match(lines[i]); m.hasMatch())
            digest << u"# "_s + m.captured(1);
        else if (const auto s = single.match(lines[i]); s.hasMatch())
            digest << u"* "_s + s.captured(1);
        else if (lines[i] == u"<tr valign=\"top\">"_s && i + 2 < lines.size() &&
                 cell.match(lines[i + 1]).hasMatch() && cell.match(lines[i + 2]).hasMatch())
            digest << cell.match(lines[i + 1]).captured(1) + u" = "_s +
                          cell.match(lines[i + 2]).captured(1);
    }
    // Captured text keeps its HTML escapes, so expected values have to be written escaped too.
    return digest;
}

// Four elements because the producer keeps a row as four lines. The line by line test compares
// whole lists, so joining two of them would fail it even if the HTML stayed the same.
QStringList Row(const QString& label, const QString& value)
{
    return {u"<tr valign=\"top\">"_s, u"<td>"_s + label + u"</td>"_s,
            u"<td>"_s + value + u"</td>"_s, u"</tr>"_s};
}

// Leaves the table open; the caller adds the closing line after its rows.
QStringList TableHead()
{
    return {u"<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>"_s,
            u"<td width=\"35%\"></td>"_s, u"<td width=\"65%\"></td>"_s, u"</tr>"_s};
}

// Sets up a home, a test CA and the signing library anew for each test. ca, settings and signing
// must stay in this order: settings takes the file name from ca, and signing is created once the
// environment variable is set.
class ReplyViewerTest : public ::testing::Test
{
protected:
    // When an ASSERT fails here gtest skips the test body, which would otherwise dereference a
    // null database.
    void SetUp() override
    {
        SetCurrentLanguage(LangUkrainian);
        ASSERT_TRUE(home.ok()) << "the embedded database did not open";
        ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
    }
    // One test switches to Russian; the language outlives the fixture, so it is put back even when
    // that test stops early.
    void TearDown() override { SetCurrentLanguage(LangUkrainian); }

    // Signed by the customs signer of the test CA when asked.
    QString responsePackage(const QString& name, const QByteArray& response, bool sign = false)
    {
        // The smallest package that shows a response: the list names resp.xml under code 61, the
        // code the tests use for responses.
        const TEntries entries = {{u"envelope.xml"_s, Envelope},
                                  {u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"resp.xml"_s}})},
                                  {u"resp.xml"_s, response}};
        // Signing adds doclist.p7s and resp.p7s; the envelope gets none and the package still
        // verifies.
        return WriteZip(home.path(name), sign ? WithSignatures(entries, ca.path(u"signer.pem"_s),
                                                               ca.path(u"signer.key"_s))
                                              : entries);
    }

    // Finds the row by its time, so a test that stores several replies must give each its own. No
    // row gives -1, which stays apart from 0, the key stored when the message ID yields none.
    int storedKey(const QDateTime& time)
    {
        return home.db()
            .selectValue(u"SELECT cor_id FROM mail_files WHERE dir = 1 AND filetime = ?"_s, {time})
            .value_or(-1)
            .toInt();
    }

    ReplyHome home;
    THtmlProducer producer;
    TestCa ca;
    EnvGuard settings{"EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit()};
    TSigningOperations signing{EUCustomFolder()};
};

TEST_F(ReplyViewerTest, EdActionPageLineByLine)
{
    const QString file = responsePackage(
        u"reply.zip"_s, Response(u"EdAction"_s, u"3"_s, u"20240131140509-000015"_s));
    // No library is passed and the package is unsigned, so the page must open with the notice
    // naming both entries. The envelope is not named there, as it needs no signature.
    EXPECT_EQ(RenderReplyFile({}, file, u"customs"_s, {}, true, producer), 1);
    QStringList expected = {
        THtmlProducer::headLine(),
        u"<p><b><font color=\"#b00000\">Не підписано: doclist.xml, resp.xml</font></b></p>"_s,
        u"<table width=\"100%\" border=\"0\" cellspacing=\"1\" bordercolor=\"#808080\">"_s,
        u"<tr><td>"_s};
    // The first table is closed without a row. The rows after it follow the order of the elements
    // in Response, with ActionCode 3 turned into its status text, 20240131T140509 into
    // "31.01.2024, 14:05:09", and the windows-1251 bytes of the office name decoded.
    expected << TableHead() << u"</table>"_s << TableHead()
             << u"<tr><td colspan=\"2\" align=\"center\" bgcolor=\"#E2E2E2\">Протокол обробки "
                u"електронного документа</td></tr>"_s
             << Row(u"Рішення митного органу"_s, u"Документ оформлено"_s)
             << Row(u"Ідентифікатор повідомлення"_s, u"20240131140509-000015"_s)
             << Row(u"Користувач"_s, u"broker"_s) << Row(u"Адресат повідомлення"_s, u"a@b.ua"_s)
             << Row(u"Вкладення"_s, u"cert15.xml"_s)
             << Row(u"Дата та час формування"_s, u"31.01.2024, 14:05:09"_s)
             << Row(u"Відправник"_s, u"UA100"_s) << Row(u"Назва відправника"_s, u"Митниця"_s)
             << u"</table>"_s << u"</td></tr></table>"_s << u"</body></html>"_s;
    // Compares the complete list, so an added, missing or reordered line fails the test.
    EXPECT_EQ(producer.lines(), expected);
}

TEST_F(ReplyViewerTest, ResponsesGiveTheirKeyAndAreArchivedWithIt)
{
    struct Case
    {
        QString root, action, messageId;
        int key;
        QString status;
        quint16 language;
    };
    // The key is read from a hyphen and exactly six digits at the end of the message ID: "-000015"
    // gives 15 and "-999999" gives 999999, while seven digits, a plus sign or a letter among the
    // digits give 0. The status comes from the action code in the current language; an unknown
    // code such as 9, or none at all, falls back to the name of the root element.
    const Case cases[] = {
        {u"EdAction"_s, u"3"_s, u"20240131140509-000015"_s, 15, u"Документ оформлено"_s,
         LangUkrainian},
        {u"EdAction"_s, u"2"_s, u"20240131140509-1000015"_s, 0,
         u"Відмова у внесенні до БД митниці"_s, LangUkrainian},
        {u"EdAction"_s, u"1"_s, u"20240131140509-000042"_s, 42, u"Документ принят в БД таможни"_s,
         LangRussian},
        {u"EdAction"_s, u"5"_s, u"20240131140509+000015"_s, 0,
         u"Запит[повідомлення] митного органу"_s, LangUkrainian},
        {u"EdAction"_s, u"9"_s, u"20240131140509-00001x"_s, 0, u"EdAction"_s, LangUkrainian},
        {u"EdResponse"_s, {}, u"20240131140509-999999"_s, 999999, u"EdResponse"_s, LangUkrainian},
    };
    QDateTime time(QDate(2024, 2, 1), QTime(10, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messageId.toStdString());
        // Set before rendering, because the status text is chosen while the reply is read.
        SetCurrentLanguage(c.language);
        // A new time for each case, from 10:00:10 to 10:01:00, lets storedKey and the state query
        // find the row of that case.
        time = time.addSecs(10);
        const QString file =
            responsePackage(u"reply.imfx"_s, Response(c.root, c.action, c.messageId), true);
        TReplyFacts facts;
        EXPECT_EQ(RenderReplyFile(ArchiveInto(home.db()), file, u"customs@example.org"_s, time,
                                  false, producer, &facts, {&signing}),
                  1);
        EXPECT_TRUE(facts.signature.verified()) << qPrintable(facts.signature.text());
        // A key of 0 does not stop the reply from being shown or archived; the row is stored with
        // 0.
        EXPECT_EQ(facts.certificateKey, c.key);
        EXPECT_EQ(facts.statuses, QStringList{c.status});
        EXPECT_EQ(storedKey(time), c.key);
        // Filed with the state it was found in, for the archive's list.
        const std::optional<QVariant> state = home.db().selectValue(
            u"SELECT signstate FROM mail_files WHERE dir = 1 AND filetime = ?"_s, {time});
        EXPECT_EQ(state.value_or(-1).toInt(), int(TMailFileRecord::SignValid));
        // Compares two booleans: a real status text must be on the page, while the root name used
        // in its place goes into the facts but must not appear there.
        EXPECT_EQ(producer.text().contains(c.status), c.status != c.root);
    }
    // One row per case, so replies that share a file name and sender do not replace one another.
    EXPECT_EQ(home.archiveCount(), int(std::size(cases)));
}

TEST_F(ReplyViewerTest, PackagesThatShowNothingAreNeitherShownNorStored)
{
    // A sound response, so in the cases that pack it the fault lies in the list or in the entry
    // names.
    const QByteArray response = Response(u"EdAction"_s, u"1"_s, u"20240131140509-000015"_s);
    // The name holds escaped characters to show that they are still escaped on the page.
    const QByteArray certificate = "<?xml version=\"1.0\"?><cor><cor_client><cor_cli_gr>1"
                                   "</cor_cli_gr><cor_cli_name>A &amp; B &lt;Ltd&gt;"
                                   "</cor_cli_name></cor_client></cor>";
    struct Case
    {
        const char* name;
        QString fileName;
        TEntries entries; // empty: the raw bytes are the file
        QByteArray raw;
        // -1 when the file cannot be taken as a package, 0 when it can but nothing in it can be
        // shown, otherwise the number of documents shown.
        int count;
        QStringList digest; // what the page says
    };
    // A fault in the list or the archive gives -1, while listed files that are empty, broken or
    // declare entities give 0. The oversized entry is 40 << 20, or 41,943,040 spaces, which pack
    // small and are refused on inflating. In the last case the attachment names parent 7 but the
    // certificate has ID 1, so it is dropped; its missing doc1.xml does not spoil the package, and
    // the certificate alone is counted.
    const Case cases[] = {
        {"no document list",
         u"a.imfx"_s,
         {{u"envelope.xml"_s, Envelope}, {u"resp.xml"_s, response}},
         {},
         -1,
         {u"* "_s + NotSupported}},
        {"empty document list",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({})}, {u"resp.xml"_s, response}},
         {},
         -1,
         {u"* "_s + NotSupported}},
        {"listed files all empty",
         u"a.imfx"_s,
         {{u"doclist.xml"_s,
           DocList({{u"86"_s, u"1"_s, {}, u"cert1.xml"_s}, {u"62"_s, {}, {}, u"resp.xml"_s}})},
          {u"cert1.xml"_s, {}},
          {u"resp.xml"_s, {}}},
         {},
         0,
         {u"* "_s + NoDocuments}},
        {"document code not a number",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({{u"6x"_s, {}, {}, u"resp.xml"_s}})},
          {u"resp.xml"_s, response}},
         {},
         -1,
         {u"* "_s + NotSupported}},
        {"listed file missing",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"gone.xml"_s}})},
          {u"resp.xml"_s, response}},
         {},
         -1,
         {u"* "_s + NotSupported}},
        {"entry name with a folder",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"../resp.xml"_s}})},
          {u"../resp.xml"_s, response}},
         {},
         -1,
         {u"* "_s + NotSupported}},
        {"broken XML",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"resp.xml"_s}})},
          {u"resp.xml"_s, "<EdAction><MessageID>"}},
         {},
         0,
         {u"* "_s + NoDocuments}},
        {"document type with entities",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"resp.xml"_s}})},
          {u"resp.xml"_s, "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\">]>"
                          "<EdAction><UserName>&a;</UserName></EdAction>"}},
         {},
         0,
         {u"* "_s + NoDocuments}},
        {"entry inflating past the limit",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"resp.xml"_s}})},
          {u"resp.xml"_s, QByteArray(40 << 20, ' ')}},
         {},
         -1,
         {u"* "_s + NotSupported}},
        {"not a zip archive", u"a.imfx"_s, {}, "PK\x03\x04 broken", -1, {u"* "_s + NotSupported}},
        {"public key certificate",
         u"key.CER"_s,
         {},
         "-----BEGIN CERTIFICATE-----",
         -1,
         {u"* "_s + PublicKey}},
        {"attached document of an unknown certificate",
         u"a.imfx"_s,
         {{u"doclist.xml"_s, DocList({{u"43"_s, u"2"_s, u"7"_s, u"doc1.xml"_s},
                                      {u"86"_s, u"1"_s, {}, u"cert1.xml"_s}})},
          {u"cert1.xml"_s, certificate}},
         {},
         1,
         {u"# 1. Exporter"_s, u"Назва = A &amp; B &lt;Ltd&gt;"_s, u"Адреса = "_s}},
    };
    QDateTime time(QDate(2024, 3, 1), QTime(9, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        time = time.addSecs(10);
        const QString file = home.path(c.fileName);
        // The cases share file names, so the file of the previous case is removed first.
        QFile::remove(file);
        // The QFile is local to this branch, so it is closed and its bytes are written before the
        // file is rendered.
        if (c.entries.isEmpty()) {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.raw);
        } else {
            ASSERT_FALSE(WriteZip(file, c.entries).isEmpty());
        }
        // Taken anew for each case, so a row stored by mistake is reported under the case that
        // stored it.
        const int before = home.archiveCount();
        TReplyFacts facts;
        EXPECT_EQ(RenderReplyFile(ArchiveInto(home.db()), file, u"customs"_s, time, false, producer,
                                  &facts, {&signing}),
                  c.count);
        EXPECT_EQ(Digest(producer), c.digest);
        // None is signed: what would be archived is held back for the user to accept.
        EXPECT_EQ(home.archiveCount(), before);
        // Only a file that shows something can be accepted later; with -1 or 0 nothing is held
        // back.
        EXPECT_EQ(facts.heldBack.has_value(), c.count > 0);
    }
}

TEST_F(ReplyViewerTest, ExportedCertificateWithEnvelope)
{
    // The blanks around the name are deliberate: the page must show "Germany" without them.
    ASSERT_TRUE(home.db().exec(u"UPDATE earth SET name_en = ? WHERE a2code = ?"_s,
                               {u" Germany "_s, u"DE"_s}));
    TCertificate c;
    c.cert = {{u"cor_number"_s, u"AB 123456"_s}, {u"cor_lang"_s, u"EN"_s}};
    // The exporter brings its own country name, and the page shows that one, UKRAINE, as it
    // stands.
    c.exporter = {{u"cor_cli_code"_s, u"12345678"_s},
                  {u"cor_cli_name"_s, u"Steel Works"_s},
                  {u"cor_cli_adr"_s, u"Kyiv, Main st. 1"_s},
                  {u"cor_cli_cnt"_s, u"UA"_s},
                  {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
    // Without a country name the consignee's country is looked up by its code DE in the table
    // changed above. The country at the end of the address is cut off whatever its case, so
    // "Berlin, GERMANY" comes back as "Berlin,".
    c.consignee = {{u"cor_cli_name"_s, u"Stahl GmbH"_s},
                   {u"cor_cli_adr"_s, u"Berlin, GERMANY"_s},
                   {u"cor_cli_cnt"_s, u"DE"_s}};
    // The second item has no invoice date; its row must stay on the page with an empty value.
    c.goods << QVariantList{u"pipes"_s, 12, u"KGM"_s, u"kg"_s, u"INV-1"_s, QDate(2024, 1, 5)}
            << QVariantList{u"rods"_s, 3, u"KGM"_s, u"kg"_s, u"INV-2"_s, QVariant()};
    // The export works from the stored certificate, so saving comes first and supplies the corId.
    const TSaveResult saved = SaveCertificate(home.db(), c);
    ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
    TImfxImageDocuments docs;
    const QString exported = home.path(u"exported.imfx"_s);
    const TExportResult result = ExportPackage(home.db(), saved.corId, exported, docs);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);

    // Customs sends the package back with its envelope.
    TZipReader reader;
    QFile in(exported);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(reader.open(in.readAll()));
    TEntries entries;
    for (int i = 0; i < reader.names().size(); ++i)
        entries.append({reader.names()[i], reader.read(i).value_or(QByteArray())});
    // Written in capitals to show that the envelope is found whatever the case of its name; the
    // first two expected lines come from it.
    entries.append({u"ENVELOPE.XML"_s, Envelope});
    const QString file = WriteZip(home.path(u"back.imfx"_s), entries);

    TEDSMailMessage message;
    // A value the tests expect from no call, so the 1 below proves that the count was written.
    int count = -5;
    const QString error = ProcessReplyFile({}, file, &message, producer, false, false, &count);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(count, 1);
    const QStringList expected = {
        u"Отримувач повідомлення = UA100150"_s,
        u"Дата та час формування = 31.01.2024 14:05:09"_s,
        u"# 1. Exporter"_s,
        u"Назва = Steel Works"_s,
        u"Адреса = Kyiv, Main st. 1"_s,
        u"Країна = UKRAINE"_s,
        u"# 3. Consignee"_s,
        u"Назва = Stahl GmbH"_s,
        u"Адреса = Berlin,"_s,
        u"Країна = Germany"_s,
        u"# Товари (2)"_s,
        u"Назва = pipes"_s,
        u"Кількість = 12"_s,
        u"Одиниці виміру = kg"_s,
        u"Інвойс № = INV-1"_s,
        u"Дата інвойсу = 05.01.2024"_s,
        u"* <br>"_s,
        u"Назва = rods"_s,
        u"Кількість = 3"_s,
        u"Одиниці виміру = kg"_s,
        u"Інвойс № = INV-2"_s,
        u"Дата інвойсу = "_s,
        u"* <br>"_s,
    };
    EXPECT_EQ(Digest(producer), expected);
    // Deletion was not asked for, so the file must still be there.
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(home.archiveCount(), 0);
}

TEST_F(ReplyViewerTest, ProcessReplyFileErrors)
{
    struct Case
    {
        const char* name;
        QString fileName;
        QString error;
    };
    // Only the path is made up; no file is created under it.
    const QString missing = home.path(u"missing.imfx"_s);
    const Case cases[] = {
        {"no file name", {}, u"Не знайдено приєднаний файл"_s},
        {"file missing", missing, u"Файл <"_s + missing + u"> не отримано з повідомлення"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEDSMailMessage message;
        // Text already in the message has to survive: the error is added after it.
        message.FStream = "before";
        int count = 0;
        EXPECT_EQ(ProcessReplyFile({}, c.fileName, &message, producer, true, false, &count),
                  c.error);
        // Both errors set the count to 30, unlike the -1 of a file that is there but is no
        // package.
        EXPECT_EQ(count, 30);
        // The returned error is plain text, but in the message it is HTML. The angle brackets
        // around the missing file's name must be escaped there, or a reader would take the name
        // for a tag.
        EXPECT_EQ(QString::fromUtf8(message.FStream),
                  u"before<br>"_s + c.error.toHtmlEscaped() + u"<br>"_s);
    }
}

TEST_F(ReplyViewerTest, DeleteAfterRemovesTheFileAlsoWhenItIsNoPackage)
{
    // The file is written anew on each pass, as the first pass has it deleted.
    for (const bool deleteAfter : {true, false}) {
        const QString file = home.path(u"notes.txt"_s);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("plain text");
        // Closed before the call, so the text is on disk and no open handle stands in the way of
        // the deletion on Windows.
        out.close();
        int count = 0;
        // A file that is no package is not an error: the text comes back empty and only the count,
        // -1, tells. The message pointer may be null.
        EXPECT_TRUE(
            ProcessReplyFile({}, file, nullptr, producer, deleteAfter, false, &count).isEmpty());
        EXPECT_EQ(count, -1);
        EXPECT_EQ(QFileInfo::exists(file), !deleteAfter);
    }
}

} // namespace

// A reply file whose name starts with ":" is read and archived as the file it is; a document
// list of many keys is read in one pass.
TEST_F(ReplyViewerTest, ColonNamesAndManyKeys)
{
    // The current folder belongs to the whole process, so it is kept here and put back below.
    const QString previous = QDir::currentPath();
    // The file x need not exist; its path serves to get the home's folder.
    const QString folder = QFileInfo(home.path(u"x"_s)).absolutePath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    // Written by its absolute path, which does not start with a colon. The bare name ":reply.imfx"
    // used below is one Qt would take for a resource path, and it resolves only from this folder.
    WriteZip(folder + u"/:reply.imfx"_s,
             {{u"doclist.xml"_s, DocList({{u"61"_s, {}, {}, u"resp.xml"_s}})},
              {u"resp.xml"_s, Response(u"EdAction"_s, u"3"_s, u"20240131140509-000015"_s)}});
    const QDateTime time(QDate(2024, 3, 1), QTime(10, 0));
    // Unsigned, so archived only as the user accepts it.
    TReplyCheck accepted;
    accepted.acceptUnverified = true;
    // Runs before the call that deletes the file, since both read the same one.
    const int shown =
        RenderReplyFile(ArchiveInto(home.db()), u":reply.imfx"_s, u"customs@example.org"_s, time,
                        false, producer, nullptr, accepted);
    int count = 0;
    const QString error =
        ProcessReplyFile({}, u":reply.imfx"_s, nullptr, producer, true, true, &count);
    // Restored before the checks and before the fixture removes the folder.
    QDir::setCurrent(previous);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(storedKey(time), 15);
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(QFile::exists(folder + u"/:reply.imfx"_s)); // deleted after, as asked

    QList<QStringList> documents = {{u"61"_s, {}, {}, u"resp.xml"_s}};
    // Each attachment names the one before it as its parent: the first has ID 2 and parent 1, the
    // last ID 10001 and parent 10000. No document has ID 1, so the chain leads to no certificate.
    // none.xml is not in the package, and that must not make the result -1.
    for (int i = 1; i <= 10000; ++i)
        documents.append({u"43"_s, QString::number(i + 1), QString::number(i), u"none.xml"_s});
    const QString many =
        WriteZip(home.path(u"many.imfx"_s),
                 {{u"doclist.xml"_s, DocList(documents)},
                  {u"resp.xml"_s, Response(u"EdAction"_s, u"1"_s, u"20240131140509-000016"_s)}});
    // The attachments name no certificate and are dropped; the response is shown.
    EXPECT_EQ(RenderReplyFile({}, many, u"customs"_s, {}, true, producer), 1);
}
