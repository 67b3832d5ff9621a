/*
 * Tests the in-memory cache of reference records against real tables. A test looks a key up,
 * changes the table through the same session without telling the cache, and looks again, which
 * shows what is remembered and what is read anew. Hits and misses are both kept, under a key made
 * of field names, values and day; FindKey selects an entry and GetValuesByName reads from the one
 * selected. The DataCacheTest cases run on SQLite and PostgreSQL, while the last two tests need no
 * connection.
 */
#include "base/xmlinifile.h"
#include "refdata/datacache.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/dbaccess.h"
#include "storage/dbquery.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "storage/dmremote.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::Literals::StringLiterals;

// Lets a failed comparison show the value. It stays outside the unnamed namespace because the test
// library finds it through the namespace of QVariant, which is the global one.
void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << (value.isNull() ? "Null" : qPrintable(value.toString()));
}

namespace {

const TAliasList CertDataAliases = {{u"CertData"_s, u"database"_s}};

using Row = QList<QPair<QString, QVariant>>;

} // namespace

// The cache reads through the program's client session, connected to the embedded SQLite
// database or to a PostgreSQL server holding the default reference data.
class DataCacheTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The home folder is set before anything connects, so the test works in a temporary folder
        // and not in the user's own.
        qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
        QDir().mkpath(home.filePath(u"database"_s));
        if (GetParam() == TEngine::PostgreSQL) {
            // A failed ASSERT leaves only the function it stands in; without this check SetUp
            // would go on to connect with no server prepared.
            ASSERT_NO_FATAL_FAILURE(prepareServer());
        }
        ASSERT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
        db = dmRemote().GetDatabase(CertDataAlias);
        ASSERT_TRUE(db);
    }

    void prepareServer()
    {
        server = std::make_unique<TestDatabase>(TEngine::PostgreSQL);
        ASSERT_TRUE(server->db()) << qPrintable(server->error());
        QString error;
        ASSERT_TRUE(FillDefaultDatabase(*server->db(), &error)) << qPrintable(error);
        // These settings must be written before ConnectDatabase runs, since it is through them
        // that the session gets to the test server.
        TXmlIniFile ini;
        ini.WriteString(u"DataBaseSettings"_s, u"ServerName"_s, server->connection());
        ini.WriteInteger(u"DataBaseSettings"_s, u"Transport"_s, 1);
    }

    void TearDown() override
    {
        // The session is closed before the server's database goes away, and the home folder is
        // forgotten last.
        dmRemote().SetActive(false);
        FreeEmbeddedServer();
        server.reset();
        qunsetenv("PLEMO_HOME");
    }

    // Changes made behind the cache's back, through the same session.
    void insert(const QString& table, const Row& row)
    {
        TDbTable t;
        ASSERT_TRUE(OpenDbTable(t, table, CertDataAlias, false, {}));
        ASSERT_TRUE(t.append());
        for (const auto& [field, value] : row)
            ASSERT_TRUE(t.setField(field, value)) << qPrintable(t.lastError());
        ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
    }

    void removeAll(const QString& table)
    {
        ASSERT_TRUE(db->exec(u"DELETE FROM %1"_s.arg(TDbDatabase::quoted(table))))
            << qPrintable(db->lastError());
    }

    QTemporaryDir home;
    std::unique_ptr<TestDatabase> server;
    // Borrowed from the session and not deleted here; it must not be used once the session has
    // been closed.
    TDbDatabase* db = nullptr;
    // Made before SetUp connects, so creating a cache must not need a database; tables are first
    // touched by a lookup.
    TDataCache cache{CertDataAlias};
};

TEST_P(DataCacheTest, RepeatedLookupIsAnsweredFromMemory)
{
    // The bar in the name is also the sign that separates the parts of a cache key, and it must
    // come back unchanged from a stored value.
    insert(u"dirlist"_s, {{u"id"_s, 7}, {u"NAME"_s, u"Країни|Страны"_s}, {u"ISACTIVE"_s, true}});
    struct Case
    {
        QString table, keyField;
        QVariant key;
        QString field;
        QVariant expected;
    };
    // Each case uses its own table, because the loop empties the table after the first lookup.
    const QList<Case> cases = {
        {u"earth"_s, u"a2code"_s, u"UA"_s, u"NAME_RU"_s, u"УКРАИНА"_s},
        {u"measure"_s, u"code"_s, u"006"_s, u"NAME"_s, u"м"_s},
        {u"duane"_s, u"code"_s, u"UA100000"_s, u"rootkey"_s, 100},
        {u"dirlist"_s, u"id"_s, 7, u"NAME"_s, u"Країни|Страны"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.table));
        ASSERT_TRUE(cache.FindKey(c.table, c.keyField, {c.key}));
        EXPECT_EQ(cache.GetValuesByName(c.field), c.expected);
        EXPECT_EQ(cache.GetValuesByName(c.field.toLower()), c.expected);
        EXPECT_EQ(cache.GetValuesByName(c.field.toUpper()), c.expected);

        removeAll(c.table);
        // The table is empty by now, so a hit can only come from memory.
        EXPECT_TRUE(cache.FindKey(c.table, c.keyField, {c.key})) << "read again";
        EXPECT_EQ(cache.GetValuesByName(c.field), c.expected);
        // The key is kept in lower case: another spelling finds the same entry.
        const QVariant otherCase =
            c.key.typeId() == QMetaType::QString ? QVariant(c.key.toString().toLower()) : c.key;
        EXPECT_TRUE(cache.FindKey(c.table.toUpper(), c.keyField.toUpper(), {otherCase}));
        EXPECT_EQ(cache.GetValuesByName(c.field), c.expected);
    }
}

TEST_P(DataCacheTest, MissStaysMissForTheRun)
{
    ASSERT_TRUE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"UA"_s}));
    // The failed lookup also drops the selection made by the one before it; otherwise a caller
    // that ignores the result would read Ukraine's fields for QQ.
    EXPECT_FALSE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"QQ"_s}));
    EXPECT_TRUE(cache.GetValuesByName(u"NAME_EN").isNull()) << "the earlier hit is not selected";

    // QQ was asked for before its row existed and stays a miss, also when spelled qq. QR is
    // inserted in the same way but was never asked for, so it is read from the table.
    insert(u"earth"_s, {{u"a2code"_s, u"QQ"_s}, {u"NAME_EN"_s, u"NOWHERE"_s}});
    insert(u"earth"_s, {{u"a2code"_s, u"QR"_s}, {u"NAME_EN"_s, u"ELSEWHERE"_s}});
    EXPECT_FALSE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"QQ"_s}));
    EXPECT_FALSE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"qq"_s}));
    EXPECT_TRUE(cache.GetValuesByName(u"NAME_EN").isNull());
    ASSERT_TRUE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"QR"_s})) << "a new key is read";
    EXPECT_EQ(cache.GetValuesByName(u"NAME_EN"), u"ELSEWHERE"_s);
}

// Blobs and wide memos are left out of the cache and read as null, as do unknown fields and real
// nulls, so a caller cannot tell these apart. The other fields of the same record are still there.
TEST_P(DataCacheTest, FieldsNotKeptReadAsNull)
{
    // Type 1 and the first doc_mask documents ship with the default database.
    insert(u"doc_mask"_s,
           {{u"id"_s, 101}, {u"name"_s, u"mask"_s}, {u"file"_s, QByteArray("\1\2")}});
    insert(u"cert_types"_s, {{u"cor_type"_s, 2}, {u"print_mask"_s, u"<rvxml/>"_s}});
    struct Case
    {
        QString table, keyField;
        QVariant key;
        QString field;
        QVariant expected;
    };
    const QList<Case> cases = {
        {u"doc_mask"_s, u"id"_s, 101, u"file"_s, {}},             // blob
        {u"doc_mask"_s, u"id"_s, 101, u"NAME"_s, u"mask"_s},      // its neighbour
        {u"cert_types"_s, u"cor_type"_s, 2, u"print_mask"_s, {}}, // wide memo
        {u"cert_types"_s, u"cor_type"_s, 2, u"cor_type"_s, 2},
        {u"duane"_s, u"code"_s, u"UA100000"_s, u"date_f"_s, {}}, // null in the table
        {u"duane"_s, u"code"_s, u"UA100000"_s, u"date_s"_s, QDate(2000, 1, 1)},
        {u"earth"_s, u"a2code"_s, u"UA"_s, u"nosuch"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.table + u'.' + c.field));
        ASSERT_TRUE(cache.FindKey(c.table, c.keyField, {c.key}));
        const QVariant value = cache.GetValuesByName(c.field);
        // Null is compared first, and the value only where one is expected.
        EXPECT_EQ(value.isNull(), c.expected.isNull());
        if (!c.expected.isNull()) {
            EXPECT_EQ(value, c.expected);
        }
    }
}

// Both ends of a period count: T1 is found on 31.12.2020 and no longer on 01.01.2021, T2 from
// 01.03.2021 but not the day before. An empty end leaves the period open. T3 has two records under
// one code, and the day picks between 31 and 32. Without a date the period is not looked at, so T1
// is found although it has ended.
TEST_P(DataCacheTest, DatedLookupNeedsARecordValidOnTheDay)
{
    const QVariant open; // date_f null: not ended
    const QList<std::tuple<QString, QDate, QVariant, int>> periods = {
        {u"T1"_s, {2020, 1, 1}, QDate(2020, 12, 31), 1},
        {u"T2"_s, {2021, 3, 1}, open, 2},
        {u"T3"_s, {2019, 1, 1}, QDate(2019, 12, 31), 31},
        {u"T3"_s, {2020, 1, 1}, open, 32},
    };
    for (const auto& [code, start, finish, rootkey] : periods)
        insert(u"duane"_s, {{u"code"_s, code},
                            {u"date_s"_s, start},
                            {u"date_f"_s, finish},
                            {u"rootkey"_s, rootkey}});
    struct Case
    {
        QString code;
        QDate date;
        int rootkey; // 0: no record valid that day
    };
    // One cache for all: the same key on another day is another entry.
    const QList<Case> cases = {
        {u"T1"_s, {2021, 1, 1}, 0},  {u"T1"_s, {2020, 12, 31}, 1}, {u"T1"_s, {}, 1},
        {u"T2"_s, {2021, 3, 1}, 2},  {u"T2"_s, {2021, 2, 28}, 0},  {u"T3"_s, {2019, 6, 1}, 31},
        {u"T3"_s, {2020, 6, 1}, 32}, {u"T3"_s, {2018, 12, 31}, 0}, {u"T3"_s, {2019, 12, 31}, 31},
        {u"t3"_s, {2019, 6, 1}, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.code + u' ' + c.date.toString(Qt::ISODate)));
        // A hit on one day must not answer for another, which is why T1 is asked for first on a
        // day when it is not valid.
        EXPECT_EQ(cache.FindKey(u"duane"_s, u"code"_s, {c.code}, c.date), c.rootkey != 0);
        if (c.rootkey != 0) {
            EXPECT_EQ(cache.GetValuesByName(u"rootkey"), c.rootkey);
        }
    }
    EXPECT_TRUE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"UA"_s}, QDate(2000, 1, 1)))
        << "a table without a validity period ignores the date";
}

TEST_P(DataCacheTest, TableKeepsTheAliasOfItsFirstLookup)
{
    ASSERT_TRUE(cache.FindKey(u"duane"_s, u"code"_s, {u"UA100000"_s}));
    // The part after the semicolon is an alias, which counts only in a table's first lookup. Here
    // the table is already known, so Nowhere is ignored.
    EXPECT_TRUE(cache.FindKey(u"DUANE;Nowhere"_s, u"code"_s, {u"UA101000"_s}));
    EXPECT_EQ(cache.item(u"duane")->alias(), CertDataAlias);

    EXPECT_FALSE(cache.FindKey(u"earth;Nowhere"_s, u"a2code"_s, {u"UA"_s}));
    // PL is asked for instead of UA, whose miss is remembered: this failure comes from the alias
    // that stayed, as the new cache below shows by finding PL.
    EXPECT_FALSE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"PL"_s})) << "still on Nowhere";
    TDataCache fresh(CertDataAlias);
    EXPECT_TRUE(fresh.FindKey(u"earth"_s, u"a2code"_s, {u"PL"_s}));
}

TEST_P(DataCacheTest, UnusableLookupsFail)
{
    // Names that are not plain identifiers, a number of values that differs from the number of
    // fields, an empty key, and a table or field that does not exist all end as an ordinary miss.
    struct Case
    {
        QString table, keyFields;
        QVariantList values;
    };
    const QList<Case> cases = {
        {u"earth x"_s, u"a2code"_s, {u"UA"_s}},
        {u"earth"_s, u"a2code or 1=1"_s, {u"UA"_s}},
        {u"earth"_s, u"a2code"_s, {u"UA"_s, u"UKR"_s}},
        {u"earth"_s, u""_s, {}},
        {u"nowhere"_s, u"code"_s, {u"x"_s}},
        {u"earth"_s, u"nosuch"_s, {u"x"_s}},
    };
    // Leaves a record selected, so that the first failing lookup has something to clear.
    ASSERT_TRUE(cache.FindKey(u"earth"_s, u"a2code"_s, {u"UA"_s}));
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.table + u' ' + c.keyFields));
        EXPECT_FALSE(cache.FindKey(c.table, c.keyFields, c.values));
        EXPECT_TRUE(cache.GetValuesByName(u"NAME_EN").isNull());
    }
}

// The miss is remembered for the key and not for the table: once the table exists, a still fails
// while b is found.
TEST_P(DataCacheTest, MissingTableIsTriedAgainForAnotherKey)
{
    EXPECT_FALSE(cache.FindKey(u"extra"_s, u"code"_s, {u"a"_s}));
    ASSERT_TRUE(db->createTable({u"extra"_s,
                                 {{u"code"_s, TFieldType::WideString, 10}},
                                 {{u"code"_s, {u"code"_s}, TIndexDups::idNone, {}}},
                                 0}))
        << qPrintable(db->lastError());
    insert(u"extra"_s, {{u"code"_s, u"a"_s}});
    insert(u"extra"_s, {{u"code"_s, u"b"_s}});
    EXPECT_FALSE(cache.FindKey(u"extra"_s, u"code"_s, {u"a"_s})) << "remembered";
    EXPECT_TRUE(cache.FindKey(u"extra"_s, u"code"_s, {u"b"_s}));
}

TEST_P(DataCacheTest, KeepActiveHoldsTheTableOpen)
{
    insert(u"duane"_s, {{u"code"_s, u"T1"_s}, {u"date_s"_s, QDate(2020, 1, 1)}, {u"rootkey"_s, 1}});
    // The last argument keeps the table open between lookups, which spares opening it again for
    // each new key.
    ASSERT_TRUE(cache.FindKey(u"duane"_s, u"code"_s, {u"T1"_s}, QDate(2020, 6, 1), true));
    TCacheItem* duane = cache.item(u"duane");
    ASSERT_TRUE(duane);
    EXPECT_TRUE(duane->isTableOpen());
    // The dated lookup's range does not hide other keys from the next lookup.
    EXPECT_TRUE(cache.FindKey(u"duane"_s, u"code"_s, {u"UA101000"_s}, {}, true));
    EXPECT_EQ(cache.GetValuesByName(u"rootkey"), 101);
    EXPECT_TRUE(duane->isTableOpen());
    // A reconnected session has a new connection; the open table belonged to the old one.
    dmRemote().SetActive(false);
    // The lookup itself brings the session back and opens the table anew; the cache item stays the
    // same object, so the pointer is still good.
    EXPECT_TRUE(cache.FindKey(u"duane"_s, u"code"_s, {u"UA110000"_s}, {}, true));
    EXPECT_EQ(cache.GetValuesByName(u"rootkey"), 110);
    // Closes the table at once, and a lookup without the flag does not leave it open again.
    duane->SetKeepActive(false);
    EXPECT_FALSE(duane->isTableOpen());
    EXPECT_TRUE(cache.FindKey(u"duane"_s, u"code"_s, {u"UA102000"_s}));
    EXPECT_FALSE(duane->isTableOpen());
}

INSTANTIATE_TEST_SUITE_P(Engines, DataCacheTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

// A key is the field names, the values and the day, separated by bars and all in lower case. Days
// count from 30.12.1899, so 01.01.2024 is 45292. Day 0 is written as nothing, the same as no date,
// and a null value is empty too.
TEST(DataCacheKeyTest, KeysAreLowerCaseWithTheDayNumber)
{
    const QList<std::tuple<QString, QVariantList, QDate, QString>> cases = {
        {u"a2code"_s, {u"UA"_s}, {}, u"a2code|ua|"_s},
        {u"ID;ColIndex"_s, {7, 2}, {}, u"id;colindex|7;2|"_s},
        {u"code"_s, {u"UA100000"_s}, {2024, 1, 1}, u"code|ua100000|45292"_s},
        {u"flag;x"_s, {true, 1.5}, {}, u"flag;x|true;1.5|"_s},
        {u"code"_s, {QVariant()}, {1899, 12, 30}, u"code||"_s},
    };
    for (const auto& [fields, values, date, key] : cases)
        EXPECT_EQ(CacheRecordKey(fields, values, CacheDayNumber(date)), key);
}

TEST(DataCacheKeyTest, ProgramHoldsOneCache)
{
    // Holds only if no earlier test in the program has left a cache behind.
    EXPECT_FALSE(DataCache());
    TDataCache* cache = CreateDataCache(CertDataAlias);
    ASSERT_TRUE(cache);
    EXPECT_EQ(DataCache(), cache);
    // A second call gives back the existing cache and ignores the new alias, so whoever creates it
    // first decides the alias.
    EXPECT_EQ(CreateDataCache(u"Other"_s), cache) << "made once";
    EXPECT_EQ(cache->aliasName(), CertDataAlias);
    // After this the pointer held above is no longer valid.
    FreeDataCache();
    EXPECT_FALSE(DataCache());
}
