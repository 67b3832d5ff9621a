/*
 * Checks how three process-wide values, the language, the imfx folder and the document zoom,
 * travel to and from one section of an ini file. Tests either store raw lines and read them into
 * those values, or set the values and write them out. The fixture uses two temporary folders: one
 * is the current folder and holds the ini file, the other is named by PLEMO_HOME and is where the
 * fallback folder is expected. The values outlive a test, so SetUp and TearDown both put them
 * back.
 */
#include "base/docszoom.h"
#include "base/langtext.h"
#include "base/xmlinifile.h"
#include "settings/commonsettings.h"
#include "support/envguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Common = u"common"_s;
const QString Private = u"PrivateSettings"_s;

// Runs in its own current folder with a program folder elsewhere, with the process-wide
// values put back afterwards.
class CommonSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(home.isValid());
        homeGuard.emplace("PLEMO_HOME", QFile::encodeName(home.path()));
        savedFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        SetCurrentLanguage(LangUkrainian);
        SetImfxFilesDir({});
        SetDocsZoom(100);
    }
    void TearDown() override
    {
        QDir::setCurrent(savedFolder);
        homeGuard.reset();
        SetCurrentLanguage(LangUkrainian);
        SetImfxFilesDir({});
        SetDocsZoom(100);
    }

    QString iniPath() const { return dir.filePath(u"plemo.ini"_s); }
    QString fallback() const { return QDir(home.path()).absoluteFilePath(u"imfxfiles"_s); }

    void store(const QStringList& lines)
    {
        // No save is called here, so read() relies on the lines being on disk once this object is
        // destroyed.
        TXmlIniFile ini(iniPath());
        ini.WriteSection(Common, Private, lines);
    }
    void read()
    {
        const TXmlIniFile ini(iniPath());
        ReadCommonSettings(ini);
    }

    QTemporaryDir dir;
    QTemporaryDir home;
    std::optional<EnvGuard> homeGuard;
    QString savedFolder;
};

} // namespace

TEST_F(CommonSettings, FirstStartReadsNothing)
{
    // Ukrainian is also what bad values turn into, so only another language can show that reading
    // without a file changes nothing.
    SetCurrentLanguage(LangRussian);
    read();
    EXPECT_EQ(CurrentLanguage(), LangRussian);
    EXPECT_TRUE(ImfxFilesDir().isEmpty());
    EXPECT_FALSE(QFile::exists(fallback()));
}

TEST_F(CommonSettings, LaterStartsFallBackToTheImfxFolder)
{
    struct Case
    {
        QStringList lines;
        quint16 language;
        int zoom;
    };
    // Russian from the first case is still set when "abc" is read, so the unreadable value must
    // actively select Ukrainian. Zoom 900 is cut to the upper limit of 200.
    const Case cases[] = {
        {{u"Current_Language=1049"_s}, LangRussian, 100},
        {{u"current_language=abc"_s, u"CurrentZoom=x"_s}, LangUkrainian, 100},
        {{u"imfxFilesDir=/no/such/folder"_s, u"CurrentZoom=150"_s}, LangUkrainian, 150},
        {{u"CurrentZoom=900"_s}, LangUkrainian, 200},
    };
    for (const Case& c : cases) {
        store(c.lines);
        // Cleared so that each case has to choose the fallback again. Only the first case can show
        // the folder being created, as it stays on disk afterwards.
        SetImfxFilesDir({});
        read();
        EXPECT_EQ(CurrentLanguage(), c.language) << c.lines.join(u',').toStdString();
        EXPECT_EQ(DocsZoom(), c.zoom) << c.lines.join(u',').toStdString();
        EXPECT_EQ(ImfxFilesDir(), fallback());
        EXPECT_TRUE(QFileInfo(fallback()).isDir());
    }
}

TEST_F(CommonSettings, AnExistingFolderIsKept)
{
    const QString folder = dir.filePath(u"my imfx"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    store({u"imfxFilesDir="_s + folder});
    read();
    EXPECT_EQ(ImfxFilesDir(), folder);
    EXPECT_FALSE(QFile::exists(fallback()));
}

TEST_F(CommonSettings, FallbackThatCannotBeCreatedLeavesItEmpty)
{
    // A file where the folder should be.
    QFile blocker(fallback());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Without a stored line this would be a first start, which leaves the folder empty too and
    // would prove nothing about the blocked path.
    store({u"Current_Language=1058"_s});
    read();
    EXPECT_TRUE(ImfxFilesDir().isEmpty());
}

TEST_F(CommonSettings, WrittenInOrderAndReadBack)
{
    const QString folder = dir.filePath(u"out"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    SetCurrentLanguage(LangRussian);
    SetImfxFilesDir(folder);
    SetDocsZoom(130);
    {
        TXmlIniFile ini(iniPath());
        WriteCommonSettings(ini);
    }
    const TXmlIniFile ini(iniPath());
    EXPECT_EQ(ini.ReadSectionValues(Common, Private),
              QStringList(
                  {u"Current_Language=1049"_s, u"imfxFilesDir="_s + folder, u"CurrentZoom=130"_s}));

    // Every value is moved away from what was written, so the checks below pass only if reading
    // restores them.
    SetCurrentLanguage(LangUkrainian);
    SetImfxFilesDir({});
    SetDocsZoom(100);
    ReadCommonSettings(ini);
    EXPECT_EQ(CurrentLanguage(), LangRussian);
    EXPECT_EQ(ImfxFilesDir(), folder);
    EXPECT_EQ(DocsZoom(), 130);
}

TEST_F(CommonSettings, AnEmptyFolderLeavesNoLine)
{
    {
        TXmlIniFile ini(iniPath());
        WriteCommonSettings(ini);
    }
    const TXmlIniFile ini(iniPath());
    EXPECT_EQ(ini.ReadSectionValues(Common, Private),
              QStringList({u"Current_Language=1058"_s, u"CurrentZoom=100"_s}));
}
