/*
 * Tests signing and signature checking against a throwaway CA, key and settings file made for each
 * test. The signing object loads the library from a folder and the library takes key, password and
 * CA list from the settings file, so most tests write settings first and then create a new signing
 * object. They cover signing batches, a missing library, the wording of each key problem, storing
 * settings, checking against the CA list, and the order in which the library folder is chosen.
 */
#include "base/langtext.h"
#include "keyfiles.h"
#include "settings/edslibraryfolder.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"
#include "support/buildpaths.h"
#include "support/envguard.h"
#include "testca.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Gives an empty array for a file that cannot be opened, the same as for an empty file.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE may only be used in a function returning void. On failure it leaves this helper
// alone; the calling test is marked failed but runs on.
void writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class Signing : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs with a half-made CA.
    void SetUp() override { ASSERT_TRUE(ca.ok()) << qPrintable(ca.error()); }

    TestCa ca;
    // Points the library at this test's own settings file. It must stay below ca, which supplies
    // the path.
    EnvGuard settings{"EUCUSTOM_SETTINGS", ca.settingsFile().toLocal8Bit()};
    QTemporaryDir work;
};

TEST_F(Signing, SignaturesVerifyWithOpensslAndWithTheLibrary)
{
    TSigningOperations signing(EUCustomFolder());
    const QString file = work.filePath(u"cert1.xml"_s);
    writeFile(file, "<cor>данные</cor>");
    QString error;
    ASSERT_TRUE(signing.SignFiles({file}, u".p7s"_s, &error)) << qPrintable(error);
    // The signature's name comes from replacing the suffix: cert1.xml gives cert1.p7s in the same
    // folder.
    const QString signature = work.filePath(u"cert1.p7s"_s);
    // The signature is checked by openssl as well as by the library, so a mistake shared by the
    // library's signing and checking would still show.
    EXPECT_TRUE(OpensslVerifies(ca, signature, bytesOf(file), &error)) << qPrintable(error);

    QString checkError;
    EXPECT_TRUE(signing.CheckSignedFile(signature, work.filePath(u"out.xml"_s), true, checkError))
        << qPrintable(checkError);
    // Checking also writes out the signed content, which must match the source byte for byte,
    // Cyrillic text included.
    EXPECT_EQ(bytesOf(work.filePath(u"out.xml"_s)), bytesOf(file));

    // A changed signature fails with the library's error text.
    QByteArray broken = bytesOf(signature);
    // XOR with a non-zero value always changes the byte, so the copy is sure to differ from the
    // good signature.
    broken[broken.size() / 2] = char(broken[broken.size() / 2] ^ 0x55);
    writeFile(work.filePath(u"broken.p7s"_s), broken);
    EXPECT_FALSE(signing.CheckSignedFile(work.filePath(u"broken.p7s"_s),
                                         work.filePath(u"out2.xml"_s), true, checkError));
    EXPECT_FALSE(checkError.isEmpty());
}

TEST_F(Signing, BatchStopsAtTheFirstFailureAndReadsTheKeyOncePerBatch)
{
    TSigningOperations signing(EUCustomFolder());
    const QStringList files = {work.filePath(u"a.xml"_s), work.filePath(u"b.xml"_s),
                               work.filePath(u"c.xml"_s)};
    writeFile(files[0], "a");
    writeFile(files[2], "c"); // the second is missing and cannot be signed
    QString error;
    // The file before the failure keeps its signature, and the one after it is never tried, though
    // it exists.
    EXPECT_FALSE(signing.SignFiles(files, u".p7s"_s, &error));
    EXPECT_TRUE(QFile::exists(work.filePath(u"a.p7s"_s)));
    EXPECT_FALSE(QFile::exists(work.filePath(u"b.p7s"_s)));
    EXPECT_FALSE(QFile::exists(work.filePath(u"c.p7s"_s)));
    // The count runs over the object's whole life. One reading served the batch that failed
    // half-way, the full batch brings it to 2 and the batch of one file to 3.
    EXPECT_EQ(signing.keyReadings(), 1);

    // With the missing file in place the whole batch is signed again, a.xml included, though its
    // signature is already there.
    writeFile(files[1], "b");
    ASSERT_TRUE(signing.SignFiles(files, u".p7s"_s, &error)) << qPrintable(error);
    EXPECT_EQ(signing.keyReadings(), 2);
    ASSERT_TRUE(signing.SignFiles(files.mid(0, 1), u".p7s"_s, &error));
    EXPECT_EQ(signing.keyReadings(), 3);
}

TEST_F(Signing, MissingLibraryStaysMissingForTheRun)
{
    // The folder does not exist yet, so the library cannot be loaded from it.
    TSigningOperations signing(work.filePath(u"EDS"_s));
    QStringList shown;
    signing.setLoadErrorHandler([&shown](const QString& text) { shown << text; });
    writeFile(work.filePath(u"a.xml"_s), "a");
    QString error;
    EXPECT_FALSE(signing.SignFiles({work.filePath(u"a.xml"_s)}, u".p7s"_s, &error));
    // The message says where the library was looked for.
    ASSERT_EQ(shown.size(), 1);
    // The message carries its Russian text first and a Ukrainian one after it. The start can be
    // compared directly, but the Ukrainian part has to be picked out before its end is checked.
    EXPECT_TRUE(shown[0].startsWith(PickLangText(EdsMissingText(), LangRussian)));
    EXPECT_TRUE(PickLangText(shown[0], LangUkrainian)
                    .endsWith(u"Шукали: "_s + work.filePath(u"EDS/"_s + EdsLibraryFileName())))
        << PickLangText(shown[0], LangUkrainian).toStdString();
    // Installed later in the same run: still reported missing.
    ASSERT_TRUE(QDir().mkpath(work.filePath(u"EDS"_s)));
    // Now a working library lies in the very folder that was searched. The next failure can
    // therefore only come from the object remembering its first attempt.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::eucustom),
                            work.filePath(u"EDS/"_s + EdsLibraryFileName())));
    EXPECT_FALSE(signing.SignFiles({work.filePath(u"a.xml"_s)}, u".p7s"_s, &error));
    // The handler is called again for the second attempt, so the user is told each time and not
    // just once.
    EXPECT_EQ(shown.size(), 2);
}

// The library's key reading as the bridge sees it, in Ukrainian unless said otherwise.
class SigningKey : public Signing
{
protected:
    // The base set-up has to be called by hand because this one overrides it. The language is
    // fixed since the tests compare Ukrainian message texts.
    void SetUp() override
    {
        Signing::SetUp();
        SetCurrentLanguage(LangUkrainian);
    }
    // The language is shared by the whole process, and one test switches it to Russian; without
    // this the next test would inherit it.
    void TearDown() override { SetCurrentLanguage(LangUkrainian); }

    // Creates a new signing object on each call, so settings a test has just written are picked
    // up. The result is returned by value because the signing object ends with the call.
    TEdsLibrary::KeyReading readKey()
    {
        TSigningOperations signing(EUCustomFolder());
        TEdsLibrary* library = signing.ReadyLibrary();
        return library ? library->readPrivateKey() : TEdsLibrary::KeyReading{};
    }

    // A session without a bus: the password goes to the sealed store.
    EnvGuard bus{"DBUS_SESSION_BUS_ADDRESS", ""};
    // Cleared along with the bus address, since a session bus can also be found through its socket
    // in this folder.
    EnvGuard runtime{"XDG_RUNTIME_DIR", ""};
};

TEST_F(SigningKey, ReadingTellsSubjectAndValidity)
{
    const TEdsLibrary::KeyReading key = readKey();
    ASSERT_TRUE(key.ok) << key.text.toStdString();
    EXPECT_EQ(key.commonName, u"Test Exporter"_s);
    EXPECT_EQ(key.text, u"CN=Test Exporter"_s);
    EXPECT_EQ(key.issuer, u"CN=Plemo Test CA"_s);
    // The validity limits come as fourteen digits, from the year down to the seconds.
    const QDateTime to = QDateTime::fromString(key.validTo, u"yyyyMMddhhmmss"_s);
    EXPECT_GT(to, QDateTime::currentDateTimeUtc().addDays(1));
    EXPECT_LE(QDateTime::fromString(key.validFrom, u"yyyyMMddhhmmss"_s), to);
}

TEST_F(SigningKey, EachProblemIsNamedByItsCause)
{
    const QString good = ca.keyFile();
    const QString exposed = work.filePath(u"exposed.p12"_s);
    // Works on a copy so that loosening the mode leaves the CA's own key file usable for the other
    // cases.
    ASSERT_TRUE(QFile::copy(good, exposed));
    ASSERT_TRUE(QFile::setPermissions(exposed, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    const QString text = work.filePath(u"text.p12"_s);
    writeFile(text, "not a key");
    // Keeps the mode strict, so that the content is the only thing wrong with this file.
    ASSERT_TRUE(QFile::setPermissions(text, QFileDevice::ReadOwner));
    QString error;
    const QString expired = work.filePath(u"expired.p12"_s);
    // The two numbers are days from now: valid from five days ago until yesterday. The next file,
    // with 3 and 5, only becomes valid in three days.
    ASSERT_TRUE(WriteTestKeyFile(ca, {-5, -1, true}, expired, "pw", &error)) << error.toStdString();
    const QString early = work.filePath(u"early.p12"_s);
    ASSERT_TRUE(WriteTestKeyFile(ca, {3, 5, true}, early, "pw", &error)) << error.toStdString();
    const QString mismatched = work.filePath(u"mismatched.p12"_s);
    ASSERT_TRUE(WriteTestKeyFile(ca, {-1, 2, false}, mismatched, "pw", &error))
        << error.toStdString();
    // The control: made the same way as the three files above, but with nothing wrong.
    const QString shaped = work.filePath(u"shaped.p12"_s);
    ASSERT_TRUE(WriteTestKeyFile(ca, {-1, 2, true}, shaped, "pw", &error)) << error.toStdString();

    struct Case
    {
        QString key;
        QString password;
        // A piece of the Ukrainian message that must appear, not the whole text.
        QString cause;
    };
    // Each row has one fault and is otherwise right; the exposed key, for instance, comes with its
    // correct password. That key appears twice, to check that the message names both the problem
    // and the chmod command that cures it. The last row has no key set, and its message must point
    // to the command that sets one.
    const Case cases[] = {
        {good, u"wrong"_s, u"Невірний пароль ключа "_s + good},
        {work.filePath(u"none.p12"_s), u"x"_s, u"не знайдено"_s},
        {exposed, u"test-secret"_s, u"можуть читати інші користувачі"_s},
        {exposed, u"test-secret"_s, u"chmod 600 "_s + exposed},
        {text, u"x"_s, u"не є файлом ключа PKCS#12"_s},
        {expired, u"pw"_s, u"закінчився"_s},
        {early, u"pw"_s, u"діє лише з"_s},
        {mismatched, u"pw"_s, u"не відповідає його сертифікату"_s},
        {{}, u"x"_s, u"plemoctl signing set"_s},
    };
    for (const Case& c : cases) {
        // Replaces the settings for this case; the signing objects created below then read them.
        ASSERT_TRUE(ca.writeSettings(c.key, c.password, {ca.caFile()}));
        const TEdsLibrary::KeyReading key = readKey();
        EXPECT_FALSE(key.ok) << c.key.toStdString();
        EXPECT_TRUE(key.text.contains(c.cause))
            << c.key.toStdString() << ": " << key.text.toStdString();
        // Signing fails with the same cause.
        TSigningOperations signing(EUCustomFolder());
        writeFile(work.filePath(u"a.xml"_s), "a");
        QString signError;
        EXPECT_FALSE(signing.SignFiles({work.filePath(u"a.xml"_s)}, u".p7s"_s, &signError));
        EXPECT_TRUE(signError.contains(c.cause)) << signError.toStdString();
    }
    // The same shape with a valid certificate reads: the cases fail for their cause alone.
    ASSERT_TRUE(ca.writeSettings(shaped, u"pw"_s, {ca.caFile()}));
    // Guards the table above: were the way these files are made at fault, this one would fail too.
    EXPECT_TRUE(readKey().ok) << readKey().text.toStdString();

    // In Russian when the program speaks Russian.
    SetCurrentLanguage(LangRussian);
    ASSERT_TRUE(ca.writeSettings(good, u"wrong"_s, {ca.caFile()}));
    EXPECT_TRUE(readKey().text.startsWith(u"Неверный пароль ключа"_s))
        << readKey().text.toStdString();
}

TEST_F(SigningKey, EarlierSettingsKeepTheirKeyButNotTheClearPasswordFile)
{
    // Writes the settings in their earlier form, where the password sits in a file of its own
    // named by PasswordFile.
    writeFile(ca.settingsFile(), u"[Key]\nPKCS12File=%1\nPasswordFile=%2\n[Check]\nCAFile=%3\n"_s
                                     .arg(ca.keyFile(), ca.path(u"password.txt"_s), ca.caFile())
                                     .toUtf8());
    const TEdsLibrary::KeyReading key = readKey();
    EXPECT_FALSE(key.ok);
    // The password file exists and is named in the settings, yet the password counts as not set:
    // it is not taken from a clear text file.
    EXPECT_EQ(key.text, u"Пароль ключа не задано"_s);
    TSigningOperations signing(EUCustomFolder());
    const QString text = signing.ReadyLibrary()->settingsText();
    // The key path written as PKCS12File is reported under the name KeyFile. Each entry is a name,
    // a tab and the value.
    EXPECT_TRUE(text.contains(u"KeyFile\t"_s + ca.keyFile())) << text.toStdString();
    EXPECT_TRUE(text.contains(u"CAFile\t"_s + ca.caFile())) << text.toStdString();
}

TEST_F(SigningKey, StoredSettingsAreOwnerOnlyAndKeepNoClearPassword)
{
    TSigningOperations signing(EUCustomFolder());
    TEdsLibrary* library = signing.ReadyLibrary();
    ASSERT_TRUE(library);
    ASSERT_TRUE(library->canStoreSettings());
    QString error;
    ASSERT_TRUE(library->storeSettings(ca.keyFile(), u"test-secret"_s, {ca.caFile()}, &error))
        << error.toStdString();
    const QFileInfo file(ca.settingsFile());
    // Qt reports the current user's rights in the User bits next to the Owner bits. The User bits
    // are masked out, so what remains must be exactly read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray stored = bytesOf(ca.settingsFile());
    EXPECT_FALSE(stored.contains("test-secret"));
    // With no session bus to reach, the password has to end up in the sealed store.
    EXPECT_TRUE(stored.contains("PasswordStore=sealed"));
    const QString text = library->settingsText();
    EXPECT_TRUE(text.contains(u"KeyFile\t"_s + ca.keyFile())) << text.toStdString();
    EXPECT_TRUE(text.contains(u"CAFile\t"_s + ca.caFile())) << text.toStdString();
    // The same library object reads the key with the settings it has just stored; it need not be
    // created again.
    EXPECT_TRUE(library->readPrivateKey().ok);

    // A wrong password or a key others may read is refused, and what was kept stays.
    EXPECT_FALSE(library->storeSettings(ca.keyFile(), u"wrong"_s, {}, &error));
    EXPECT_TRUE(error.contains(u"Невірний пароль"_s)) << error.toStdString();
    const QString exposed = work.filePath(u"exposed.p12"_s);
    ASSERT_TRUE(QFile::copy(ca.keyFile(), exposed));
    ASSERT_TRUE(QFile::setPermissions(exposed, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadOther));
    EXPECT_FALSE(library->storeSettings(exposed, u"test-secret"_s, {}, &error));
    EXPECT_TRUE(error.contains(u"можуть читати інші"_s)) << error.toStdString();
    // Key and password are right here; the CA file that does not exist is what gets the settings
    // refused, and the message gives its path.
    EXPECT_FALSE(library->storeSettings(ca.keyFile(), u"test-secret"_s,
                                        {work.filePath(u"none.pem"_s)}, &error));
    EXPECT_TRUE(error.contains(work.filePath(u"none.pem"_s))) << error.toStdString();
    // After three refused attempts the file is byte for byte what the one successful store wrote.
    EXPECT_EQ(bytesOf(ca.settingsFile()), stored);
}

TEST_F(SigningKey, SignaturesAreCheckedAgainstTheStoredCaList)
{
    // A second, independent CA, so a signature can come from a signer that the first CA did not
    // certify.
    TestCa other(u"Other Test CA"_s);
    ASSERT_TRUE(other.ok()) << other.error().toStdString();
    // Signed by a key of the other CA.
    ASSERT_TRUE(ca.writeSettings(other.keyFile(), u"test-secret"_s, {}));
    const QString file = work.filePath(u"reply.xml"_s);
    writeFile(file, "<reply/>");
    QString error;
    {
        // The block ends this object before the loop replaces the settings, so the signer's
        // configuration plays no part in the checks.
        TSigningOperations signing(EUCustomFolder());
        ASSERT_TRUE(signing.SignFiles({file}, u".p7s"_s, &error)) << error.toStdString();
    }
    const QString signature = work.filePath(u"reply.p7s"_s);
    struct Case
    {
        QStringList cas;
        bool verifies;
        QString cause;
    };
    // The same signature is checked against three lists. With no CA the message says none are set,
    // with only the first CA the check fails, and once the signer's own CA is added it passes.
    const Case cases[] = {
        {{}, false, u"Не задано сертифікатів ЦСК"_s},
        {{ca.caFile()}, false, u"Підпис не пройшов перевірку"_s},
        {{ca.caFile(), other.caFile()}, true, {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ca.writeSettings(ca.keyFile(), u"test-secret"_s, c.cas));
        TSigningOperations signing(EUCustomFolder());
        QString checkError;
        EXPECT_EQ(signing.CheckSignedFile(signature, work.filePath(u"out.xml"_s), true, checkError),
                  c.verifies)
            << c.cas.join(u' ').toStdString();
        EXPECT_TRUE(checkError.contains(c.cause)) << checkError.toStdString();
    }
    // Compared after the last case, the one that verifies, so out.xml holds the content taken from
    // the accepted signature.
    EXPECT_EQ(bytesOf(work.filePath(u"out.xml"_s)), bytesOf(file));
}

TEST(LibraryLocation, RulesInOrder)
{
    QTemporaryDir dir;
    // Moves the system-wide settings into the temporary folder, so values set on the machine
    // running the test cannot change the result.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, dir.filePath(u"xdg"_s));
    // Stands in for the program's folder, which is where the default "EDS" folder is looked for.
    EnvGuard home("PLEMO_HOME", dir.path().toLocal8Bit());
    const QString existing = dir.filePath(u"lib"_s);
    ASSERT_TRUE(QDir().mkpath(existing));

    // No setting, no system value: "EDS" beside the program.
    EXPECT_EQ(FindEdsLibraryFolder({}), dir.path() + u"/EDS"_s);
    // The settings offer the same folder the bridge falls back to.
    EXPECT_EQ(DefaultEdsLibraryFolder(), FindEdsLibraryFolder({}));
    // A setting that names no folder, no system value: used as written.
    EXPECT_EQ(FindEdsLibraryFolder(u"/no/such"_s), u"/no/such"_s);

    {
        // The block matters: QSettings writes its values out when destroyed, so they are on disk
        // before the lookups below read them.
        QSettings system(QSettings::IniFormat, QSettings::SystemScope, u"Tarvo"_s, u"Moxta"_s);
        system.setValue(u"EDS/EDSDLLPath"_s, u"/opt/eds\\"_s);
        system.setValue(u"EDS/Manufacturer"_s, u"Vendor\\"_s);
    }
    // Folder and manufacturer are joined, and the trailing backslashes are dropped: "/opt/eds\"
    // and "Vendor\" give "/opt/eds/Vendor".
    EXPECT_EQ(SystemEdsLibraryFolder(), u"/opt/eds/Vendor"_s);
    // The same setting was used as written earlier in this test. Now that a system value exists,
    // that value wins over a setting naming no existing folder.
    EXPECT_EQ(FindEdsLibraryFolder(u"/no/such"_s), u"/opt/eds/Vendor"_s);
    // An existing folder of the setting comes first.
    EXPECT_EQ(FindEdsLibraryFolder(existing), existing);
}
