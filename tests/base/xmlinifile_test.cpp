/*
 * Checks the settings file, an XML tree of sections and keys under one root, from reading and
 * writing values to replacing a damaged file. An object loads the file when it is made, keeps
 * changes in memory, and saves them in its destructor or in UpdateFile. The tests therefore write
 * inside an inner block and open a new object afterwards, which proves that the values came from
 * disk. Reading never fails loudly: whatever is missing, blank or malformed gives the caller's
 * default. Only a write or delete marks the object for saving.
 */
#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "support/envguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class XmlIniFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name = u"plemo.ini"_s) const { return dir.filePath(name); }

    // Writes raw bytes past TXmlIniFile, so a test can set up files that the class itself would
    // not produce. ASSERT_TRUE needs a function returning void and leaves only this helper.
    void writeFile(const QByteArray& content, const QString& name = u"plemo.ini"_s) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // A file that cannot be opened gives the same empty result as an empty file, so tests that
    // care about the difference ask QFileInfo::exists.
    QByteArray readFile(const QString& name = u"plemo.ini"_s) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The fixture is made anew for each test, so no test sees the files of another. The folder is
    // removed with it.
    QTemporaryDir dir;
};

} // namespace

TEST(SettingsFileName, DatabaseFolderBesideProgram)
{
    // Only an .exe ending is cut off, in either letter case. Other dots stay, so "my.app.exe"
    // gives "my.app.ini", and a program name without an ending just gains .ini.
    EXPECT_EQ(SettingsFileName(u"C:/Programs/plemo.exe"_s), u"C:/Programs/database/plemo.ini"_s);
    EXPECT_EQ(SettingsFileName(u"/opt/plemo/Plemo.EXE"_s), u"/opt/plemo/database/Plemo.ini"_s);
    EXPECT_EQ(SettingsFileName(u"/opt/plemo/plemo"_s), u"/opt/plemo/database/plemo.ini"_s);
    EXPECT_EQ(SettingsFileName(u"/opt/my.app.exe"_s), u"/opt/database/my.app.ini"_s);
}

TEST_F(XmlIniFileTest, RootNamedAfterFileAndLayout)
{
    {
        // The root element takes the file's base name with its capital letter. The block ends
        // before the file is compared because the destructor does the saving.
        TXmlIniFile ini(path(u"Plemo.ini"_s));
        EXPECT_EQ(ini.GetRootSection(), u"Plemo"_s);
        ini.WriteCDataSection(u"main"_s, u"Placement"_s, QString(88, u'A'));
        // Each name=value entry becomes a child element of its own, not a line of text inside
        // PrivateSettings.
        ini.WriteSection(u"main"_s, u"PrivateSettings"_s,
                         {u"Current_Language=1058"_s, u"CurrentZoom=50"_s});
        ini.WriteInteger(u"DataBaseSettings"_s, u"Transport"_s, 0);
    }
    // The whole file is compared byte for byte: elements start at the beginning of a line, and
    // sections keep the order in which they were first written.
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<Plemo>\n"
                                "<main>\n"
                                "<Placement><![CDATA[" +
                                QByteArray(88, 'A') +
                                "]]></Placement>\n"
                                "<PrivateSettings>\n"
                                "<Current_Language>1058</Current_Language>\n"
                                "<CurrentZoom>50</CurrentZoom>\n"
                                "</PrivateSettings>\n"
                                "</main>\n"
                                "<DataBaseSettings>\n"
                                "<Transport>0</Transport>\n"
                                "</DataBaseSettings>\n"
                                "</Plemo>\n";
    EXPECT_EQ(readFile(u"Plemo.ini"_s), expected);
}

TEST_F(XmlIniFileTest, ValuesRoundTrip)
{
    {
        TXmlIniFile ini(path());
        // The brackets, the ampersand and the quotes have a meaning in XML, so they must be
        // escaped on the way out and come back unchanged.
        ini.WriteString(u"main"_s, u"Name"_s, u"Митниця <Київ> & \"Схід\""_s);
        ini.WriteInteger(u"main"_s, u"Count"_s, -17);
        // "]]>" would end a CDATA section early, so this text comes back whole only if the writer
        // breaks it up and the reader joins the parts.
        ini.WriteCDataSection(u"main"_s, u"Blob"_s, u"line 1\nline 2 ]]> tail"_s);
        ini.WriteStrings(u"main"_s, u"FindHistory"_s, {u"Київ"_s, u"Odesa"_s});
        ini.WriteStrKey(u"TopKey"_s, u"top"_s);
    }
    const TXmlIniFile ini(path());
    EXPECT_EQ(ini.ReadString(u"main"_s, u"Name"_s), u"Митниця <Київ> & \"Схід\""_s);
    EXPECT_EQ(ini.ReadInteger(u"main"_s, u"Count"_s, 0), -17);
    EXPECT_EQ(ini.ReadCDataSection(u"main"_s, u"Blob"_s), u"line 1\nline 2 ]]> tail"_s);
    // The same list can be read in two ways: as one text with a line feed after each entry, the
    // last included, or as a list of strings.
    EXPECT_EQ(ini.ReadSection(u"main"_s, u"FindHistory"_s), u"Київ\nOdesa\n"_s);
    EXPECT_EQ(ini.ReadSectionEx(u"main"_s, u"FindHistory"_s), QStringList({u"Київ"_s, u"Odesa"_s}));
    EXPECT_EQ(ini.ReadStrKey(u"TopKey"_s), u"top"_s);
    EXPECT_TRUE(ini.KeyExists(u"main"_s, u"Name"_s));
    EXPECT_FALSE(ini.KeyExists(u"main"_s, u"name"_s)) << "names are case-sensitive";
    EXPECT_FALSE(ini.KeyExists(u"Main"_s, u"Name"_s));
    // List entries are stored as Item elements numbered from zero, so the second one has index 1.
    EXPECT_TRUE(readFile().contains("<Item Index=\"1\">Odesa</Item>"));
}

TEST_F(XmlIniFileTest, DefaultsForMissingBlankAndMalformed)
{
    writeFile("<plemo><main><Num>abc</Num><Empty></Empty><Plain>text</Plain>"
              "<Spaces>  </Spaces></main></plemo>");
    const TXmlIniFile ini(path());
    // "abc" is not a number, so the integer read gives the default, while the string read of the
    // same key returns the text.
    EXPECT_EQ(ini.ReadInteger(u"main"_s, u"Num"_s, 5), 5);
    EXPECT_EQ(ini.ReadString(u"main"_s, u"Num"_s, u"d"_s), u"abc"_s);
    // An element that exists but is empty counts as missing.
    EXPECT_EQ(ini.ReadString(u"main"_s, u"Empty"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.ReadString(u"main"_s, u"Missing"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.ReadString(u"nosection"_s, u"Plain"_s, u"d"_s), u"d"_s);
    // A blank section or key name finds nothing and gives the default. It does not fall back to
    // the root or to some first key.
    EXPECT_EQ(ini.ReadString(u""_s, u"Plain"_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.ReadString(u"main"_s, u" "_s, u"d"_s), u"d"_s);
    EXPECT_EQ(ini.ReadCDataSection(u"main"_s, u"Plain"_s, u"d"_s), u"d"_s)
        << "plain text is not a CDATA section";
    EXPECT_EQ(ini.ReadInteger(u"main"_s, u"Spaces"_s, 9), 9);
    EXPECT_TRUE(ini.ReadSection(u"main"_s, u"Missing"_s).isEmpty());
}

TEST_F(XmlIniFileTest, BlankWriteDeletesKey)
{
    {
        TXmlIniFile ini(path());
        ini.WriteString(u"main"_s, u"Key"_s, u"value"_s);
        ini.WriteString(u"main"_s, u"Other"_s, u"kept"_s);
    }
    {
        TXmlIniFile ini(path());
        // Writing a blank value removes the key, so a later read gives the default. Spaces alone
        // count as blank, and a key that was not there before is not created.
        ini.WriteString(u"main"_s, u"Key"_s, u""_s);
        ini.WriteString(u"main"_s, u"Never"_s, u"   "_s);
        ini.WriteCDataSection(u"main"_s, u"Other2"_s, u" \t"_s);
        EXPECT_FALSE(ini.KeyExists(u"main"_s, u"Key"_s));
    }
    const TXmlIniFile ini(path());
    EXPECT_EQ(ini.ReadString(u"main"_s, u"Key"_s, u"default"_s), u"default"_s);
    EXPECT_FALSE(ini.KeyExists(u"main"_s, u"Never"_s));
    EXPECT_FALSE(ini.KeyExists(u"main"_s, u"Other2"_s));
    EXPECT_EQ(ini.ReadString(u"main"_s, u"Other"_s), u"kept"_s);
    // "Key>" is part of both the opening and the closing tag, so neither may be left in the file.
    EXPECT_FALSE(readFile().contains("Key>"));
}

TEST_F(XmlIniFileTest, EmptyListsDeleteKeys)
{
    TXmlIniFile ini(path());
    ini.WriteStrings(u"s"_s, u"List"_s, {u"a"_s});
    ini.WriteSection(u"s"_s, u"Values"_s, {u"a=1"_s});
    // An empty list removes the key, just as a blank string does. The object is still open here,
    // so this checks the tree in memory before any save.
    ini.WriteStrings(u"s"_s, u"List"_s, {});
    ini.WriteSection(u"s"_s, u"Values"_s, {});
    EXPECT_FALSE(ini.KeyExists(u"s"_s, u"List"_s));
    EXPECT_FALSE(ini.KeyExists(u"s"_s, u"Values"_s));
}

TEST_F(XmlIniFileTest, SectionValuesSkipBlankAndTextless)
{
    TXmlIniFile ini(path());
    // Only A and D are kept. B and C have blank values, NoEquals has no separator, and 1bad starts
    // with a digit, which an XML name may not. D is split at its first equals sign, so its value
    // is "x=y".
    ini.WriteSection(u"w"_s, u"PrivateSettings"_s,
                     {u"A=1"_s, u"B="_s, u"C=  "_s, u"NoEquals"_s, u"D=x=y"_s, u"1bad=2"_s});
    EXPECT_EQ(ini.ReadSectionValues(u"w"_s, u"PrivateSettings"_s),
              QStringList({u"A=1"_s, u"D=x=y"_s}));
    // A later write replaces the whole list.
    ini.WriteSection(u"w"_s, u"PrivateSettings"_s, {u"E=5"_s});
    EXPECT_EQ(ini.ReadSectionValues(u"w"_s, u"PrivateSettings"_s), QStringList({u"E=5"_s}));
}

TEST_F(XmlIniFileTest, KeySectionReadsCDataChildren)
{
    writeFile("<plemo><w><PrivateSettings><A><![CDATA[x<y]]></A><B/><C>3</C>"
              "</PrivateSettings></w></plemo>");
    const TXmlIniFile ini(path());
    // Text in a CDATA section is read like plain text here, and the empty B is left out.
    EXPECT_EQ(ini.ReadSectionValues(u"w"_s, u"PrivateSettings"_s),
              QStringList({u"A=x<y"_s, u"C=3"_s}));
}

TEST_F(XmlIniFileTest, RootMatchedIgnoringCase)
{
    // The file is plemo.ini, so the expected root differs from this one only in letter case.
    // Sections and keys get no such leniency.
    writeFile("<?xml version=\"1.0\"?><PLEMO><main><K>v</K></main></PLEMO>");
    {
        TXmlIniFile ini(path());
        EXPECT_EQ(ini.ReadString(u"main"_s, u"K"_s), u"v"_s);
        // The write makes the destructor save, which shows that the root keeps its own spelling
        // and that the old key is carried over.
        ini.WriteString(u"main"_s, u"K2"_s, u"w"_s);
    }
    const QByteArray saved = readFile();
    EXPECT_TRUE(saved.contains("<PLEMO>")) << saved.constData();
    EXPECT_TRUE(saved.contains("<K>v</K>"));
}

TEST_F(XmlIniFileTest, ForeignOrBrokenFileGivesEmptySettingsAndIsReplaced)
{
    // A foreign root, a root that is not closed, plain text, nothing at all, and control bytes.
    // The last needs its length given because it begins with a zero byte.
    const QByteArray contents[] = {
        "<other><main><K>v</K></main></other>",
        "<plemo><main><K>v</K></main>",
        "not xml at all",
        "",
        QByteArray("\x00\x01\x02", 3),
    };
    for (const QByteArray& content : contents) {
        writeFile(content);
        {
            TXmlIniFile ini(path());
            EXPECT_EQ(ini.ReadString(u"main"_s, u"K"_s, u"d"_s), u"d"_s) << content.constData();
            // With no usable root in the file, the name is taken from the file name again.
            EXPECT_EQ(ini.GetRootSection(), u"plemo"_s);
        }
        EXPECT_EQ(readFile(), content) << "a file only read is never rewritten";
        {
            // The first write starts an empty tree, so the K of the old content is still missing
            // once the new file is read back.
            TXmlIniFile ini(path());
            ini.WriteString(u"main"_s, u"New"_s, u"1"_s);
        }
        const TXmlIniFile ini(path());
        EXPECT_EQ(ini.ReadString(u"main"_s, u"New"_s), u"1"_s);
        EXPECT_EQ(ini.ReadString(u"main"_s, u"K"_s, u"d"_s), u"d"_s);
    }
}

TEST_F(XmlIniFileTest, SavedOnlyWhenWritten)
{
    {
        const TXmlIniFile ini(path());
        // Nothing has changed, so the destructor has nothing to save. The same holds when the file
        // does not exist yet.
        EXPECT_FALSE(ini.NeedSave());
    }
    EXPECT_FALSE(QFileInfo::exists(path())) << "reading alone creates no file";
    {
        // Neither folder exists yet, so saving has to create both.
        TXmlIniFile ini(path(u"sub/dir/plemo.ini"_s));
        // Deleting marks the object as changed even when the key was not there, and that alone is
        // enough to create the file.
        ini.DeleteKey(u"main"_s, u"Nothing"_s);
        EXPECT_TRUE(ini.NeedSave());
    }
    EXPECT_TRUE(QFileInfo::exists(path(u"sub/dir/plemo.ini"_s)));
}

TEST_F(XmlIniFileTest, DeleteSectionAndKey)
{
    TXmlIniFile ini(path());
    ini.WriteString(u"a"_s, u"k1"_s, u"1"_s);
    ini.WriteString(u"a"_s, u"k2"_s, u"2"_s);
    ini.WriteString(u"b"_s, u"k"_s, u"3"_s);
    ini.DeleteKey(u"a"_s, u"k1"_s);
    EXPECT_FALSE(ini.KeyExists(u"a"_s, u"k1"_s));
    EXPECT_TRUE(ini.KeyExists(u"a"_s, u"k2"_s));
    // Takes the remaining key along with the section and leaves section b alone.
    ini.DeleteSection(u"a"_s);
    EXPECT_FALSE(ini.KeyExists(u"a"_s, u"k2"_s));
    EXPECT_EQ(ini.ReadString(u"b"_s, u"k"_s), u"3"_s);
    // Key operations after a section call work on the root again.
    ini.WriteStrKey(u"k"_s, u"root"_s);
    // The root and section b both have a key named k. The two must stay separate, so writing
    // "root" leaves the 3 in section b.
    EXPECT_EQ(ini.ReadStrKey(u"k"_s), u"root"_s);
    EXPECT_EQ(ini.ReadString(u"b"_s, u"k"_s), u"3"_s);
}

TEST_F(XmlIniFileTest, UnusableNamesAreNotWritten)
{
    {
        TXmlIniFile ini(path());
        // A space, a leading digit and angle brackets cannot be part of an element name. Such
        // writes are dropped, because one bad tag would make the whole file unreadable at the next
        // start.
        ini.WriteString(u"main"_s, u"has space"_s, u"x"_s);
        ini.WriteString(u"1section"_s, u"k"_s, u"x"_s);
        ini.WriteString(u"main"_s, u"<tag>"_s, u"x"_s);
        ini.WriteString(u"main"_s, u"Good"_s, u"y"_s);
    }
    const TXmlIniFile ini(path());
    EXPECT_EQ(ini.ReadString(u"main"_s, u"Good"_s), u"y"_s) << "the file stays readable";
}

TEST(ReadPrivateSetting, ReadsTheProgramsSettingsFile)
{
    QTemporaryDir home;
    // Has to be set before the object below is made, since the constructor without a path takes
    // its folder from this variable.
    const EnvGuard homeGuard("PLEMO_HOME", home.path().toUtf8());
    {
        TXmlIniFile ini;
        EXPECT_EQ(ini.FileName(), home.path() + u"/database/plemo.ini"_s);
        // ReadPrivateSetting is given no settings object, so the values have to be on disk before
        // it is called. The block ends first for that reason.
        ini.WriteSection(u"frmFreeInfo"_s, u"PrivateSettings"_s, {u"Width=300"_s, u"Mode=short"_s});
    }
    EXPECT_EQ(ReadPrivateSetting(u"frmFreeInfo"_s, u"Mode"_s), u"short"_s);
    // The key is found whatever its letter case here, unlike in KeyExists.
    EXPECT_EQ(ReadPrivateSetting(u"frmFreeInfo"_s, u"mode"_s), u"short"_s);
    EXPECT_EQ(ReadPrivateSetting(u"frmFreeInfo"_s, u"Missing"_s), QString());
    EXPECT_EQ(ReadPrivateSetting(u"frmFreeInfo"_s, u""_s), QString());
    EXPECT_EQ(ReadPrivateSetting(u"nowhere"_s, u"Mode"_s), QString());
}

// A file that cannot be read is kept aside once, before the first save replaces it, and
// the program is told once; a file only read stays as it is.
TEST_F(XmlIniFileTest, UnreadableFileIsKeptAsBrokenBeforeItIsReplaced)
{
    // 20000 open elements, closed again in the case table. The result is well-formed XML that is
    // refused for its depth alone, just as the 5 MiB value below is refused for its size alone.
    QByteArray deep = "<plemo><main>";
    for (int i = 0; i < 20000; ++i)
        deep += "<a>";
    const struct
    {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"not XML", "not xml at all"},
        {"cut short", "<plemo><main><K>v</K></main>"},
        {"foreign root", "<other><main><K>v</K></main></other>"},
        {"nested far beyond any settings",
         deep + QByteArray("x") + QByteArray("</a>").repeated(20000) + "</main></plemo>"},
        {"larger than any settings",
         "<plemo><main><K>" + QByteArray(5 * 1024 * 1024, 'x') + "</K></main></plemo>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The kept copy and the pending notice both outlive an object, so both are cleared.
        // Otherwise a case could pass on what the one before it left behind.
        QFile::remove(path(u"plemo.ini.broken"_s));
        (void)TXmlIniFile::TakeKeptBrokenFile();
        writeFile(c.content);
        {
            const TXmlIniFile ini(path());
            EXPECT_EQ(ini.ReadString(u"main"_s, u"K"_s, u"d"_s), u"d"_s);
        }
        EXPECT_EQ(readFile(), c.content) << "a file only read stays";
        // Reading a bad file neither reports nor keeps anything. That waits for the first save.
        EXPECT_TRUE(TXmlIniFile::TakeKeptBrokenFile().isEmpty());
        {
            // Both objects are opened while the file is still unreadable. The first save puts a
            // good file in its place, and the second must not copy that good file over the kept
            // original.
            TXmlIniFile first(path());
            TXmlIniFile second(path());
            first.WriteString(u"main"_s, u"New"_s, u"1"_s);
            ASSERT_TRUE(first.UpdateFile());
            second.WriteString(u"main"_s, u"Other"_s, u"2"_s);
            ASSERT_TRUE(second.UpdateFile());
        }
        EXPECT_EQ(readFile(u"plemo.ini.broken"_s), c.content) << "the unreadable file is kept";
        // Taking the path also clears it, so the second call returns an empty text and the user is
        // not told twice.
        EXPECT_EQ(TXmlIniFile::TakeKeptBrokenFile(), path(u"plemo.ini.broken"_s));
        EXPECT_TRUE(TXmlIniFile::TakeKeptBrokenFile().isEmpty()) << "told once";
        const TXmlIniFile ini(path());
        EXPECT_EQ(ini.ReadString(u"main"_s, u"Other"_s), u"2"_s);
        // Even after the 5 MiB case the new file is small, so nothing of the refused content was
        // carried over.
        EXPECT_LT(QFileInfo(path()).size(), 1024);
    }
}

// Deep but readable trees are saved without indentation, so saving never multiplies the
// file by its depth.
TEST_F(XmlIniFileTest, SavedFlat)
{
    QByteArray nested = "<plemo><main><K>";
    // Twelve levels are accepted as ordinary content, in contrast to the 20000 above.
    for (int i = 0; i < 12; ++i)
        nested += "<a>";
    nested += "x" + QByteArray("</a>").repeated(12) + "</K></main></plemo>";
    writeFile(nested);
    {
        TXmlIniFile ini(path());
        ini.WriteString(u"main"_s, u"New"_s, u"1"_s);
    }
    const QByteArray saved = readFile();
    // A space right after a line feed would be indentation.
    EXPECT_FALSE(saved.contains("\n ")) << saved.constData();
    EXPECT_TRUE(saved.contains("<New>1</New>"));
    // The 200 bytes leave room for the XML declaration, the new key and line breaks, but not for
    // indentation that grows with each level.
    EXPECT_LT(saved.size(), nested.size() + 200);
    // The file was readable, so no copy is set aside when it is saved.
    EXPECT_FALSE(QFileInfo::exists(path(u"plemo.ini.broken"_s)));
}
