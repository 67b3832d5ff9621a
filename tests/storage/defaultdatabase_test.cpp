/*
 * Checks the reference data put into a new database, the creation of the embedded database file
 * and the CSV parser. FillDefaultDatabase runs on an empty test database, and its tables are then
 * read through read-only cursors, on both engines for the data itself and on SQLite for the
 * directory definitions. The embedded tests work in temporary folders and look at the files as
 * well as at the opened database. Filling comes before any reading, since the tables do not exist
 * until then.
 */
#include "storage/csvreader.h"
#include "storage/dbquery.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns -1 when the query fails, so a missing table cannot pass for an empty one. The table name
// is joined into the statement because a name cannot be bound as a value; callers pass fixed
// names.
int count(TDbDatabase& db, const QString& table)
{
    TDbQuery query(db);
    return query.exec(u"SELECT count(*) AS n FROM "_s + table, {}) && query.next()
               ? query.value(u"n"_s).toInt()
               : -1;
}

} // namespace

// Holds only the database for the chosen engine; the test checks for itself that it opened.
class DefaultDatabaseTest : public ::testing::TestWithParam<TEngine>
{
protected:
    TestDatabase test{GetParam()};
};

// Looks at samples and lower limits rather than whole tables, so the reference lists can grow
// without breaking it. The exact counts, such as 6 languages and 1 certificate type, do have to be
// changed along with the data.
TEST_P(DefaultDatabaseTest, NewDatabaseHoldsTheReferenceData)
{
    ASSERT_TRUE(test.db()) << qPrintable(test.error());
    TDbDatabase& db = *test.db();
    QString error;
    ASSERT_TRUE(FillDefaultDatabase(db, &error)) << qPrintable(error);

    TDbTable earth(&db);
    ASSERT_TRUE(earth.open(u"earth"_s, u"a2code"_s, true));
    EXPECT_GT(earth.recordCount(), 240);
    ASSERT_TRUE(earth.locate({u"UA"_s}));
    EXPECT_EQ(earth.field(u"NAME_EN"), QVariant(u"UKRAINE"_s));
    EXPECT_EQ(earth.field(u"NAME_RU"), QVariant(u"УКРАИНА"_s));
    EXPECT_EQ(earth.field(u"NAME_UA"), QVariant(u"УКРАЇНА"_s));
    // Both columns have to hold the same Ukrainian name.
    EXPECT_EQ(earth.field(u"NAME_UK"), earth.field(u"NAME_UA"));
    ASSERT_TRUE(earth.locate({u"EU"_s}));
    EXPECT_EQ(earth.field(u"NAME_EN"), QVariant(u"EUROPEAN UNION"_s));
    ASSERT_TRUE(earth.locate({u"EF"_s}));

    TDbTable measure(&db);
    ASSERT_TRUE(measure.open(u"measure"_s, u"code"_s, true));
    ASSERT_TRUE(measure.locate({u"166"_s}));
    EXPECT_EQ(measure.field(u"NAME"), QVariant(u"кг"_s));

    TDbTable duane(&db);
    ASSERT_TRUE(duane.open(u"duane"_s, u"code"_s, true));
    ASSERT_TRUE(duane.locate({u"UA100000"_s}));
    EXPECT_EQ(duane.field(u"rootkey"), QVariant(100));
    EXPECT_TRUE(duane.field(u"date_s").toDate().isValid());
    // An entry without an end date must be stored as null, not as an empty or distant date, for a
    // condition such as "date_f IS NULL" to find it.
    EXPECT_TRUE(duane.isNull(u"date_f"));

    EXPECT_EQ(count(db, u"language"_s), 6);
    // The table exists but starts empty; the helper would give -1 if it were missing.
    EXPECT_EQ(count(db, u"cert"_s), 0);
    EXPECT_GT(count(db, u"doc_codes"_s), 0);

    // The EUR.1 type with its templates and statement texts.
    TDbTable types(&db);
    ASSERT_TRUE(types.open(u"cert_types"_s, u"cor_type"_s, true));
    ASSERT_TRUE(types.locate({1}));
    EXPECT_TRUE(types.field(u"print_mask").toString().contains(u"<header>"_s));
    EXPECT_TRUE(types.field(u"statement_mask").toString().contains(u"<header>"_s));
    // The placeholder must be stored as it stands, not replaced by a value while the texts are
    // loaded.
    for (const char16_t* text : {u"statement_text", u"statement_eu", u"statement_pem"})
        EXPECT_TRUE(types.field(text).toString().contains(u"[=cert->order_conds=]"_s));
    EXPECT_EQ(count(db, u"cert_types"_s), 1);

    // The rich-text window's starter documents, stored as bytes.
    TDbTable masks(&db);
    ASSERT_TRUE(masks.open(u"doc_mask"_s, u"id"_s, true));
    EXPECT_EQ(masks.recordCount(), 2);
    ASSERT_TRUE(masks.locate({1}));
    EXPECT_EQ(masks.field(u"name"), QVariant(u"Супровідний лист до митниці"_s));
    // Read as bytes, so the Cyrillic word is compared in its UTF-8 form.
    const QByteArray letter = masks.field(u"file").toByteArray();
    EXPECT_TRUE(letter.contains("<rvxml>"));
    EXPECT_TRUE(letter.contains(QStringLiteral(u"Супровідний").toUtf8()));

    // Filling again changes nothing.
    const int countries = count(db, u"earth"_s);
    ASSERT_TRUE(FillDefaultDatabase(db, &error)) << qPrintable(error);
    EXPECT_EQ(count(db, u"cert_types"_s), 1);
    EXPECT_EQ(count(db, u"earth"_s), countries);
}

INSTANTIATE_TEST_SUITE_P(Engines, DefaultDatabaseTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });

TEST(ParseCsv, QuotesAndLineEnds)
{
    // Both CRLF and LF end a row, and the blank line in between yields no row. A doubled quote
    // inside quotes stands for one, so the second field reads x, "y", and a line break inside
    // quotes belongs to the field. The comma at the end of the second row adds an empty third
    // field, and the last row counts without a line end.
    const auto rows = ParseCsv(u"a,b,c\r\n1,\"x, \"\"y\"\"\",\n\n\"multi\nline\",,z"_s);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3);
    EXPECT_EQ(rows->at(0), QStringList({u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(rows->at(1), QStringList({u"1"_s, u"x, \"y\""_s, u""_s}));
    EXPECT_EQ(rows->at(2), QStringList({u"multi\nline"_s, u""_s, u"z"_s}));
    // A quote left open gives no result at all, not the rows read so far.
    EXPECT_FALSE(ParseCsv(u"a,\"open"_s));
}

// Every directory names a table of the database, and every column a field of that table.
TEST(DefaultDatabase, DirectoryDefinitionsMatchTheTables)
{
    TestDatabase test(TEngine::SQLite);
    ASSERT_TRUE(test.db()) << qPrintable(test.error());
    TDbDatabase& db = *test.db();
    QString error;
    ASSERT_TRUE(FillDefaultDatabase(db, &error)) << qPrintable(error);

    TDbTable dirs(&db);
    ASSERT_TRUE(dirs.open(u"dirlist"_s, u"id"_s, true));
    QList<int> numbers;
    for (dirs.first(); !dirs.eof(); dirs.next()) {
        const int id = dirs.field(u"id").toInt();
        numbers << id;
        const auto shown = db.tableDef(dirs.field(u"FILENAME").toString());
        // Must be fatal, because the checks below dereference the definition.
        ASSERT_TRUE(shown) << "directory " << id;
        const QString shortField = dirs.field(u"SHORTFIELD").toString();
        // The short field is optional, but if given it has to exist in the table.
        EXPECT_TRUE(shortField.isEmpty() || shown->field(shortField)) << "directory " << id;
        EXPECT_TRUE(dirs.field(u"NAME").toString().contains(u'|'));

        TDbTable columns(&db);
        ASSERT_TRUE(columns.open(u"dirfield"_s, u"ID;COLINDEX"_s, true));
        // ID is the first field of the order, so one value selects all columns of this directory,
        // sorted by COLINDEX.
        ASSERT_TRUE(columns.setRange({id}));
        // Hides the helper function of the same name inside this loop.
        int count = 0;
        for (columns.first(); !columns.eof(); columns.next(), ++count) {
            const QString field = columns.field(u"FIELDNAME").toString();
            EXPECT_TRUE(shown->field(field))
                << "directory " << id << " field " << qPrintable(field);
            EXPECT_TRUE(columns.field(u"CAPTION").toString().contains(u'|'));
        }
        EXPECT_GE(count, 2) << "directory " << id;
    }
    // The cursor runs in id order, so the list is ascending. A directory added to the data has to
    // be added here too.
    EXPECT_EQ(numbers, QList<int>({100, 200, 300, 400, 700, 800, 900}));

    TDbTable clients(&db);
    ASSERT_TRUE(clients.open(u"dirlist"_s, u"id"_s, true));
    ASSERT_TRUE(clients.locate({200}));
    EXPECT_EQ(clients.field(u"ISACTIVE"), QVariant(false)) << "clients are deleted with a check";
}

// What a program stopped during the first creation leaves behind, and the start after it.
TEST(EmbeddedDatabase, NextStartWorksAfterAnInterruptedCreation)
{
    struct Leftover
    {
        const char* what;
        QString file; // under the folder; holds only the dictionary, as a stop right after
                      // opening leaves it
        bool staleLock;
    };
    const QList<Leftover> cases = {
        {"a half-made new file and the lock of the stopped creator", u"certdata.db.new"_s, true},
        {"a half-made database in place (earlier versions)", u"certdata.db"_s, false},
    };
    // Every case gets its own temporary folder, so nothing left by one can affect the next.
    for (const Leftover& leftover : cases) {
        SCOPED_TRACE(leftover.what);
        QTemporaryDir folder;
        {
            QString error;
            // The database is closed again at the end of this block, before the next start tries
            // to use the folder.
            auto partial = TDbDatabase::OpenSqlite(folder.filePath(leftover.file), &error);
            ASSERT_TRUE(partial) << qPrintable(error);
        }
        if (leftover.staleLock) {
            QFile lock(EmbeddedDatabaseFile(folder.path()) + u".lock"_s);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            // The last line is the name of this machine, so the lock looks as if it had been left
            // by a program on the same computer.
            lock.write("999999999\nplemoctl\n" + QSysInfo::machineHostName().toUtf8() + '\n');
        }
        QString error;
        auto db = OpenEmbeddedDatabase(folder.path(), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        EXPECT_TRUE(db->tableExists(u"cert"_s));
        // An opened file is not enough: the leftover held only the dictionary, so a full country
        // table proves that the filling was done.
        EXPECT_GT(count(*db, u"earth"_s), 240);
        // Applies to both cases: whether it was there before or made during this start, the
        // temporary name has to be gone.
        EXPECT_FALSE(QFile::exists(folder.filePath(u"certdata.db.new"_s)));
    }
}

TEST(EmbeddedDatabase, NewFileAppearsOnlyComplete)
{
    QTemporaryDir folder;
    QString error;
    // The subfolder does not exist yet, so opening has to create it as well.
    auto db = OpenEmbeddedDatabase(folder.filePath(u"database"_s), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    const QStringList files = QDir(folder.filePath(u"database"_s)).entryList(QDir::Files);
    EXPECT_TRUE(files.contains(u"certdata.db"_s)) << qPrintable(files.join(u' '));
    // Compares the start of the name, so that companion files of the temporary database are caught
    // too. The folder is listed while the database is open, hence other files beside it are
    // accepted.
    for (const QString& name : files)
        EXPECT_FALSE(name.startsWith(u"certdata.db.new"_s)) << qPrintable(name);
    EXPECT_TRUE(HasCertificateRegister(*db));
}
