/*
 * Runs a table of codes through RootKeyFromCode: the three digits after an upper-case UA become
 * the number, whatever follows them, so UA100020 gives 100, while a malformed code or UA000123
 * gives no value.
 */
#include "refdata/directoryrules.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(RootKeyFromCode, ThreeDigitsAfterUA)
{
    struct Case
    {
        QString code;
        std::optional<int> rootkey;
    };
    const Case cases[] = {
        {u"UA125"_s, 125},
        {u"UA125000"_s, 125},
        {u"UA100020"_s, 100},
        {u"UA12"_s, std::nullopt},
        {u"UA000123"_s, std::nullopt},
        {u"ua125000"_s, std::nullopt},
        {u"PL125000"_s, std::nullopt},
        {u"UA1X5000"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RootKeyFromCode(c.code), c.rootkey) << qPrintable(c.code);
}
