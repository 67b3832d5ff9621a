#include "storage/dbtable.h"
#include "support/testdatabase.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TTableDef kindsDef()
{
    TTableDef def;
    def.name = u"kinds"_s;
    def.fields = {{u"id"_s, TFieldType::AutoInc},     {u"name"_s, TFieldType::WideString, 100},
                  {u"small"_s, TFieldType::Int32},    {u"big"_s, TFieldType::Int64},
                  {u"amount"_s, TFieldType::Double},  {u"day"_s, TFieldType::Date},
                  {u"stamp"_s, TFieldType::DateTime}, {u"flag"_s, TFieldType::Boolean},
                  {u"data"_s, TFieldType::Blob}};
    def.indexes = {{u"id"_s, {u"id"_s}, TIndexDups::idNone, {}}};
    return def;
}

const QString SelectAll = u"SELECT id, name, small, big, amount, day, stamp, flag, data FROM kinds "
                          "WHERE id >= ? ORDER BY id"_s;

// Every row as the row reader hands it over: each column by value() and by stored().
struct TRead
{
    QList<QVariantList> values;
    QList<QVariantList> stored;
};

TRead readAll(TDbDatabase& db, const TTableDef& def, bool* ok)
{
    TRead read;
    *ok = db.readRows(SelectAll, {1}, [&](const TDbRow& row) {
        QVariantList values;
        QVariantList stored;
        for (int c = 0; c < row.columnCount(); ++c) {
            values << row.value(c, def.fields[c].type);
            stored << row.stored(c);
        }
        read.values << values;
        read.stored << stored;
    });
    return read;
}

} // namespace

class RowReaderTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        db = test.db();
        ASSERT_TRUE(db->createTable(kindsDef())) << qPrintable(db->lastError());
    }

    TestDatabase test{GetParam()};
    TDbDatabase* db = nullptr;
};

// Each kind of value, a row of NULLs and texts beyond ASCII read straight from the engine give
// what selectRows and FromSqlValue give, and each accessor reads its kind.
TEST_P(RowReaderTest, ValuesReadInPlaceAsTheStoredOnes)
{
    const QDateTime stamp(QDate(2026, 12, 15), QTime(9, 30, 5, 120));
    const QByteArray blob("\x00\x01\xFF text", 8);
    const QString name = u"Україна «UA» 'quoted' 𝄞"_s;
    {
        TDbTable t(db);
        ASSERT_TRUE(t.open(u"kinds"_s, u"id"_s));
        ASSERT_TRUE(t.append());
        t.setField(u"name", name);
        t.setField(u"small", -42);
        t.setField(u"big", Q_INT64_C(9000000000));
        t.setField(u"amount", 0.1 + 0.2);
        t.setField(u"day", QDate(2026, 1, 31));
        t.setField(u"stamp", stamp);
        t.setField(u"flag", true);
        t.setField(u"data", blob);
        ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
        ASSERT_TRUE(t.append());
        ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
        ASSERT_TRUE(t.append());
        t.setField(u"name", QString(u""_s));
        t.setField(u"day", QDate(999, 12, 31));
        ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
    }
    const TTableDef def = kindsDef();
    bool ok = false;
    const TRead read = readAll(*db, def, &ok);
    ASSERT_TRUE(ok) << qPrintable(db->lastError());
    QList<QVariantList> selected;
    ASSERT_TRUE(db->selectRows(SelectAll, {1}, selected));
    ASSERT_EQ(read.values.size(), 3);
    EXPECT_EQ(read.stored, selected);
    for (int r = 0; r < selected.size(); ++r)
        for (int c = 0; c < def.fields.size(); ++c) {
            const QVariant expected = FromSqlValue(def.fields[c].type, selected[r][c]);
            EXPECT_EQ(read.values[r][c], expected) << "row " << r << " column " << c;
            EXPECT_EQ(read.values[r][c].typeId(), expected.typeId())
                << "row " << r << " column " << c;
        }

    const QVariantList& full = read.values[0];
    EXPECT_EQ(full[1], QVariant(name));
    EXPECT_EQ(full[2], QVariant(-42));
    EXPECT_EQ(full[3], QVariant(Q_INT64_C(9000000000)));
    EXPECT_EQ(full[4].toDouble(), 0.1 + 0.2);
    EXPECT_EQ(full[5], QVariant(QDate(2026, 1, 31)));
    EXPECT_EQ(full[6].toDateTime(), stamp);
    EXPECT_EQ(full[7], QVariant(true));
    EXPECT_EQ(full[8].toByteArray(), blob);
    for (int c = 1; c < def.fields.size(); ++c)
        EXPECT_FALSE(read.values[1][c].isValid()) << "a NULL reads as no value, column " << c;
    EXPECT_EQ(read.values[2][5], QVariant(QDate(999, 12, 31)));

    // The plain accessors, row by row.
    QStringList texts;
    QList<qint64> numbers;
    QList<double> reals;
    QList<QByteArray> bytes;
    QList<bool> nulls;
    ASSERT_TRUE(db->readRows(SelectAll, {1}, [&](const TDbRow& row) {
        texts << row.text(1);
        numbers << row.int64(3);
        reals << row.real(4);
        bytes << row.bytes(8);
        nulls << row.isNull(2);
    }));
    EXPECT_EQ(texts, (QStringList{name, QString(), QString()}));
    EXPECT_EQ(numbers, (QList<qint64>{Q_INT64_C(9000000000), 0, 0}));
    EXPECT_EQ(reals, (QList<double>{0.1 + 0.2, 0, 0}));
    EXPECT_EQ(bytes, (QList<QByteArray>{blob, QByteArray(), QByteArray()}));
    EXPECT_EQ(nulls, (QList<bool>{false, true, true}));
}

TEST_P(RowReaderTest, BoundValuesAndFailures)
{
    for (int i = 1; i <= 5; ++i)
        ASSERT_TRUE(db->exec(u"INSERT INTO kinds (small) VALUES (?)"_s, {i * 10}));
    QList<qint64> read;
    const auto collect = [&read](const TDbRow& row) { read << row.int64(2); };
    ASSERT_TRUE(db->readRows(SelectAll, {3}, collect)) << qPrintable(db->lastError());
    EXPECT_EQ(read, (QList<qint64>{30, 40, 50}));
    read.clear();
    ASSERT_TRUE(db->readRows(SelectAll, {6}, collect));
    EXPECT_TRUE(read.isEmpty());
    // The same statement runs again from its start.
    ASSERT_TRUE(db->readRows(SelectAll, {5}, collect));
    EXPECT_EQ(read, (QList<qint64>{50}));

    EXPECT_FALSE(db->readRows(u"SELECT nothing FROM kinds"_s, {}, collect));
    EXPECT_FALSE(db->lastError().isEmpty());
    EXPECT_FALSE(db->readRows(u"SELECT * FROM nowhere"_s, {}, collect));
}

// The embedded engine keeps what it is given whatever the column (a PostgreSQL column holds only
// its own type): values of another kind than the field's read as FromSqlValue reads them.
TEST(RowReader, EmbeddedValuesOfAnotherKindThanTheField)
{
    const TestDatabase test(TEngine::SQLite);
    TDbDatabase* db = test.db();
    ASSERT_TRUE(db) << qPrintable(test.error());
    ASSERT_TRUE(db->createTable(kindsDef())) << qPrintable(db->lastError());
    ASSERT_TRUE(db->exec(u"INSERT INTO kinds (name, small, big, amount, day, stamp, flag, data) "
                         "VALUES (42, '12x', 2.5, 'much', '2026-2-03', '2026-02-03', 'yes', "
                         "'text')"_s));
    ASSERT_TRUE(db->exec(u"INSERT INTO kinds (name, small, day, data) VALUES (1.5, 9000000000, "
                         "'2026-02-30', x'00ff')"_s));
    ASSERT_TRUE(db->exec(u"INSERT INTO kinds (small, day) VALUES (-2147483648, '0000-01-01')"_s));
    ASSERT_TRUE(db->exec(u"INSERT INTO kinds (day) VALUES ('２０２６-02-03')"_s));
    const TTableDef def = kindsDef();
    bool ok = false;
    const TRead read = readAll(*db, def, &ok);
    ASSERT_TRUE(ok) << qPrintable(db->lastError());
    ASSERT_EQ(read.values.size(), 4);
    for (int r = 0; r < read.values.size(); ++r)
        for (int c = 0; c < def.fields.size(); ++c) {
            const QVariant expected = FromSqlValue(def.fields[c].type, read.stored[r][c]);
            EXPECT_EQ(read.values[r][c], expected) << "row " << r << " column " << c;
            EXPECT_EQ(read.values[r][c].typeId(), expected.typeId())
                << "row " << r << " column " << c;
        }
    EXPECT_EQ(read.values[0][1], QVariant(u"42"_s));
    EXPECT_EQ(read.values[1][1], QVariant(u"1.5"_s));
    EXPECT_EQ(read.values[1][2], QVariant(FromSqlValue(TFieldType::Int32, Q_INT64_C(9000000000))));
    EXPECT_EQ(read.values[2][2], QVariant(-2147483647 - 1));
    EXPECT_EQ(read.values[0][5].toDate(), QDate::fromString(u"2026-2-03"_s, Qt::ISODate));
}

INSTANTIATE_TEST_SUITE_P(Engines, RowReaderTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
