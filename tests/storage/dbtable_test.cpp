/*
 * Checks the table layer (definitions, cursors, queries, transactions and record locks) by running
 * the same tests on SQLite and PostgreSQL, so that both engines show the same behaviour to
 * callers. A test usually creates a table from a TTableDef, opens a TDbTable on it in the order of
 * some fields, and changes rows through append or edit, setField, then post or cancel. Fields can
 * be set only between those two ends, and a refused post leaves the record open until it is
 * cancelled. A second session from TestDatabase::openAnother shows what other users would see.
 */
#include "storage/dbquery.h"
#include "storage/dbtable.h"
#include "support/testdatabase.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The key is the pair (cor_id, cor_g_num), so rows may share either number but not both. Tests
// rely on this to provoke a refused post.
TTableDef goodsDef()
{
    TTableDef def;
    def.name = u"cert_goods"_s;
    def.fields = {{u"cor_id"_s, TFieldType::Int32},
                  {u"cor_g_num"_s, TFieldType::Int32},
                  {u"cor_g_name"_s, TFieldType::WideString, 200},
                  {u"cor_g_quant"_s, TFieldType::Double},
                  {u"cor_g_inv_date"_s, TFieldType::Date}};
    def.indexes = {{u"pk"_s, {u"cor_id"_s, u"cor_g_num"_s}, TIndexDups::idNone, {}}};
    def.defaultIndex = 0;
    return def;
}

// Mixes field types and upper and lower case in names, so that a round trip shows both the
// conversion of values and the lookup of names without regard to case.
TTableDef mixedDef()
{
    TTableDef def;
    def.name = u"Mixed"_s;
    def.fields = {{u"id"_s, TFieldType::AutoInc},
                  {u"NAME_EN"_s, TFieldType::WideString, 100},
                  {u"flag"_s, TFieldType::Boolean, 0, 0, u"True"_s},
                  {u"big"_s, TFieldType::Int64},
                  {u"amount"_s, TFieldType::Double, 0, 2},
                  {u"day"_s, TFieldType::Date},
                  {u"stamp"_s, TFieldType::DateTime},
                  {u"data"_s, TFieldType::Blob}};
    def.indexes = {{u"id"_s, {u"id"_s}, TIndexDups::idNone, {}},
                   {u"name"_s, {u"NAME_EN"_s}, TIndexDups::idAll, {}}};
    return def;
}

// Stops at the first step that fails. If post is refused, the table stays in the Insert state and
// the caller has to call cancel before going on.
bool addGoods(TDbTable& t, int cor, int num, const QString& name)
{
    return t.append() && t.setField(u"cor_id", cor) && t.setField(u"cor_g_num", num) &&
           t.setField(u"cor_g_name", name) && t.post();
}

// Walks the whole table in its current order and within its range and filter. The cursor is left
// at the end, so callers that need a certain record must locate it again.
QStringList column(TDbTable& t, QStringView field)
{
    QStringList values;
    for (t.first(); !t.eof(); t.next())
        values << (t.isNull(field) ? u"<null>"_s : t.field(field).toString());
    return values;
}

} // namespace

// Stored dates are read by hand in their usual form: every text gives what Qt's ISO reading
// gives.
TEST(FieldType, StoredDatesReadAsQtReadsThem)
{
    // Besides plain dates these hold days that don't exist (30 February, month 13, day 0), year 0,
    // which Qt's calendar lacks, other separators, missing digits, trailing text and full-width
    // digits.
    const QString cases[] = {u"2026-02-03"_s, u"0999-12-31"_s,
                             u"9999-12-31"_s, u"0000-01-01"_s,
                             u"2026-02-30"_s, u"2026-13-01"_s,
                             u"2026-00-10"_s, u"2026/02/03"_s,
                             u"2026-2-03"_s,  u"2026-02-03T10:00:00"_s,
                             u"2026-02-0x"_s, u"２０２６-02-03"_s,
                             u""_s,           u"20260203"_s,
                             u" 2026-02-03"_s};
    for (const QString& text : cases) {
        const QVariant read = FromSqlValue(TFieldType::Date, text);
        EXPECT_EQ(read.toDate(), QDate::fromString(text, Qt::ISODate)) << qPrintable(text);
        // Unreadable text has to give an invalid date that still has the type QDate, not an empty
        // variant.
        EXPECT_EQ(read.typeId(), QMetaType::QDate) << qPrintable(text);
    }
}

class DbTableTest : public ::testing::TestWithParam<TEngine>
{
protected:
    // A failed assertion here keeps the test body from running, so tests may use db without
    // checking it for null.
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        db = test.db();
    }

    // Owns the database; db below merely borrows the pointer and is valid as long as this member
    // lives.
    TestDatabase test{GetParam()};
    TDbDatabase* db = nullptr;
};

TEST_P(DbTableTest, DictionaryKeepsTheDefinition)
{
    ASSERT_TRUE(db->createTable(mixedDef())) << qPrintable(db->lastError());
    EXPECT_TRUE(db->tableExists(u"mixed"_s));
    EXPECT_TRUE(db->tableExists(u"MIXED"_s));
    EXPECT_FALSE(db->tableExists(u"other"_s));
    const auto def = db->tableDef(u"mixed"_s);
    ASSERT_TRUE(def);
    // The definition read back must equal the one given, including the case of its names, although
    // lookups ignore case.
    EXPECT_EQ(*def, mixedDef());
    EXPECT_EQ(db->tableNames(), QStringList({u"Mixed"_s}));
    EXPECT_FALSE(db->createTable(mixedDef())) << "a table is created once";

    // Table names, field names and index filters become part of the SQL text, where values can't
    // be bound, so a definition with foreign characters or a second statement has to be refused as
    // a whole.
    TTableDef bad = goodsDef();
    bad.name = u"x; DROP TABLE mixed"_s;
    EXPECT_FALSE(db->createTable(bad));
    bad = goodsDef();
    bad.fields[2].name = u"name\" text"_s;
    EXPECT_FALSE(db->createTable(bad));
    bad = goodsDef();
    bad.indexes[0].filter = u"cor_id > 0; DELETE FROM mixed"_s;
    EXPECT_FALSE(db->createTable(bad));
    bad.indexes[0].fields = {u"missing"_s};
    // The filter is cleared so that the unknown index field alone is the reason for the refusal.
    bad.indexes[0].filter.clear();
    EXPECT_FALSE(db->createTable(bad));
    // The table named in the DROP and DELETE texts above must still be there.
    EXPECT_TRUE(db->tableExists(u"mixed"_s));

    ASSERT_TRUE(db->dropTable(u"Mixed"_s));
    EXPECT_FALSE(db->tableExists(u"mixed"_s));
}

TEST_P(DbTableTest, ValuesOfEveryKindRoundTrip)
{
    ASSERT_TRUE(db->createTable(mixedDef()));
    const QDateTime stamp(QDate(2026, 12, 15), QTime(9, 30, 5));
    {
        // The writing cursor ends with this block, so the checks below read through a new one and
        // see what was stored, not what was buffered.
        TDbTable t(db);
        ASSERT_TRUE(t.open(u"mixed"_s, u"id"_s));
        ASSERT_TRUE(t.append());
        // The default is visible right after append, before anything is posted.
        EXPECT_EQ(t.field(u"flag"), QVariant(true)) << "default of a new record";
        t.setField(u"name_en"_s, u"Україна «UA» 'quoted'"_s);
        // Needs more than 32 bits, whose signed maximum is 2147483647, so a narrowed value would
        // show.
        t.setField(u"big", Q_INT64_C(9000000000));
        t.setField(u"amount", 12.5);
        t.setField(u"day", QDate(2026, 1, 31));
        t.setField(u"stamp", stamp);
        // The length is given because the first byte is zero; as a C string the data would be
        // empty.
        t.setField(u"data", QByteArray("\x00\x01\xFF", 3));
        ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
        // Sets nothing but flag, so the other fields of the second record have to come back as
        // null, and false must not be replaced by the default True.
        ASSERT_TRUE(t.append());
        t.setField(u"flag", false);
        ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
    }
    TDbTable t(db);
    // Ordered by id, which follows the order of posting, so first() is the full record and next()
    // the nearly empty one.
    ASSERT_TRUE(t.open(u"mixed"_s, u"id"_s, true));
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.field(u"NAME_EN"), QVariant(u"Україна «UA» 'quoted'"_s));
    EXPECT_EQ(t.field(u"Name_En"), t.field(u"name_en"));
    EXPECT_EQ(t.field(u"big"), QVariant(Q_INT64_C(9000000000)));
    EXPECT_EQ(t.field(u"amount").toDouble(), 12.5);
    EXPECT_EQ(t.field(u"day"), QVariant(QDate(2026, 1, 31)));
    EXPECT_EQ(t.field(u"stamp").toDateTime(), stamp);
    EXPECT_EQ(t.field(u"data").toByteArray(), QByteArray("\x00\x01\xFF", 3));
    EXPECT_EQ(t.field(u"flag"), QVariant(true));
    EXPECT_FALSE(t.field(u"unknown").isValid());
    t.next();
    EXPECT_EQ(t.field(u"flag"), QVariant(false));
    EXPECT_TRUE(t.isNull(u"name_en"));
    EXPECT_TRUE(t.isNull(u"day"));
    EXPECT_TRUE(t.isNull(u"data"));
}

TEST_P(DbTableTest, AutoIncrementNumbersNewRecords)
{
    ASSERT_TRUE(db->createTable(mixedDef()));
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"mixed"_s, u"id"_s));
    QList<int> ids;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(t.append() && t.post()) << qPrintable(t.lastError());
        ids << t.field(u"id").toInt();
    }
    EXPECT_GT(ids[0], 0);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    // A deleted number is not given again.
    t.last();
    // Removes the highest number. Numbering by the current maximum plus one could hand out ids[2]
    // again.
    ASSERT_TRUE(t.remove());
    ASSERT_TRUE(t.append() && t.post());
    const int afterDelete = t.field(u"id").toInt();
    EXPECT_GT(afterDelete, ids[2]);
    // The embedded engine numbers in the INSERT itself, from the row's record reference as
    // its trigger does: a number given is kept, and a row that plain SQL adds (numbered by
    // the trigger) takes a number of its own.
    if (GetParam() != TEngine::SQLite)
        return;
    // From here on the numbering of SQLite alone is checked, first with a number chosen by the
    // caller.
    ASSERT_TRUE(t.append() && t.setField(u"id", afterDelete + 100) && t.post());
    EXPECT_EQ(t.field(u"id").toInt(), afterDelete + 100);
    ASSERT_TRUE(t.append() && t.post());
    EXPECT_GT(t.field(u"id").toInt(), afterDelete);
    QList<QVariantList> refs;
    // Rows numbered by the engine have id equal to _refnr, so the row with the number afterDelete
    // + 100 is the one that differs.
    ASSERT_TRUE(db->selectRows(u"SELECT COUNT(*) FROM Mixed WHERE id <> _refnr"_s, {}, refs));
    EXPECT_EQ(refs[0][0].toInt(), 1) << "only the row whose number was given";
    const int beforeSql = t.field(u"id").toInt();
    ASSERT_TRUE(db->exec(u"INSERT INTO Mixed (NAME_EN) VALUES (?)"_s, {u"plain"_s}));
    ASSERT_TRUE(t.append() && t.post());
    // The plain INSERT takes a number between the two cursor inserts. If beforeSql were 6, that
    // row would get at least 7 and the next one at least 8, which is above 6 + 1.
    EXPECT_GT(t.field(u"id").toInt(), beforeSql + 1);
    // Every number is unique, and the stored row is what the cursor shows.
    QList<QVariantList> rows;
    ASSERT_TRUE(db->selectRows(u"SELECT COUNT(*), COUNT(DISTINCT id) FROM Mixed"_s, {}, rows));
    EXPECT_EQ(rows[0][0], rows[0][1]);
    // The cursor must be able to find its current row by the number it shows, which proves that
    // the number was really stored.
    ASSERT_TRUE(t.locate({t.field(u"id")}));
    // A number already taken is refused, and nothing is stored.
    ASSERT_TRUE(t.append() && t.setField(u"id", ids[0]) && t.post() == false);
    t.cancel();
}

TEST_P(DbTableTest, CursorFollowsTheIndexOrder)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    TDbTable t(db);
    // goodsDef declares no index on cor_g_name: a cursor can be ordered by a field without one.
    ASSERT_TRUE(t.open(u"cert_goods"_s, u"cor_g_name"_s));
    EXPECT_TRUE(t.isEmpty());
    // On an empty table the cursor is at both ends at once and there is no record number.
    EXPECT_TRUE(t.eof() && t.bof());
    EXPECT_EQ(t.recNo(), -1);
    ASSERT_TRUE(addGoods(t, 2, 1, u"Яблука"_s));
    ASSERT_TRUE(addGoods(t, 1, 2, u"Apples"_s));
    ASSERT_TRUE(addGoods(t, 1, 1, u"Bananas"_s));
    // The name is left unset to see where nulls sort: before all texts, on both engines.
    ASSERT_TRUE(t.append() && t.setField(u"cor_id", 3) && t.setField(u"cor_g_num", 1) && t.post());
    EXPECT_EQ(column(t, u"cor_g_name"),
              QStringList({u"<null>"_s, u"Apples"_s, u"Bananas"_s, u"Яблука"_s}));

    // Field names are separated by semicolons and matched without regard to case. The order
    // becomes (1, 1) Bananas, (1, 2) Apples, (2, 1) Яблука, (3, 1) with no name.
    ASSERT_TRUE(t.setIndexFieldNames(u"COR_ID;cor_g_num"_s));
    EXPECT_EQ(column(t, u"cor_g_name"),
              QStringList({u"Bananas"_s, u"Apples"_s, u"Яблука"_s, u"<null>"_s}));
    EXPECT_EQ(t.recordCount(), 4);

    t.first();
    EXPECT_TRUE(t.bof());
    // A step back from the first record keeps that record current instead of leaving the cursor on
    // nothing.
    t.prior();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.recNo(), 0);
    t.next();
    EXPECT_FALSE(t.bof());
    EXPECT_EQ(t.field(u"cor_g_name"), QVariant(u"Apples"_s));
    t.last();
    // last() sets eof at once while the last record is current, whereas next() sets it on stepping
    // past that record. The loop in column() depends on this, or it would miss the final row.
    EXPECT_TRUE(t.eof());
    t.next();
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_FALSE(t.setIndexFieldNames(u"nope"_s));
}

TEST_P(DbTableTest, RangesAndLocate)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s));
    for (int cor = 1; cor <= 4; ++cor)
        for (int num = 1; num <= 3; ++num)
            ASSERT_TRUE(addGoods(t, cor, num, u"g%1.%2"_s.arg(cor).arg(num)));

    // One value for a two-field order is a prefix: it takes in all rows with cor_id 2, whatever
    // their cor_g_num.
    ASSERT_TRUE(t.setRange({2}));
    EXPECT_EQ(column(t, u"cor_g_name"), QStringList({u"g2.1"_s, u"g2.2"_s, u"g2.3"_s}));
    // Both ends are included and compared as pairs, so between (2, 3) and (3, 1) lie just these
    // two rows.
    ASSERT_TRUE(t.setRange({2, 3}, {3, 1}));
    EXPECT_EQ(column(t, u"cor_g_name"), QStringList({u"g2.3"_s, u"g3.1"_s}));
    // The row (4, 1) exists, but locate searches within the range.
    EXPECT_FALSE(t.locate({4, 1})) << "outside the range";
    // A prefix finds the first match in order, here (3, 1).
    EXPECT_TRUE(t.locate({3}));
    EXPECT_EQ(t.field(u"cor_g_name"), QVariant(u"g3.1"_s));
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), 12);
    EXPECT_EQ(t.field(u"cor_g_name"), QVariant(u"g3.1"_s)) << "the record stays current";

    ASSERT_TRUE(t.locate({4, 2}));
    // Record numbers count from 0 in the current order: three whole groups of three rows, plus
    // one, gives 3 * 3 + 1 = 10.
    EXPECT_EQ(t.recNo(), 10);
    EXPECT_FALSE(t.locate({5}));
    EXPECT_EQ(t.recNo(), 10) << "a failed locate keeps the position";
    EXPECT_FALSE(t.setRange({1, 2, 3}, {1, 2, 3})) << "more values than index fields";

    // A range inside an open range keeps working after edits.
    ASSERT_TRUE(t.setRange({1}));
    ASSERT_TRUE(addGoods(t, 1, 4, u"g1.4"_s));
    EXPECT_EQ(t.recordCount(), 4);
    // The row is stored but lies outside the range of cor_id 1, so the count stays at 4.
    ASSERT_TRUE(addGoods(t, 9, 1, u"outside"_s));
    EXPECT_EQ(t.recordCount(), 4);
}

TEST_P(DbTableTest, EditPostCancelDelete)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_goods"_s, u"cor_g_name"_s));
    ASSERT_TRUE(addGoods(t, 1, 1, u"b"_s));
    ASSERT_TRUE(addGoods(t, 1, 2, u"c"_s));
    ASSERT_TRUE(addGoods(t, 1, 3, u"d"_s));
    EXPECT_EQ(t.field(u"cor_g_name"), QVariant(u"d"_s)) << "a posted record is current";

    ASSERT_TRUE(t.locate({u"c"_s}));
    ASSERT_TRUE(t.edit());
    EXPECT_EQ(t.state(), TDbTable::State::Edit);
    t.setField(u"cor_g_name", u"a"_s);
    EXPECT_EQ(t.field(u"cor_g_name"), QVariant(u"a"_s));
    // Cancel drops the buffered change and shows the stored value again.
    t.cancel();
    EXPECT_EQ(t.field(u"cor_g_name"), QVariant(u"c"_s));

    ASSERT_TRUE(t.edit());
    t.setField(u"cor_g_name", u"a"_s);
    t.setField(u"cor_g_quant", 3.25);
    ASSERT_TRUE(t.post());
    // Renaming "c" to "a" changes its place from 1 to 0 in the order by name. The cursor has to
    // move along, or it would stand on another record after the post.
    EXPECT_EQ(t.recNo(), 0) << "the cursor follows the record to its new place";
    EXPECT_EQ(column(t, u"cor_g_name"), QStringList({u"a"_s, u"b"_s, u"d"_s}));

    ASSERT_TRUE(t.locate({u"a"_s}));
    ASSERT_TRUE(t.edit());
    // An empty variant stores null, not zero.
    t.setField(u"cor_g_quant", QVariant());
    ASSERT_TRUE(t.post());
    EXPECT_TRUE(t.isNull(u"cor_g_quant"));

    ASSERT_TRUE(t.locate({u"b"_s}));
    ASSERT_TRUE(t.remove());
    EXPECT_EQ(t.field(u"cor_g_name"), QVariant(u"d"_s)) << "the next record takes its place";
    EXPECT_EQ(column(t, u"cor_g_name"), QStringList({u"a"_s, u"d"_s}));

    // The table is back in browsing after remove, so there is no open record to take the value.
    EXPECT_FALSE(t.setField(u"cor_g_name", u"x"_s)) << "not editing";
    ASSERT_TRUE(t.append());
    EXPECT_FALSE(t.setField(u"no_such_field", 1));
    // The key (1, 3) belongs to the record named "d", which is still stored.
    t.setField(u"cor_id", 1);
    t.setField(u"cor_g_num", 3);
    EXPECT_FALSE(t.post()) << "the key (1, 3) is taken";
    EXPECT_FALSE(t.lastError().isEmpty());
    // A refused post keeps the new record open, so the caller can correct it or give it up with
    // cancel.
    EXPECT_EQ(t.state(), TDbTable::State::Insert);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 2);
}

TEST_P(DbTableTest, ReadOnlyTablesRefuseChanges)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    {
        // A writable cursor adds the row, because the read-only one under test cannot.
        TDbTable w(db);
        ASSERT_TRUE(w.open(u"cert_goods"_s));
        ASSERT_TRUE(addGoods(w, 1, 1, u"x"_s));
    }
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_goods"_s, {}, true));
    EXPECT_FALSE(t.edit());
    EXPECT_FALSE(t.append());
    EXPECT_FALSE(t.remove());
    EXPECT_EQ(t.recordCount(), 1);
    // Opening a table that doesn't exist fails by return value.
    EXPECT_FALSE(TDbTable(db).open(u"missing"_s));
}

TEST_P(DbTableTest, TransactionsRollBackUnlessCommitted)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s));
    {
        // Never committed, so leaving the block undoes its work.
        TDbTransaction transaction(*db);
        ASSERT_TRUE(addGoods(t, 1, 1, u"lost"_s));
        {
            TDbTransaction inner(*db);
            ASSERT_TRUE(addGoods(t, 1, 2, u"lost too"_s));
            // Committing the inner transaction makes nothing permanent by itself: when the outer
            // one is rolled back, this row goes too.
            ASSERT_TRUE(inner.commit());
        }
    }
    // The rollback happened in the database, behind the cursor, so it has to read again before
    // counting.
    t.refresh();
    EXPECT_EQ(t.recordCount(), 0);
    {
        TDbTransaction transaction(*db);
        ASSERT_TRUE(addGoods(t, 2, 1, u"kept"_s));
        ASSERT_TRUE(transaction.commit());
    }
    // Another session sees committed rows only, so it proves that "kept" was really committed.
    auto other = test.openAnother();
    ASSERT_TRUE(other);
    TDbTable seen(other.get());
    ASSERT_TRUE(seen.open(u"cert_goods"_s));
    EXPECT_EQ(column(seen, u"cor_g_name"), QStringList({u"kept"_s}));
}

TEST_P(DbTableTest, QueriesBindValues)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    TDbQuery insert(*db);
    // Would end the statement and drop the table if it were pasted into the SQL. As a bound value
    // it has to come back letter for letter.
    const QString hostile = u"x'); DROP TABLE cert_goods; --"_s;
    ASSERT_TRUE(insert.exec(u"INSERT INTO cert_goods (cor_id, cor_g_num, cor_g_name) "
                            "VALUES (?, ?, ?)"_s,
                            {7, 1, hostile}))
        << qPrintable(insert.lastError());
    TDbQuery select(*db);
    ASSERT_TRUE(select.exec(u"SELECT cor_g_name AS Name, count(*) AS n FROM cert_goods "
                            "WHERE cor_id = ? GROUP BY cor_g_name"_s,
                            {7}));
    ASSERT_TRUE(select.next());
    // Result columns are found without regard to case, which matters because PostgreSQL turns
    // unquoted names such as Name into lower case.
    EXPECT_EQ(select.value(u"NAME"_s).toString(), hostile);
    EXPECT_EQ(select.value(u"N"_s).toInt(), 1);
    EXPECT_FALSE(select.next());
    EXPECT_TRUE(db->tableExists(u"cert_goods"_s));
    EXPECT_FALSE(TDbQuery(*db).exec(u"SELECT * FROM nowhere"_s, {}));
}

TEST_P(DbTableTest, EnsureIndexAndFilteredUniqueIndex)
{
    TTableDef def = goodsDef();
    // Names must be unique only among rows with cor_g_num = 1. So (1, 1) and (1, 2) may share a
    // name, while (2, 1) with that name is refused.
    def.indexes.append({u"named"_s, {u"cor_g_name"_s}, TIndexDups::idNone, u"cor_g_num = 1"_s});
    ASSERT_TRUE(db->createTable(def)) << qPrintable(db->lastError());
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_goods"_s));
    ASSERT_TRUE(addGoods(t, 1, 1, u"same"_s));
    ASSERT_TRUE(addGoods(t, 1, 2, u"same"_s)) << "outside the filter duplicates are allowed";
    EXPECT_FALSE(addGoods(t, 2, 1, u"same"_s));
    // Closes the record that the refused post left open; the table can then be used again.
    t.cancel();

    ASSERT_TRUE(t.ensureIndex(u"cor_g_quant"_s, u"cor_g_quant"_s));
    ASSERT_TRUE(t.ensureIndex(u"cor_g_quant"_s, u"cor_g_quant"_s)) << "twice is fine";
    // The index has to enter the stored definition too, not just the database.
    EXPECT_GE(db->tableDef(u"cert_goods"_s)->indexIndex(u"cor_g_quant"), 0);
}

// Covers the DbTableTest cases further down as well, since the framework combines tests and values
// when the run starts. The engine name becomes the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, DbTableTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

class RecordLockTest : public ::testing::TestWithParam<TEngine>
{
protected:
    TestDatabase test{GetParam()};
};

// A lock belongs to a session and is identified by table name, ignoring case, and record number.
// It warns others but is not reported to its own holder as a foreign lock.
TEST_P(RecordLockTest, ALockIsSeenByOtherSessionsAndDiesWithItsSession)
{
    ASSERT_TRUE(test.db()) << qPrintable(test.error());
    TDbDatabase& mine = *test.db();
    auto other = test.openAnother();
    ASSERT_TRUE(other);

    ASSERT_TRUE(mine.lockRecord(u"cert"_s, 7));
    EXPECT_TRUE(mine.lockRecord(u"cert"_s, 7)) << "locking again in the same session";
    EXPECT_FALSE(mine.isLockedByOther(u"cert"_s, 7));
    EXPECT_TRUE(other->isLockedByOther(u"cert"_s, 7));
    EXPECT_TRUE(other->isLockedByOther(u"CERT"_s, 7));
    EXPECT_FALSE(other->lockRecord(u"cert"_s, 7));
    EXPECT_FALSE(other->isLockedByOther(u"cert"_s, 8));
    EXPECT_FALSE(other->isLockedByOther(u"cert_client"_s, 7));

    // One unlock is enough, although the record was locked twice.
    mine.unlockRecord(u"cert"_s, 7);
    EXPECT_FALSE(other->isLockedByOther(u"cert"_s, 7));
    ASSERT_TRUE(other->lockRecord(u"cert"_s, 7));
    EXPECT_TRUE(mine.isLockedByOther(u"cert"_s, 7));

    other.reset(); // the session ends without unlocking
    auto third = test.openAnother();
    ASSERT_TRUE(third);
    // The server ends a closed session on its own time.
    QDeadlineTimer deadline(10000);
    // Polls for up to 10 seconds and goes on as soon as the lock has gone; a fixed pause would be
    // either too short or wasteful.
    while (mine.isLockedByOther(u"cert"_s, 7) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(mine.isLockedByOther(u"cert"_s, 7));
    EXPECT_FALSE(third->isLockedByOther(u"cert"_s, 7));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordLockTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

TEST_P(DbTableTest, RecordPostedOutsideTheRangeStaysReadable)
{
    ASSERT_TRUE(db->createTable(mixedDef()));
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"mixed"_s, u"id"_s));
    // Generated numbers are above 0, so this range is empty and stays empty whatever is appended.
    ASSERT_TRUE(t.setRange({-1}));
    ASSERT_TRUE(t.append());
    t.setField(u"NAME_EN", u"new"_s);
    ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
    EXPECT_EQ(t.recordCount(), 0);
    // Callers need the generated key of a record they just posted, so the cursor keeps showing
    // that record although the range has no place for it.
    EXPECT_GT(t.field(u"id").toInt(), 0) << "the new key can be read back";
    EXPECT_EQ(t.field(u"NAME_EN"), QVariant(u"new"_s));
}

TEST_P(DbTableTest, WindowsAcrossManyRowsWithNullsAndDuplicates)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    // Repeated over 150 rows this gives 30 nulls, 30 "a", 60 "b" and 30 "c". In the sorted order
    // they fill the places 0-29, 30-59, 60-119 and 120-149.
    const QStringList names = {u"b"_s, QString(), u"a"_s, u"c"_s, u"b"_s};
    {
        TDbTransaction transaction(*db);
        TDbTable w(db);
        ASSERT_TRUE(w.open(u"cert_goods"_s));
        for (int i = 0; i < 150; ++i) {
            ASSERT_TRUE(w.append());
            w.setField(u"cor_id", i);
            w.setField(u"cor_g_num", 1);
            // The field is left out for the null name, so that null is stored and not an empty
            // text.
            if (!names[i % 5].isNull())
                w.setField(u"cor_g_name", names[i % 5]);
            ASSERT_TRUE(w.post());
        }
        ASSERT_TRUE(transaction.commit());
    }
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_goods"_s, u"cor_g_name"_s, true));
    QList<int> forward;
    for (t.first(); !t.eof(); t.next())
        forward << t.field(u"cor_id").toInt();
    ASSERT_EQ(forward.size(), 150);
    // Nulls first, then by name; equal names in insertion order.
    QList<int> expected;
    // Builds the expected order without the database. The isNull comparison is needed since Qt
    // treats a null string and an empty one as equal.
    for (const QString& name : {QString(), u"a"_s, u"b"_s, u"c"_s})
        for (int i = 0; i < 150; ++i)
            if (names[i % 5] == name && names[i % 5].isNull() == name.isNull())
                expected << i;
    EXPECT_EQ(forward, expected);

    QList<int> backward;
    // The way back must visit the same rows in exact reverse. Like eof, bof is set on stepping
    // past the end and not on arriving at it, so the first row is included.
    for (t.last(); !t.bof(); t.prior())
        backward << t.field(u"cor_id").toInt();
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);

    EXPECT_EQ(t.recordCount(), 150);
    // Jumps to places spread over the order, both ends included. Place 63, for example, is the
    // fourth "b": those rows have cor_id 0, 4, 5, 9, so 9 is expected.
    for (const int at : {0, 1, 63, 64, 65, 74, 75, 100, 148, 149}) {
        ASSERT_TRUE(t.moveTo(at));
        EXPECT_EQ(t.field(u"cor_id").toInt(), expected[at]) << "moveTo " << at;
        EXPECT_EQ(t.recNo(), at);
    }
    ASSERT_TRUE(t.locate({u"c"_s}));
    // Of 30 equal names locate takes the first, cor_id 3 at place 120; the step after it leads to
    // cor_id 8.
    EXPECT_EQ(t.recNo(), int(expected.indexOf(3)));
    t.next();
    EXPECT_EQ(t.field(u"cor_id").toInt(), expected[expected.indexOf(3) + 1]);
}

TEST_P(DbTableTest, FiltersOfTheProgramWithBoundValues)
{
    TTableDef def;
    def.name = u"duane"_s;
    def.fields = {{u"code"_s, TFieldType::WideString, 10},
                  {u"rootkey"_s, TFieldType::Int32},
                  {u"date_s"_s, TFieldType::Date},
                  {u"date_f"_s, TFieldType::Date}};
    def.indexes = {{u"code"_s, {u"code"_s}, TIndexDups::idAll, {}}};
    ASSERT_TRUE(db->createTable(def));
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"duane"_s, u"code"_s));
    struct Row
    {
        const char* code;
        int rootkey;
        QDate from;
        QDate to;
    };
    // An empty last date stands for an open end: it is not a valid date, so the loop below leaves
    // date_f null.
    const Row rows[] = {{"UA100000", 100, {2020, 1, 1}, {}},
                        {"UA100020", 100, {2020, 1, 1}, {2024, 12, 31}},
                        {"UA125000", 125, {2025, 6, 1}, {}},
                        {"UA125010", 125, {2020, 1, 1}, {2026, 12, 15}}};
    for (const Row& r : rows) {
        ASSERT_TRUE(t.append());
        t.setField(u"code", QString::fromLatin1(r.code));
        t.setField(u"rootkey", r.rootkey);
        t.setField(u"date_s", r.from);
        if (r.to.isValid())
            t.setField(u"date_f", r.to);
        ASSERT_TRUE(t.post());
    }
    const QString valid = u"(date_s <= ?) AND ((date_f IS NULL) OR (date_f >= ?))"_s;
    const QDate day(2026, 12, 15);
    // Two marks take two values, so the day is passed twice. UA100020 ended on 2024-12-31 and
    // drops out; UA125010 ends on the very day and stays, because the comparison is >=.
    ASSERT_TRUE(t.setFilter(valid, {day, day})) << qPrintable(t.lastError());
    EXPECT_EQ(column(t, u"code"), QStringList({u"UA100000"_s, u"UA125000"_s, u"UA125010"_s}));
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_FALSE(t.locate({u"UA100020"_s})) << "expired";

    ASSERT_TRUE(t.setFilter(u"rootkey = ?"_s, {125}));
    EXPECT_EQ(column(t, u"code"), QStringList({u"UA125000"_s, u"UA125010"_s}));
    // The condition becomes part of the SQL text, so a second statement or an unknown field has to
    // be refused.
    EXPECT_FALSE(t.setFilter(u"rootkey = 1; DELETE FROM duane"_s, {}));
    EXPECT_FALSE(t.setFilter(u"nofield = ?"_s, {1}));
    EXPECT_FALSE(t.setFilter(u"rootkey = ?"_s, {})) << "one value per mark";
    t.clearFilter();
    EXPECT_EQ(t.recordCount(), 4);
}

TEST_P(DbTableTest, EditOfARecordDeletedElsewhereFails)
{
    ASSERT_TRUE(db->createTable(goodsDef()));
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s));
    ASSERT_TRUE(addGoods(t, 1, 1, u"x"_s));
    ASSERT_TRUE(t.edit());
    auto other = test.openAnother();
    ASSERT_TRUE(other);
    // The edit begun above doesn't keep another session from deleting the row.
    ASSERT_TRUE(other->exec(u"DELETE FROM cert_goods"_s));
    t.setField(u"cor_g_name", u"y"_s);
    // The update finds no row to change. This has to be reported as a failure with its own
    // message, or the user would believe the change was saved.
    EXPECT_FALSE(t.post());
    EXPECT_EQ(t.lastError(), u"the record was deleted by another user"_s);
}
