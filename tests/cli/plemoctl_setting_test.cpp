// plemoctl setting list/set: the sending and mailbox fields by their own names, passwords
// from a file, and what was set read back the way the program reads it.
#include "base/xmlinifile.h"
#include "plemoctlrun.h"
#include "settings/mainsettings.h"
#include "support/envguard.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Sets mail fields one at a time, mixes in three calls that must be refused, and then reads the
// outcome in three ways: by setting list, by setting get, and from the settings file.
TEST(PlemoctlSetting, SendingIsConfiguredByFieldNamesAndListed)
{
    QTemporaryDir home;
    EnvGuard config("XDG_CONFIG_HOME", home.filePath(u"config"_s).toLocal8Bit());
    // Puts "setting set" before the arguments, so each call below shows just the section, the name
    // and the value.
    const auto set = [&](const QStringList& args) {
        return plemoctl(home.path(), QStringList{u"setting"_s, u"set"_s} + args);
    };
    ASSERT_EQ(set({u"main"_s, u"SmtpServer"_s, u"smtp.example.org"_s}).status, 0);
    ASSERT_EQ(set({u"main"_s, u"SmtpMailAddr"_s, u"broker@example.org"_s}).status, 0);
    ASSERT_EQ(set({u"main"_s, u"SmtpSSL"_s, u"1"_s}).status, 0);
    // A password given as an argument would be visible in the process list and the shell history,
    // so it is refused with a pointer to the option to use.
    const CtlResult inClear = set({u"main"_s, u"SmtpPassword"_s, u"s3cret"_s});
    EXPECT_EQ(inClear.status, 1);
    EXPECT_TRUE(inClear.err.contains(u"--password-file"_s)) << qPrintable(inClear.err);
    const QString passwordFile = home.filePath(u"pw.txt"_s);
    QFile pw(passwordFile);
    // Seven bytes are the six of the password and a newline. The newline must be dropped on
    // reading, since s3cret alone is expected at the end.
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly) && pw.write("s3cret\n") == 7);
    pw.close();
    ASSERT_EQ(set({u"main"_s, u"SmtpPassword"_s, u"--password-file"_s, passwordFile}).status, 0);
    const CtlResult badPort = set({u"main"_s, u"SmtpPort"_s, u"twenty"_s});
    // A port that is not a number is refused with status 1, and the message names the field.
    EXPECT_EQ(badPort.status, 1);
    EXPECT_TRUE(badPort.err.contains(u"main SmtpPort"_s));
    // A misspelt name is refused, not stored where nothing reads it.
    const CtlResult misspelt = set({u"main"_s, u"SmtpServr"_s, u"other.example.org"_s});
    EXPECT_EQ(misspelt.status, 1);
    EXPECT_TRUE(misspelt.err.contains(u"main SmtpServr is not a setting"_s))
        << qPrintable(misspelt.err);

    const CtlResult list = plemoctl(home.path(), {u"setting"_s, u"list"_s});
    ASSERT_EQ(list.status, 0) << qPrintable(list.err);
    // The password is listed as three stars, which tells that it is set without showing it.
    // WebServiceEndpoint was not set, so its line ends in the space after the name.
    const QStringList lines = list.out.split(u'\n');
    for (const QString& line :
         {u"main SmtpServer smtp.example.org"_s, u"main SmtpMailAddr broker@example.org"_s,
          u"main SmtpSSL 1"_s, u"main SmtpPassword ***"_s, u"main WebServiceEndpoint "_s})
        EXPECT_TRUE(lines.contains(line)) << qPrintable(line) << '\n' << qPrintable(list.out);
    EXPECT_FALSE(list.out.contains(u"s3cret"_s));
    EXPECT_FALSE(list.out.contains(u"SmtpServr"_s));
    EXPECT_EQ(plemoctl(home.path(), {u"setting"_s, u"get"_s, u"main"_s, u"SmtpServer"_s}).out,
              u"smtp.example.org\n"_s);

    // What the program reads at start-up.
    const TXmlIniFile ini(home.filePath(u"database/plemo.ini"_s));
    TMainWindowSettings window;
    TMailParams mail;
    // Decoding the section with the reader from mainsettings.h shows that the values were stored
    // in the form that reader expects, and not merely that plemoctl can read back its own writing.
    ReadMainSettingsLines(ini.ReadSectionValues(u"main"_s, u"PrivateSettings"_s), window, mail);
    EXPECT_EQ(mail.SmtpServer, u"smtp.example.org"_s);
    EXPECT_EQ(mail.SmtpMailAddr, u"broker@example.org"_s);
    EXPECT_TRUE(mail.SmtpSSL);
    EXPECT_EQ(mail.SmtpPassword, u"s3cret"_s);
}
