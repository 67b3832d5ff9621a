/*
 * Checks how workbooks are read into TWorkbook from xlsx, xls and ods files: texts, dates, merged
 * areas, cached formula results, size limits and the reasons given for refused files. Most files
 * are generated once into a temporary folder and reached through the WorkbookFiles fixture; a few
 * ready-made ones lie in the data folder beside the generator script. Two parameterized suites run
 * the same checks on several formats, with a flag for what a format does not deliver. One of them
 * goes on to build a goods import from the cells, and the last tests cover serial dates, number
 * texts and the package reader without a workbook file.
 */
#include "spreadsheet/loadscheme.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/workbookreaders.h"
#include "testworkbooks.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Qt::Literals::StringLiterals;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__, which is
// tested where it is needed. The two conditions are nested because a compiler without
// __has_feature could not parse a call to it in the same line.
#define PLEMO_TEST_ASAN 1
#endif
#endif
#ifndef PLEMO_TEST_ASAN
// Always defined, as 0 or 1, so it can stand in a plain #if.
#define PLEMO_TEST_ASAN 0
#endif

namespace {

// Base for the tests on generated files. DatedWorkbook builds on it as well, so the setup runs for
// both suites, but the folder is made only once per process.
class WorkbookFiles : public ::testing::Test
{
protected:
    // Runs before the first test of a suite and reports the writer's reason once, where otherwise
    // each test would fail on a file that is not there.
    static void SetUpTestSuite()
    {
        QString error;
        TestWorkbookFolder(&error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Gives null when the file is refused. The caller's error is overwritten on success too, so a
    // variable used for several files keeps no old reason.
    static std::unique_ptr<TWorkbook> open(const QString& name, QString* error = nullptr)
    {
        QString reason;
        auto book = TWorkbook::open(TestWorkbook(name), &reason);
        if (error)
            *error = reason;
        return book;
    }
};

struct DatedBook
{
    const char* file;
    TDateSystem system;
    bool keepsMerges; // FreeXL reports no merged areas
};

// Adds only the parameter interface, because WorkbookFiles already derives from ::testing::Test
// and TestWithParam would bring in that base a second time.
class DatedWorkbook : public WorkbookFiles, public ::testing::WithParamInterface<DatedBook>
{
};

// The four files hold the same invoice, and the expected days are the same for both date systems,
// so a serial number read with the wrong system would show up as a wrong day.
TEST_P(DatedWorkbook, ReadsSheetsTextsAndDates)
{
    QString error;
    const auto book = open(QString::fromUtf8(GetParam().file), &error);
    // ASSERT and not EXPECT, since the lines below dereference book.
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->dateSystem, GetParam().system);
    ASSERT_EQ(book->sheetCount(), 3);
    EXPECT_EQ(book->sheet(0)->name, u"Invoice"_s);
    EXPECT_EQ(book->sheet(1)->name, u"Накладна"_s);
    EXPECT_EQ(book->sheet(2)->name, u"Empty"_s);

    // Invoice number and date, goods rows 6 to 8 (0-based 5 to 7).
    EXPECT_EQ(book->cellText(0, 1, 1), u"INV-7"_s);
    // The arguments are sheet, row and column, so this is cell B3.
    EXPECT_EQ(book->cellDate(0, 2, 1), QDate(2024, 3, 15));
    EXPECT_EQ(book->cellText(0, 2, 1), u"15.03.2024"_s);
    // The text keeps the time of day, while cellDate of the same cell gives only the day.
    EXPECT_EQ(book->cellText(0, 0, 3), u"15.03.2024 12:30"_s);
    EXPECT_EQ(book->cellDate(0, 0, 3), QDate(2024, 3, 15));
    EXPECT_EQ(book->cellDate(0, 1, 3), QDate(2000, 12, 31));
    QDate date;
    // readDate tells a cell that holds something other than a date from one that holds nothing,
    // such as row index 40, far below the data.
    EXPECT_EQ(book->readDate(0, 2, 3, &date), TWorkbook::TDateRead::NotDate);
    EXPECT_EQ(book->readDate(0, 40, 3, &date), TWorkbook::TDateRead::Empty);
    // A date held as text in the program's own form is a date.
    EXPECT_EQ(book->cellDate(0, 3, 3), QDate(2024, 4, 5));
    EXPECT_EQ(book->cellText(0, 5, 2), u"Пшениця озима"_s);
    EXPECT_EQ(book->cellText(0, 5, 5), u"1200.5"_s);
    EXPECT_EQ(book->cellText(0, 6, 5), u"800"_s);
    EXPECT_EQ(book->cellText(0, 7, 6), u"т"_s);

    // Merged area H6:J7: the value sits in its first cell only.
    EXPECT_EQ(book->cellText(0, 5, 7), u"merged"_s);
    // In Qt a null QString equals an empty one, so this accepts either.
    EXPECT_EQ(book->cellText(0, 5, 8), QString());
    EXPECT_EQ(book->cellText(0, 6, 7), QString());
    if (GetParam().keepsMerges) {
        // Checked with ASSERT because front() of an empty list is undefined.
        ASSERT_EQ(book->sheet(0)->merged.size(), 1u);
        // The order is first row, first column, last row, last column: H6:J7 gives rows 5 to 6 and
        // columns 7 to 9.
        EXPECT_EQ(book->sheet(0)->merged.front(), (TCellRange{5, 7, 6, 9}));
    }
    EXPECT_EQ(book->sheet(0)->usedRange.lastRow, 7);

    EXPECT_EQ(book->cellText(1, 0, 0), u"Опис товару"_s);
    EXPECT_TRUE(book->sheet(2)->usedRange.isEmpty());
    EXPECT_EQ(book->cellText(2, 0, 0), QString());
    EXPECT_EQ(book->cellText(7, 0, 0), QString()); // no such sheet
}

// Both formats are paired with both date systems; only the .xls files skip the check of merged
// areas.
INSTANTIATE_TEST_SUITE_P(Formats, DatedWorkbook,
                         ::testing::Values(DatedBook{"dates1900.xlsx", TDateSystem::Days1900, true},
                                           DatedBook{"dates1904.xlsx", TDateSystem::Days1904, true},
                                           DatedBook{"dates1900.xls", TDateSystem::Days1900, false},
                                           DatedBook{"dates1904.xls", TDateSystem::Days1904,
                                                     false}));

// Nothing is calculated here: the results stored in the file are expected, one number, one text
// and one error.
TEST_F(WorkbookFiles, FormulasGiveTheirCachedResults)
{
    QString error;
    const auto book = open(u"formulas.xlsx"_s, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->cellText(0, 0, 1), u"42"_s);
    EXPECT_EQ(book->cellText(0, 0, 2), u"invoice"_s);
    EXPECT_EQ(book->sheet(0)->cell(0, 3).kind, TCellValue::Kind::Error);
    // Only the leading # is checked, the sign that Excel error texts such as #DIV/0! begin with.
    EXPECT_TRUE(book->cellText(0, 0, 3).startsWith(u'#'));
}

TEST_F(WorkbookFiles, AMillionRowSheetOpensWhole)
{
    QString error;
    const auto book = open(u"million.xlsx"_s, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->sheet(0)->usedRange, (TCellRange{0, 0, 999999, 0}));
    // The last cell holds its own row number, so a lost or shifted row would change the text.
    EXPECT_EQ(book->cellText(0, 999999, 0), u"1000000"_s);
}

TEST_F(WorkbookFiles, BadFilesGiveAReasonAndNoWorkbook)
{
    // Each file has its exact reason, in Russian and Ukrainian with a bar between them, compared
    // before a language is picked. The declared giant counts 20 × 65536 × 256 = 335544320 cells
    // against a limit of 8000000; LL keeps the product in 64 bits.
    const struct
    {
        const char* file;
        QString reason;
    } cases[] = {
        {"bomb.xlsx", WorkbookTooLargeText()},
        {"corrupt.xlsx", WorkbookCorruptText()},
        {"corrupt.xls", WorkbookCorruptText()},
        {"truncated.xls", WorkbookCorruptText()},
        // Counted from the records before FreeXL allocates: 20 sheets of 65 536 × 256.
        {"declared_giant.xls", TooManyCellsText(20LL * 65536 * 256, 8'000'000, u"1"_s)},
        {"many_sheets.xls", TooManySheetsText(300, 255)},
        // Counted from the workbook part before liborcus makes a sheet.
        {"many_sheets.xlsx", TooManySheetsText(2000, 255)},
        {"many_tables.ods", TooManySheetsText(2000, 255)},
        {"notes.txt", u"Файл не является книгой Excel или OpenDocument|"
                      u"Файл не є книгою Excel або OpenDocument"_s},
        {"missing.xlsx", u"Не удалось открыть файл %1|Не вдалося відкрити файл %1"_s.replace(
                             u"%1"_s, TestWorkbook(u"missing.xlsx"_s))},
    };
    for (const auto& item : cases) {
        QString error;
        // EXPECT lets the loop go on to the remaining files after a failure, and the file name in
        // the message tells which one it was.
        EXPECT_FALSE(open(QString::fromUtf8(item.file), &error)) << item.file;
        EXPECT_EQ(error, item.reason) << item.file;
    }
}

TEST_F(WorkbookFiles, CellsPastTheLastNamedColumnAreLeftOut)
{
    QString error;
    const auto book = open(u"wide.xlsx"_s, &error);
    ASSERT_TRUE(book) << error.toStdString();
    EXPECT_EQ(book->cellText(0, 0, 0), u"left"_s);
    EXPECT_EQ(book->cellText(0, 1, 1), u"kept"_s);
    // Index 1 is column B: the cells left out must not widen the used range either.
    EXPECT_EQ(book->sheet(0)->usedRange.lastColumn, 1);
    // A workbook of as many sheets as allowed opens too.
    EXPECT_TRUE(open(u"sheets255.xlsx"_s, &error)) << error.toStdString();
}

TEST_F(WorkbookFiles, AnArchiveThatUnderstatesItsSizesDoesNotOverrun)
{
    // Whatever the reader makes of it, it must come back (ASan checks the buffers).
    QString error;
    const auto book = open(u"lying.xlsx"_s, &error);
    // Both outcomes pass, but a refusal without a reason does not.
    EXPECT_TRUE(book || !error.isEmpty());
}

// Path of a ready-made file in the data folder beside make_workbooks.py. These files are not
// written by the script, so they do not go through TestWorkbook().
QString fixture(const QString& name)
{
    return QFileInfo(QString::fromUtf8(BuildPaths::makeWorkbooks)).absolutePath() + u"/data/"_s +
           name;
}

struct OfficeBook
{
    const char* file;
    bool numberFormats; // FreeXL gives no number formats: .xls shows plain values
};

// Does not derive from WorkbookFiles, since its files come from fixture() and need no generated
// folder.
class OfficeWorkbook : public ::testing::TestWithParam<OfficeBook>
{
};

// An invoice saved by LibreOffice Calc and by Gnumeric in their own writers: a code with
// leading zeros (a number formatted "00000", and a text), grouped weights, a date in the
// sheet's own format, a date held as text, two sheets.
TEST_P(OfficeWorkbook, ShowsCellsAsTheSheetDoes)
{
    QString error;
    const auto book = TWorkbook::open(fixture(QString::fromUtf8(GetParam().file)), &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->sheetCount(), 2);
    EXPECT_EQ(book->sheet(0)->name, u"Invoice"_s);
    EXPECT_EQ(book->sheet(1)->name, u"Packing"_s);
    // Picks the expected text where the formats differ: the number 123 formatted "00000" shows as
    // 00123, or as 123 when the reader gets no format.
    const bool formats = GetParam().numberFormats;
    EXPECT_EQ(book->cellText(0, 0, 1), u"0042-UA"_s);
    EXPECT_EQ(book->cellText(0, 4, 1), formats ? u"00123"_s : u"123"_s);
    // This code is stored as text, so its zeros remain in every format.
    EXPECT_EQ(book->cellText(0, 5, 1), u"00456"_s);
    EXPECT_EQ(book->cellText(0, 6, 1), formats ? u"00007"_s : u"7"_s);
    EXPECT_EQ(book->cellText(0, 4, 3), formats ? u"1,234.50"_s : u"1234.5"_s);
    // cellValueText leaves out the number format, so it gives 1234.5 even where cellText shows
    // 1,234.50.
    EXPECT_EQ(book->cellValueText(0, 4, 3), u"1234.5"_s);
    EXPECT_EQ(book->cellText(0, 4, 2), u"Пшениця озима"_s);
    EXPECT_EQ(book->cellDate(0, 1, 1), QDate(2025, 6, 2));
    EXPECT_EQ(book->cellText(0, 1, 1), formats ? u"02/06/2025"_s : u"02.06.2025"_s);
    // The place for the date may be null when only the kind of answer matters.
    EXPECT_EQ(book->readDate(0, 2, 1, nullptr), TWorkbook::TDateRead::NotDate);
    EXPECT_EQ(book->cellText(1, 0, 1), u"20"_s);

    // Loaded by a scheme: codes as shown, weights as values, the date as a date.
    TLoadScheme scheme;
    // Row indexes 4 to 6 are the sheet rows 5 to 7. The invoice number and date need both a row
    // and a column, as each is a single cell, B1 and B2.
    scheme.item(TLoadScheme::StartRow).setRow(4);
    scheme.item(TLoadScheme::EndRow).setRow(6);
    scheme.item(TLoadScheme::Description).setColumn(1);
    scheme.item(TLoadScheme::GrossWeight).setColumn(3);
    scheme.item(TLoadScheme::InvoiceNumber).setRow(0);
    scheme.item(TLoadScheme::InvoiceNumber).setColumn(1);
    scheme.item(TLoadScheme::InvoiceDate).setRow(1);
    scheme.item(TLoadScheme::InvoiceDate).setColumn(1);
    const TGoodsImport result = BuildGoodsImport(*book, 0, scheme, false);
    ASSERT_EQ(result.result, TGoodsImport::Result::Loaded) << result.message.toStdString();
    // Descriptions are taken as the sheet shows them, because a code would lose its leading zeros
    // as a plain number. Weights go in without grouping, and the date goes in the program's own
    // form even where the sheet shows 02/06/2025.
    EXPECT_TRUE(result.document.contains(formats ? "<value>00123</value>" : "<value>123</value>"))
        << result.document.toStdString();
    EXPECT_TRUE(result.document.contains("<value>1234.5</value>"));
    EXPECT_TRUE(result.document.contains("<value>02.06.2025</value>"));
    EXPECT_TRUE(result.undatedRows.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Suites, OfficeWorkbook,
                         ::testing::Values(OfficeBook{"libreoffice_invoice.xlsx", true},
                                           OfficeBook{"libreoffice_invoice.ods", true},
                                           OfficeBook{"libreoffice_invoice.xls", false},
                                           OfficeBook{"gnumeric_invoice.xlsx", true},
                                           OfficeBook{"gnumeric_invoice.ods", true},
                                           OfficeBook{"gnumeric_invoice.xls", false}));

TEST_F(WorkbookFiles, AFileThatBreaksFreeXlIsRefusedAndTheProgramGoesOn)
{
    // Found by fuzzing: FreeXL 1.0.6 writes below a stack buffer in its character
    // conversion. It happens in the reader process; here only its refusal arrives.
    const QString file = fixture(u"freexl_iconv_underflow.xls"_s);
    // A missing file would also give no workbook and could pass for the refusal expected below.
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    QString error;
    const auto book = TWorkbook::open(file, &error);
#if defined(__SANITIZE_ADDRESS__) || PLEMO_TEST_ASAN
    // The sanitizer stops the reader at the fault.
    EXPECT_FALSE(book);
    // Only the beginning is compared, so the rest of the message may vary.
    EXPECT_TRUE(error.startsWith(u"Файл .xls не удалось прочитать"_s)) << error.toStdString();
#else
    // Without the sanitizer the outcome is not fixed: a workbook or a reason will do, but not
    // neither.
    EXPECT_TRUE(book || !error.isEmpty());
#endif
    // The program's own reading still works after it.
    EXPECT_TRUE(open(u"dates1900.xls"_s));
}

// In the 1900 system serial 60 is 29 February 1900, a day that never existed, so 59 is 28 February
// and 61 is 1 March. The two systems lie 1462 days apart: 43904 + 1462 = 45366, and both stand for
// 15 March 2024.
TEST(SerialDates, BothDateSystems)
{
    const struct
    {
        double serial;
        TDateSystem system;
        QDate day;
    } cases[] = {
        {1, TDateSystem::Days1900, {1900, 1, 1}},
        {59, TDateSystem::Days1900, {1900, 2, 28}},
        {61, TDateSystem::Days1900, {1900, 3, 1}},
        {36892, TDateSystem::Days1900, {2001, 1, 1}},
        {45366.5, TDateSystem::Days1900, {2024, 3, 15}},
        {0, TDateSystem::Days1904, {1904, 1, 1}},
        {43904, TDateSystem::Days1904, {2024, 3, 15}},
    };
    for (const auto& item : cases) {
        const auto julian = SerialToJulian(item.serial, item.system);
        ASSERT_TRUE(julian) << item.serial;
        // The cast cuts off the time of day, so 45366.5 still gives 15 March.
        EXPECT_EQ(QDate::fromJulianDay(qint64(*julian)), item.day) << item.serial;
    }
    // A negative serial and one far beyond the calendar give no value instead of a wrong day.
    EXPECT_FALSE(SerialToJulian(-1, TDateSystem::Days1900));
    EXPECT_FALSE(SerialToJulian(1e12, TDateSystem::Days1900));
}

// A number's value text is what Qt writes with 15 significant digits, whichever way it is
// made: fractions, whole numbers with and without trailing zeros, tiny and huge values.
TEST(CellValues, NumberTextIsQtsFifteenDigits)
{
    // Many of these sit where the notation changes: with 15 digits 0.0001 and 999999999999999 are
    // written out, while 0.00001 and 1e15 take an exponent. 0.1 + 0.2 must come out as 0.3.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  12.5,
                                  0.1 + 0.2,
                                  1.0 / 3,
                                  100.0,
                                  10000.0,
                                  100000.0,
                                  1e6,
                                  1234500000.0,
                                  1e15,
                                  1e16,
                                  1e21,
                                  123456789012345678.0,
                                  0.001,
                                  0.0001,
                                  0.00012,
                                  0.00001,
                                  1.5e-7,
                                  -2.75e-5,
                                  999999999999999.0,
                                  9.99999999999999e14,
                                  2.5e300,
                                  5e-324,
                                  1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // Steps of 7.3 avoid round powers of ten; 28 scales with 5 bases add 140 more values.
    for (double scale = 1e-6; scale < 1e18; scale *= 7.3)
        for (const double base : {1.0, 1.25, 3.14159265358979, 42.0, 1000.0})
            values.push_back(base * scale);
    for (const double value : values) {
        TCellValue cell;
        cell.kind = TCellValue::Kind::Number;
        cell.number = value;
        // Texts are compared, not numbers, so the NaN case works too, although NaN never equals
        // itself.
        EXPECT_EQ(CellValueText(cell), QString::number(value, 'g', 15)) << value;
    }
}

// The bytes begin with the signature of a zip entry but end right after it, so the signature alone
// must not be enough. The space in the literal also ends the \x04 escape.
TEST(WorkbookPackage, RefusesWhatIsNotAnArchive)
{
    QString error;
    TWorkbookPackage package;
    EXPECT_FALSE(ReadWorkbookPackage(QByteArray("PK\x03\x04 short"), &package, &error));
    EXPECT_EQ(error, WorkbookCorruptText());
}

} // namespace
