/*
 * Exercises the rules behind the picker without opening a window. The first tests are pure text
 * work: result records go to XML and back, search text is normalised and matched, and settings
 * lines become a short list, history and view flag and are written out again. The parameterised
 * tests then run on a database filled anew by SetUp for each test and engine; most go through
 * store(), which appends a record, applies the rules and reads one field back.
 */
#include "refdata/directoryrules.h"
#include "refdata/dirresult.h"
#include "refdata/dirsearch.h"
#include "refdata/dirshortlist.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(DirResult, BlankValuesAndEmptyRecordsAreLeftOut)
{
    TDirResultRecord full;
    full.set(u"a2code"_s, u"UA"_s);
    full.set(u"NAME_EN"_s, u"UKRAINE"_s);
    full.set(u"NAME_RU"_s, u"  "_s);
    TDirResultRecord blank;
    blank.set(u"a2code"_s, u" "_s);
    blank.set(u"NAME_EN"_s, {});

    // Two records go in but count is 1: it counts the records written, and one whose values are
    // all blank is not written.
    const QString xml = BuildDirResult({full, blank});
    EXPECT_EQ(
        xml,
        u"<dir count=\"1\"><record><a2code>UA</a2code><NAME_EN>UKRAINE</NAME_EN></record></dir>"_s);
    const auto records = ReadDirResult(xml);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value(u"A2CODE"), u"UA"_s) << "openers read names in any case";
    EXPECT_EQ(records[0].value(u"NAME_RU"), QString());

    EXPECT_EQ(BuildDirResult({blank}), u"<dir count=\"0\"/>"_s);
    // Markup cut off in the middle yields no records at all, not the part read so far.
    EXPECT_TRUE(ReadDirResult(u"<dir count=\"1\"><record><a>"_s).empty());
}

TEST(DirResult, TextsSurviveMarkupCharacters)
{
    TDirResultRecord record;
    record.set(u"cor_cli_name"_s, u"ТОВ \"Ліс & Ко\" <Київ>"_s);
    const auto back = ReadDirResult(BuildDirResult({record}));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].value(u"cor_cli_name"), u"ТОВ \"Ліс & Ко\" <Київ>"_s);
}

TEST(DirSearch, NormalizesAndMatchesByPass)
{
    // Outer blanks go, case is folded, and an inner run of blanks, no-break spaces included,
    // shrinks to one space.
    EXPECT_EQ(NormalizeSearchText(u"  Ukr "_s), u"ukr"_s);
    EXPECT_EQ(NormalizeSearchText(u"\tНова\u00a0\u00a0  Пошта\r\n"_s), u"нова пошта"_s);
    EXPECT_EQ(NormalizeSearchText(u" \u00a0 "_s), QString());

    struct Case
    {
        QString cell;
        QString text;
        int pass;
        bool match;
    };
    // Pass 0 accepts a match at the start of the cell, pass 1 anywhere. The text rain sits at
    // offset 2 of UKRAINE, so it fails pass 0 and matches in pass 1. Empty text matches nothing.
    const Case cases[] = {
        {u"UKRAINE"_s, u"ukr"_s, 0, true},  {u"UKRAINE"_s, u"rain"_s, 0, false},
        {u"UKRAINE"_s, u"rain"_s, 1, true}, {u"Україна"_s, u"укр"_s, 0, true},
        {u"UKRAINE"_s, u""_s, 1, false},    {u""_s, u"a"_s, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchMatches(c.cell, c.text, c.pass), c.match)
            << qPrintable(c.cell) << " / " << qPrintable(c.text) << " pass " << c.pass;
}

TEST(DirShortList, SettingsRoundTripAndCountryDefaults)
{
    // One stored line does not hold back the country defaults: EF, EU and ME join the loaded UA.
    TDirUserSettings countries = ReadDirUserSettings(100, {u"switem0=UA"_s});
    EXPECT_EQ(countries.shortList.values(), (QStringList{u"EF"_s, u"EU"_s, u"ME"_s, u"UA"_s}));
    EXPECT_FALSE(countries.shortView);

    // Repeats collapse onto their first occurrence, so three switem lines leave PL and UA, and
    // ukr;pol;ukr leaves ukr and pol.
    const TDirUserSettings kept =
        ReadDirUserSettings(100, {u"contents=ukr;pol;ukr"_s, u"switem0=PL"_s, u"switem1=UA"_s,
                                  u"switem2=PL"_s, u"shortview=1"_s});
    EXPECT_EQ(kept.shortList.values(), (QStringList{u"PL"_s, u"UA"_s}))
        << "three lines loaded: no defaults";
    EXPECT_EQ(kept.history, (QStringList{u"ukr"_s, u"pol"_s}));
    EXPECT_TRUE(kept.shortView);

    EXPECT_TRUE(ReadDirUserSettings(300, {}).shortList.isEmpty());

    // Written back, the switem lines are numbered from 0 without gaps, and shortview comes last,
    // which the check through last() relies on.
    EXPECT_EQ(BuildDirUserSettings(kept, true), (QStringList{u"contents=ukr;pol"_s, u"switem0=PL"_s,
                                                             u"switem1=UA"_s, u"shortview=1"_s}));
    EXPECT_FALSE(BuildDirUserSettings(kept, false).last().startsWith(u"shortview"_s))
        << "a view forced by the opener is not remembered";

    // Twelve different searches must stop at MaxSearchHistory entries. Repeating 5 then puts it
    // first without a second copy, whether or not the limit had already dropped the earlier one.
    QStringList history;
    for (int i = 0; i < 12; ++i)
        RememberSearch(history, QString::number(i));
    RememberSearch(history, u"5"_s);
    EXPECT_EQ(history.size(), MaxSearchHistory);
    EXPECT_EQ(history.first(), u"5"_s);
    EXPECT_EQ(history.count(u"5"_s), 1);
}

class DirRulesTest : public ::testing::TestWithParam<TEngine>
{
protected:
    void SetUp() override
    {
        test = std::make_unique<TestDatabase>(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // test->db() without a check.
        ASSERT_TRUE(test->db()) << qPrintable(test->error());
        QString error;
        ASSERT_TRUE(FillDefaultDatabase(*test->db(), &error)) << qPrintable(error);
    }

    // Appends a record through the rules, as the picker stores it.
    QVariant store(int dirId, const QString& table, const QList<QPair<QString, QVariant>>& values,
                   const QString& read, const TDirFilter& filter = {})
    {
        TDbTable t(test->db());
        EXPECT_TRUE(t.open(table));
        EXPECT_TRUE(t.append());
        for (const auto& [field, value] : values)
            t.setField(field, value);
        // The rules run after the caller's values are set, so they can see what was typed, and
        // before post, so that derived fields are stored with the same record.
        ApplyDirBeforePost(dirId, t, filter);
        EXPECT_TRUE(t.post()) << qPrintable(t.lastError());
        return t.field(read);
    }

    std::unique_ptr<TestDatabase> test;
};

TEST_P(DirRulesTest, CustomsOfficeGetsGroupAndStartDate)
{
    EXPECT_EQ(store(700, u"duane"_s, {{u"code"_s, u"UA125"_s}}, u"rootkey"_s), QVariant(125));
    EXPECT_TRUE(store(700, u"duane"_s, {{u"code"_s, u"UA12"_s}}, u"rootkey"_s).isNull());
    EXPECT_EQ(store(700, u"duane"_s, {{u"code"_s, u"UA209"_s}, {u"rootkey"_s, 7}}, u"rootkey"_s),
              QVariant(7))
        << "a group typed by the user stays";
    EXPECT_EQ(store(700, u"duane"_s, {{u"code"_s, u"UA126"_s}}, u"date_s"_s).toDate(),
              QDate::currentDate());
    // Directory 800 takes the group from the opener's filter and not from the code: without a
    // filter, UA125011 gets none.
    EXPECT_EQ(
        store(800, u"duane"_s, {{u"code"_s, u"UA125010"_s}}, u"rootkey"_s, TDirFilter::group(125)),
        QVariant(125));
    EXPECT_TRUE(store(800, u"duane"_s, {{u"code"_s, u"UA125011"_s}}, u"rootkey"_s).isNull());
}

TEST_P(DirRulesTest, ClientsDifferingInCaseOrBlanksShareTheirCheckValue)
{
    const QVariant a = store(200, u"cert_client"_s,
                             {{u"cor_cli_code"_s, u"12345678"_s},
                              {u"cor_cli_name"_s, u"ТОВ \"Ліс\""_s},
                              {u"cor_cli_adr"_s, u"Київ,  вул. Лісова 1"_s},
                              {u"cor_cli_cnt"_s, u"UA"_s}},
                             u"crc"_s);
    // Besides case and a leading blank, this address lacks the space after the street
    // abbreviation, so the check value has to ignore blanks altogether, not just collapse them.
    const QVariant b = store(200, u"cert_client"_s,
                             {{u"cor_cli_code"_s, u" 12345678"_s},
                              {u"cor_cli_name"_s, u"тов \"ліс\""_s},
                              {u"cor_cli_adr"_s, u"КИЇВ, вул.ЛІСОВА 1"_s},
                              {u"cor_cli_cnt"_s, u"ua"_s}},
                             u"crc"_s);
    const QVariant other = store(
        200, u"cert_client"_s,
        {{u"cor_cli_code"_s, u"12345679"_s}, {u"cor_cli_name"_s, u"ТОВ \"Ліс\""_s}}, u"crc"_s);
    EXPECT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);
    // Goods take each of their three fields, empty ones included.
    const QVariant goods = store(
        400, u"goods"_s, {{u"g_name"_s, u"Пшениця"_s}, {u"g_unit_code"_s, u"166"_s}}, u"crc"_s);
    EXPECT_FALSE(goods.isNull());
}

TEST_P(DirRulesTest, ClientUsageCountsBothClientKeys)
{
    TDbDatabase& db = *test->db();
    // Client 10 is the first key of one certificate and the second key of the other, hence 2.
    // Client 20 appears once, and the unknown 99 beside it adds nothing.
    ASSERT_TRUE(db.exec(
        u"INSERT INTO cert (cor_id, cor_cli1_id, cor_cli2_id) VALUES (1, 10, 20), (2, 30, 10)"_s))
        << qPrintable(db.lastError());
    EXPECT_EQ(CountCertificatesUsingClients(db, {u"10"_s}), 2);
    EXPECT_EQ(CountCertificatesUsingClients(db, {u"20"_s, u"99"_s}), 1);
    EXPECT_EQ(CountCertificatesUsingClients(db, {u"99"_s}), 0);
    EXPECT_EQ(CountCertificatesUsingClients(db, {u"1) OR (1=1"_s}), 0)
        << "keys are values, never SQL";
}

// The generator puts the engine's name into each test name in place of an index, so a failure
// shows which engine it came from.
INSTANTIATE_TEST_SUITE_P(Engines, DirRulesTest,
                         ::testing::Values(TEngine::SQLite, TEngine::PostgreSQL),
                         [](const auto& info) { return std::string(EngineName(info.param)); });
