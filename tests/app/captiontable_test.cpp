/*
 * Checks the caption table for form and for language. One test walks over the entries and looks
 * for repeated names and badly split texts; the others switch the current language and compare
 * captions and combo lists with fixed strings. The language outlives a single test, so the fixture
 * sets Ukrainian again after each one.
 */
#include "app/captiontable.h"
#include "base/langtext.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

class CaptionTable : public ::testing::Test
{
protected:
    void TearDown() override { SetCurrentLanguage(LangUkrainian); }
};

// A caption is one text (a name kept in one language) or exactly a Russian and a Ukrainian
// half: a third half would never be shown.
TEST_F(CaptionTable, EveryEntryIsOneTextOrTwoHalves)
{
    QSet<QString> names;
    for (const TCaptionEntry& entry : MainWindowCaptions()) {
        const QString name = entry.name.toString();
        EXPECT_FALSE(names.contains(name)) << qPrintable(name) << " listed twice";
        names.insert(name);
        const qsizetype bars = entry.text.count(u'|');
        EXPECT_LE(bars, 1) << qPrintable(name);
        // A bar at either end would leave one language with an empty half.
        if (bars == 1) {
            EXPECT_FALSE(entry.text.startsWith(u'|')) << qPrintable(name);
            EXPECT_FALSE(entry.text.endsWith(u'|')) << qPrintable(name);
        }
    }
}

TEST_F(CaptionTable, PicksTheHalfOfTheInterfaceLanguage)
{
    struct Case
    {
        quint16 language;
        QString name;
        QString caption;
    };
    // The last two names are expected to give an empty caption in place of an error.
    const Case cases[] = {
        {LangUkrainian, u"btnNewBy"_s, u"Новий як поточний"_s},
        {LangRussian, u"btnNewBy"_s, u"Новый как текущий"_s},
        {LangRussian, u"rbZoomCursor"_s, u"Курсор - лупа"_s},
        {LangUkrainian, u"cor_number"_s, u"Номер / Дата"_s},
        {LangUkrainian, u"cbSSLsmtp"_s, u"Підключатися через безпечне з'єднання"_s},
        {LangUkrainian, u"grpClose"_s, QString()},
        {LangRussian, u"noSuchControl"_s, QString()},
    };
    for (const Case& c : cases) {
        SetCurrentLanguage(c.language);
        EXPECT_EQ(LanguageCaption(c.name), c.caption) << qPrintable(c.name);
    }
}

TEST_F(CaptionTable, ZoomAndPrintModeListsInBothLanguages)
{
    SetCurrentLanguage(LangRussian);
    const QStringList zoom = ZoomComboItems();
    // Stops the test on a list of another length, before the fixed positions below are read.
    ASSERT_EQ(zoom.size(), 12);
    EXPECT_EQ(zoom.first(), u"Полная страница"_s);
    EXPECT_EQ(zoom[3], u"25%"_s);
    EXPECT_EQ(zoom.last(), u"400%"_s);
    EXPECT_EQ(PrintBlankItems(),
              (QStringList{u"Только данные"_s, u"Только бланк"_s, u"Данные на бланке"_s}));
    // The lists are asked for again after the switch, since zoom still holds the Russian texts.
    SetCurrentLanguage(LangUkrainian);
    EXPECT_EQ(ZoomComboItems()[1], u"На ширину вікна"_s);
    EXPECT_EQ(PrintBlankItems()[2], u"Дані на бланку"_s);
}

} // namespace
