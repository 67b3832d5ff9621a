// Replies believed only when the signing library verifies them against the customs CA:
// packages entry by entry, ".p7s" reply files, and what is archived. The replies are signed
// by the openssl tool, the CA is the test CA the library's settings name.
#include "replyfixture.h"

#include "base/htmlproducer.h"
#include "base/langtext.h"
#include "mail/replysignature.h"
#include "mail/replyviewer.h"
#include "signing/signingoperations.h"
#include "signing/testca.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using State = TReplySignature::State;

// Names no document list file and so no signature for one; the list's signature is then found as
// doclist.p7s.
const QByteArray Envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envelope version=\"3\">"
                            "<Receiver>UA100150</Receiver></Envelope>";

// gtest makes a new object for each test, so each has its own home, test CA and library. Members
// are initialised in the order they are declared, and that order matters: settings reads the CA's
// settings file name, and signing is made after settings has put that name into the environment.
class ReplySignatureTest : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests may rely on the database
    // and both signers. The language is fixed because the tests compare Ukrainian texts.
    void SetUp() override
    {
        SetCurrentLanguage(LangUkrainian);
        ASSERT_TRUE(home.ok());
        ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
        // The forger's files land in the CA's folder, where byForger looks for them.
        ASSERT_TRUE(MakeForeignSigner(ca.path({})));
    }

    QByteArray byCustoms(const QByteArray& data) const
    {
        return OpensslSign(data, ca.path(u"signer.pem"_s), ca.path(u"signer.key"_s));
    }
    // The signature itself is sound and fits the data; what it lacks is a certificate issued by
    // the test CA.
    QByteArray byForger(const QByteArray& data) const
    {
        return OpensslSign(data, ca.path(u"forger.pem"_s), ca.path(u"forger.key"_s));
    }
    // The QFile closes as it goes out of scope, so the bytes are on disk before the caller uses
    // the returned name.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(home.path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // A package of entries and the state its check must give; the reason starts as given.
    struct Case
    {
        const char* name;
        TEntries entries;
        State state;
        // Compared with startsWith, so an empty value accepts any reason.
        QString reasonStart;
    };
    // Packs the entries, checks the package and returns the result for further checks by the test.
    // EXPECT lets the later cases run after one fails; ASSERT would not compile in a function that
    // returns a value.
    TReplySignature checked(const Case& c, const QString& fileName)
    {
        const QString file = WriteZip(home.path(fileName), c.entries);
        EXPECT_FALSE(file.isEmpty());
        const TReplySignature result = CheckReplyPackage(&signing, file);
        EXPECT_EQ(result.state, c.state) << qPrintable(result.text());
        EXPECT_TRUE(result.reason.startsWith(c.reasonStart)) << qPrintable(result.reason);
        return result;
    }

    ReplyHome home;
    TestCa ca;
    EnvGuard settings{"EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit()};
    TSigningOperations signing{EUCustomFolder()};
    THtmlProducer producer;
    const QByteArray docList = DocList({{u"61"_s, {}, {}, u"resp.xml"_s}});
    const QByteArray response = Response(u"EdAction"_s, u"3"_s, u"20240131140509-000015"_s);
};

} // namespace

TEST_F(ReplySignatureTest, PackagesAreCheckedEntryByEntry)
{
    // Differs from response only in the last digit of the message ID, 16 for 15, so a signature
    // made over response does not fit it.
    const QByteArray forged = Response(u"EdAction"_s, u"3"_s, u"20240131140509-000016"_s);
    // A missing signature gives Unsigned, and one that does not verify gives Invalid. Valid needs
    // a good signature for the list and for the response, while the envelope passes without one.
    // The reason opens with the first entry at fault: in the changed package the list still
    // verifies, so it starts at resp.xml; in the forger's package the list already fails, so it
    // starts at doclist.xml.
    const Case cases[] = {
        {"signed by customs",
         {{u"envelope.xml"_s, Envelope},
          {u"doclist.xml"_s, docList},
          {u"resp.xml"_s, response},
          {u"doclist.p7s"_s, byCustoms(docList)},
          {u"resp.p7s"_s, byCustoms(response)}},
         State::Valid,
         {}},
        {"one entry without a signature",
         {{u"doclist.xml"_s, docList},
          {u"resp.xml"_s, response},
          {u"resp.p7s"_s, byCustoms(response)}},
         State::Unsigned,
         u"doclist.xml"_s},
        {"no signature at all",
         {{u"doclist.xml"_s, docList}, {u"resp.xml"_s, response}},
         State::Unsigned,
         u"doclist.xml, resp.xml"_s},
        {"changed after signing",
         {{u"doclist.xml"_s, docList},
          {u"resp.xml"_s, forged},
          {u"doclist.p7s"_s, byCustoms(docList)},
          {u"resp.p7s"_s, byCustoms(response)}},
         State::Invalid,
         u"resp.xml: "_s},
        {"signed by a certificate no customs CA issued",
         {{u"doclist.xml"_s, docList},
          {u"resp.xml"_s, forged},
          {u"doclist.p7s"_s, byForger(docList)},
          {u"resp.p7s"_s, byForger(forged)}},
         State::Invalid,
         u"doclist.xml: "_s},
        {"a signature that is none",
         {{u"doclist.xml"_s, docList},
          {u"resp.xml"_s, response},
          {u"doclist.p7s"_s, "not a signature"},
          {u"resp.p7s"_s, byCustoms(response)}},
         State::Invalid,
         u"doclist.xml: "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TReplySignature result = checked(c, u"reply.imfx"_s);
        // Compares two booleans: the customs signer is named exactly when the whole package is
        // valid. In "one entry without a signature" resp.xml is properly signed, yet its signer
        // must not be reported.
        EXPECT_EQ(result.signers.join(u';').contains(u"CN=Test Exporter"_s),
                  c.state == State::Valid)
            << qPrintable(result.signers.join(u';'));
    }
}

// The document list names each document's signature entry, and the envelope names the
// list's; those names are used when the package has them, else "<name>.p7s".
TEST_F(ReplySignatureTest, SignaturesAreFoundByTheNamesTheListGives)
{
    const auto listNaming = [](const QString& signature) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cor version=\"3\">"
                          "<Document><DocCode>61</DocCode><FileName>resp.xml</FileName>"
                          "<Protection><MethodID>1</MethodID><SelfSigned>0</SelfSigned>"
                          "<SignFileName>") +
               signature.toUtf8() + "</SignFileName></Protection></Document></cor>";
    };
    // Gives the list's signature a name that the "doclist.p7s" rule would not find.
    const QByteArray envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Envelope version=\"3\"><DocListFile>"
        "<FileName>doclist.xml</FileName><Protection><SignFileName>list.sign</SignFileName>"
        "</Protection></DocListFile></Envelope>";
    // The signature name is part of the list's own bytes, so each variant of the list must be
    // signed afresh in its case.
    const QByteArray named = listNaming(u"resp.sign"_s);
    const QByteArray inFolder = listNaming(u"./resp.sign"_s);
    const QByteArray absent = listNaming(u"gone.sign"_s);
    // In the second case resp.sign is a genuine customs signature, but over the list, so it does
    // not fit resp.xml; the fitting resp.p7s beside it must not rescue the package. In the third,
    // "./resp.sign" is refused although resp.sign is there, and with no resp.p7s to turn to the
    // response counts as unsigned. In the fourth, gone.sign is not in the package and resp.p7s is
    // used.
    const Case cases[] = {
        {"signatures under the names given",
         {{u"envelope.xml"_s, envelope},
          {u"doclist.xml"_s, named},
          {u"resp.xml"_s, response},
          {u"list.sign"_s, byCustoms(named)},
          {u"resp.sign"_s, byCustoms(response)}},
         State::Valid,
         {}},
        {"the named signature counts, not the one named after the entry",
         {{u"envelope.xml"_s, envelope},
          {u"doclist.xml"_s, named},
          {u"resp.xml"_s, response},
          {u"list.sign"_s, byCustoms(named)},
          {u"resp.sign"_s, byCustoms(named)},
          {u"resp.p7s"_s, byCustoms(response)}},
         State::Invalid,
         u"resp.xml: "_s},
        {"a name with a folder part is not taken",
         {{u"envelope.xml"_s, envelope},
          {u"doclist.xml"_s, inFolder},
          {u"resp.xml"_s, response},
          {u"list.sign"_s, byCustoms(inFolder)},
          {u"resp.sign"_s, byCustoms(response)}},
         State::Unsigned,
         u"resp.xml"_s},
        {"a named signature the package lacks gives way to <name>.p7s",
         {{u"envelope.xml"_s, envelope},
          {u"doclist.xml"_s, absent},
          {u"resp.xml"_s, response},
          {u"list.sign"_s, byCustoms(absent)},
          {u"resp.p7s"_s, byCustoms(response)}},
         State::Valid,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checked(c, u"named.imfx"_s);
    }
}

TEST_F(ReplySignatureTest, WithoutALibraryNothingVerifies)
{
    // Properly signed throughout, so only the lack of a library can make the check fail.
    const QString file =
        WriteZip(home.path(u"reply.imfx"_s), {{u"doclist.xml"_s, docList},
                                              {u"resp.xml"_s, response},
                                              {u"doclist.p7s"_s, byCustoms(docList)},
                                              {u"resp.p7s"_s, byCustoms(response)}});
    TSigningOperations missing(home.path(u"no-such-folder"_s));
    QStringList loadErrors;
    missing.setLoadErrorHandler([&loadErrors](const QString& text) { loadErrors << text; });
    // The cast gives both elements one type, which the loop needs to deduce the type of the braced
    // list.
    for (TSigningOperations* library : {static_cast<TSigningOperations*>(nullptr), &missing}) {
        const TReplySignature result = CheckReplyPackage(library, file);
        // Invalid, not Unsigned: the signatures are present but cannot be checked.
        EXPECT_EQ(result.state, State::Invalid);
        EXPECT_TRUE(result.text().contains(u"бібліотека підпису недоступна"_s))
            << qPrintable(result.text());
    }
    // The user is told once, not once per entry.
    EXPECT_EQ(loadErrors.size(), 1);
}

TEST_F(ReplySignatureTest, SignatureFileRepliesShowTheirSignedData)
{
    const QDateTime time(QDate(2024, 2, 1), QTime(10, 0));
    const QString good = writeFile(u"good.p7s"_s, byCustoms(response));
    TReplyFacts facts;
    // The check is given the library but no consent to archive unverified replies, so the row
    // counted below is there because the signature verified.
    EXPECT_EQ(RenderReplyFile(ArchiveInto(home.db()), good, u"customs"_s, time, false, producer,
                              &facts, {&signing}),
              1);
    EXPECT_TRUE(facts.signature.verified()) << qPrintable(facts.signature.text());
    // Read from the end of the message ID inside the signed data: "-000015" gives 15.
    EXPECT_EQ(facts.certificateKey, 15);
    EXPECT_EQ(facts.statuses, QStringList{u"Документ оформлено"_s});
    EXPECT_TRUE(producer.text().contains(u"Підпис дійсний, підписав: CN=Test Exporter"_s));
    EXPECT_EQ(home.archiveCount(), 1);

    // A forger's signature: the data is recovered from its text and shown as not verified.
    const QString bad = writeFile(u"bad.p7s"_s, byForger(response));
    TReplyFacts badFacts;
    EXPECT_EQ(RenderReplyFile(ArchiveInto(home.db()), bad, u"customs"_s, time.addSecs(10), false,
                              producer, &badFacts, {&signing}),
              1);
    // A forged reply is still rendered, with its status text, but it is held back: the archive
    // keeps the single row of the good reply.
    EXPECT_EQ(badFacts.signature.state, State::Invalid);
    EXPECT_TRUE(producer.text().contains(u"Підпис недійсний"_s));
    EXPECT_TRUE(producer.text().contains(u"Документ оформлено"_s));
    EXPECT_TRUE(badFacts.heldBack.has_value());
    EXPECT_EQ(home.archiveCount(), 1);

    // The XML is cut out from its declaration to the end of its root element, dropping the bytes
    // before and after. Without any XML the result is empty.
    EXPECT_EQ(RecoverSignedText("\x30\x82junk" + response + "\x01\x02tail"), response);
    EXPECT_TRUE(RecoverSignedText("no xml here").isEmpty());
}

TEST_F(ReplySignatureTest, AnUnverifiedReplyIsArchivedOnlyWhenAccepted)
{
    const QString file = WriteZip(home.path(u"reply.imfx"_s),
                                  {{u"doclist.xml"_s, docList}, {u"resp.xml"_s, response}});
    const QDateTime time(QDate(2024, 3, 1), QTime(9, 0));
    TReplyFacts facts;
    // The return value counts what is shown, so it is 1 although nothing is archived.
    EXPECT_EQ(RenderReplyFile(ArchiveInto(home.db()), file, u"customs"_s, time, false, producer,
                              &facts, {&signing}),
              1);
    EXPECT_EQ(home.archiveCount(), 0);
    ASSERT_TRUE(facts.heldBack.has_value());
    // The held back record already carries the certificate key, 15 from "-000015".
    EXPECT_EQ(facts.heldBack->corId, 15);

    // The same file and time again, now with the user's consent as the second field of the check;
    // this is what turns 0 rows into 1. The facts pointer may be null.
    EXPECT_EQ(RenderReplyFile(ArchiveInto(home.db()), file, u"customs"_s, time, false, producer,
                              nullptr, {&signing, true}),
              1);
    EXPECT_EQ(home.archiveCount(), 1);
}
