/*
 * Tests the way from spreadsheet rows to goods lines. A scheme says which rows, columns and cells
 * hold which value, BuildGoodsImport reads a sheet by it into an XML document, and
 * AppendImportedGoods turns that document into the editor's lists of values. Further tests cover
 * how places are typed, stored in an ini file and picked through the chooser. Rows and columns are
 * 0-based inside a scheme, while the helper that builds schemes here takes rows counted from 1, so
 * both kinds of number stand side by side in the expectations.
 */
#include "base/shortdate.h"
#include "base/xmlinifile.h"
#include "certpage/importedgoods.h"
#include "spreadsheet/loadscheme.h"
#include "spreadsheet/loadschemestore.h"
#include "spreadsheet/schemechooser.h"
#include "spreadsheet/workbook.h"
#include "support/envguard.h"
#include "testworkbooks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The letters have no zero digit: after Z (25) comes AA (26), so AB is 1 * 26 + 1 = 27 and ZZ is
// 26 * 26 + 25 = 701. Two letters are the limit, which is why 702 gives an empty string and AAA
// gives -1.
TEST(ColumnLetters, BothWays)
{
    const struct
    {
        int column;
        const char16_t* letters;
    } cases[] = {{0, u"A"},   {25, u"Z"},  {26, u"AA"}, {27, u"AB"},
                 {51, u"AZ"}, {52, u"BA"}, {701, u"ZZ"}};
    for (const auto& item : cases) {
        EXPECT_EQ(ColumnLetters(item.column), QString::fromUtf16(item.letters));
        EXPECT_EQ(ColumnFromLetters(QString::fromUtf16(item.letters)), item.column);
    }
    EXPECT_EQ(ColumnLetters(702), QString());
    EXPECT_EQ(ColumnLetters(-1), QString());
    EXPECT_EQ(ColumnFromLetters(u"ab"), 27);
    // Ж is a letter too, so this also checks that the parser accepts Latin letters alone. The
    // empty text matters beyond this test: schemeOf relies on it giving -1 for a column left out.
    for (const char16_t* bad : {u"", u"AAA", u"A1", u"Ж", u"1"})
        EXPECT_EQ(ColumnFromLetters(QString::fromUtf16(bad)), -1)
            << QString::fromUtf16(bad).toStdString();
}

TEST(LoadXlsItem, DisplayAndStoredLines)
{
    TLoadScheme scheme;
    scheme.item(TLoadScheme::StartRow).setRow(9);
    scheme.item(TLoadScheme::GrossWeight).setColumn(5);
    scheme.item(TLoadScheme::InvoiceNumber).setRow(3);
    scheme.item(TLoadScheme::InvoiceNumber).setColumn(1);
    EXPECT_EQ(scheme.item(TLoadScheme::StartRow).displayValue(), u"10"_s);
    EXPECT_EQ(scheme.item(TLoadScheme::GrossWeight).displayValue(), u"F"_s);
    EXPECT_EQ(scheme.item(TLoadScheme::InvoiceNumber).displayValue(), u"B4"_s);
    // The stored line keeps the 0-based numbers: 5 is the column shown as F, and -1 is the row
    // that was not set for this item.
    EXPECT_EQ(scheme.item(TLoadScheme::GrossWeight).line(), u"4;5;-1;1;0;0;0"_s);

    TLoadScheme back;
    back.readLines(scheme.lines());
    EXPECT_EQ(back.lines(), scheme.lines());
    // A line that cannot be read must leave the existing binding as it was, so the column is still
    // 5 afterwards.
    back.readLines({u"4;junk"_s, u"9;1;1;1;0;0;0"_s});
    EXPECT_EQ(back.item(TLoadScheme::GrossWeight).column, 5);
}

TEST(LoadXlsItem, TypedValues)
{
    // The sheet's last row is 40 (0-based), so rows go up to 41.
    const struct
    {
        // The item decides how the text is read: as a row, as a column or as a cell with both. -1
        // stands for a part that is not set. Row 500 is cut to index 40 and shown as 41, while 0
        // and an empty text fall back to the first row. "1-2" loses its dash and reads as 12,
        // index 11. A cell typed as C gets row 1, but one typed as 7 has no column, so it keeps
        // row index 6 and stays unused.
        int item;
        const char16_t* typed;
        const char16_t* shown;
        int row;
        int column;
        bool used;
    } cases[] = {
        {TLoadScheme::StartRow, u"10", u"10", 9, -1, true},
        {TLoadScheme::StartRow, u"0", u"1", 0, -1, true},
        {TLoadScheme::StartRow, u"", u"1", 0, -1, true},
        {TLoadScheme::StartRow, u"500", u"41", 40, -1, true},
        {TLoadScheme::EndRow, u"1-2", u"12", 11, -1, true},
        {TLoadScheme::InvoiceNumber, u"B4", u"B4", 3, 1, true},
        {TLoadScheme::InvoiceNumber, u"ab12", u"AB12", 11, 27, true},
        {TLoadScheme::InvoiceNumber, u"C", u"C1", 0, 2, true},
        {TLoadScheme::InvoiceDate, u"", u"", -1, -1, false},
        {TLoadScheme::InvoiceDate, u"7", u"", 6, -1, false},
        {TLoadScheme::Description, u"f", u"F", -1, 5, true},
        {TLoadScheme::Description, u"ZZ", u"ZZ", -1, 701, true},
        {TLoadScheme::UnitCode, u"ABC", u"", -1, -1, false},
        {TLoadScheme::UnitName, u"Ж", u"", -1, -1, false},
    };
    for (const auto& c : cases) {
        // A fresh scheme for each case keeps an earlier row or column from leaking into the next
        // expectation.
        TLoadScheme scheme;
        TLoadXlsItem& it = scheme.item(c.item);
        it.setTypedValue(QString::fromUtf16(c.typed), 40);
        const std::string label = QString::fromUtf16(c.typed).toStdString();
        EXPECT_EQ(it.displayValue(), QString::fromUtf16(c.shown)) << label;
        EXPECT_EQ(it.row, c.row) << label;
        EXPECT_EQ(it.column, c.column) << label;
        EXPECT_EQ(it.used, c.used) << label;
    }
    // The filter passes more than letters and digits: the underscore and the tab stay, while the
    // space, the dash, Ж and the brace written as \x7b are dropped.
    EXPECT_EQ(FilterTypedValue(u"a1 -Ж_\x7b\t"_s), u"a1_\t"_s);
}

class GoodsImport : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The workbooks are asked for once before the suite's tests, so a failure to provide them
        // is reported here with its own message.
        QString error;
        TestWorkbookFolder(&error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    static std::unique_ptr<TWorkbook> open(const char* name)
    {
        QString error;
        auto book = TWorkbook::open(TestWorkbook(QString::fromUtf8(name)), &error);
        // ASSERT_TRUE needs a function returning void, so a failed open is merely recorded here
        // and a null pointer is returned. Callers must check the book before they use it.
        EXPECT_TRUE(book) << error.toStdString();
        return book;
    }
};

// A scheme from item places: rows are 1-based as the user sees them, -1 leaves one out.
struct Places
{
    // The cases fill these fields by position, so their order is part of the tests: {6, 7, u"C",
    // u"F", u"G", u"B2", u"B3"} is start, end, description, weight, unit name, number and date.
    // The unit code has no field here and is set on the scheme directly where a test needs it.
    int start = 6;
    int end = 8;
    const char16_t* description = u"C";
    const char16_t* weight = u"";
    const char16_t* unitName = u"";
    const char16_t* number = u""; // cell
    const char16_t* date = u"";   // cell
};

// Takes one column letter followed by a 1-based row, so B2 becomes column 1 and row 1. Places must
// stay within columns A to Z, because the text is cut after its first character. An empty text
// leaves the item unbound.
void setCell(TLoadXlsItem& item, const char16_t* place)
{
    const QString text = QString::fromUtf16(place);
    if (text.isEmpty())
        return;
    item.setColumn(ColumnFromLetters(text.left(1)));
    item.setRow(text.mid(1).toInt() - 1);
}

// A start of 0 becomes row -1 and an empty column text becomes column -1. Both count as not set,
// which the "no start row" and "nothing chosen" cases depend on.
TLoadScheme schemeOf(const Places& places)
{
    TLoadScheme scheme;
    scheme.item(TLoadScheme::StartRow).setRow(places.start - 1);
    scheme.item(TLoadScheme::EndRow).setRow(places.end - 1);
    scheme.item(TLoadScheme::Description).setColumn(ColumnFromLetters(places.description));
    scheme.item(TLoadScheme::GrossWeight).setColumn(ColumnFromLetters(places.weight));
    scheme.item(TLoadScheme::UnitName).setColumn(ColumnFromLetters(places.unitName));
    setCell(scheme.item(TLoadScheme::InvoiceNumber), places.number);
    setCell(scheme.item(TLoadScheme::InvoiceDate), places.date);
    return scheme;
}

// The goods lines the editor makes of a result, each as "description/weight/.../date".
QStringList editorLines(const QByteArray& document)
{
    QList<QVariantList> lines;
    EXPECT_TRUE(AppendImportedGoods(document, lines));
    QStringList result;
    for (const QVariantList& line : lines) {
        QStringList values;
        // A date is spelt by hand as 15.03.2024, since QVariant's own text for it would be
        // 2024-03-15. Missing values turn into empty text, so a line with a description alone
        // reads "Barley/////": six values, five slashes.
        for (const QVariant& value : line)
            values << (value.typeId() == QMetaType::QDate ? ShortDateText(value.toDate())
                                                          : value.toString());
        result << values.join(u'/');
    }
    return result;
}

TEST_F(GoodsImport, SchemesAgainstTheInvoiceSheet)
{
    using R = TGoodsImport::Result;
    // The third place of each expected line is the unit code, which no case binds, hence the
    // double slash in "1200.5//кг". The results without lines differ in cause: Refused is a range
    // that runs backwards, NothingChosen lacks a start row or a goods column, and NoLines had a
    // valid scheme but found no goods values. Invoice number and date do not make a line by
    // themselves, as rows 1 to 5 show.
    const struct
    {
        const char* what;
        Places places;
        R result;
        QStringList lines;
    } cases[] = {
        {"description only",
         {6, 8, u"C"},
         R::Loaded,
         {u"Пшениця озима/////"_s, u"Barley/////"_s, u"Кукурудза/////"_s}},
        {"weight, unit name, invoice number and date",
         {6, 7, u"C", u"F", u"G", u"B2", u"B3"},
         R::Loaded,
         {u"Пшениця озима/1200.5//кг/INV-7/15.03.2024"_s, u"Barley/800//кг/INV-7/15.03.2024"_s}},
        {"date of 31.12.2000 is not sent",
         {8, 8, u"C", u"", u"", u"B2", u"D2"},
         R::Loaded,
         {u"Кукурудза////INV-7/"_s}},
        {"rows without goods give no lines despite invoice values",
         {1, 5, u"C", u"", u"", u"B2", u"B3"},
         R::NoLines,
         {}},
        {"date cell holding text loads the lines without a date",
         {6, 7, u"C", u"", u"", u"B2", u"D3"},
         R::Loaded,
         {u"Пшениця озима////INV-7/"_s, u"Barley////INV-7/"_s}},
        {"a column past the used range gives empty values",
         {6, 8, u"C", u"K"},
         R::Loaded,
         {u"Пшениця озима/////"_s, u"Barley/////"_s, u"Кукурудза/////"_s}},
        {"only a column past the used range gives no lines", {6, 8, u"K"}, R::NoLines, {}},
        {"end row before start row", {8, 6, u"C"}, R::Refused, {}},
        {"no start row", {0, 8, u"C"}, R::NothingChosen, {}},
        {"nothing chosen", {6, 8, u""}, R::NothingChosen, {}},
    };
    const auto book = open("dates1900.xlsx");
    ASSERT_TRUE(book);
    for (const auto& item : cases) {
        const TGoodsImport result = BuildGoodsImport(*book, 0, schemeOf(item.places), false);
        EXPECT_EQ(result.result, item.result) << item.what;
        if (item.result == R::Refused) {
            EXPECT_FALSE(result.message.isEmpty()) << item.what;
        }
        // The document is read for Loaded alone; the empty lists given for the other results are
        // placeholders and are not compared.
        if (item.result == R::Loaded) {
            EXPECT_EQ(editorLines(result.document), item.lines) << item.what;
        }
        // Only the unreadable date lists rows.
        const bool textDate = QString::fromUtf16(item.places.date) == u"D3";
        // These rows are counted from 1 as the user sees them, so they match the 6 and 7 of the
        // case and not the scheme's 5 and 6. The date of 31.12.2000 in D2 is also left out of its
        // line, yet it must give neither rows nor a notice.
        const QList<int> undated = textDate ? QList<int>{6, 7} : QList<int>{};
        EXPECT_EQ(result.undatedRows, undated) << item.what;
        EXPECT_EQ(result.notice.isEmpty(), !textDate) << item.what;
    }
}

TEST_F(GoodsImport, ClearFlagAndTheDocumentShape)
{
    const auto book = open("dates1900.xls");
    ASSERT_TRUE(book);
    const TGoodsImport result = BuildGoodsImport(*book, 0, schemeOf({7, 7, u"C"}), true);
    // The whole text is compared, so this fixes the element order and shows that unbound columns
    // are left out instead of being written empty. Index 0 is the description.
    EXPECT_EQ(result.document, "<xlsload><clear>1</clear><record><column><index>0</index>"
                               "<value>Barley</value></column></record></xlsload>");
    // The clear flag of 1 makes the append drop what the list held, so "earlier" is gone and one
    // line remains. With the flag at 0 the lines would be added to it.
    QList<QVariantList> lines = {{u"earlier"_s}};
    ASSERT_TRUE(AppendImportedGoods(result.document, lines));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][0].toString(), u"Barley"_s);
}

// The editor takes a weight as the number Qt's reader makes of it, and keeps text that is no
// number as text.
TEST(ImportedGoods, WeightsAreTheNumbersQtReads)
{
    // The samples go into the XML as they are, without escaping, so a new one must not contain <
    // or &.
    for (const QString& weight : {u"12.5"_s,
                                  u"-40"_s,
                                  u" 7 "_s,
                                  u"0.1"_s,
                                  u"0.30000000000000004"_s,
                                  u"123456789012345"_s,
                                  u"99999999999999999999"_s,
                                  u"1e5"_s,
                                  u"1.5E-3"_s,
                                  u"+3"_s,
                                  u".5"_s,
                                  u"5."_s,
                                  u"-"_s,
                                  u"1.2.3"_s,
                                  u"1,5"_s,
                                  u"12kg"_s,
                                  u"0x10"_s,
                                  u"inf"_s,
                                  u"٣"_s,
                                  u"--1"_s}) {
        const QString document = u"<xlsload><clear>0</clear><record><column><index>1</index>"
                                 u"<value>%1</value></column></record></xlsload>"_s.arg(weight);
        QList<QVariantList> lines;
        ASSERT_TRUE(AppendImportedGoods(document, lines)) << qPrintable(weight);
        ASSERT_EQ(lines.size(), 1);
        // The record holds index 1 alone, yet the weight is still found at place 1: a value's
        // index fixes its place in the line even when earlier ones are missing.
        const QVariant taken = lines[0][1];
        bool ok = false;
        // The expectation is computed and not written out, so the test follows Qt's reading of odd
        // forms such as "5." or "1e5". Trimming first means " 7 " has to arrive as the number 7.
        const double number = weight.trimmed().toDouble(&ok);
        if (ok) {
            ASSERT_EQ(taken.typeId(), QMetaType::Double) << qPrintable(weight);
            EXPECT_EQ(taken.toDouble(), number) << qPrintable(weight);
        } else {
            // Text that is no number is compared untrimmed and with its type, so "1,5" must stay
            // that text and not become 1.5.
            EXPECT_EQ(taken, QVariant(weight)) << qPrintable(weight);
        }
    }
}

TEST_F(GoodsImport, TheLoadRangeIsBounded)
{
    const auto book = open("million.xlsx");
    ASSERT_TRUE(book);
    // Both ends of the range count: rows 1 to 10001 are one more than allowed and are refused,
    // while 1 to 10000 are exactly the limit and load in full.
    TGoodsImport result = BuildGoodsImport(*book, 0, schemeOf({1, 10001, u"A"}), false);
    EXPECT_EQ(result.result, TGoodsImport::Result::Refused);
    result = BuildGoodsImport(*book, 0, schemeOf({1, 10000, u"A"}), false);
    EXPECT_EQ(result.result, TGoodsImport::Result::Loaded);
    EXPECT_EQ(result.lines, TLoadScheme::MaxLines);
}

// One goods value as "type:text", control characters and lone surrogates spelt out, so that a
// difference in type or in a single character shows.
QString describe(const QVariant& value)
{
    // Null is tested first, because a missing value and an empty text would otherwise both come
    // out as "text:".
    if (value.isNull())
        return u"null"_s;
    if (value.typeId() == QMetaType::QDate)
        return u"date:"_s + value.toDate().toString(Qt::ISODate);
    // Seventeen digits tell any two doubles apart, so a change in the last bit shows up in the
    // comparison.
    if (value.typeId() == QMetaType::Double)
        return u"double:"_s + QString::number(value.toDouble(), 'g', 17);
    QString text = u"text:"_s;
    for (const QChar c : value.toString()) {
        // A character outside the basic plane is two QChars, so 😀 is spelt as its halves,
        // \xd83d\xde00, and a lone half cannot pass unnoticed.
        if (c.unicode() < 32 || c.isSurrogate())
            text += u"\\x"_s + QString::number(c.unicode(), 16);
        else
            text += c;
    }
    return text;
}

// Every cell kind and awkward text a sheet may hold reaches the editor as one value: markup
// characters, line ends, control characters, blank and padded texts, non-ASCII and
// surrogate pairs, shown numbers and dates, empty cells and rows.
TEST(ImportedGoods, TheValuesTheEditorTakesFromASheet)
{
    using K = TCellValue::Kind;
    const auto text = [](const QString& value) { return TCellValue{K::Text, 0, value}; };
    // The shown text is what the sheet displays for the number; left empty, there is just the
    // value itself.
    const auto number = [](double value, const QString& shown = {}) {
        return TCellValue{K::Number, value, shown};
    };
    // Date cells carry the Julian day as a double, the same numbering QDate uses.
    const double day = double(QDate(2026, 3, 15).toJulianDay());
    const struct
    {
        // The weight is taken from the cell's value and the other columns from the shown text:
        // 1e20 shown as "1E+20" arrives as a double, but 42 shown as "042" arrives as text. A date
        // used as weight becomes its full date, 15.03.2026, though the cell shows "15.03". The sum
        // 0.1 + 0.2 arrives as 0.3, which seventeen digits spell 0.29999999999999999. Carriage
        // returns become \n, a text ends at its NUL character, and blank text arrives as empty
        // text, not as null.
        const char* what;
        TCellValue description, weight, unitCode, unitName;
        // Description, weight, unit code, unit name, invoice number, date.
        QStringList line;
    } cases[] = {
        {"markup characters",
         text(u"Steel & <pipes> \"A\" 'B' ]]>"_s),
         number(1000.25),
         text(u"166"_s),
         text(u"кг"_s),
         {u"text:Steel & <pipes> \"A\" 'B' ]]>"_s, u"double:1000.25"_s, u"text:166"_s, u"text:кг"_s,
          u"text:00123"_s, u"date:2026-03-15"_s}},
        {"line ends and control characters",
         text(u"one\r\ntwo\rthree\nfour\tfive\x01six\x1f"_s),
         number(0.1 + 0.2),
         {},
         text(u"x\u0000y"_s),
         {u"text:one\\xatwo\\xathree\\xafour\\x9five\\x1six\\x1f"_s,
          u"double:0.29999999999999999"_s, u"null"_s, u"text:x"_s, u"text:00123"_s,
          u"date:2026-03-15"_s}},
        {"blank and padded texts",
         text(u"   "_s),
         text(u" 7 "_s),
         text(u"  pad  "_s),
         text(u"\t"_s),
         {u"text:"_s, u"double:7"_s, u"text:  pad  "_s, u"text:"_s, u"text:00123"_s,
          u"date:2026-03-15"_s}},
        {"non-ASCII, a surrogate pair and a lone surrogate",
         text(u"Соняшникова олія € 😀"_s),
         text(u"12,5"_s),
         text(QString(QChar(0xd800)) + u"z"_s),
         text(u"ü"_s),
         {u"text:Соняшникова олія € \\xd83d\\xde00"_s, u"text:12,5"_s, u"text:?z"_s, u"text:ü"_s,
          u"text:00123"_s, u"date:2026-03-15"_s}},
        {"shown numbers and dates, a weight shown otherwise",
         TCellValue{K::Date, day, u"15 March"_s},
         number(1e20, u"1E+20"_s),
         number(42, u"042"_s),
         TCellValue{K::Bool, 1, {}},
         {u"text:15 March"_s, u"double:1e+20"_s, u"text:042"_s, u"text:TRUE"_s, u"text:00123"_s,
          u"date:2026-03-15"_s}},
        {"a date as the weight, an error as the unit",
         text(u"Oil"_s),
         TCellValue{K::Date, day, u"15.03"_s},
         TCellValue{K::Error, 0, u"#N/A"_s},
         {},
         {u"text:Oil"_s, u"text:15.03.2026"_s, u"text:#N/A"_s, u"null"_s, u"text:00123"_s,
          u"date:2026-03-15"_s}},
        {"only the weight",
         {},
         number(-3.5),
         {},
         {},
         {u"null"_s, u"double:-3.5"_s, u"null"_s, u"null"_s, u"text:00123"_s,
          u"date:2026-03-15"_s}},
        {"an empty row gives no line", {}, {}, {}, {}, {}},
    };
    TWorkbook book;
    book.sheets.resize(1);
    TSheet& sheet = book.sheets[0];
    // The invoice number and date sit in column B of the first two rows, read below as B1 and B2.
    // The goods therefore start at index 2, the user's row 3.
    sheet.append(0, 1, number(123, u"00123"_s));
    sheet.append(1, 1, TCellValue{K::Date, day, u"15.03.2026"_s});
    int row = 2;
    for (const auto& c : cases) {
        int column = 0;
        for (const TCellValue* value : {&c.description, &c.weight, &c.unitCode, &c.unitName}) {
            // An empty cell is left out of the sheet, but the column still moves on, so the cells
            // after the gap keep their places.
            if (value->kind != K::Empty)
                sheet.append(row, column, *value);
            ++column;
        }
        ++row;
    }
    sheet.finish();
    // After the loop row is one past the last index, which is also the last row counted from 1:
    // eight cases fill indexes 2 to 9 and leave row at 10. The unit name is in D because C holds
    // the unit code, bound on the next line.
    TLoadScheme scheme = schemeOf({3, row, u"A", u"B", u"D", u"B1", u"B2"});
    scheme.item(TLoadScheme::UnitCode).setColumn(2);

    const TGoodsImport result = BuildGoodsImport(book, 0, scheme, false);
    ASSERT_EQ(result.result, TGoodsImport::Result::Loaded);
    QList<QVariantList> lines;
    ASSERT_TRUE(AppendImportedGoods(result.document, lines));
    QStringList taken;
    for (const QVariantList& line : lines) {
        QStringList values;
        for (const QVariant& value : line)
            values << describe(value);
        taken << values.join(u" | "_s);
    }
    QStringList expected;
    // The case without an expected line is skipped, as the import must skip its row. It has to
    // stay last in the table: the loop below takes its labels from cases[i], and an earlier gap
    // would shift them.
    for (const auto& c : cases) {
        if (!c.line.isEmpty())
            expected << c.line.join(u" | "_s);
    }
    ASSERT_EQ(taken.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(taken[i].toStdString(), expected[i].toStdString()) << cases[i].what;
}

class SchemeStore : public ::testing::Test
{
protected:
    QString settingsFile() const { return FFolder.filePath(u"plemo.ini"_s); }
    // googletest makes a new fixture object for each test, so every test starts with an empty
    // folder and no stored schemes.
    QTemporaryDir FFolder;
};

TEST_F(SchemeStore, SavedRenamedReloadedAndAppliedToASecondInvoice)
{
    TLoadScheme scheme = schemeOf({6, 8, u"C", u"F", u"", u"B2", u""});
    {
        // This block ends before the file is opened again, so the second store has to get its
        // schemes from disk and not from this object.
        TXmlIniFile ini(settingsFile());
        TLoadSchemeStore store(ini);
        EXPECT_EQ(store.save(u"Invoice"_s, schemeOf({}), false), u"Invoice"_s);
        // The id is kept because it identifies the scheme whatever happens to its name; new
        // entries come first in the list.
        const qint64 invoice = store.entries().first().id;
        // A new name is a new scheme; the stored one keeps its items.
        EXPECT_EQ(store.save(u"Grain"_s, scheme, false), u"Grain"_s);
        EXPECT_EQ(store.names(), (QStringList{u"Grain"_s, u"Invoice"_s}));
        EXPECT_EQ(store.scheme(invoice).lines(), schemeOf({}).lines());
        // Only a rename changes a stored name, and never onto another scheme's.
        EXPECT_FALSE(store.rename(u"Invoice"_s, u"Grain"_s));
        EXPECT_TRUE(store.rename(u"Invoice"_s, u"Old"_s));
        EXPECT_TRUE(store.remove(u"Old"_s));
        EXPECT_EQ(store.names(), QStringList{u"Grain"_s});
        // Both of these names are reserved. An empty return means nothing was saved, and the
        // reload below confirms that Grain is the sole entry.
        EXPECT_EQ(store.save(TLoadSchemeStore::undefinedName(), scheme, false), QString());
        EXPECT_EQ(store.save(u"не визначена"_s, scheme, false), QString());
    }
    TXmlIniFile ini(settingsFile());
    TLoadSchemeStore store(ini);
    ASSERT_EQ(store.names(), QStringList{u"Grain"_s});
    TLoadScheme loaded = store.scheme(store.entries().first().id);
    EXPECT_EQ(loaded.lines(), scheme.lines());

    const auto second = TWorkbook::open(TestWorkbook(u"invoice_b.xlsx"_s), nullptr);
    ASSERT_TRUE(second);
    // The scheme was made for another sheet, so its rows are fitted to this one's used range
    // before the import reads it. The date was left unbound, hence the empty last place in both
    // lines.
    loaded.fitRows(second->sheet(0)->usedRange.firstRow, second->sheet(0)->usedRange.lastRow);
    const TGoodsImport result = BuildGoodsImport(*second, 0, loaded, false);
    EXPECT_EQ(editorLines(result.document),
              (QStringList{u"Barley/800///B-200/"_s, u"Кукурудза/42.25///B-200/"_s}));
}

TEST_F(SchemeStore, SaveAsCountsAndTheEleventhDropsTheLast)
{
    TXmlIniFile ini(settingsFile());
    TLoadSchemeStore store(ini);
    const TLoadScheme scheme = schemeOf({});
    EXPECT_EQ(store.save(u"Invoice"_s, scheme, false), u"Invoice"_s);
    // With the last argument true a taken name gets a number. The number is counted up and not
    // stacked: saving "Invoice(1)" again gives "Invoice(2)", not "Invoice(1)(1)".
    EXPECT_EQ(store.save(u"Invoice"_s, scheme, true), u"Invoice(1)"_s);
    EXPECT_EQ(store.save(u"Invoice(1)"_s, scheme, true), u"Invoice(2)"_s);
    // Three schemes exist by now, and the seven saved here bring the store to its limit of ten.
    for (int i = 3; i <= 9; ++i)
        store.save(u"Invoice"_s, scheme, true);
    ASSERT_EQ(store.entries().size(), 10);
    EXPECT_EQ(store.entries().last().name, u"Invoice"_s);
    const qint64 oldest = store.entries().last().id;
    // The section name must be spelt "sheme", as the store writes it. Finding it filled now gives
    // the later check for an empty one its meaning.
    EXPECT_FALSE(ini.ReadSectionEx(u"xlsload"_s, u"sheme"_s + QString::number(oldest)).isEmpty());

    EXPECT_EQ(store.save(u"Invoice"_s, scheme, true), u"Invoice(10)"_s);
    ASSERT_EQ(store.entries().size(), 10);
    EXPECT_EQ(store.entries().first().name, u"Invoice(10)"_s);
    EXPECT_FALSE(store.names().contains(u"Invoice"_s));
    // Dropping the oldest entry has to remove its section as well, or its items would stay behind
    // in the file.
    EXPECT_TRUE(ini.ReadSectionEx(u"xlsload"_s, u"sheme"_s + QString::number(oldest)).isEmpty());

    EXPECT_TRUE(store.remove(u"Invoice(3)"_s));
    EXPECT_EQ(store.entries().size(), 9);
    // A second store over the same ini object sees the removal, so changes are written to the ini
    // at once and not held in the first store.
    TLoadSchemeStore reread(ini);
    EXPECT_EQ(reread.names(), store.names());
}

TEST_F(SchemeStore, TheChooserKeepsItsSchemeAndTouchesNoOther)
{
    // The ini files and the chooser below are made without a path. The variable has to be set
    // before them so that they work in the temporary folder and leave the user's own settings
    // alone.
    EnvGuard guard("PLEMO_HOME", FFolder.path().toUtf8());
    {
        TXmlIniFile ini;
        TLoadSchemeStore store(ini);
        store.save(u"Metal"_s, schemeOf({5, 24, u"B"}), false);
        store.save(u"Grain"_s, schemeOf({6, 8, u"C"}), false);
    }
    TSchemeChooser chooser;
    // With nothing chosen yet the chooser starts from the first entry, the scheme saved last.
    EXPECT_EQ(chooser.chosenName(), u"Grain"_s);
    ASSERT_TRUE(chooser.choose(u"Metal"_s));
    // An unknown name is refused and the earlier choice stays in force.
    EXPECT_FALSE(chooser.choose(u"Nothing"_s));
    EXPECT_EQ(chooser.chosenName(), u"Metal"_s);
    // Another sheet: the chosen scheme's bindings, rows fitted to it.
    chooser.setSheet(0, 9);
    // Column B is index 1 and is kept. The end row was 24, index 23, and is cut to 9, the sheet's
    // last row. That fitting must not count as a change of bindings, or merely opening a shorter
    // sheet would look like an edit.
    EXPECT_EQ(chooser.scheme().item(TLoadScheme::Description).column, 1);
    EXPECT_EQ(chooser.scheme().item(TLoadScheme::EndRow).row, 9);
    EXPECT_FALSE(chooser.bindingsChanged());
    chooser.scheme().item(TLoadScheme::GrossWeight).setColumn(3);
    EXPECT_TRUE(chooser.bindingsChanged());

    // Saving under a new name makes a scheme; the others keep their items.
    EXPECT_EQ(chooser.save(u"Pipes"_s, false), u"Pipes"_s);
    EXPECT_FALSE(chooser.bindingsChanged());
    TXmlIniFile ini;
    const TLoadSchemeStore store(ini);
    // Metal was saved before Grain but now stands ahead of it, because it was the one chosen last.
    EXPECT_EQ(store.names(), (QStringList{u"Pipes"_s, u"Metal"_s, u"Grain"_s}));
    for (const TLoadSchemeStore::Entry& entry : store.entries()) {
        const int weight = store.scheme(entry.id).item(TLoadScheme::GrossWeight).column;
        // The weight column was set while Metal was chosen, so the -1 expected for Metal proves
        // that the edit went to the new scheme alone.
        EXPECT_EQ(weight, entry.name == u"Pipes" ? 3 : -1) << entry.name.toStdString();
    }
    EXPECT_TRUE(chooser.rename(u"Tubes"_s));
    EXPECT_TRUE(chooser.remove(u"Tubes"_s));
    // Removing the chosen scheme makes the chooser fall back to the first one left.
    EXPECT_EQ(chooser.chosenName(), u"Metal"_s);
}

} // namespace
