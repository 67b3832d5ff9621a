/*
 * Checks the text made from a number or a date under a spreadsheet format code. An empty result
 * means the code is not handled and the plain value is to be shown instead. Dates are passed as
 * Julian day numbers with the time of day as the fraction, and further checks cover telling date
 * codes from number codes.
 */
#include "spreadsheet/numberformat.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FormatNumber, CodesAsSpreadsheetsShowThem)
{
    // Digits fill a code from the right, so 1234567 under 000-00 leaves the surplus in front:
    // 12345-67. A comma after the last digit place divides by a thousand, so 1500 becomes 1.5 and
    // rounds to "2 K". A second section takes negative numbers without their sign, and a third
    // takes zero.
    const struct
    {
        double value;
        const char16_t* code;
        const char16_t* shown; // nullptr: the plain value is shown
    } cases[] = {
        {123, u"00000", u"00123"},
        {7, u"000-00", u"000-07"},
        {1234567, u"000-00", u"12345-67"},
        {1200.5, u"0.00", u"1200.50"},
        {1234567.891, u"#,##0.00", u"1,234,567.89"},
        {999.5, u"#,##0", u"1,000"},
        {0.5, u"#.##", u".5"},
        {2, u"#.##", u"2."},
        {0.125, u"0.0%", u"12.5%"},
        {12.5, u"0.0\" kg\"", u"12.5 kg"},
        {12.5, u"0.0 \\к\\г", u"12.5 кг"},
        {-3, u"0.00", u"-3.00"},
        {-3, u"0.00;(0.00)", u"(3.00)"},
        {0, u"0.00;(0.00);\"-\"", u"-"},
        {1500, u"#,##0,\" K\"", u"2 K"},
        {42, u"[$€-407] #,##0.00", u"€ 42.00"},
        {42, u"[Red]0", u"42"},
        {42, u"General", nullptr},
        {42, u"", nullptr},
        {42, u"@", nullptr},
        {42, u"0.00E+00", nullptr},
        {0.5, u"# ?/?", nullptr},
    };
    for (const auto& item : cases) {
        const std::optional<QString> shown =
            FormatNumber(item.value, QString::fromUtf16(item.code));
        if (!item.shown) {
            EXPECT_FALSE(shown) << QString::fromUtf16(item.code).toStdString();
            continue;
        }
        ASSERT_TRUE(shown) << QString::fromUtf16(item.code).toStdString();
        EXPECT_EQ(*shown, QString::fromUtf16(item.shown))
            << QString::fromUtf16(item.code).toStdString();
    }
}

TEST(FormatDate, DateAndTimeCodes)
{
    const double day = double(QDate(2024, 3, 5).toJulianDay());
    // 14:07:09 is 50829 seconds, about 0.588 of a day counted from midnight.
    const double afternoon = day + (14 * 3600 + 7 * 60 + 9) / 86400.0;
    // The letters mm mean the month in a date but minutes after hh, so one code yields both 03 and
    // 07.
    const struct
    {
        double julian;
        const char16_t* code;
        const char16_t* shown;
    } cases[] = {
        {day, u"dd.mm.yyyy", u"05.03.2024"},
        {day, u"d/m/yy", u"5/3/24"},
        {day, u"mm/dd/yyyy", u"03/05/2024"},
        {day, u"yyyy\\-mm\\-dd", u"2024-03-05"},
        {day, u"d mmmm yyyy", u"5 March 2024"},
        {day, u"dd-mmm-yy", u"05-Mar-24"},
        {day, u"[$-422]d mmmm yyyy", u"5 березень 2024"},
        {afternoon, u"dd.mm.yyyy hh:mm", u"05.03.2024 14:07"},
        {afternoon, u"h:mm:ss AM/PM", u"2:07:09 PM"},
        {afternoon, u"hh:mm", u"14:07"},
    };
    for (const auto& item : cases) {
        const std::optional<QString> shown = FormatDate(item.julian, QString::fromUtf16(item.code));
        ASSERT_TRUE(shown) << QString::fromUtf16(item.code).toStdString();
        EXPECT_EQ(*shown, QString::fromUtf16(item.shown))
            << QString::fromUtf16(item.code).toStdString();
    }
    // Elapsed hours are recognised as a date code yet not formatted, so the two functions may
    // disagree.
    EXPECT_FALSE(FormatDate(day, u"[h]:mm"));
    EXPECT_TRUE(IsDateFormatCode(u"[h]:mm"));
    EXPECT_TRUE(IsDateFormatCode(u"[$-419]d mmm yyyy"));
    // Letters inside quotes or a colour name do not make a code a date, despite the d in "day" and
    // [Red].
    EXPECT_FALSE(IsDateFormatCode(u"\"day\" 0"));
    EXPECT_FALSE(IsDateFormatCode(u"[Red]0.00"));
    EXPECT_EQ(BuiltinFormatCode(1), u"0"_s);
    EXPECT_TRUE(BuiltinFormatCode(0).isEmpty());
}

} // namespace
