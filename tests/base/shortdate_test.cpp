/*
 * Checks the writing and reading of short dates against Qt's own format functions, which serve as
 * the reference. Writing is compared with fixed texts and with toString(), reading with a small
 * general reader built in the test.
 */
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
    // The years 999 and 10000 lie just outside the four-digit range of the table above, whose
    // edges are 1000 and 9999.
    for (const QDate date : {QDate(999, 5, 6), QDate(10000, 1, 2), QDate(2024, 2, 29)})
        EXPECT_EQ(ShortDateText(date), date.toString(u"dd.MM.yyyy"_s));
    EXPECT_EQ(ReadShortDate(ShortDateText(QDate(2024, 2, 29))).value_or(QDate()),
              QDate(2024, 2, 29));
}

// The hand-read form gives what Qt's format reader gives for both typed forms, also for
// texts that are no date.
TEST(ShortDate, ReadAgreesWithTheGeneralReader)
{
    // Has three outcomes: a valid date, a null date for blank text, and nullopt for text that is
    // no date, so an empty field and a wrong one stay apart.
    const auto general = [](const QString& text) -> std::optional<QDate> {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return QDate();
        for (const QString& format : {u"dd.MM.yyyy"_s, u"d.M.yyyy"_s})
            if (const QDate date = QDate::fromString(trimmed, format); date.isValid())
                return date;
        return std::nullopt;
    };
    // No results are written down here; the two readers only have to agree. The texts cover
    // impossible days, missing parts, signs and digits outside ASCII.
    for (const QString& text :
         {u"15.12.2026"_s, u"5.1.2026"_s,   u"05.1.2026"_s,  u"5.01.2026"_s,  u" 29.02.2024 "_s,
          u"29.02.2023"_s, u"31.04.2026"_s, u"00.01.2026"_s, u"1.13.2026"_s,  u"1.1.0000"_s,
          u"1.1.0001"_s,   u"1.1.999"_s,    u"1.1.20260"_s,  u"123.1.2026"_s, u"1..2026"_s,
          u".1.2026"_s,    u"1.1."_s,       u"1.1"_s,        u"1-1-2026"_s,   u"1.1.2026."_s,
          u"+1.1.2026"_s,  u"1.1.-026"_s,   u"١.١.٢٠٢٦"_s,   u"2026-12-15"_s, u"x"_s,
          u""_s,           u"  "_s})
        EXPECT_EQ(ReadShortDate(text), general(text)) << qPrintable(text);
}
