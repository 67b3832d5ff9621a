#include "storage/identitycrc.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Expected values come from Python's cp1251 codec and zlib.crc32 over the same rule.
TEST(IdentityCrc, MatchesTheWindowsCodePageChecksum)
{
    struct Case
    {
        QStringList parts;
        qint32 crc;
    };
    const Case cases[] = {
        {{u"ТОВ \"Сонях\""_s, u"Київ, вул. Хрещатик, 1"_s, u"UA"_s}, 1476535871},
        {{u"12345678"_s, u"ТОВ \"Сонях\""_s, u"Київ, вул. Хрещатик, 1"_s, u"UA"_s}, 1010098231},
        {{u"a\u00A0b"_s}, 1977493032}, // the no-break space is kept
        {{u"ЄЇІҐ є"_s}, 302891752},    // Ukrainian letters, lower-cased
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdentityCrc(c.parts), c.crc) << qPrintable(c.parts.join(u'|'));
    // Blanks, tabs and line breaks do not count; neither does letter case.
    EXPECT_EQ(IdentityCrc({u" тов  \"СОНЯХ\"\t"_s, u"Київ,\r\nвул. Хрещатик, 1"_s, u"ua"_s}),
              1476535871);
}
