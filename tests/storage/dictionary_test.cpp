/*
 * Checks how the table layer treats entries of nx_dictionary that it did not write itself, and how
 * it quotes names. SetUp creates a table with one row as a witness, a test plants an entry or uses
 * an odd name, and victimIntact then shows whether the witness survived. All tests run on both
 * engines.
 */
#include "storage/dbtable.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

class DictionaryTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        db = test.db();
        TTableDef victim;
        victim.name = u"victim"_s;
        victim.fields = {{u"v"_s, TFieldType::Int32}};
        ASSERT_TRUE(db->createTable(victim)) << qPrintable(db->lastError());
        ASSERT_TRUE(db->exec(u"INSERT INTO victim (v) VALUES (7)"_s));
    }

    // A row written into the dictionary behind the table layer's back.
    void plant(const QString& tableName, const QString& definition)
    {
        ASSERT_TRUE(db->exec(u"INSERT INTO nx_dictionary (table_name, definition) VALUES (?, ?)"_s,
                             {tableName, definition}))
            << qPrintable(db->lastError());
    }

    // Opens the table anew on each call and asks for exactly one row, so it notices a dropped
    // table as well as lost or added rows.
    bool victimIntact()
    {
        TDbTable t(db);
        return t.open(u"victim"_s) && t.recordCount() == 1;
    }

    TestDatabase test{GetParam()};
    TDbDatabase* db = nullptr;
};

// A refused entry must be treated alike everywhere: tableDef gives nothing and reports damage,
// open fails, and tableNames leaves it out. The last case is well formed in itself, but its root
// element says victim while it is filed under other.
TEST_P(DictionaryTest, EntriesWithNamesThatAreNotPlainSqlNamesAreRefused)
{
    struct Planted
    {
        const char* what;
        QString tableName;
        QString definition;
    };
    const QList<Planted> cases = {
        {"quote in a field name", u"evil"_s,
         uR"(<evil><fields name='v" FROM victim; DROP TABLE victim; --' type='nxtInt32'/></evil>)"_s},
        {"quote in an index name", u"evil"_s,
         uR"(<evil><fields name='v' type='nxtInt32'/><i indexname='x"; DROP TABLE victim; --' indexfieldnames='v' iddups='idAll'/></evil>)"_s},
        {"filter that is more than a condition", u"evil"_s,
         uR"(<evil><fields name='v' type='nxtInt32'/><i indexname='x' indexfieldnames='v' iddups='idAll' filter='1=1; DROP TABLE victim'/></evil>)"_s},
        {"entry filed under another table's name", u"other"_s,
         uR"(<victim><fields name='v' type='nxtInt32'/></victim>)"_s},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        plant(c.tableName, c.definition);
        EXPECT_FALSE(db->tableDef(c.tableName));
        // Read right after tableDef, before another call can replace the message.
        EXPECT_TRUE(db->lastError().contains(u"damaged"_s)) << qPrintable(db->lastError());
        TDbTable t(db);
        EXPECT_FALSE(t.open(c.tableName));
        EXPECT_FALSE(db->tableNames().contains(c.tableName, Qt::CaseInsensitive));
        EXPECT_TRUE(victimIntact());
        // Three of the cases use the same table name, so the entry has to go before the next one
        // is planted.
        ASSERT_TRUE(db->exec(u"DELETE FROM nx_dictionary WHERE table_name = ?"_s, {c.tableName}));
    }
}

// Quotes inside a name are doubled: the name stays one identifier.
TEST_P(DictionaryTest, QuotedNamesDoubleTheirQuotes)
{
    // Quoting also turns the name to lower case. PostgreSQL does the same with unquoted names, so
    // both spellings reach the same column.
    EXPECT_EQ(TDbDatabase::quoted(u"Cor_ID"_s), u"\"cor_id\""_s);
    EXPECT_EQ(TDbDatabase::quoted(u"a\"b"_s), u"\"a\"\"b\""_s);
    // Creating, filling, counting and dropping a table under this name shows that both engines
    // read the quoted text as one name.
    const QString odd = TDbDatabase::quoted(u"x\"; drop table victim; --"_s);
    ASSERT_TRUE(db->exec(u"CREATE TABLE %1 (n integer)"_s.arg(odd))) << qPrintable(db->lastError());
    ASSERT_TRUE(db->exec(u"INSERT INTO %1 (n) VALUES (1)"_s.arg(odd)))
        << qPrintable(db->lastError());
    EXPECT_EQ(db->selectValue(u"SELECT count(*) FROM %1"_s.arg(odd), {})->toInt(), 1);
    EXPECT_TRUE(victimIntact());
    EXPECT_TRUE(db->exec(u"DROP TABLE %1"_s.arg(odd)));
}

INSTANTIATE_TEST_SUITE_P(Engines, DictionaryTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
