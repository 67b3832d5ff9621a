#include "base/shortdate.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// The hand-written form and the general one agree, at the edges of its years too.
TEST(ShortDate, TextIsDayMonthYear)
{
    const struct
    {
        QDate date;
        QString text;
    } cases[] = {
        {QDate(2026, 3, 2), u"02.03.2026"_s},
        {QDate(1999, 12, 31), u"31.12.1999"_s},
        {QDate(1000, 1, 1), u"01.01.1000"_s},
        {QDate(9999, 10, 10), u"10.10.9999"_s},
        {QDate(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortDateText(c.date), c.text) << qPrintable(c.text);
    for (const QDate date : {QDate(999, 5, 6), QDate(10000, 1, 2), QDate(2024, 2, 29)})
        EXPECT_EQ(ShortDateText(date), date.toString(u"dd.MM.yyyy"_s));
    EXPECT_EQ(ReadShortDate(ShortDateText(QDate(2024, 2, 29))).value_or(QDate()),
              QDate(2024, 2, 29));
}
