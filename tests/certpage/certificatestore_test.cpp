/*
 * Saves certificates, loads them back and counts the rows left in the tables, with the same tests
 * run on SQLite and on PostgreSQL. Each test starts from new tables, and most take
 * filledCertificate(), with its two clients and two goods lines, and change a few values, so the
 * expected counts follow from those numbers. A certificate with corId 0 is stored as a new one;
 * one whose corId is in the database is edited in place.
 */
#include "certpage/certificatestore.h"
#include "certpage/fieldrules.h"
#include "packages/imfximagedocuments.h"
#include "storage/datamodel.h"
#include "storage/dbquery.h"
#include "storage/dbtable.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The values go by position, and the tests rely on it: index 0 is the name, 1 the quantity and 5
// the invoice date. The invoice number is made from the name, so "pipes" gives "INV-pipes".
QVariantList goodsLine(const QString& name, double quantity = 1)
{
    return {name, quantity, u"KGM"_s, u"kg"_s, u"INV-"_s + name, QDate(2024, 3, 1)};
}

// The consignee is given no cor_cli_code, unlike the exporter; the round trip test depends on this
// when it counts clients without an identification number.
TCertificate filledCertificate()
{
    TCertificate c = NewCertificateValues(QDateTime(QDate(2024, 5, 6), QTime(10, 20)), u"EN"_s);
    c.exporter = {{u"cor_cli_code"_s, u"14360570"_s},
                  {u"cor_cli_name"_s, u"Steel Works"_s},
                  {u"cor_cli_adr"_s, u"Kyiv, Main st. 1"_s},
                  {u"cor_cli_cnt"_s, u"UA"_s},
                  {u"cor_cli_cnt_name"_s, u"UKRAINE"_s}};
    c.consignee = {{u"cor_cli_name"_s, u"Stahl GmbH"_s},
                   {u"cor_cli_adr"_s, u"Berlin"_s},
                   {u"cor_cli_cnt"_s, u"DE"_s}};
    c.cert.insert(u"cor_number"_s, u"AB 123456"_s);
    c.cert.insert(u"cor_dest_code"_s, u"DE"_s);
    c.cert.insert(u"cor_remarks"_s, u"line one\nline two"_s);
    c.goods = {goodsLine(u"pipes"_s, 12.5), goodsLine(u"rods"_s)};
    return c;
}

} // namespace

class CertificateStoreTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so the tests use
        // test.db() without checking it again.
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        ASSERT_TRUE(CreateCertDataTables(*test.db())) << qPrintable(test.db()->lastError());
    }

    // A query that gives no value returns -1, which no test expects, so a failed query cannot pass
    // for a count of zero.
    int count(const QString& sql, const QVariantList& values = {})
    {
        return test.db()->selectValue(sql, values).value_or(-1).toInt();
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
    // save the test goes on with whatever key came back. The certificate passed in is not changed,
    // so a test that wants to edit the stored row must load it or set corId itself.
    qint64 save(const TCertificate& certificate)
    {
        const TSaveResult result = SaveCertificate(*test.db(), certificate);
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return result.corId;
    }

    // Returns an empty certificate when loading fails, so the caller has to check the number of
    // goods lines before it indexes them.
    TCertificate load(qint64 corId)
    {
        QString error;
        const auto certificate = LoadCertificate(*test.db(), corId, &error);
        EXPECT_TRUE(certificate) << qPrintable(error);
        return certificate.value_or(TCertificate());
    }

    // GoogleTest builds a new fixture for each test and each engine, so no rows carry over from
    // one test to another.
    TestDatabase test{GetParam()};
};

TEST_P(CertificateStoreTest, SaveAndLoadRoundTrip)
{
    const TCertificate original = filledCertificate();
    const TSaveResult result = SaveCertificate(*test.db(), original);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    // Both client boxes are filled and the table starts empty, so each of them adds a row.
    EXPECT_EQ(result.clientsAdded, 2);

    const TCertificate stored = load(result.corId);
    EXPECT_EQ(stored.corId, result.corId);
    EXPECT_EQ(stored.cert.value(u"cor_number"_s).toString(), u"AB 123456"_s);
    EXPECT_EQ(stored.cert.value(u"cor_remarks"_s).toString(), u"line one\nline two"_s);
    // The certificate was made with the time 10:20, and its order date is expected 45 minutes
    // later, at 11:05.
    EXPECT_EQ(stored.cert.value(u"order_date"_s).toDateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(11, 5)));
    EXPECT_EQ(stored.cert.value(u"cor_fill_date"_s).toDate(), QDate(2024, 5, 6));
    EXPECT_EQ(stored.exporter.value(u"cor_cli_name"_s).toString(), u"Steel Works"_s);
    EXPECT_EQ(stored.consignee.value(u"cor_cli_cnt"_s).toString(), u"DE"_s);
    ASSERT_EQ(stored.goods.size(), 2);
    EXPECT_DOUBLE_EQ(stored.goods[0][1].toDouble(), 12.5);
    EXPECT_EQ(stored.goods[1][5].toDate(), QDate(2024, 3, 1));

    // The fixed values and the exporter's identification number.
    TDbQuery query(*test.db());
    ASSERT_TRUE(query.exec(u"SELECT cor_type, cor_status, cor_btw1_code, cor_btw1_name, uid, "
                           u"date_modify FROM cert WHERE cor_id = ?"_s,
                           {result.corId}) &&
                query.next());
    EXPECT_EQ(query.value(u"cor_type"_s).toInt(), 1);
    EXPECT_EQ(query.value(u"cor_status"_s).toString(), u"W"_s);
    EXPECT_EQ(query.value(u"cor_btw1_code"_s).toString(), u"UA"_s);
    EXPECT_EQ(query.value(u"cor_btw1_name"_s).toString(), u"UKRAINE"_s);
    EXPECT_EQ(query.value(u"uid"_s).toInt(), 1);
    EXPECT_FALSE(query.isNull(u"date_modify"_s));
    EXPECT_EQ(test.db()
                  ->selectValue(u"SELECT cor_cli_eori FROM cert_client WHERE cor_cli_code = ?"_s,
                                {u"14360570"_s})
                  .value_or(QVariant())
                  .toString(),
              EoriFromCode(u"UA"_s, u"14360570"_s));
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_client WHERE cor_cli_eori IS NULL"_s), 1)
        << "consignees get no identification number";
}

TEST_P(CertificateStoreTest, ClientReusedWhenOnlyCaseOrSpacingDiffers)
{
    save(filledCertificate());
    TCertificate second = filledCertificate();
    // The spellings differ in case, doubled and trailing spaces, a tab, and spaces missing
    // altogether: "kyiv,main st.1" has to match "Kyiv, Main st. 1". Merging runs of spaces is
    // therefore not enough for the comparison; it has to disregard them.
    second.exporter.insert(u"cor_cli_name"_s, u"STEEL  works "_s);
    second.exporter.insert(u"cor_cli_adr"_s, u"kyiv,main st.1"_s);
    second.consignee.insert(u"cor_cli_name"_s, u"stahl\tgmbh"_s);
    const TSaveResult result = SaveCertificate(*test.db(), second);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(result.clientsAdded, 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_client"_s), 2);
    // One distinct key over both certificates shows that the second refers to the stored exporter
    // and not merely that no row was added.
    EXPECT_EQ(count(u"SELECT count(DISTINCT cor_cli1_id) FROM cert"_s), 1);

    TCertificate third = filledCertificate();
    third.exporter.insert(u"cor_cli_adr"_s, u"Lviv"_s);
    // The name and code are the same, so the address alone makes this a new client. The unchanged
    // consignee is reused, which leaves one added row and not two.
    EXPECT_EQ(SaveCertificate(*test.db(), third).clientsAdded, 1) << "another address";
}

TEST_P(CertificateStoreTest, EmptyClientBoxStoresNoClientAndClearsTheKey)
{
    TCertificate certificate = filledCertificate();
    const qint64 corId = save(certificate);
    ASSERT_GT(corId, 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_cli2_id IS NOT NULL"_s), 1);

    certificate = load(corId);
    // A name of spaces and a null address count as an empty box, the same as no values at all.
    certificate.consignee = {{u"cor_cli_name"_s, u"  "_s}, {u"cor_cli_adr"_s, QString()}};
    const TSaveResult result = SaveCertificate(*test.db(), certificate);
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(result.clientsAdded, 0);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_cli2_id IS NULL"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_client"_s), 2) << "the old client row stays";

    TCertificate fresh = filledCertificate();
    // Here the box has no entries whatever, and the certificate is new. The client count stays at
    // 2 because the exporter matches the stored one.
    fresh.consignee.clear();
    save(fresh);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_client"_s), 2);
}

TEST_P(CertificateStoreTest, BlankingAFieldStoresNullOnlyOnAStoredCertificate)
{
    TCertificate certificate = filledCertificate();
    certificate.cert.insert(u"cor_trn_detail"_s, u"   "_s);
    const qint64 corId = save(certificate);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_trn_detail IS NULL"_s), 1)
        << "a blank field of a new certificate stores nothing";

    // Loading supplies the corId; the certificate saved above still has 0 and would be stored a
    // second time.
    certificate = load(corId);
    // Three ways for a field to be empty: blank text, a missing key and an invalid value. On a
    // stored certificate each must clear the column, so a key left out does not mean that the old
    // value is kept.
    certificate.cert.insert(u"cor_number"_s, u" "_s);
    certificate.cert.remove(u"cor_remarks"_s);
    certificate.cert.insert(u"order_date"_s, QVariant());
    EXPECT_EQ(save(certificate), corId) << "the second save edits the same row";
    EXPECT_EQ(count(u"SELECT count(*) FROM cert"_s), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_number IS NULL AND cor_remarks IS NULL "
                    u"AND order_date IS NULL"_s),
              1);
}

TEST_P(CertificateStoreTest, ShrinkingGoodsDeletesTheLinesBeyond)
{
    TCertificate certificate = filledCertificate();
    certificate.goods = {goodsLine(u"a"_s), goodsLine(u"b"_s), goodsLine(u"c"_s), goodsLine(u"d"_s),
                         goodsLine(u"e"_s)};
    const qint64 corId = save(certificate);
    ASSERT_EQ(count(u"SELECT count(*) FROM cert_goods WHERE cor_id = ?"_s, {corId}), 5);

    certificate = load(corId);
    // The lines change order as well as number: "e" moves from fifth place to first. The stored
    // lines must follow the new order, so it is not enough to delete two of the old rows.
    certificate.goods = {goodsLine(u"e"_s), goodsLine(u"a"_s), goodsLine(u"c"_s)};
    certificate.goods[1][5] = QVariant(); // a blanked invoice date is cleared
    save(certificate);
    const TCertificate stored = load(corId);
    ASSERT_EQ(stored.goods.size(), 3);
    EXPECT_EQ(stored.goods[0][0].toString(), u"e"_s);
    EXPECT_EQ(stored.goods[1][0].toString(), u"a"_s);
    EXPECT_TRUE(stored.goods[1][5].isNull());
    EXPECT_EQ(stored.goods[2][0].toString(), u"c"_s);
    EXPECT_EQ(count(u"SELECT max(cor_g_num) FROM cert_goods"_s), 3);
}

TEST_P(CertificateStoreTest, FailedSaveChangesNothing)
{
    TCertificate certificate = filledCertificate();
    certificate.corId = save(certificate);
    // Without this table the goods cannot be stored, so the save has to fail although the
    // certificate and client tables are still usable.
    ASSERT_TRUE(test.db()->dropTable(u"cert_goods"_s));
    // A new exporter name would add a client row and the new number would alter the certificate
    // row, so either change would show below if it outlived the failed save.
    certificate.exporter.insert(u"cor_cli_name"_s, u"Another exporter"_s);
    certificate.cert.insert(u"cor_number"_s, u"changed"_s);
    const TSaveResult result = SaveCertificate(*test.db(), certificate);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(u"cert_goods"_s)) << qPrintable(result.error);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_client"_s), 2);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_number = ?"_s, {u"AB 123456"_s}), 1);
}

// The attached documents and scans go into the certificate's own transaction: all of it is
// stored, or, when one document row cannot be written, nothing at all, and the document list
// keeps what the user gave it.
TEST_P(CertificateStoreTest, AttachedDocumentsStoredWithTheCertificateOrNothing)
{
    QString error;
    ASSERT_TRUE(EnsureDocumentTables(*test.db(), &error)) << qPrintable(error);
    // A row this database refuses: a second document of the same number.
    ASSERT_TRUE(test.db()->exec(u"CREATE UNIQUE INDEX docs_num_once ON cert_docs (doc_num)"_s))
        << qPrintable(test.db()->lastError());
    // Builds one document with one scan for each number, so the number of rows expected in
    // cert_docs and in cert_img is the same.
    const auto documentsOf = [](const QStringList& numbers) {
        TImfxImageDocuments list;
        for (const QString& number : numbers) {
            TImfxImageDoc doc(u"380"_s, number, QDate(2024, 2, 3));
            doc.images << TDocObject{u"/scans/"_s + number + u".png"_s};
            list.docs() << doc;
        }
        return list;
    };

    // A new certificate has to leave no row behind, a stored one has to keep its old values, so
    // both ways of saving are tried.
    struct Case
    {
        const char* what;
        bool existing;
    } cases[] = {{"a new certificate", false}, {"a stored certificate", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCertificate certificate = filledCertificate();
        if (c.existing)
            certificate.corId = save(certificate);
        // Taken just before the save that fails, since the cases share one database: the first
        // starts with 0 certificates and 0 clients, the second with 2 and 3.
        const int certs = count(u"SELECT count(*) FROM cert"_s);
        const int clients = count(u"SELECT count(*) FROM cert_client"_s);
        certificate.cert.insert(u"cor_number"_s, u"CHANGED"_s);
        certificate.goods << goodsLine(u"bolts"_s);
        // The first document can be written and the second breaks the unique index, so a row that
        // was already accepted has to be taken back as well.
        TImfxImageDocuments refused = documentsOf({u"INV 1"_s, u"INV 1"_s});
        certificate.exporter.insert(u"cor_cli_name"_s, u"New exporter"_s);
        const TSaveResult failed =
            SaveCertificate(*test.db(), certificate, QDateTime::currentDateTime(), &refused);
        EXPECT_FALSE(failed.ok);
        // The message names the document that could not be written.
        EXPECT_TRUE(failed.error.contains(u"cert_docs, document INV 1"_s))
            << qPrintable(failed.error);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert"_s), certs);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert_client"_s), clients);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_number = 'CHANGED'"_s), 0);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert_docs"_s), 0);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert_img"_s), 0);
        // The list is as the user left it, ready for another try.
        ASSERT_EQ(refused.docs().size(), 2);
        for (const TImfxImageDoc& doc : refused.docs()) {
            // A key left here would point to a row that was rolled back.
            EXPECT_EQ(doc.FDocID, 0);
            EXPECT_EQ(doc.images.value(0).FImageID, 0);
        }

        // The same list is saved again with only the number corrected, which shows that the failed
        // save left it usable.
        refused.docs()[1].FDocNum = u"INV 2"_s;
        const TSaveResult saved =
            SaveCertificate(*test.db(), certificate, QDateTime::currentDateTime(), &refused);
        ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert_docs WHERE cor_id = ?"_s, {saved.corId}), 2);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert_img WHERE cor_id = ?"_s, {saved.corId}), 2);
        EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_number = 'CHANGED'"_s), 1);
        // After a successful save the list carries the certificate's key, and its documents carry
        // their own.
        EXPECT_EQ(refused.corId(), saved.corId);
        for (const TImfxImageDoc& doc : refused.docs())
            EXPECT_GT(doc.FDocID, 0);
        ASSERT_TRUE(test.db()->exec(u"DELETE FROM cert_img"_s));
        // The index covers the document numbers of all certificates, so "INV 1" has to go before
        // the next case can store it again.
        ASSERT_TRUE(test.db()->exec(u"DELETE FROM cert_docs"_s));
        // Renames the saved row, so the next case can again expect no 'CHANGED' certificate after
        // its failed save.
        ASSERT_TRUE(test.db()->exec(u"UPDATE cert SET cor_number = 'DONE'"_s));
    }
}

TEST_P(CertificateStoreTest, NewAsCurrentKeepsAllButKeyAndDeclarationDate)
{
    const qint64 corId = save(filledCertificate());
    TCertificate copy = load(corId);
    MakeNewAsCurrent(copy, QDate(2025, 1, 2));
    // The cleared key is what makes the next save add a certificate and leave the loaded one
    // alone.
    EXPECT_EQ(copy.corId, 0);
    EXPECT_EQ(copy.cert.value(u"cor_fill_date"_s).toDate(), QDate(2025, 1, 2));
    EXPECT_EQ(copy.cert.value(u"order_date"_s).toDateTime(),
              QDateTime(QDate(2024, 5, 6), QTime(11, 5)));
    const qint64 copyId = save(copy);
    EXPECT_NE(copyId, corId);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert"_s), 2);
    // Two certificates with two goods lines each; the clients are found again and stay at 2.
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_goods"_s), 4);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_client"_s), 2);
}

// A new certificate is written row by row without a cursor, a stored one through its cursor:
// both store the same values, and the keys of both follow the engine's numbering.
TEST_P(CertificateStoreTest, NewAndStoredCertificatesStoreTheSameValues)
{
    // Gives whole rows in a form that can be compared at once, so a difference in any selected
    // column is noticed.
    const auto rows = [this](const QString& sql, const QVariantList& values) {
        QList<QVariantList> read;
        EXPECT_TRUE(test.db()->selectRows(sql, values, read)) << qPrintable(test.db()->lastError());
        return read;
    };
    // The same moment is passed to the saves below. With the real clock the modification time
    // could differ between them, and the rows would not compare equal.
    const QDateTime now(QDate(2024, 5, 7), QTime(9, 30, 15, 250));
    TCertificate certificate = filledCertificate();
    certificate.cert.insert(u"cor_iss_date"_s, QDate(2024, 5, 8));
    // 0.125 has an exact binary form, so rounding cannot make the two stored quantities differ.
    certificate.goods << goodsLine(u"plates"_s, 0.125);
    certificate.goods.last()[5] = QVariant(); // no invoice date
    const TSaveResult first = SaveCertificate(*test.db(), certificate, now);
    ASSERT_TRUE(first.ok) << qPrintable(first.error);
    // Selects every column, so one added to the table later is compared too. The checks by index
    // below depend on the column order in the table.
    const QString certSql = u"SELECT * FROM cert WHERE cor_id = ?"_s;
    const QString goodsSql = u"SELECT * FROM cert_goods WHERE cor_id = ? ORDER BY cor_g_num"_s;
    const QString clientsSql = u"SELECT * FROM cert_client ORDER BY cor_cli_id"_s;
    const QList<QVariantList> newCert = rows(certSql, {first.corId});
    const QList<QVariantList> newGoods = rows(goodsSql, {first.corId});
    const QList<QVariantList> newClients = rows(clientsSql, {});
    ASSERT_EQ(newCert.size(), 1);
    ASSERT_EQ(newGoods.size(), 3);
    ASSERT_EQ(newClients.size(), 2);
    // The record reference and the key are one number on the embedded engine.
    if (GetParam() == TEngine::SQLite) {
        EXPECT_EQ(newCert[0][0].toLongLong(), first.corId);
        EXPECT_EQ(newClients[1][0].toLongLong(), newClients[1][1].toLongLong());
    }

    // With the key set, the same values now go the other way, as an edit of the stored
    // certificate, and must leave identical rows.
    certificate.corId = first.corId;
    const TSaveResult again = SaveCertificate(*test.db(), certificate, now);
    ASSERT_TRUE(again.ok) << qPrintable(again.error);
    EXPECT_EQ(again.corId, first.corId);
    EXPECT_EQ(rows(certSql, {first.corId}), newCert);
    EXPECT_EQ(rows(goodsSql, {first.corId}), newGoods);
    EXPECT_EQ(rows(clientsSql, {}), newClients);

    // A key given that is not stored is saved as a new certificate, numbered after the first.
    certificate.corId = first.corId + 100;
    const TSaveResult other = SaveCertificate(*test.db(), certificate, now);
    ASSERT_TRUE(other.ok) << qPrintable(other.error);
    EXPECT_GT(other.corId, first.corId);
    // The key that was asked for is not used: the save reports the one it gave, and callers have
    // to go on with that.
    EXPECT_NE(other.corId, certificate.corId);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_goods WHERE cor_id = ?"_s, {other.corId}), 3);

    // The number of a deleted certificate is not handed out again, and on the embedded engine
    // the key does not wait for the auto-increment trigger.
    ASSERT_TRUE(test.db()->exec(u"DELETE FROM cert WHERE cor_id = ?"_s, {other.corId}));
    if (GetParam() == TEngine::SQLite)
        ASSERT_TRUE(test.db()->exec(u"DROP TRIGGER \"autoinc_cert_cor_id\""_s))
            << qPrintable(test.db()->lastError());
    certificate.corId = 0;
    const TSaveResult next = SaveCertificate(*test.db(), certificate, now);
    ASSERT_TRUE(next.ok) << qPrintable(next.error);
    EXPECT_GT(next.corId, other.corId);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert WHERE cor_id = ?"_s, {next.corId}), 1);
    EXPECT_EQ(count(u"SELECT count(*) FROM cert_goods WHERE cor_id = ?"_s, {next.corId}), 3);
}

TEST_P(CertificateStoreTest, MissingCertificateIsAnError)
{
    QString error;
    // The tables are empty at this point, so no key exists. The caller gets no certificate and a
    // text that says why.
    EXPECT_FALSE(LoadCertificate(*test.db(), 4711, &error));
    EXPECT_FALSE(error.isEmpty());
}

// The engine's name becomes part of the test name, where GoogleTest accepts only letters, digits
// and underscores, and it must differ between the engines.
INSTANTIATE_TEST_SUITE_P(Engines, CertificateStoreTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
