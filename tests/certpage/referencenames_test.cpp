// Country and unit names through the program's reference cache over the default database.

#include "certpage/fieldrules.h"
#include "refdata/datacache.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/dmremote.h"

#include <QDir>
#include <QTemporaryDir>

#include "support/envguard.h"

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

class ReferenceNamesTest : public ::testing::Test
{
protected:
    // Optional, so that the guard can be set only once the directory is known to be valid, and
    // released in TearDown after the database is closed.
    std::optional<EnvGuard> homeGuard;
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Must come before ConnectDatabase, which has to find its database below this temporary
        // home.
        homeGuard.emplace("PLEMO_HOME", QFile::encodeName(home.path()));
        QDir().mkpath(home.filePath(u"database"_s));
        ASSERT_EQ(ConnectDatabase({{u"CertData"_s, u"database"_s}}, u"database"_s, false),
                  ConnectedAsConfigured);
        CreateDataCache(CertDataAlias);
    }

    // Undoes SetUp in reverse: the cache goes before the session it was created on, and the
    // environment variable last.
    void TearDown() override
    {
        FreeDataCache();
        dmRemote().SetActive(false);
        FreeEmbeddedServer();
        homeGuard.reset();
    }

    QTemporaryDir home;
};

TEST_F(ReferenceNamesTest, CountryNamedInTheCertificateLanguage)
{
    EXPECT_EQ(CountryName(u"UA"_s, u"EN"_s), u"UKRAINE"_s);
    // French gives the same name as English, unlike Russian and Ukrainian below.
    EXPECT_EQ(CountryName(u"UA"_s, u"FR"_s), u"UKRAINE"_s);
    EXPECT_EQ(CountryName(u"UA"_s, u"RU"_s), u"УКРАИНА"_s);
    EXPECT_EQ(CountryName(u"UA"_s, u"UK"_s), u"УКРАЇНА"_s);
    EXPECT_EQ(CountryName(u"QQ"_s, u"EN"_s), std::nullopt);
    EXPECT_EQ(CountryName(QString(), u"EN"_s), std::nullopt);
}

TEST_F(ReferenceNamesTest, UnitNames)
{
    EXPECT_EQ(UnitName(u"006"_s), u"м"_s);
    EXPECT_EQ(UnitName(u"999999"_s), std::nullopt);
}

// Uses no fixture, so no cache exists. Both lookups must then return nothing, even for the codes
// that are found above.
TEST(ReferenceNamesWithoutCache, LookupsFail)
{
    EXPECT_EQ(CountryName(u"UA"_s, u"EN"_s), std::nullopt);
    EXPECT_EQ(UnitName(u"006"_s), std::nullopt);
}
