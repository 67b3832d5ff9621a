#include "base/codepage1251.h"
#include "storage/dbtable.h"
#include "storage/localaliasfiles.h"
#include "storage/patchdatabase.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TTableDef clientsDef()
{
    TTableDef def;
    def.name = u"cert_client"_s;
    def.fields = {{u"cor_cli_id"_s, TFieldType::AutoInc},
                  {u"cor_cli_name"_s, TFieldType::WideString, 300},
                  {u"code_text"_s, TFieldType::WideString, 20}};
    def.indexes = {{u"cor_cli_id"_s, {u"cor_cli_id"_s}, TIndexDups::idNone, {}},
                   {u"old_index"_s, {u"cor_cli_name"_s}, TIndexDups::idAll, {}}};
    def.defaultIndex = 0;
    return def;
}

// The structure element that describes clientsDef() exactly.
const char* const UnchangedClients =
    "<cert_client>"
    "<fields name='cor_cli_id' type='nxtAutoInc' fdUnits='0' fdDecPl='0'/>"
    "<fields name='cor_cli_name' type='nxtWideString' fdUnits='300' fdDecPl='0'/>"
    "<fields name='code_text' type='nxtWideString' fdUnits='20' fdDecPl='0'/>"
    "<i1 indexname='cor_cli_id' indexfieldnames='cor_cli_id' iddups='idNone'/>"
    "<i2 INDEXNAME='old_index' IndexFieldNames='cor_cli_name' iddups='idAll'/>"
    "</cert_client>";

} // namespace

class PatchDatabaseTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test.db()) << qPrintable(test.error());
        db = test.db();
        ASSERT_TRUE(db->createTable(clientsDef()));
        TDbTable t(db);
        ASSERT_TRUE(t.open(u"cert_client"_s));
        for (const char* code : {"42", "x7"}) {
            ASSERT_TRUE(t.append());
            t.setField(u"cor_cli_name", u"Клієнт %1"_s.arg(QLatin1StringView(code)));
            t.setField(u"code_text", QString::fromLatin1(code));
            ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
        }
    }

    void writeStructure(const QByteArray& xml)
    {
        QFile file(folder.filePath(u"version.xml"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }

    int patch(QString* error = nullptr)
    {
        return PatchDatabase(*db, files, u"CertData"_s, u"version.xml"_s, error);
    }

    bool structureFileExists() const { return QFile::exists(folder.filePath(u"version.xml"_s)); }

    TestDatabase test{GetParam()};
    TDbDatabase* db = nullptr;
    QTemporaryDir folder;
    TLocalAliasFiles files{folder.path()};
};

TEST_P(PatchDatabaseTest, NothingToDoWithoutAFile)
{
    EXPECT_EQ(patch(), 0);
    EXPECT_EQ(*db->tableDef(u"cert_client"_s), clientsDef());
}

TEST_P(PatchDatabaseTest, RootMustNameTheAliasExactly)
{
    writeStructure("<certdata>" + QByteArray(UnchangedClients).replace("old_index", "x") +
                   "</certdata>");
    QString error;
    EXPECT_EQ(patch(&error), 1);
    EXPECT_EQ(error, u"Опис структури version.xml містить неправильний кореневий вузол certdata"_s);
    EXPECT_TRUE(structureFileExists());
    EXPECT_EQ(*db->tableDef(u"cert_client"_s), clientsDef());

    writeStructure("<CertData><cert_client>");
    EXPECT_EQ(patch(&error), 1);
    EXPECT_EQ(error, u"Не вдалося завантажити опис структури з version.xml"_s);
    EXPECT_TRUE(structureFileExists());
}

TEST_P(PatchDatabaseTest, UnchangedTableIsNotTouched)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(UnchangedClients));
    int changes = -1;
    QString error;
    ASSERT_TRUE(PatchoneDataSet(doc.document_element(), *db, &error, &changes));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(db->tableExists(u"_bkp_cert_client"_s));
}

TEST_P(PatchDatabaseTest, FieldsAddedAndConvertedIndexesReplacedDataKept)
{
    writeStructure(
        "<?xml version='1.0' encoding='UTF-8'?>"
        "<CertData>"
        "<missing_table><fields name='x' type='nxtInt32'/></missing_table>"
        "<cert_client>"
        "<fields name='code_text' type='nxtInt32' fdUnits='0' fdDecPl='0'/>"
        "<fields name='cnt' type='nxtInt32' fdDefaultValue='12x'/>"
        "<fields name='big' type='nxtInt64' fdDefaultValue='9000000000'/>"
        "<fields name='rate' type='nxtDouble' fdDefaultValue='2,5'/>"
        "<fields name='note' type='nxtWideString' fdUnits='10' fdDefaultValue='нове'/>"
        "<fields name='b_true' type='nxtBoolean' fdDefaultValue='True'/>"
        "<fields name='b_t' type='nxtBoolean' fdDefaultValue='T'/>"
        "<fields name='b_false' type='nxtBoolean' fdDefaultValue='False'/>"
        "<fields name='b_one' type='nxtBoolean' fdDefaultValue='1'/>"
        "<fields name='day' type='nxtDate' fdDefaultValue='20260101'/>"
        "<i indexname='cor_cli_id' indexfieldnames='cor_cli_id' iddups='idNone'/>"
        "<i indexname='by_name' indexfieldnames='cor_cli_name;cor_cli_id' iddups='idAll' "
        "filter=\"TnxSqlFilterDescriptor.Create('cor_cli_name IS NOT NULL')\" default='1'/>"
        "</cert_client>"
        "</CertData>");
    QString error;
    ASSERT_EQ(patch(&error), 0) << qPrintable(error);
    EXPECT_FALSE(structureFileExists()) << "an applied file is removed";
    EXPECT_FALSE(db->tableExists(u"_bkp_cert_client"_s)) << "the backup is gone after success";

    const TTableDef def = *db->tableDef(u"cert_client"_s);
    EXPECT_EQ(def.field(u"code_text")->type, TFieldType::Int32);
    EXPECT_EQ(def.field(u"note")->units, 10);
    EXPECT_EQ(def.indexIndex(u"old_index"), -1) << "an index the file does not name is removed";
    ASSERT_GE(def.indexIndex(u"by_name"), 0);
    EXPECT_EQ(def.indexes[def.indexIndex(u"by_name")].filter, u"cor_cli_name is not null"_s);
    EXPECT_EQ(def.defaultIndex, 1);

    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_client"_s, u"cor_cli_id"_s));
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.field(u"cor_cli_name"), QVariant(u"Клієнт 42"_s));
    EXPECT_EQ(t.field(u"code_text"), QVariant(42)) << "text converted to a number";
    const int firstId = t.field(u"cor_cli_id").toInt();
    t.next();
    EXPECT_TRUE(t.isNull(u"code_text")) << "a value that does not convert becomes empty";
    EXPECT_TRUE(t.isNull(u"cnt")) << "defaults are for new records";

    ASSERT_TRUE(t.append());
    EXPECT_EQ(t.field(u"cnt"), QVariant(0));
    EXPECT_EQ(t.field(u"big"), QVariant(Q_INT64_C(9000000000)));
    EXPECT_EQ(t.field(u"rate").toDouble(), 2.5);
    EXPECT_EQ(t.field(u"note"), QVariant(u"нове"_s));
    EXPECT_EQ(t.field(u"b_true"), QVariant(true));
    EXPECT_EQ(t.field(u"b_t"), QVariant(true));
    EXPECT_EQ(t.field(u"b_false"), QVariant(false));
    EXPECT_EQ(t.field(u"b_one"), QVariant(false));
    EXPECT_TRUE(t.isNull(u"day")) << "dates take no constant default";
    t.setField(u"cor_cli_name", u"new"_s);
    ASSERT_TRUE(t.post()) << qPrintable(t.lastError());
    EXPECT_GT(t.field(u"cor_cli_id").toInt(), firstId + 1) << "numbering goes on";
}

TEST_P(PatchDatabaseTest, FailureKeepsTableAndFile)
{
    writeStructure("<CertData><cert_client>"
                   "<fields name='extra' type='nxtInt32'/>"
                   "<i indexname='bad' indexfieldnames='cor_cli_name' "
                   "filter=\"TnxSqlFilterDescriptor.Create('1=1; DROP TABLE cert_client')\"/>"
                   "</cert_client></CertData>");
    QString error;
    EXPECT_EQ(patch(&error), 1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(structureFileExists());
    EXPECT_EQ(*db->tableDef(u"cert_client"_s), clientsDef());
    TDbTable t(db);
    ASSERT_TRUE(t.open(u"cert_client"_s));
    EXPECT_EQ(t.recordCount(), 2);
}

// A file that fails at its second table leaves the first one unchanged too, whether the
// fault shows when the file is checked or only when the change is made.
TEST_P(PatchDatabaseTest, AllOrNothingAcrossTables)
{
    TTableDef second;
    second.name = u"second"_s;
    second.fields = {{u"v"_s, TFieldType::Int32}};
    ASSERT_TRUE(db->createTable(second)) << qPrintable(db->lastError());
    ASSERT_TRUE(db->exec(u"INSERT INTO second (v) VALUES (1), (1)"_s))
        << qPrintable(db->lastError());

    struct Case
    {
        const char* what;
        QByteArray secondTable;
    };
    const QList<Case> cases = {
        {"unknown field type", "<second><fields name='w' type='nxtNoSuchType'/></second>"},
        {"unknown duplicate mode",
         "<second><i indexname='by_v' indexfieldnames='v' iddups='idSome'/></second>"},
        {"index over a field that does not exist",
         "<second><i indexname='by_w' indexfieldnames='w' iddups='idAll'/></second>"},
        {"unique index over duplicate values",
         "<second><fields name='w' type='nxtInt32'/>"
         "<i indexname='by_v' indexfieldnames='v' iddups='idNone'/></second>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeStructure("<CertData><cert_client>"
                       "<fields name='added' type='nxtInt32'/>"
                       "<i indexname='cor_cli_id' indexfieldnames='cor_cli_id' iddups='idNone'/>"
                       "</cert_client>" +
                       c.secondTable + "</CertData>");
        QString error;
        EXPECT_EQ(patch(&error), 1);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(structureFileExists()) << "kept for the next try";
        EXPECT_EQ(*db->tableDef(u"cert_client"_s), clientsDef());
        EXPECT_EQ(*db->tableDef(u"second"_s), second);
        EXPECT_FALSE(db->tableExists(u"_bkp_cert_client"_s));
        TDbTable t(db);
        ASSERT_TRUE(t.open(u"cert_client"_s));
        EXPECT_EQ(t.recordCount(), 2);
        t.first();
        EXPECT_EQ(t.field(u"cor_cli_name"), QVariant(u"Клієнт 42"_s));
    }

    // The same file without the fault applies to both tables.
    writeStructure("<CertData><cert_client>"
                   "<fields name='added' type='nxtInt32'/>"
                   "<i indexname='cor_cli_id' indexfieldnames='cor_cli_id' iddups='idNone'/>"
                   "</cert_client><second><fields name='w' type='nxtInt32'/></second></CertData>");
    QString error;
    ASSERT_EQ(patch(&error), 0) << qPrintable(error);
    EXPECT_TRUE(db->tableDef(u"cert_client"_s)->field(u"added"));
    EXPECT_TRUE(db->tableDef(u"second"_s)->field(u"w"));
    EXPECT_FALSE(structureFileExists());
}

TEST_P(PatchDatabaseTest, Windows1251StructureFile)
{
    writeStructure(
        ToCp1251(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                 "<CertData><cert_client>"
                 "<fields name='note' type='nxtWideString' fdDefaultValue='Київ'/>"
                 "<i indexname='cor_cli_id' indexfieldnames='cor_cli_id' iddups='idNone'/>"
                 "</cert_client></CertData>"_s));
    QString error;
    ASSERT_EQ(patch(&error), 0) << qPrintable(error);
    EXPECT_EQ(db->tableDef(u"cert_client"_s)->field(u"note")->defaultValue, u"Київ"_s);
}

TEST(XmlValue, FindsNamesIgnoringCase)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<i b='2' IndexName='x' a='1'/>"));
    const TXmlAttributes attrs = SortedAttributes(doc.document_element());
    EXPECT_EQ(XmlValue(attrs, u"indexname"_s), u"x"_s);
    EXPECT_EQ(XmlValue(attrs, u"A"_s), u"1"_s);
    EXPECT_EQ(XmlValue(attrs, u"missing"_s), QString());
}

INSTANTIATE_TEST_SUITE_P(Engines, PatchDatabaseTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
