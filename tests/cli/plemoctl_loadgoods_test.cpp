// plemoctl load-goods: the goods lines a workbook gives, read back from the database.
#include "base/xmlinifile.h"
#include "certpage/certificatestore.h"
#include "plemoctlrun.h"
#include "spreadsheet/loadschemestore.h"
#include "spreadsheet/testworkbooks.h"
#include "storage/dbdatabase.h"
#include "storage/defaultdatabase.h"
#include "support/envguard.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Each test runs plemoctl load-goods against an embedded database in its own temporary folder,
// then checks the exit status, the printed lines and the rows read back. SetUp stores one
// certificate with one goods line, so an appending load starts its numbering at 2 and a replacing
// one at 1. load() builds the command line and stored() opens the database again to see the
// result; both depend on the folder and the certificate id that SetUp leaves behind.
class PlemoctlLoadGoods : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        // Called only for its error, so a problem with the workbooks stops the test here and not
        // in the middle of a load.
        TestWorkbookFolder(&error);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        auto db = OpenEmbeddedDatabase(home.filePath(u"database"_s), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        TCertificate certificate = NewCertificateValues(QDateTime::currentDateTime(), u"EN"_s);
        certificate.goods = {
            {u"Earlier line"_s, 5.0, QVariant(), QVariant(), QVariant(), QVariant()}};
        const TSaveResult saved = SaveCertificate(*db, certificate);
        ASSERT_TRUE(saved.ok) << qPrintable(saved.error);
        corId = saved.corId;
    }

    // The first argument must be a workbook name, so the list may not be empty. It is swapped for
    // the workbook's path, and the id and command go in front in reverse order: {invoice_a.xlsx,
    // --rows, 6-8} becomes load-goods, id, path, --rows, 6-8.
    CtlResult load(QStringList args) const
    {
        args.prepend(TestWorkbook(args.takeFirst()));
        args.prepend(QString::number(corId));
        args.prepend(u"load-goods"_s);
        return plemoctl(home.path(), args);
    }

    // A failed read gives an empty list, which the size checks in the tests catch because they
    // expect at least one line.
    QList<QVariantList> stored() const
    {
        QString error;
        auto db = OpenEmbeddedDatabase(home.filePath(u"database"_s), &error);
        EXPECT_TRUE(db) << qPrintable(error);
        return db ? LoadGoodsLines(*db, corId).value_or(QList<QVariantList>{})
                  : QList<QVariantList>{};
    }

    QTemporaryDir home;
    qint64 corId = 0;
};

TEST_F(PlemoctlLoadGoods, ColumnsAndCellsAddLinesAndPrintThem)
{
    const CtlResult result = load({u"invoice_a.xlsx"_s, u"--rows"_s, u"6-8"_s, u"--description"_s,
                                   u"C"_s, u"--weight"_s, u"F"_s, u"--unit-name"_s, u"G"_s,
                                   u"--invoice-number"_s, u"B2"_s, u"--invoice-date"_s, u"B3"_s});
    ASSERT_EQ(result.status, 0) << qPrintable(result.err);
    // The invoice number and date come from single cells, B2 and B3, and are repeated on each of
    // the three lines. The empty field after the weight is the one no option filled.
    EXPECT_EQ(result.out, u"2\tПшениця озима\t1200.5\t\tкг\tA-100\t15.03.2024\n"
                          u"3\tBarley\t800\t\tкг\tA-100\t15.03.2024\n"
                          u"4\tКукурудза\t42.25\t\tт\tA-100\t15.03.2024\n"_s);
    const QList<QVariantList> lines = stored();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0][0].toString(), u"Earlier line"_s);
    EXPECT_EQ(lines[1][0].toString(), u"Пшениця озима"_s);
    EXPECT_DOUBLE_EQ(lines[1][1].toDouble(), 1200.5);
    EXPECT_EQ(lines[3][3].toString(), u"т"_s);
    EXPECT_EQ(lines[3][4].toString(), u"A-100"_s);
    EXPECT_EQ(lines[3][5].toDate(), QDate(2024, 3, 15));
}

TEST_F(PlemoctlLoadGoods, AStoredSchemeByNameReplacingTheLines)
{
    {
        // The scheme has to be saved under the same home folder that load() hands to the command.
        EnvGuard guard("PLEMO_HOME", home.path().toUtf8());
        TLoadScheme scheme;
        // Scheme rows and columns count from zero: row 1 with column 1 is cell B2, and column 2 is
        // C.
        scheme.item(TLoadScheme::StartRow).setRow(0);
        scheme.item(TLoadScheme::EndRow).setRow(40);
        scheme.item(TLoadScheme::Description).setColumn(2);
        scheme.item(TLoadScheme::InvoiceNumber).setRow(1);
        scheme.item(TLoadScheme::InvoiceNumber).setColumn(1);
        TXmlIniFile ini;
        TLoadSchemeStore(ini).save(u"Grain"_s, scheme, false);
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The second invoice's goods start one row later; the end row is fitted to the sheet.
    const CtlResult result = load({u"invoice_b.xlsx"_s, u"--scheme"_s, u"Grain"_s, u"--replace"_s});
    ASSERT_EQ(result.status, 0) << qPrintable(result.err);
    // Numbering restarts at 1 because --replace dropped the earlier line. Fields the scheme does
    // not map stay empty.
    EXPECT_EQ(result.out, u"1\tBarley\t\t\t\tB-200\t\n2\tКукурудза\t\t\t\tB-200\t\n"_s);
    const QList<QVariantList> lines = stored();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][0].toString(), u"Barley"_s);
}

TEST_F(PlemoctlLoadGoods, AnUnreadableDateLoadsTheLinesWithoutItAndSaysWhich)
{
    // D3 of the dates workbook holds the text "not a date".
    const CtlResult result = load({u"dates1900.xlsx"_s, u"--rows"_s, u"6-7"_s, u"--description"_s,
                                   u"C"_s, u"--invoice-date"_s, u"D3"_s});
    ASSERT_EQ(result.status, 0) << qPrintable(result.err);
    EXPECT_EQ(result.out, u"2\tПшениця озима\t\t\t\t\t\n3\tBarley\t\t\t\t\t\n"_s);
    EXPECT_TRUE(result.err.contains(u"D3"_s)) << qPrintable(result.err);
    EXPECT_TRUE(result.err.contains(u"6, 7"_s)) << qPrintable(result.err);
    // The earlier line plus rows 6 and 7.
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(PlemoctlLoadGoods, RefusedLoadsChangeNothing)
{
    // Status 1 is a well-formed command that could not be carried out, status 2 a wrong
    // combination of options, answered with the usage. No scheme is saved in this test's folder,
    // so status 2 for "Grain" with --rows shows that the clash is reported ahead of the missing
    // scheme.
    const struct
    {
        QStringList args;
        int status;
        const char16_t* says;
    } cases[] = {
        {{u"invoice_a.xlsx"_s, u"--rows"_s, u"8-6"_s, u"--description"_s, u"C"_s}, 1, u"8"},
        {{u"invoice_a.xlsx"_s, u"--rows"_s, u"1-4"_s, u"--description"_s, u"C"_s}, 1, u""},
        {{u"invoice_a.xlsx"_s, u"--sheet"_s, u"3"_s, u"--rows"_s, u"6-8"_s, u"--description"_s,
          u"C"_s},
         1,
         u"3"},
        {{u"invoice_a.xlsx"_s, u"--scheme"_s, u"Missing"_s}, 1, u"Missing"},
        {{u"notes.txt"_s, u"--rows"_s, u"6-8"_s, u"--description"_s, u"C"_s}, 1, u""},
        {{u"invoice_a.xlsx"_s, u"--rows"_s, u"6-8"_s, u"--description"_s, u"C7"_s}, 1, u""},
        {{u"invoice_a.xlsx"_s, u"--rows"_s, u"6-8"_s}, 2, u"usage"},
        {{u"invoice_a.xlsx"_s, u"--scheme"_s, u"Grain"_s, u"--rows"_s, u"6-8"_s}, 2, u"usage"},
    };
    for (const auto& item : cases) {
        const CtlResult result = load(item.args);
        EXPECT_EQ(result.status, item.status) << qPrintable(item.args.join(u' '));
        EXPECT_TRUE(result.out.isEmpty()) << qPrintable(result.out);
        EXPECT_TRUE(result.err.contains(QString::fromUtf16(item.says))) << qPrintable(result.err);
        // All cases share one database, so a line added by a refused load would show here at once.
        EXPECT_EQ(stored().size(), 1) << qPrintable(item.args.join(u' '));
    }
    // A certificate that does not exist.
    const CtlResult missing =
        plemoctl(home.path(), {u"load-goods"_s, u"999"_s, TestWorkbook(u"invoice_a.xlsx"_s),
                               u"--rows"_s, u"6-8"_s, u"--description"_s, u"C"_s});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains(u"999"_s)) << qPrintable(missing.err);
}

} // namespace
