/*
 * Checks the small text functions behind the certificate editors: the check digit of a Ukrainian
 * company code, the EORI number built from it, the goods lines and directory picks read out of
 * XML, and the letter case commands. The functions get plain values and return plain values, so no
 * window or database is needed. AppendImportedGoods is the exception in style: it changes the
 * caller's list, so its tests pass one list through several calls and look at what is left in it.
 */
#include "certpage/fieldrules.h"
#include "certpage/importedgoods.h"
#include "certpage/textcase.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

struct EdrpouCase
{
    const char* code;
    bool valid;
    // Printed with the code when a row fails, so the message names the rule that broke.
    const char* why;
};

TEST(IsValidEdrpou, CheckDigit)
{
    // Worked by hand: 14360570 with weights 1 to 7 sums to 121, and 121 mod 11 is 0, the last
    // digit. 30000005 starts with weight 7: 21 mod 11 is 10, so weight 9 is tried, and 27 mod 11
    // gives 5. 10000062 sums to 43, remainder 10, then with weights 3 to 9 to 57, remainder 2.
    const EdrpouCase cases[] = {
        {"14360570", true, "plain weights"},
        {"14360571", false, "wrong check digit"},
        {"32129", true, "short code is filled with zeros to 8 digits"},
        {"00032129", true, "typed leading zeros do not matter"},
        {"30000005", true, "first digit 3 uses the shifted weights, then +2"},
        {"30000004", false, "shifted weights, wrong digit"},
        {"40000000", false, "first digit 4 uses the shifted weights"},
        {"10000062", true, "remainder 10 repeats with weights + 2"},
        {"10000060", false, "remainder 10 repeated, wrong digit"},
        {"00000000", false, "only zeros"},
        {"7", false, "one significant digit"},
        {"123456789", false, "nine significant digits"},
        {"1234567890", true, "ten digits pass unchecked"},
        {"0001234567890", true, "ten significant digits after zeros"},
        {"1436057A", false, "not a digit"},
        {"", false, "empty"},
    };
    for (const EdrpouCase& c : cases)
        EXPECT_EQ(IsValidEdrpou(QString::fromLatin1(c.code)), c.valid) << c.code << ": " << c.why;
}

TEST(EoriFromCode, UkrainianCodesOnly)
{
    // Eleven characters follow the country: 1 and the code filled with zeros to ten for a short
    // code, or 0 and the code itself when it has ten digits.
    EXPECT_EQ(EoriFromCode(u"UA"_s, u"12345678"_s), u"UA10012345678"_s);
    EXPECT_EQ(EoriFromCode(u"UA"_s, u"1234567890"_s), u"UA01234567890"_s);
    EXPECT_EQ(EoriFromCode(u"UA"_s, u" 32129 "_s), u"UA10000032129"_s);
    // The first eleven characters are 12345678901; the expected number keeps the last ten of them
    // after the 0.
    EXPECT_EQ(EoriFromCode(u"UA"_s, u"123456789012345"_s), u"UA02345678901"_s)
        << "a longer code is cut to 11 characters";
    EXPECT_EQ(EoriFromCode(u"PL"_s, u"12345678"_s), QString());
    EXPECT_EQ(EoriFromCode(u"UA"_s, u"  "_s), QString());
}

TEST(AppendImportedGoods, ClearAndAppend)
{
    // One old line with all six columns filled, so that anything left over by the clear would show
    // up in the checks below.
    QList<QVariantList> lines = {QVariantList(6, u"old"_s)};
    const QString result = uR"(<dir><clear>1</clear>
        <record><column><index>0</index><value>Steel</value></column>
                <column><index>1</index><value>12.5</value></column>
                <column><index>5</index><value>15.03.2024</value></column>
                <column><index>9</index><value>ignored</value></column></record>
        <record><column><index>4</index><value>INV-7</value></column></record>
        <record/></dir>)"_s;
    ASSERT_TRUE(AppendImportedGoods(result, lines));
    // Three records give two lines: the empty record adds none. Column index 9 lies outside the
    // six columns and is dropped without failing the call.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0][0].toString(), u"Steel"_s);
    // The weight comes as a number and the date as a date, as the grid keeps typed ones.
    EXPECT_EQ(lines[0][1], QVariant(12.5));
    EXPECT_EQ(lines[0][5], QVariant(QDate(2024, 3, 15)));
    EXPECT_TRUE(lines[0][2].isNull());
    EXPECT_EQ(lines[1][4].toString(), u"INV-7"_s);

    ASSERT_TRUE(AppendImportedGoods(u"<dir><record><column><index>0</index><value>More</value>"
                                    u"</column><column><index>5</index><value>soon</value>"
                                    u"</column></record></dir>"_s,
                                    lines));
    EXPECT_EQ(lines.size(), 3) << "without clear the lines are added";
    // Text that is no date stays text, so that the save's date check names the line.
    EXPECT_EQ(lines[2][5], QVariant(u"soon"_s));
    // XML that breaks off is refused as a whole, and the lines gathered so far stay as they were.
    EXPECT_FALSE(AppendImportedGoods(u"<dir><record>"_s, lines));
    EXPECT_EQ(lines.size(), 3);
}

// A value is the first text of its element, however the message spells it.
TEST(AppendImportedGoods, AValueIsItsElementsFirstText)
{
    // The rows tell apart what counts as text: an empty CDATA section does and ends the search,
    // while comments, processing instructions, child elements and blank text are passed over. An
    // unknown entity stays as typed.
    const struct
    {
        const char16_t* value; // the inside of <value>
        const char16_t* taken;
    } cases[] = {
        {u"a<![CDATA[b]]>c", u"a"},
        {u"<![CDATA[b]]>a", u"b"},
        {u"<![CDATA[]]>a", u""},
        {u"<!--note-->x", u"x"},
        {u"<?pi x?>p", u"p"},
        {u"  <b>in</b> after", u" after"},
        {u"   ", u""},
        {u"", u""},
        {u"&amp;&lt;&unknown;&#65;", u"&<&unknown;A"},
        {u"one\r\ntwo", u"one\ntwo"},
    };
    for (const auto& c : cases) {
        // The stray words around the column, the blanks around the index and the other root name
        // must not disturb the reading.
        const QString document = u"<xlsload><record>text<column><index> 3 </index><value>"_s +
                                 QString::fromUtf16(c.value) +
                                 u"</value></column>tail</record></xlsload>"_s;
        QList<QVariantList> lines;
        ASSERT_TRUE(AppendImportedGoods(document, lines)) << document.toStdString();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0][3], QVariant(QString::fromUtf16(c.taken))) << document.toStdString();
    }
}

TEST(FirstPickedRecord, ReadsTheFirstRecordOnly)
{
    const auto record = FirstPickedRecord(
        u"<dir count=\"2\"><record><A2CODE>PL</A2CODE><name_en>POLAND</name_en></record>"
        u"<record><A2CODE>DE</A2CODE></record></dir>"_s);
    EXPECT_EQ(record.value(u"A2CODE"_s), u"PL"_s);
    // The message spells this field in lower case; the keys of the result are upper case.
    EXPECT_EQ(record.value(u"NAME_EN"_s), u"POLAND"_s);
    EXPECT_TRUE(FirstPickedRecord(u"<dir/>"_s).isEmpty());
    EXPECT_TRUE(FirstPickedRecord(u"not xml"_s).isEmpty());
}

TEST(CaseCommands, SelectionOrWholeText)
{
    // A length of 0 means no selection. Upper and lower case then take the whole text,
    // FirstCapital leaves it alone. With 9 and 5 the selection is the second word, whose other
    // letters FirstCapital also makes small.
    struct Case
    {
        QString (*command)(const QString&, qsizetype, qsizetype);
        qsizetype start;
        qsizetype length;
        const char16_t* expected;
    };
    const QString text = u"стальные ТРУБЫ из Kyiv"_s;
    const Case cases[] = {
        {&ToUpperCase, 0, 0, u"СТАЛЬНЫЕ ТРУБЫ ИЗ KYIV"},
        {&ToLowerCase, 0, 0, u"стальные трубы из kyiv"},
        {&ToUpperCase, 0, 8, u"СТАЛЬНЫЕ ТРУБЫ из Kyiv"},
        {&ToLowerCase, 9, 5, u"стальные трубы из Kyiv"},
        {&FirstCapital, 9, 5, u"стальные Трубы из Kyiv"},
        {&FirstCapital, 0, 0, u"стальные ТРУБЫ из Kyiv"}, // needs a selection
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.command(text, c.start, c.length), QString::fromUtf16(c.expected))
            << c.start << "+" << c.length;
}
