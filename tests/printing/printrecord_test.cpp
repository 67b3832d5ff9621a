/*
 * Checks that the rows loaded for printing equal those a TDbTable cursor reads, on both database
 * engines. The fixture fills a database with the default content, and its helpers add clients,
 * then certificates that carry the clients' ids, then goods lines that carry the certificate's id.
 * tableRow() and tableGoods() read the stored rows back as the expected side, and expectSameRow()
 * compares them field by field with what LoadPrintRecord or ReadKeyedRows returned.
 */
#include "printing/printpages.h"
#include "printing/printrecord.h"
#include "printing/printtemplate.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "support/testdatabase.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using TFields = QHash<QString, QVariant>;

// A row as a TDbTable of its table gives it: every field by lower-case name.
TFields tableRow(TDbTable& table)
{
    TFields row;
    // Name and value are taken at the same position of the table's definition. The lower-case key
    // is the one expectSameRow looks up in the other row, so both sides must use it.
    for (int i = 0; i < table.def().fields.size(); ++i)
        row.insert(table.def().fields[i].name.toLower(), table.fieldAt(i));
    return row;
}

// A certificate's goods lines as a table cursor reads them, in key order.
QList<TFields> tableGoods(TDbDatabase& db, qint64 corId)
{
    QList<TFields> rows;
    TDbTable goods(&db);
    // The range fixes the first field of the index, cor_id, and the second one, cor_g_num, then
    // gives the order. A failed open or range yields an empty list, which the callers catch by
    // asserting the number of rows.
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s, true) || !goods.setRange({corId}))
        return rows;
    for (goods.first(); !goods.eof(); goods.next())
        rows << tableRow(goods);
    return rows;
}

// Equal values of equal types, null where null: what the page prints depends on all three.
void expectSameRow(const TFields& read, const TFields& expected, const QString& what)
{
    SCOPED_TRACE(qPrintable(what));
    // The same number of keys, together with every expected key being found below, means that
    // neither side has a field the other lacks.
    EXPECT_EQ(read.keys().size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The fatal check leaves only this function; the calling test goes on with its next row.
        ASSERT_TRUE(read.contains(it.key())) << qPrintable(it.key());
        const QVariant& value = read[it.key()];
        // Null and type are compared on their own because QVariant's equality is too lenient: an
        // integer 7 equals a double 7.0, and a null string equals an empty one.
        EXPECT_EQ(value.isNull(), it->isNull()) << qPrintable(it.key());
        EXPECT_EQ(value.typeId(), it->typeId()) << qPrintable(it.key());
        EXPECT_EQ(value, *it) << qPrintable(it.key());
    }
}

class PrintRecordTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // test.db() without checking it again.
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        QString error;
        ASSERT_TRUE(FillDefaultDatabase(*test.db(), &error)) << qPrintable(error);
    }

    qint64 addClient(const QString& name, const QString& address)
    {
        TDbTable clients(test.db());
        EXPECT_TRUE(clients.open(u"cert_client"_s, u"cor_cli_id"_s));
        EXPECT_TRUE(clients.append());
        clients.setField(u"cor_cli_name", name);
        clients.setField(u"cor_cli_adr", address);
        EXPECT_TRUE(clients.post()) << qPrintable(clients.lastError());
        // The id is never set here; it is read from the cursor after the post, which leaves it on
        // the new row.
        return clients.field(u"cor_cli_id").toLongLong();
    }

    // The type is 1 because certificateTemplate() loads the template of that type. Cyrillic, an
    // umlaut and a CRLF are in the values so that a loss in text conversion shows up in the
    // comparison.
    qint64 addCertificate(qint64 exporter, qint64 consignee)
    {
        TDbTable cert(test.db());
        EXPECT_TRUE(cert.open(u"cert"_s, u"cor_id"_s));
        EXPECT_TRUE(cert.append());
        cert.setField(u"cor_type", 1);
        cert.setField(u"cor_lang", u"UK"_s);
        cert.setField(u"cor_number", u"UA/Київ №7"_s);
        cert.setField(u"cor_fill_date", QDate(2026, 2, 28));
        cert.setField(u"cor_cli1_id", exporter);
        cert.setField(u"cor_cli2_id", consignee);
        cert.setField(u"order_conds", u"Умови «повного отримання»\r\nZürich"_s);
        EXPECT_TRUE(cert.post()) << qPrintable(cert.lastError());
        return cert.field(u"cor_id").toLongLong();
    }

    // Name, quantity and date are variants so that a test can pass QVariant() and store a null.
    void addGoods(qint64 corId, int line, const QVariant& name, const QVariant& quantity,
                  const QVariant& date)
    {
        TDbTable goods(test.db());
        EXPECT_TRUE(goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s));
        EXPECT_TRUE(goods.append());
        goods.setField(u"cor_id", corId);
        goods.setField(u"cor_g_num", line);
        goods.setField(u"cor_g_name", name);
        goods.setField(u"cor_g_quant", quantity);
        goods.setField(u"cor_g_unit_name", u"кг"_s);
        goods.setField(u"cor_g_inv_date", date);
        EXPECT_TRUE(goods.post()) << qPrintable(goods.lastError());
    }

    // Follows the way a template reaches the printing code: the type's row, its print_mask, then
    // the parser. On failure the test is marked failed and an empty template is returned, so
    // nothing dereferences a missing one.
    TPrintTemplate certificateTemplate()
    {
        QString error;
        const auto type = LoadCertTypeRow(*test.db(), 1, &error);
        EXPECT_TRUE(type) << qPrintable(error);
        auto tmpl =
            ParsePrintTemplate(type ? type->value(u"print_mask"_s).toString() : QString(), &error);
        EXPECT_TRUE(tmpl) << qPrintable(error);
        return tmpl.value_or(TPrintTemplate());
    }

    // Built from the engine parameter while the fixture is constructed, so it exists before SetUp
    // uses it.
    TestDatabase test{GetParam()};
};

} // namespace

// The record the page is composed from holds exactly what a TDbTable of each table reads:
// the same fields, values, types and nulls, the goods in the index's order, nothing of
// another certificate.
TEST_P(PrintRecordTest, ReadsWhatATableReads)
{
    const qint64 exporter = addClient(u"ТОВ «Сталь»"_s, u"Київ, вул. Хрещатик 1"_s);
    const qint64 consignee = addClient(u"Müller GmbH"_s, QString());
    const qint64 corId = addCertificate(exporter, consignee);
    // Has the same two clients in swapped roles and a goods line of its own, so a row picked up
    // from the wrong certificate would differ from the expected one.
    const qint64 other = addCertificate(consignee, exporter);
    // Stored out of order, with nulls and non-ASCII text.
    addGoods(corId, 3, u"Труби сталеві Ø 20 мм"_s, 12.345, QDate(2026, 1, 5));
    addGoods(other, 1, u"not this certificate's"_s, 1.0, QDate(2026, 1, 1));
    addGoods(corId, 1, u"Äpfel, «getrocknet»\r\n2 Zeilen"_s, QVariant(), QVariant());
    addGoods(corId, 2, QVariant(), 0.5, QDate(1999, 12, 31));

    QString error;
    const TPrintTemplate tmpl = certificateTemplate();
    const auto record = LoadPrintRecord(*test.db(), corId, tmpl, &error);
    ASSERT_TRUE(record) << qPrintable(error);

    TDbTable cert(test.db());
    ASSERT_TRUE(cert.open(u"cert"_s, u"cor_id"_s, true));
    ASSERT_TRUE(cert.locate({corId}));
    expectSameRow(record->cert.toHash(), tableRow(cert), u"certificate"_s);

    // The stock template names both clients by key and the goods table.
    ASSERT_EQ(record->related.size(), 2);
    for (const auto& [field, id] :
         {std::pair{u"cor_cli1_id"_s, exporter}, std::pair{u"cor_cli2_id"_s, consignee}}) {
        // Related rows are found by table, key field and id together. Both clients come from the
        // same table, so the id is what tells their entries apart.
        const QString key = TPrintRecord::relatedKey(u"cert_client"_s, u"cor_cli_id"_s, id);
        ASSERT_TRUE(record->related.contains(key)) << qPrintable(field);
        // An entry can be present and still hold no row, so both are checked before the row is
        // used.
        ASSERT_TRUE(record->related[key]) << qPrintable(field);
        TDbTable clients(test.db());
        ASSERT_TRUE(clients.open(u"cert_client"_s, u"cor_cli_id"_s, true));
        ASSERT_TRUE(clients.locate({id}));
        expectSameRow(record->related[key]->toHash(), tableRow(clients), field);
    }

    ASSERT_EQ(record->goods.size(), 1);
    const auto& rows = record->goods.cbegin().value();
    ASSERT_TRUE(rows);
    const QList<TFields> expected = tableGoods(*test.db(), corId);
    ASSERT_EQ(expected.size(), 3);
    ASSERT_EQ(rows->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The lines were added as 3, 1, 2 and must come back as 1, 2, 3.
        EXPECT_EQ(rows->at(i).value(u"cor_g_num"_s).toInt(), i + 1);
        expectSameRow(rows->at(i).toHash(), expected[i], u"goods line %1"_s.arg(i + 1));
    }
    // Asked for in capitals although the keys compared above are lower case: a row finds its
    // fields whatever the case of the name.
    EXPECT_EQ(rows->at(0).value(u"COR_G_NAME"_s), u"Äpfel, «getrocknet»\r\n2 Zeilen"_s);
    EXPECT_EQ(rows->at(2).value(u"cor_g_inv_date"_s), QDate(2026, 1, 5));
}

// Values the embedded engine holds in another storage class than their field's (written by
// another program, or before a field changed type) read as a TDbTable reads them: dates that
// are not "yyyy-MM-dd" or not a day, numbers as text, text as numbers, blobs.
TEST_P(PrintRecordTest, ReadsOddStoredValuesAsATableDoes)
{
    if (GetParam() != TEngine::SQLite)
        GTEST_SKIP() << "the server keeps every column in its own type";
    const struct
    {
        // Kept as a UTF-16 literal and made a QString in the loop, where it goes into the UPDATE
        // as a column name.
        const char16_t* field;
        QVariant stored;
    } cases[] = {
        {u"cor_g_inv_date", u"2026-02-30"_s},
        {u"cor_g_inv_date", u"2026-2-3"_s},
        {u"cor_g_inv_date", u"0000-01-01"_s},
        {u"cor_g_inv_date", u"2026-01-05T10:30:00"_s},
        {u"cor_g_inv_date", u"20x6-01-05"_s},
        {u"cor_g_inv_date", QString()},
        {u"cor_g_inv_date", u""_s},
        {u"cor_g_inv_date", QByteArray("2026-01-05")},
        {u"cor_g_inv_date", qint64(20260105)},
        {u"cor_g_quant", u"12.5"_s},
        {u"cor_g_quant", u"12,5"_s},
        {u"cor_g_quant", qint64(7)},
        {u"cor_g_name", qint64(42)},
        {u"cor_g_name", 0.5},
        {u"cor_g_name", QByteArray("\xd0\x9a\x69\x00\x76", 5)},
        {u"cor_g_name", QByteArray("\xff\xfe")},
        {u"cor_id", u"not a number"_s}, // cor_g_num keeps the row; cor_id moves it out
        {u"cor_g_num", 3.75},
    };
    const qint64 corId = addCertificate(addClient(u"A"_s, {}), addClient(u"B"_s, {}));
    int line = 0;
    for (const auto& odd : cases) {
        // Each case gets its own ordinary row first, so one odd value cannot hide the effect of
        // another. The line number picks that row in the UPDATE.
        addGoods(corId, ++line, u"line"_s, 1.0, QDate(2026, 1, 1));
        const QString field = QString::fromUtf16(odd.field);
        // Plain SQL is used because setField and post would go through TDbTable. The column name
        // is put into the text, as SQL cannot bind it, while the values are bound and keep their
        // own type.
        ASSERT_TRUE(test.db()->exec(
            u"UPDATE cert_goods SET %1 = ? WHERE cor_id = ? AND cor_g_num = ?"_s.arg(field),
            {odd.stored, corId, line}))
            << qPrintable(test.db()->lastError());
    }

    QString error;
    const auto rows =
        ReadKeyedRows(*test.db(), u"cert_goods"_s, u"cor_id;cor_g_num"_s, corId, 0, &error);
    ASSERT_TRUE(rows) << qPrintable(error);
    const QList<TFields> expected = tableGoods(*test.db(), corId);
    // With 18 cases, 17 rows are expected: the one whose cor_id became text has left the
    // certificate.
    ASSERT_EQ(expected.size(), line - 1); // the row whose cor_id is no number is not in range
    ASSERT_EQ(rows->size(), expected.size());
    // Rows are compared by position, so their order counts too: the row whose cor_g_num became
    // 3.75 must stand where the table cursor puts it, not where it was added.
    for (qsizetype i = 0; i < expected.size(); ++i)
        expectSameRow(rows->at(i).toHash(), expected[i], u"row %1"_s.arg(i));
}

// Keys, tables and indexes that find nothing.
TEST_P(PrintRecordTest, KeyedRowsOfWhatIsNotThere)
{
    QString error;
    const auto none =
        ReadKeyedRows(*test.db(), u"cert_goods"_s, u"cor_id;cor_g_num"_s, 424242, 0, &error);
    ASSERT_TRUE(none) << qPrintable(error);
    // No match is a success with an empty list. A missing table or field, or an index without
    // fields, gives no list at all, so a caller can tell the two apart.
    EXPECT_TRUE(none->isEmpty());
    EXPECT_FALSE(ReadKeyedRows(*test.db(), u"no_such_table"_s, u"id"_s, 1, 0, &error));
    EXPECT_FALSE(error.isEmpty());
    // Cleared so that the next check sees the new message and not the one about the table.
    error.clear();
    EXPECT_FALSE(
        ReadKeyedRows(*test.db(), u"cert_goods"_s, u"cor_id;no_such_field"_s, 1, 0, &error));
    EXPECT_TRUE(error.contains(u"no_such_field"_s)) << qPrintable(error);
    EXPECT_FALSE(ReadKeyedRows(*test.db(), u"cert_goods"_s, QString(), 1, 0, &error));
    // Unlike a keyed list, a single certificate that does not exist is a failure, and the message
    // names its id.
    EXPECT_FALSE(LoadCertRow(*test.db(), 424242, &error));
    EXPECT_TRUE(error.contains(u"424242"_s)) << qPrintable(error);
}

// gtest puts the engine's name into the test names, so EngineName must give a different name for
// each engine, made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Engines, PrintRecordTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
