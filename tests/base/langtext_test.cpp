/*
 * Checks the text helpers: picking one part of a "Russian|Ukrainian" text, filling in printf-like
 * directives, and converting to and from code page 1251. The picked half depends on a current
 * language that is shared by the whole process, so the test that changes it restores it
 * afterwards. Input that does not fit is not an error: a missing token is empty, an unusable
 * directive stays as written, and a character outside the code page becomes a question mark.
 */
#include "base/codepage1251.h"
#include "base/formattext.h"
#include "base/langtext.h"
#include "base/strutils.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Puts the language back when the test ends, even after a failed assertion. Without it,
// StartsInUkrainian could see the language left by the last case of the table before it.
class LanguageGuard
{
public:
    LanguageGuard() : saved(CurrentLanguage()) {}
    ~LanguageGuard() { SetCurrentLanguage(saved); }

private:
    quint16 saved;
};

} // namespace

TEST(ExtractToken, TokensByIndex)
{
    struct Case
    {
        QString text;
        int index;
        QString token;
    };
    // Indexes count from zero, and neighbouring separators enclose an empty token: in "a||b" token
    // 1 is empty and token 2 is "b". An index past the end also gives an empty text, so the caller
    // cannot tell the two apart.
    const Case cases[] = {
        {u"Сертификаты|Сертифікати"_s, 0, u"Сертификаты"_s},
        {u"Сертификаты|Сертифікати"_s, 1, u"Сертифікати"_s},
        {u"Бланк"_s, 0, u"Бланк"_s},
        {u"Бланк"_s, 1, {}},
        {u"a|b|c"_s, 2, u"c"_s},
        {u"a|b|c"_s, 3, {}},
        {u"|"_s, 0, {}},
        {u"|"_s, 1, {}},
        {u"a|"_s, 1, {}},
        {u"|b"_s, 0, {}},
        {u"|b"_s, 1, u"b"_s},
        {u"a||b"_s, 1, {}},
        {u"a||b"_s, 2, u"b"_s},
        {{}, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractToken(c.text, u'|', c.index), c.token)
            << qPrintable(c.text) << " #" << c.index;
}

TEST(PickLangText, PicksHalfForLanguage)
{
    const LanguageGuard guard;
    struct Case
    {
        quint16 language;
        QString text;
        QString picked;
    };
    // Only 1058 takes the second part. The other values here, 0 and 1033 among them, take the
    // first.
    const Case cases[] = {
        {1058, u"Сертификаты|Сертифікати"_s, u"Сертифікати"_s},
        {1049, u"Сертификаты|Сертифікати"_s, u"Сертификаты"_s},
        {0, u"Сертификаты|Сертифікати"_s, u"Сертификаты"_s},
        {1033, u"Сертификаты|Сертифікати"_s, u"Сертификаты"_s},
        {1058, u"Бланк"_s, u"Бланк"_s},
        {1049, u"Бланк"_s, u"Бланк"_s},
        {1058, u"|"_s, u"|"_s},
        {1049, u"|"_s, u"|"_s},
        // An empty half falls back to the whole text, separator included.
        {1049, u"|Тільки"_s, u"|Тільки"_s},
        {1058, u"Только|"_s, u"Только|"_s},
        {1058, u"Только|Тільки"_s, u"Тільки"_s},
        // A third part is never shown.
        {1049, u"один|два|три"_s, u"один"_s},
        {1058, u"один|два|три"_s, u"два"_s},
    };
    for (const Case& c : cases) {
        SetCurrentLanguage(c.language);
        EXPECT_EQ(PickLangText(c.text), c.picked) << qPrintable(c.text) << " in " << c.language;
    }
}

// Reads the start value, so it holds only while no earlier test in the process leaves another
// language set.
TEST(PickLangText, StartsInUkrainian)
{
    EXPECT_EQ(CurrentLanguage(), LangUkrainian);
}

TEST(FormatText, Directives)
{
    struct Case
    {
        QString format;
        QVariantList args;
        QString result;
    };
    // A width pads to the left and a minus sign pads to the right, so 7 in "%5d" becomes four
    // spaces and the digit. A precision on X sets the least number of digits: 10 in "%.4X" gives
    // 000A.
    const Case cases[] = {
        {u"позицій: %d"_s, {42}, u"позицій: 42"_s},
        {u"%s - %s"_s, {u"a"_s, u"b"_s}, u"a - b"_s},
        {u"%5d|%-4s|"_s, {7, u"x"_s}, u"    7|x   |"_s},
        {u"%.2f %%"_s, {2.5}, u"2.50 %"_s},
        {u"%x %X %.4X"_s, {255, 255, 10}, u"ff FF 000A"_s},
        // Missing or unfit arguments leave the directive as written.
        {u"%d and %d"_s, {1}, u"1 and %d"_s},
        {u"%d"_s, {u"abc"_s}, u"%d"_s},
        {u"100%"_s, {}, u"100%"_s},
        {u"%q"_s, {1}, u"%q"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(c.format, c.args), c.result) << qPrintable(c.format);
}

TEST(Codepage1251, EveryByteRoundTrips)
{
    QByteArray all;
    // Byte 0x98 has no character of its own in windows-1251, yet it too must survive the way to
    // text and back.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromCp1251(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(ToCp1251(text), all);
    EXPECT_TRUE(FitsCp1251(text));
}

TEST(Codepage1251, KnownLetters)
{
    EXPECT_EQ(ToCp1251(u"АЯаяЄєІіЇїҐґЁё№"_s),
              QByteArray("\xC0\xDF\xE0\xFF\xAA\xBA\xB2\xB3\xAF\xBF\xA5\xB4\xA8\xB8\xB9"));
    EXPECT_EQ(FromCp1251("\x88"), u"€"_s);
    // Characters outside the code page become '?'.
    EXPECT_EQ(ToCp1251(u"a中b"_s), QByteArray("a?b"));
    EXPECT_FALSE(FitsCp1251(u"中"_s));
}
