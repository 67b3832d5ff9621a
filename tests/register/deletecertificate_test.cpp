/*
 * Saves certificates, deletes them again and reads the tables to see what went along: goods lines,
 * and clients that no other certificate refers to. The tests fill the tables through save() and
 * compare clientNames() and count() before and after. DeleteCertificate answers with an empty
 * string on success and with a text when it refuses or fails. The last test stands apart and
 * restores a missing index of the `cert` table.
 */
#include "certpage/certificatestore.h"
#include "register/certificatelock.h"
#include "register/deletecertificate.h"
#include "storage/datamodel.h"
#include "storage/dbtable.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TFieldValues client(const QString& name)
{
    return {
        {u"cor_cli_name"_s, name}, {u"cor_cli_adr"_s, u"street"_s}, {u"cor_cli_cnt"_s, u"UA"_s}};
}

} // namespace

class DeleteCertificateTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may dereference
        // test.db() without asking again.
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        ASSERT_TRUE(CreateCertDataTables(*test.db()));
    }

    qint64 save(const QString& exporter, const QString& consignee)
    {
        TCertificate c;
        c.exporter = client(exporter);
        c.consignee = client(consignee);
        c.cert.insert(u"cor_number"_s, exporter + consignee);
        // Two lines with only their first value given, so each saved certificate adds 2 rows to
        // cert_goods.
        c.goods = {{u"a"_s}, {u"b"_s}};
        const TSaveResult result = SaveCertificate(*test.db(), c);
        // EXPECT, because ASSERT returns without a value and so can't be used in a function that
        // returns one.
        EXPECT_TRUE(result.ok) << qPrintable(result.error);
        return result.corId;
    }

    QStringList clientNames()
    {
        QStringList names;
        TDbTable clients(test.db());
        // Read in name order, since the tests compare whole lists.
        clients.open(u"cert_client"_s, u"cor_cli_name"_s, true);
        for (clients.first(); !clients.eof(); clients.next())
            names << clients.field(u"cor_cli_name").toString();
        return names;
    }

    int count(const QString& table)
    {
        // A failed query counts as -1, which matches no expected count. The table name is joined
        // into the SQL because a name can't be bound as a parameter.
        return test.db()->selectValue(u"SELECT count(*) FROM "_s + table, {}).value_or(-1).toInt();
    }

    TestDatabase test{GetParam()};
};

TEST_P(DeleteCertificateTest, ClientsNoOtherCertificateUsesGoWithIt)
{
    const qint64 first = save(u"Alpha"_s, u"Beta"_s);
    const qint64 second = save(u"Alpha"_s, u"Gamma"_s);
    const qint64 self = save(u"Delta"_s, u"Delta"_s);
    // Six client entries were saved but four names are listed: Alpha is shared by two
    // certificates, and Delta is both sides of one.
    ASSERT_EQ(clientNames(), (QStringList{u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Gamma"_s}));

    EXPECT_EQ(DeleteCertificate(*test.db(), first), QString());
    EXPECT_EQ(clientNames(), (QStringList{u"Alpha"_s, u"Delta"_s, u"Gamma"_s}))
        << "the shared exporter stays, the consignee of only this certificate goes";
    EXPECT_EQ(DeleteCertificate(*test.db(), self), QString());
    EXPECT_EQ(clientNames(), (QStringList{u"Alpha"_s, u"Gamma"_s}))
        << "one client as exporter and consignee is deleted once";
    EXPECT_EQ(DeleteCertificate(*test.db(), second), QString());
    EXPECT_EQ(clientNames(), QStringList());
    EXPECT_EQ(count(u"cert"_s), 0);
    EXPECT_EQ(count(u"cert_goods"_s), 0);
}

TEST_P(DeleteCertificateTest, RefusedWhileAnotherSessionEdits)
{
    const qint64 corId = save(u"Alpha"_s, u"Beta"_s);
    auto other = test.openAnother();
    ASSERT_TRUE(other);
    ASSERT_EQ(BeginEditCertificate(*other, corId), QString());
    // The refusal is compared as the whole stored text, without picking a language from it.
    EXPECT_EQ(DeleteCertificate(*test.db(), corId), DeleteLockedText);
    EXPECT_EQ(count(u"cert"_s), 1);
    EndEditCertificate(*other, corId);
    EXPECT_EQ(DeleteCertificate(*test.db(), corId), QString());
    EXPECT_EQ(count(u"cert"_s), 0);
}

TEST_P(DeleteCertificateTest, AFailingStepDeletesNothing)
{
    const qint64 corId = save(u"Alpha"_s, u"Beta"_s);
    // An images table without the fields of its index stops the deletion near the end.
    const TTableDef broken{u"cert_img"_s, {{u"x"_s, TFieldType::Int32}}, {}, 0};
    ASSERT_TRUE(test.db()->createTable(broken)) << qPrintable(test.db()->lastError());
    EXPECT_NE(DeleteCertificate(*test.db(), corId), QString());
    // One certificate, two goods lines and two clients, just as saved: whatever the deletion did
    // before the failing step was undone.
    EXPECT_EQ(count(u"cert"_s), 1);
    EXPECT_EQ(count(u"cert_goods"_s), 2);
    EXPECT_EQ(count(u"cert_client"_s), 2);
}

TEST_P(DeleteCertificateTest, FillDateIndexIsAddedOnce)
{
    TDbDatabase& db = *test.db();
    // A copy, so dropping the index from it changes nothing in the database until restructureTable
    // runs.
    TTableDef def = *db.tableDef(u"cert"_s);
    def.indexes.removeIf([](const TIndexDef& index) { return index.name == u"cor_fill_date"; });
    ASSERT_TRUE(db.restructureTable(def)) << qPrintable(db.lastError());
    // A negative position means there is no such index. Without this check the next call could
    // succeed with nothing to do.
    ASSERT_LT(db.tableDef(u"cert"_s)->indexIndex(u"cor_fill_date"), 0);
    QString error;
    EXPECT_TRUE(EnsureFillDateIndex(db, &error)) << qPrintable(error);
    EXPECT_GE(db.tableDef(u"cert"_s)->indexIndex(u"cor_fill_date"), 0);
    // With the index in place the call must still report success.
    EXPECT_TRUE(EnsureFillDateIndex(db, &error)) << qPrintable(error);
}

INSTANTIATE_TEST_SUITE_P(Engines, DeleteCertificateTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
