/*
 * Tests setting mail and other options by section and key name, checking them through a real ini
 * file in a temporary folder. One helper writes a setting, another reads the packed lines of
 * section main into mail parameters, and a third looks the setting up in the list shown to users.
 * Each helper opens the file anew, so a value gets from one to the next only by way of the disk.
 * The tests cover accepted values, refused values, and how names are listed and spelt.
 */
#include "base/xmlinifile.h"
#include "settings/mainsettings.h"
#include "settings/namedsettings.h"
#include "support/envguard.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// gtest builds a new fixture for each test, so each starts with an empty folder and no settings
// left by another test.
class NamedSettings : public ::testing::Test
{
protected:
    // What the program reads from the file at start-up.
    TMailParams programReads() const
    {
        const TXmlIniFile ini(file());
        // ReadMainSettingsLines fills window and mail parameters in one pass. The window half is
        // needed for the call but is dropped here.
        TMainWindowSettings window;
        TMailParams mail;
        ReadMainSettingsLines(ini.ReadSectionValues(u"main"_s, u"PrivateSettings"_s), window, mail);
        return mail;
    }

    // True only if the value was accepted and the file was saved. The && skips UpdateFile after a
    // refusal, so a refused value never reaches the disk. The reason is handed out in both cases,
    // which lets a failed assertion print it.
    bool set(const QString& section, const QString& key, const QString& value,
             QString* error = nullptr)
    {
        TXmlIniFile ini(file());
        QString reason;
        const bool ok = WriteNamedSetting(ini, section, key, value, &reason);
        if (error)
            *error = reason;
        return ok && ini.UpdateFile();
    }

    // Compares section and key exactly, case included, so callers must pass the spelling the list
    // uses. The marker text tells a setting that is absent from one listed with an empty value.
    QString listed(const QString& section, const QString& key) const
    {
        const TXmlIniFile ini(file());
        for (const TNamedSetting& setting : ListNamedSettings(ini))
            if (setting.section == section && setting.key == key)
                return setting.value;
        return u"<not listed>"_s;
    }

    QString file() const { return dir.filePath(u"plemo.ini"_s); }

    QTemporaryDir dir;
    // Must stay below dir, whose path its initialiser uses. The password key file lives under
    // XDG_CONFIG_HOME, so passwords sealed by these tests use a key in the temporary folder and
    // not the one of the user running them.
    EnvGuard config{"XDG_CONFIG_HOME", dir.filePath(u"config"_s).toLocal8Bit()};
};

TEST_F(NamedSettings, EachPackedFieldIsSetByItsOwnNameAndReadByTheProgram)
{
    using Check = std::function<bool(const TMailParams&)>;
    // One setting: the key as a user might type it, the text given, a check on the field the
    // program fills from it, and the text the list should show.
    struct Case
    {
        QString key;
        QString value;
        Check read;
        // Empty means the list shows the value as given. It is filled where the two differ: the
        // flags given as "yes" and "true" are listed as "1", and passwords as "***".
        QString listedAs;
    };
    // Some rows differ from the plain pattern on purpose. "smtpmailaddr" is in lower case to show
    // that case does not matter in a key, MailCAFile lands in the field TlsCaFile, and
    // POP3Password in POP3Pswd.
    const Case cases[] = {
        {u"SmtpServer"_s,
         u"smtp.example.org"_s,
         [](const TMailParams& m) { return m.SmtpServer == u"smtp.example.org"_s; },
         {}},
        {u"SmtpPort"_s, u"587"_s, [](const TMailParams& m) { return m.SmtpPort == u"587"_s; }, {}},
        {u"smtpmailaddr"_s,
         u"broker@example.org"_s,
         [](const TMailParams& m) { return m.SmtpMailAddr == u"broker@example.org"_s; },
         {}},
        {u"SmtpUser"_s,
         u"broker"_s,
         [](const TMailParams& m) { return m.SmtpUser == u"broker"_s; },
         {}},
        {u"SmtpSSL"_s, u"yes"_s, [](const TMailParams& m) { return m.SmtpSSL; }, u"1"_s},
        {u"SmtpAuthenticate"_s, u"true"_s, [](const TMailParams& m) { return m.SmtpAuthenticate; },
         u"1"_s},
        {u"UseImap"_s, u"0"_s, [](const TMailParams& m) { return !m.UseImap; }, {}},
        {u"POP3Server"_s,
         u"imap.example.org"_s,
         [](const TMailParams& m) { return m.POP3Server == u"imap.example.org"_s; },
         {}},
        {u"POP3Port"_s, u"993"_s, [](const TMailParams& m) { return m.POP3Port == u"993"_s; }, {}},
        {u"POP3User"_s,
         u"in@example.org"_s,
         [](const TMailParams& m) { return m.POP3User == u"in@example.org"_s; },
         {}},
        {u"AddDuaneCode"_s,
         u"UA100020"_s,
         [](const TMailParams& m) { return m.AddDuaneCode == u"UA100020"_s; },
         {}},
        {u"UseSoap"_s, u"1"_s, [](const TMailParams& m) { return m.UseSoap; }, {}},
        {u"MailCAFile"_s,
         u"/etc/ca.pem"_s,
         [](const TMailParams& m) { return m.TlsCaFile == u"/etc/ca.pem"_s; },
         {}},
        {u"WebServiceEndpoint"_s,
         u"https://c.test/ImfxOperations.asmx"_s,
         [](const TMailParams& m) {
             return m.WebServiceEndpoint == u"https://c.test/ImfxOperations.asmx"_s;
         },
         {}},
        {u"WebServiceKeyFile"_s,
         u"/etc/pub.xml"_s,
         [](const TMailParams& m) { return m.WebServiceKeyFile == u"/etc/pub.xml"_s; },
         {}},
        {u"WebServiceIV"_s,
         u"000102030405060708090a0b0c0d0e0f"_s,
         [](const TMailParams& m) {
             return m.WebServiceIV == u"000102030405060708090a0b0c0d0e0f"_s;
         },
         {}},
        {u"SmtpPassword"_s, u"s3cret word"_s,
         [](const TMailParams& m) { return m.SmtpPassword == u"s3cret word"_s; }, u"***"_s},
        {u"POP3Password"_s, u"in-pass"_s,
         [](const TMailParams& m) { return m.POP3Pswd == u"in-pass"_s; }, u"***"_s},
    };
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(set(u"main"_s, c.key, c.value, &error))
            << c.key.toStdString() << error.toStdString();
        EXPECT_TRUE(c.read(programReads())) << c.key.toStdString();
        // Gives the key in its listed spelling, which listed() needs because it compares exactly;
        // without it the lower-case "smtpmailaddr" would not be found. The result is dereferenced
        // directly, so each key in the table has to be a packed one.
        const QString spelt = *PackedSettingKey(u"main"_s, c.key);
        EXPECT_EQ(listed(u"main"_s, spelt), c.listedAs.isEmpty() ? c.value : c.listedAs)
            << c.key.toStdString();
    }
    // Every value set stays: each set changed its own line only.
    for (const Case& c : cases)
        EXPECT_TRUE(c.read(programReads())) << c.key.toStdString();
    // Passwords are sealed in the file, never in the clear.
    QFile stored(file());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("s3cret"));

    // A blank value removes the line.
    ASSERT_TRUE(set(u"main"_s, u"SmtpServer"_s, {}));
    EXPECT_TRUE(programReads().SmtpServer.isEmpty());
    // The port set in the loop above is still there, so removing one line left its neighbour
    // alone.
    EXPECT_EQ(programReads().SmtpPort, u"587"_s);
}

TEST_F(NamedSettings, WrongValuesAreRefusedNamingTheSetting)
{
    // Each pair breaks a different rule: a port with a letter in it, a port above 65535, a flag
    // that is no yes or no word, a language value that is not accepted, a margin that is no
    // number, and text with a line break, which cannot fit in a one-line setting.
    const std::pair<QString, QString> wrong[] = {
        {u"SmtpPort"_s, u"25x"_s},  {u"POP3Port"_s, u"70000"_s},
        {u"SmtpSSL"_s, u"maybe"_s}, {u"Current_Language"_s, u"1033"_s},
        {u"margintop"_s, u"ten"_s}, {u"SmtpServer"_s, u"a\nb"_s},
    };
    for (const auto& [key, value] : wrong) {
        QString error;
        EXPECT_FALSE(set(u"main"_s, key, value, &error)) << key.toStdString();
        // The message opens with the section and the key as the caller typed it, for example "main
        // margintop", so the user can tell which setting was refused.
        EXPECT_TRUE(error.startsWith(u"main "_s + key)) << error.toStdString();
    }
    // SmtpPort was tried first with "25x"; it is still empty, so the refusal stored nothing.
    EXPECT_TRUE(programReads().SmtpPort.isEmpty());
}

TEST_F(NamedSettings, ListNamesEveryFieldOnceAndPlainKeysStayPlain)
{
    ASSERT_TRUE(set(u"EdsSettings"_s, u"LibraryPath"_s, u"/opt/eds"_s));
    ASSERT_TRUE(set(u"common"_s, u"imfxfilesdir"_s, u"/srv/imfx"_s));
    const TXmlIniFile ini(file());
    EXPECT_EQ(ini.ReadString(u"EdsSettings"_s, u"LibraryPath"_s), u"/opt/eds"_s);
    // The key was given as "imfxfilesdir" but is stored as "imfxFilesDir": a packed key takes its
    // known spelling, inside the PrivateSettings lines. LibraryPath above is a plain key and is
    // read straight from its section.
    EXPECT_EQ(ini.ReadSectionValues(u"common"_s, u"PrivateSettings"_s),
              QStringList{u"imfxFilesDir=/srv/imfx"_s});
    QStringList names;
    for (const TNamedSetting& setting : ListNamedSettings(ini))
        names << setting.section + u' ' + setting.key;
    // removeDuplicates returns how many entries it took out, so 0 means no name was listed twice.
    EXPECT_EQ(names.removeDuplicates(), 0);
    // Only the last two names were set in this test. The others must be listed even though the
    // file holds no value for them.
    for (const QString& name :
         {u"main SmtpServer"_s, u"main SmtpPassword"_s, u"main POP3Password"_s,
          u"main WebServiceEndpoint"_s, u"main WebServiceNamespace"_s, u"main WebServiceKeyFile"_s,
          u"main WebServiceIV"_s, u"main WebServiceKeyID"_s, u"common imfxFilesDir"_s,
          u"EdsSettings LibraryPath"_s})
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_FALSE(names.contains(u"main DMSUMail"_s));
    EXPECT_EQ(listed(u"EdsSettings"_s, u"LibraryPath"_s), u"/opt/eds"_s);
    EXPECT_TRUE(IsPasswordSetting(u"main"_s, u"smtppassword"_s));
    EXPECT_FALSE(IsPasswordSetting(u"main"_s, u"SmtpUser"_s));
}
