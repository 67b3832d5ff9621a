/*
 * Checks the main settings as a list of name=value lines. BuildMainSettingsLines turns the window
 * and mail structures into lines, SaveFormSettings and LoadFormSettings carry them through an ini
 * file, and ReadMainSettingsLines applies them to structures that start with defaults. Tests cover
 * the order and omission of lines, the reading of odd values, and passwords that are sealed before
 * they are stored. Two further tests cover the signature library folder and the list of accepted
 * reply senders.
 */
#include "base/xmlinifile.h"
#include "settings/customsmailboxes.h"
#include "settings/edslibraryfolder.h"
#include "settings/mainsettings.h"
#include "settings/passwordprotect.h"
#include "widgets/formsettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Main = u"main"_s;

class MainSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // Points the per-user configuration folder into the temporary one before a test body runs,
        // as saving settings with passwords also leaves a key file outside the ini file.
        qputenv("XDG_CONFIG_HOME", dir.filePath(u"config"_s).toLocal8Bit());
    }
    // A variable that was unset comes back as empty, which the XDG convention treats the same way.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", savedConfig); }

    QString iniPath() const { return dir.filePath(u"plemo.ini"_s); }

    // Saves through the window helper into a real settings file and reads the lines back.
    QStringList saveAndReload(const TMainWindowSettings& window, const TMailParams& mail)
    {
        {
            // The first form and ini object are gone before the reload starts, so the returned
            // lines can come only from the file and not from a live window.
            QWidget form;
            TXmlIniFile ini(iniPath());
            SaveFormSettings(ini, &form, Main, BuildMainSettingsLines(window, mail));
        }
        QWidget form;
        const TXmlIniFile ini(iniPath());
        return LoadFormSettings(ini, &form, Main);
    }

    // A file that can't be opened gives an empty text, so a caller that checks for the absence of
    // something must first check that the text isn't empty.
    QString fileText() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    QByteArray savedConfig;
};

QStringList namesOf(const QStringList& lines)
{
    QStringList names;
    // Takes the text before the first equals sign, so a value that holds another one doesn't
    // disturb the name.
    for (const QString& line : lines)
        names << line.section(u'=', 0, 0);
    return names;
}

// Fills each text field whose line would be left out when blank, so that a save yields the full
// set of names. MailTo is filled as well, to show that it still gets no line.
TMailParams filledMail()
{
    TMailParams mail;
    mail.ReadFromPOP3 = false;
    mail.ForceReadMail = true;
    mail.UseMail = true;
    mail.DuaneCode = u"UA100000"_s;
    mail.AddDuaneCode = u"UA100010"_s;
    mail.MailTo = u"to@customs.gov.ua"_s;
    mail.POP3Port = u"995"_s;
    mail.POP3Server = u"pop.example.ua"_s;
    mail.POP3User = u"in@example.ua"_s;
    // The Cyrillic letters show that sealing and unsealing keep text outside ASCII.
    mail.POP3Pswd = u"pop-secret-пароль"_s;
    mail.Pop3SSL = true;
    mail.UseImap = false;
    mail.SmtpPort = u"465"_s;
    mail.SmtpServer = u"smtp.example.ua"_s;
    mail.SmtpMailAddr = u"out@example.ua"_s;
    mail.SmtpUser = u"out"_s;
    mail.SmtpPassword = u"smtp-secret"_s;
    mail.SmtpAuthenticate = true;
    mail.SmtpSSL = true;
    mail.NotifyOnSuccess = true;
    mail.RemoveOnSuccess = true;
    mail.UseSoap = true;
    return mail;
}

} // namespace

TEST_F(MainSettings, StoredInTheFixedOrderWithoutBlankValues)
{
    TMainWindowSettings window;
    window.imfxPath = u"/data/imfx"_s;
    const QStringList full = saveAndReload(window, filledMail());
    EXPECT_EQ(namesOf(full),
              QStringList({u"Current_Language"_s, u"CurrentZoom"_s,  u"PrintBlank"_s,
                           u"zoompage"_s,         u"pages"_s,        u"grid"_s,
                           u"cursor"_s,           u"margintop"_s,    u"marginright"_s,
                           u"marginbot"_s,        u"marginleft"_s,   u"AppSkinName"_s,
                           u"IMFXPath"_s,         u"ReadFromPOP3"_s, u"ForceReadMail"_s,
                           u"UseMail"_s,          u"DuaneCode"_s,    u"AddDuaneCode"_s,
                           u"DMSUMail"_s,         u"POP3Port"_s,     u"POP3Server"_s,
                           u"POP3User"_s,         u"POP3Password"_s, u"Pop3SSL"_s,
                           u"UseImap"_s,          u"SmtpPort"_s,     u"SmtpServer"_s,
                           u"SmtpMailAddr"_s,     u"SmtpUser"_s,     u"SmtpPassword"_s,
                           u"SmtpAuthenticate"_s, u"SmtpSSL"_s,      u"NotifyOnSuccess"_s,
                           u"RemoveOnSuccess"_s,  u"UseSoap"_s,      u"ConnectTimeout"_s,
                           u"StallTimeout"_s,     u"TotalTimeout"_s}));
    // Flags are stored as 0 or 1, and PrintBlank=3 is the default, since the window structure
    // above sets only the folder.
    EXPECT_TRUE(full.contains(u"UseImap=0"_s));
    EXPECT_TRUE(full.contains(u"SmtpSSL=1"_s));
    EXPECT_TRUE(full.contains(u"PrintBlank=3"_s));

    // Blank strings, an empty IMFX folder and MailTo leave no line.
    const QStringList bare = saveAndReload(TMainWindowSettings(), TMailParams());
    // This save goes into the same ini file as the full one, so a name left over from the earlier
    // save would be caught here too.
    for (const QString& name :
         {u"IMFXPath"_s, u"DuaneCode"_s, u"AddDuaneCode"_s, u"POP3Port"_s, u"POP3Server"_s,
          u"POP3User"_s, u"POP3Password"_s, u"SmtpPort"_s, u"SmtpServer"_s, u"SmtpMailAddr"_s,
          u"SmtpUser"_s, u"SmtpPassword"_s, u"MailTo"_s})
        EXPECT_FALSE(namesOf(bare).contains(name)) << name.toStdString();
    // The full list has 38 names and 12 of them are blank here, which leaves 26. MailTo doesn't
    // count, as it isn't in the full list either. Adding a setting changes this number.
    EXPECT_EQ(namesOf(bare).size(), 26);
}

TEST_F(MainSettings, RoundTripThroughTheFile)
{
    // The language, PrintBlank and cursor differ from their defaults of 1058, 3 and 1, so a line
    // that was not applied would show. The negative margin checks that the sign survives.
    TMainWindowSettings window;
    window.currentLanguage = 1049;
    window.currentZoom = 120;
    window.printBlank = 1;
    window.zoomPage = 6;
    window.pages = 2;
    window.grid = 1;
    window.cursor = 2;
    window.marginTop = 7;
    window.marginLeft = -3;
    window.appSkinName = u"Dark"_s;
    const TMailParams mail = filledMail();

    TMainWindowSettings readWindow;
    TMailParams readMail;
    ReadMainSettingsLines(saveAndReload(window, mail), readWindow, readMail);

    EXPECT_EQ(readWindow.currentLanguage, 1049);
    EXPECT_EQ(readWindow.currentZoom, 120);
    EXPECT_EQ(readWindow.printBlank, 1);
    EXPECT_EQ(readWindow.zoomPage, 6);
    EXPECT_EQ(readWindow.pages, 2);
    EXPECT_EQ(readWindow.grid, 1);
    EXPECT_EQ(readWindow.cursor, 2);
    EXPECT_EQ(readWindow.marginTop, 7);
    EXPECT_EQ(readWindow.marginLeft, -3);
    EXPECT_EQ(readWindow.appSkinName, u"Dark"_s);

    TMailParams expected = mail;
    expected.MailTo.clear(); // never written
    EXPECT_EQ(readMail.POP3Pswd, expected.POP3Pswd);
    EXPECT_EQ(readMail.SmtpPassword, expected.SmtpPassword);
    EXPECT_EQ(readMail.MailTo, expected.MailTo);
    EXPECT_EQ(readMail.DuaneCode, expected.DuaneCode);
    EXPECT_EQ(readMail.SmtpMailAddr, expected.SmtpMailAddr);
    EXPECT_EQ(readMail.ReadFromPOP3, expected.ReadFromPOP3);
    EXPECT_EQ(readMail.UseImap, expected.UseImap);
    EXPECT_EQ(readMail.UseSoap, expected.UseSoap);

    const QString text = fileText();
    EXPECT_FALSE(text.isEmpty());
    // Reading accepts a password in plain Base64, as a case further down shows, so a round trip
    // alone wouldn't reveal one stored that way. Both the plain text and its Base64 form must
    // therefore be absent from the file.
    for (const QString& secret : {mail.POP3Pswd, mail.SmtpPassword}) {
        EXPECT_FALSE(text.contains(secret));
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret.toUtf8().toBase64())));
    }
}

TEST_F(MainSettings, CustomsMailboxComesFromTheConfiguredList)
{
    const QStringList boxes = CustomsMailboxes();
    ASSERT_EQ(boxes.size(), 4);
    for (const QString& box : boxes)
        EXPECT_TRUE(box.endsWith(u"@customs.gov.ua"_s)) << box.toStdString();
    // Building is repeated so that a mailbox picked differently from call to call is still checked
    // against the list each time.
    for (int i = 0; i < 20; ++i) {
        const QStringList lines = BuildMainSettingsLines(TMainWindowSettings(), TMailParams());
        const auto it = std::find_if(lines.begin(), lines.end(), [](const QString& line) {
            return line.startsWith(u"DMSUMail="_s);
        });
        ASSERT_NE(it, lines.end());
        // Skips the nine characters of "DMSUMail=" to leave the address alone.
        EXPECT_TRUE(boxes.contains(it->mid(9)));
    }
}

TEST_F(MainSettings, ReadingIgnoresCaseOddValuesAndUnknownNames)
{
    struct Case
    {
        QString line;
        // Gets both structures after a single line was applied to their defaults.
        std::function<bool(const TMainWindowSettings&, const TMailParams&)> holds;
    };
    using W = const TMainWindowSettings&;
    using M = const TMailParams&;
    // Names match in any letter case, and values that aren't numbers or are out of range give the
    // default: cursor=7 reads as 1 and PrintBlank=0 as 3. Flags accept numbers other than 1 as
    // set, here -4 and 2. A line is split at its first equals sign, so smtpserver=mail=x.ua gives
    // mail=x.ua. IMFXPath and DMSUMail are written on saving, but reading them fills neither
    // imfxPath nor MailTo.
    const Case cases[] = {
        {u"current_language=1049"_s, [](W w, M) { return w.currentLanguage == 1049; }},
        {u"CURRENT_LANGUAGE=0"_s, [](W w, M) { return w.currentLanguage == 1058; }},
        {u"Current_Language=abc"_s, [](W w, M) { return w.currentLanguage == 1058; }},
        {u"printblank=0"_s, [](W w, M) { return w.printBlank == 3; }},
        {u"PrintBlank=x"_s, [](W w, M) { return w.printBlank == 3; }},
        {u"PrintBlank=2"_s, [](W w, M) { return w.printBlank == 2; }},
        {u"Cursor=2"_s, [](W w, M) { return w.cursor == 2; }},
        {u"cursor=7"_s, [](W w, M) { return w.cursor == 1; }},
        {u"cursor=hand"_s, [](W w, M) { return w.cursor == 1; }},
        {u"Pages=2"_s, [](W w, M) { return w.pages == 2; }},
        {u"MARGINTOP=x"_s, [](W w, M) { return w.marginTop == 0; }},
        {u"marginBot=15"_s, [](W w, M) { return w.marginBottom == 15; }},
        {u"appskinname=Blue"_s, [](W w, M) { return w.appSkinName == u"Blue"_s; }},
        {u"IMFXPath=/somewhere"_s, [](W w, M) { return w.imfxPath.isEmpty(); }},
        {u"readfrompop3=0"_s, [](W, M m) { return !m.ReadFromPOP3; }},
        {u"UseImap=text"_s, [](W, M m) { return !m.UseImap; }},
        {u"smtpssl=-4"_s, [](W, M m) { return m.SmtpSSL; }},
        {u"SmtpSSL=0"_s, [](W, M m) { return !m.SmtpSSL && m.Pop3SSL; }},
        {u"stalltimeout=45"_s, [](W, M m) { return m.StallTimeout == 45; }},
        {u"StallTimeout=0"_s, [](W, M m) { return m.StallTimeout == TMailParams().StallTimeout; }},
        {u"ConnectTimeout=abc"_s,
         [](W, M m) { return m.ConnectTimeout == TMailParams().ConnectTimeout; }},
        {u"TotalTimeout=90000"_s,
         [](W, M m) { return m.TotalTimeout == TMailParams().TotalTimeout; }},
        {u"UseSoap=2"_s, [](W, M m) { return m.UseSoap; }},
        {u"mailto=a@b.ua"_s, [](W, M m) { return m.MailTo == u"a@b.ua"_s; }},
        {u"smtpserver=mail=x.ua"_s, [](W, M m) { return m.SmtpServer == u"mail=x.ua"_s; }},
        {u"pop3password=c2VjcmV0"_s, [](W, M m) { return m.POP3Pswd == u"secret"_s; }},
        {u"webserviceconfig=/etc/plemo/ws.xml"_s,
         [](W, M m) { return m.WebServiceConfig == u"/etc/plemo/ws.xml"_s; }},
        {u"DMSUMail=x@customs.gov.ua"_s, [](W, M m) { return m.MailTo.isEmpty(); }},
        {u"Unknown=1"_s,
         [](W w, M m) {
             // Samples a few defaults from both structures as a sign that an unknown name changes
             // nothing.
             return w.currentLanguage == 1058 && m.ReadFromPOP3 && m.MailTo.isEmpty();
         }},
        {u"no equals sign"_s, [](W w, M) { return w.printBlank == 3; }},
    };
    for (const Case& c : cases) {
        // New structures for each case keep one line's effect out of the next check.
        TMainWindowSettings window;
        TMailParams mail;
        ReadMainSettingsLines({c.line}, window, mail);
        EXPECT_TRUE(c.holds(window, mail)) << c.line.toStdString();
    }
}

TEST_F(MainSettings, LinesApplyInStoredOrder)
{
    TMainWindowSettings window;
    TMailParams mail;
    // Both lines name the same setting in different letter case, so the later one wins and 25
    // gives way to 587.
    ReadMainSettingsLines({u"SmtpPort=25"_s, u"smtpport=587"_s}, window, mail);
    EXPECT_EQ(mail.SmtpPort, u"587"_s);
}

TEST_F(MainSettings, SignatureLibraryFolder)
{
    const QString existing = dir.filePath(u"eds"_s);
    ASSERT_TRUE(QDir().mkpath(existing));
    const QString missing = dir.filePath(u"gone"_s);
    {
        TXmlIniFile ini(iniPath());
        // Nothing is stored yet, so the default folder is returned.
        EXPECT_EQ(ReadEdsLibraryPath(ini), DefaultEdsLibraryFolder());
        WriteEdsLibraryPath(ini, existing);
        EXPECT_EQ(ReadEdsLibraryPath(ini), existing);
    }
    {
        TXmlIniFile ini(iniPath());
        EXPECT_EQ(ReadEdsLibraryPath(ini), existing);
        // Written directly, because WriteEdsLibraryPath wouldn't store a folder that doesn't
        // exist. Reading must cope with such a path, for instance when the folder was removed
        // after it was saved.
        ini.WriteString(u"EdsSettings"_s, u"LibraryPath"_s, missing);
        EXPECT_EQ(ReadEdsLibraryPath(ini), DefaultEdsLibraryFolder());
        // A missing folder removes the key instead of leaving the old value in place.
        WriteEdsLibraryPath(ini, missing);
        EXPECT_FALSE(ini.KeyExists(u"EdsSettings"_s, u"LibraryPath"_s));
    }
    // Opened again to show that the removal reached the file and not just the object in memory.
    const TXmlIniFile ini(iniPath());
    EXPECT_FALSE(ini.KeyExists(u"EdsSettings"_s, u"LibraryPath"_s));
}

// With the key gone the stored passwords are named for typing again and kept as stored,
// never replaced by empty ones; a password typed again is sealed anew.
TEST_F(MainSettings, PasswordsThatDoNotUnsealAreKeptAndNamed)
{
    TMailParams mail;
    mail.POP3Pswd = u"pop-secret"_s;
    mail.SmtpPassword = u"smtp-secret"_s;
    const QStringList stored = saveAndReload(TMainWindowSettings(), mail);
    // Returns everything after the first equals sign. A missing line and a line without a value
    // both give an empty string.
    const auto value = [](const QStringList& lines, const QString& name) {
        for (const QString& line : lines)
            if (line.startsWith(name + u'='))
                return line.mid(name.size() + 1);
        return QString();
    };
    ASSERT_FALSE(value(stored, u"SmtpPassword"_s).isEmpty());
    // Succeeds only if saving has created the key file. From here on the stored passwords can't be
    // unsealed.
    ASSERT_TRUE(QFile::remove(PasswordKeyFileName()));

    TMainWindowSettings window;
    TMailParams read;
    ReadMainSettingsLines(stored, window, read);
    EXPECT_TRUE(read.POP3Pswd.isEmpty());
    EXPECT_TRUE(read.SmtpPassword.isEmpty());
    // The keys are the names used in the lines, so the field POP3Pswd appears as POP3Password.
    EXPECT_EQ(read.UnreadablePasswords.keys(), QStringList({u"POP3Password"_s, u"SmtpPassword"_s}));

    // SmtpPassword is still listed as unreadable at this point, so saving must prefer the typed
    // text over the kept one. POP3Pswd stays empty and has to be saved from its kept text.
    read.SmtpPassword = u"typed again"_s;
    const QStringList saved = saveAndReload(window, read);
    EXPECT_EQ(value(saved, u"POP3Password"_s), value(stored, u"POP3Password"_s))
        << "kept as it was stored";
    TMailParams reread;
    ReadMainSettingsLines(saved, window, reread);
    EXPECT_EQ(reread.SmtpPassword, u"typed again"_s);
    // The typed password was sealed with a key that is available again. The POP3 text still
    // belongs to the removed key, so it stays listed until it is typed again too.
    EXPECT_EQ(reread.UnreadablePasswords.keys(), QStringList({u"POP3Password"_s}));
}

TEST(CustomsReplySenders, MailboxesNoReplySenderThenTheUsersOwnAddress)
{
    const QStringList customs = CustomsMailboxes();
    const QString noReply = CustomsNoReplySender();
    ASSERT_TRUE(noReply.endsWith(u"@customs.gov.ua"_s)) << noReply.toStdString();
    // If it were among the mailboxes as well, the expected lists below would hold it twice.
    ASSERT_FALSE(customs.contains(noReply));
    struct Case
    {
        QString mailTo;
        // The addresses expected after the fixed ones.
        QStringList added;
    };
    // Spaces around the user's address are trimmed, and a blank one adds nothing. An address
    // already in the fixed part isn't repeated, even when it is written in capitals.
    const Case cases[] = {
        {{}, {}},
        {u"   "_s, {}},
        {u"broker@example.org"_s, {u"broker@example.org"_s}},
        {u" broker@example.org "_s, {u"broker@example.org"_s}},
        {customs.first().toUpper(), {}},
        {noReply, {}},
    };
    // Whole lists are compared, so the order counts: mailboxes first, then the no-reply sender,
    // then the user's address.
    for (const Case& c : cases)
        EXPECT_EQ(AcceptedReplySenders(c.mailTo), customs + QStringList{noReply} + c.added)
            << c.mailTo.toStdString();
}
