/*
 * Signs small files with TSigningOperations and judges the result in two independent ways: with
 * the openssl tool and with the library's own check, which also writes the signed content out. The
 * fixture first makes a throw-away authority and signer, then points EUCUSTOM_SETTINGS at the
 * settings file naming them, before a test builds its signing object. The last test needs no keys:
 * it follows the order in which the library folder is chosen among the setting, the system-wide
 * values and the program's own folder.
 */
#include "settings/edslibraryfolder.h"
#include "signing/librarylocation.h"
#include "signing/signingoperations.h"
#include "support/buildpaths.h"
#include "support/envguard.h"
#include "testca.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A file that cannot be opened reads as empty bytes, so a comparison with known content fails
// without stopping the test.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper alone, not from the test that called it; the failure is
// recorded and the test runs on.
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
    void SetUp() override { ASSERT_TRUE(ca.ok()) << qPrintable(ca.error()); }

    TestCa ca;
    // Must stay below ca: members are initialized in the order they are declared, and this one
    // asks ca for its file.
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
    const QString signature = work.filePath(u"cert1.p7s"_s);
    EXPECT_TRUE(OpensslVerifies(ca, signature, bytesOf(file), &error)) << qPrintable(error);

    QString checkError;
    EXPECT_TRUE(signing.CheckSignedFile(signature, work.filePath(u"out.xml"_s), true, checkError))
        << qPrintable(checkError);
    EXPECT_EQ(bytesOf(work.filePath(u"out.xml"_s)), bytesOf(file));

    // A changed signature fails with the library's error text.
    QByteArray broken = bytesOf(signature);
    // XOR with a value other than zero is certain to change the byte, while the length stays the
    // same.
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
    EXPECT_FALSE(signing.SignFiles(files, u".p7s"_s, &error));
    EXPECT_TRUE(QFile::exists(work.filePath(u"a.p7s"_s)));
    EXPECT_FALSE(QFile::exists(work.filePath(u"b.p7s"_s)));
    EXPECT_FALSE(QFile::exists(work.filePath(u"c.p7s"_s)));
    // Two files were tried but the key was read once. The count runs on over the object's life:
    // the next batch of three makes it 2 and a batch of one makes it 3.
    EXPECT_EQ(signing.keyReadings(), 1);

    writeFile(files[1], "b");
    ASSERT_TRUE(signing.SignFiles(files, u".p7s"_s, &error)) << qPrintable(error);
    EXPECT_EQ(signing.keyReadings(), 2);
    ASSERT_TRUE(signing.SignFiles(files.mid(0, 1), u".p7s"_s, &error));
    EXPECT_EQ(signing.keyReadings(), 3);
}

TEST_F(Signing, MissingLibraryStaysMissingForTheRun)
{
    // The folder does not exist yet, so loading fails at the first signing. The handler runs once
    // for a failed call, which gives one text here and two at the end.
    TSigningOperations signing(work.filePath(u"EDS"_s));
    QStringList shown;
    signing.setLoadErrorHandler([&shown](const QString& text) { shown << text; });
    writeFile(work.filePath(u"a.xml"_s), "a");
    QString error;
    EXPECT_FALSE(signing.SignFiles({work.filePath(u"a.xml"_s)}, u".p7s"_s, &error));
    EXPECT_EQ(shown, QStringList{EdsMissingText()});
    // Installed later in the same run: still reported missing.
    ASSERT_TRUE(QDir().mkpath(work.filePath(u"EDS"_s)));
    // Copied under the name the program looks for, so the second failure comes from the remembered
    // result and not from a wrong file name.
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::eucustom),
                            work.filePath(u"EDS/"_s + EdsLibraryFileName())));
    EXPECT_FALSE(signing.SignFiles({work.filePath(u"a.xml"_s)}, u".p7s"_s, &error));
    EXPECT_EQ(shown.size(), 2);
}

TEST(LibraryLocation, RulesInOrder)
{
    QTemporaryDir dir;
    // The redirection holds for the whole process and for QSettings objects created after it, so
    // it has to come before the first lookup.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, dir.filePath(u"xdg"_s));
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
        // The inner block matters: the destructor writes the values out before the lookups below
        // read them.
        QSettings system(QSettings::IniFormat, QSettings::SystemScope, u"Tarvo"_s, u"Moxta"_s);
        // Both values end in a backslash, yet the folder expected is the two joined by one slash
        // with nothing trailing: /opt/eds and Vendor give /opt/eds/Vendor.
        system.setValue(u"EDS/EDSDLLPath"_s, u"/opt/eds\\"_s);
        system.setValue(u"EDS/Manufacturer"_s, u"Vendor\\"_s);
    }
    EXPECT_EQ(SystemEdsLibraryFolder(), u"/opt/eds/Vendor"_s);
    EXPECT_EQ(FindEdsLibraryFolder(u"/no/such"_s), u"/opt/eds/Vendor"_s);
    // An existing folder of the setting comes first.
    EXPECT_EQ(FindEdsLibraryFolder(existing), existing);
}
