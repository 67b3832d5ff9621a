// plemoctl signing set/check with a key made by the openssl tool, as the README's steps do.
#include "plemoctlrun.h"
#include "signing/testca.h"
#include "support/envguard.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Gives each test a certificate authority, a program folder with the signing library configured,
// and a settings file of its own in the work folder. The helper set runs plemoctl signing set, and
// the tests then look at its output, at the settings file and at signing check. The session bus is
// switched off for all of them, so a password is sealed into the settings unless a test brings its
// own session.
class PlemoctlSigning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // working CA and library path.
        ASSERT_TRUE(ca.ok()) << qPrintable(ca.error());
        ASSERT_EQ(plemoctl(home.path(), {u"setting"_s, u"set"_s, u"EdsSettings"_s, u"LibraryPath"_s,
                                         EUCustomFolder()})
                      .status,
                  0);
    }

    CtlResult set(const QStringList& extra)
    {
        return plemoctl(home.path(), QStringList{u"signing"_s, u"set"_s} + extra);
    }

    TestCa ca;
    QTemporaryDir home;
    QTemporaryDir work;
    // Declared after work on purpose: members are initialised in the order of their declaration,
    // and this one needs the path of the work folder.
    EnvGuard settings{"EUCUSTOM_SETTINGS", work.filePath(u"EUCustom.ini"_s).toLocal8Bit()};
    // With no bus address and no runtime folder plemoctl cannot reach the keyring of whoever runs
    // the tests, so the outcome does not depend on the desktop.
    EnvGuard bus{"DBUS_SESSION_BUS_ADDRESS", ""};
    EnvGuard runtime{"XDG_RUNTIME_DIR", ""};
};

TEST_F(PlemoctlSigning, SetKeepsTheKeyAndCheckTellsItsSubject)
{
    const QString password = work.filePath(u"password.txt"_s);
    // A copy is used because the file is deleted below, while the original is needed again for the
    // second set.
    ASSERT_TRUE(QFile::copy(ca.path(u"password.txt"_s), password));
    const CtlResult stored =
        set({u"--key"_s, ca.keyFile(), u"--password-file"_s, password, u"--ca"_s, ca.caFile()});
    // Setting the key has to take the password over completely, since the later check runs after
    // the password file is gone.
    ASSERT_EQ(stored.status, 0) << qPrintable(stored.err);
    // The password was taken in: its file can go.
    ASSERT_TRUE(QFile::remove(password));
    QFile kept(work.filePath(u"EUCustom.ini"_s));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The password must not be readable in the settings file, even though it is kept there in
    // sealed form.
    EXPECT_FALSE(kept.readAll().contains("test-secret"));

    // A separate process has to open the key with nothing but the stored settings.
    const CtlResult check = plemoctl(home.path(), {u"signing"_s, u"check"_s});
    ASSERT_EQ(check.status, 0) << qPrintable(check.err);
    const QStringList lines = check.out.split(u'\n');
    EXPECT_TRUE(lines.contains(u"subject\tCN=Test Exporter"_s)) << qPrintable(check.out);
    EXPECT_TRUE(lines.contains(u"library\t"_s + EUCustomFolder() + u"/libEUCustom.so"_s))
        << qPrintable(check.out);
    EXPECT_TRUE(lines.contains(u"ca\t"_s + ca.caFile())) << qPrintable(check.out);
    // Sealed is the form used here because the fixture leaves no keyring to reach.
    EXPECT_TRUE(lines.contains(u"password\tsealed"_s)) << qPrintable(check.out);
    EXPECT_TRUE(check.out.contains(u"valid to\t"_s)) << qPrintable(check.out);

    // A key set again without --ca keeps the CA files.
    const CtlResult again =
        set({u"--key"_s, ca.keyFile(), u"--password-file"_s, ca.path(u"password.txt"_s)});
    // This call replaces the key and the password only, and the CA line in its output has to be
    // the one from the first call.
    ASSERT_EQ(again.status, 0) << qPrintable(again.err);
    EXPECT_TRUE(again.out.split(u'\n').contains(u"ca\t"_s + ca.caFile())) << qPrintable(again.out);
}

// Each case spoils one argument and leaves the rest good, so the message can be tied to that
// argument.
TEST_F(PlemoctlSigning, RefusalsNameTheirCause)
{
    const QString exposed = work.filePath(u"exposed.p12"_s);
    ASSERT_TRUE(QFile::copy(ca.keyFile(), exposed));
    // Read permission for group and others is what makes this copy differ from the original key.
    // The expected message gives the chmod command with the path, ready to use.
    ASSERT_TRUE(QFile::setPermissions(exposed, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    const QString wrong = work.filePath(u"wrong.txt"_s);
    QFile wrongFile(wrong);
    // Five bytes are the four of the wrong password and the newline.
    ASSERT_TRUE(wrongFile.open(QIODevice::WriteOnly) && wrongFile.write("nope\n") == 5);
    wrongFile.close();
    const QString good = ca.path(u"password.txt"_s);
    struct Case
    {
        QStringList args;
        QString cause;
    };
    const Case cases[] = {
        {{u"--key"_s, ca.keyFile(), u"--password-file"_s, wrong}, u"Невірний пароль ключа"_s},
        {{u"--key"_s, exposed, u"--password-file"_s, good}, u"chmod 600 "_s + exposed},
        {{u"--key"_s, work.filePath(u"none.p12"_s), u"--password-file"_s, good}, u"не знайдено"_s},
        {{u"--key"_s, ca.keyFile(), u"--password-file"_s, work.filePath(u"gone.txt"_s)},
         work.filePath(u"gone.txt"_s)},
        {{u"--key"_s, ca.keyFile(), u"--password-file"_s, good, u"--ca"_s,
          work.filePath(u"none.pem"_s)},
         work.filePath(u"none.pem"_s)},
    };
    for (const Case& c : cases) {
        const CtlResult run = set(c.args);
        EXPECT_EQ(run.status, 1) << qPrintable(c.args.join(u' '));
        EXPECT_TRUE(run.err.contains(c.cause)) << qPrintable(run.err);
    }
    // A refused set must not leave a partly filled settings file. The check below relies on this
    // too, as it expects to find nothing set up.
    EXPECT_FALSE(QFileInfo::exists(work.filePath(u"EUCustom.ini"_s)));
    // Nothing set up: check fails and says how to set it up.
    const CtlResult check = plemoctl(home.path(), {u"signing"_s, u"check"_s});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.err.contains(u"plemoctl signing set"_s)) << qPrintable(check.err);
    // Leaving out --password-file, or the subcommand, is a usage mistake with status 2, while the
    // cases above were complete commands that failed with status 1.
    EXPECT_EQ(set({u"--key"_s, ca.keyFile()}).status, 2);
    EXPECT_EQ(plemoctl(home.path(), {u"signing"_s}).status, 2);
}

TEST_F(PlemoctlSigning, MissingLibrarySaysWhereItLooked)
{
    const QString folder = work.filePath(u"no-library"_s);
    // Replaces the library path from SetUp. The folder does not exist, yet the setting is
    // accepted; the missing library is reported by check.
    ASSERT_EQ(
        plemoctl(home.path(), {u"setting"_s, u"set"_s, u"EdsSettings"_s, u"LibraryPath"_s, folder})
            .status,
        0);
    const CtlResult check = plemoctl(home.path(), {u"signing"_s, u"check"_s});
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.err.contains(folder + u"/libEUCustom.so"_s)) << qPrintable(check.err);
}

// With a session bus and a desktop keyring (a real gnome-keyring in a session of its own) the
// password goes to the keyring; without the bus it cannot be had, and the check says why.
TEST_F(PlemoctlSigning, PasswordGoesToTheKeyringWhereTheSessionOffersOne)
{
    QTemporaryDir session;
    // The folder serves as XDG_RUNTIME_DIR, which by convention only its owner may access.
    ASSERT_TRUE(QFile::setPermissions(
        session.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The keyring is unlocked first, with its password on standard input, and then set and check
    // run in the same session so that both reach that keyring. Because of set -e the first failing
    // command ends the script, and its status becomes the exit code tested below.
    const QString script = uR"(set -e
printf %s keyring-login | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$PLEMOCTL" signing set --key "$KEY" --password-file "$PASSWORD" --ca "$CA"
"$PLEMOCTL" signing check
)"_s;
    QProcess run;
    // Starts from the environment of this process, so EUCUSTOM_SETTINGS from the fixture reaches
    // plemoctl and the settings end up in the work folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PLEMO_HOME"_s, home.path());
    env.insert(u"PLEMOCTL"_s, QString::fromUtf8(BuildPaths::plemoctl));
    env.insert(u"KEY"_s, ca.keyFile());
    env.insert(u"PASSWORD"_s, ca.path(u"password.txt"_s));
    env.insert(u"CA"_s, ca.caFile());
    // With home, data and runtime folders all inside the temporary one, the keyring files are
    // created there and the user's own keyring is left alone.
    env.insert(u"HOME"_s, session.path());
    env.insert(u"XDG_DATA_HOME"_s, session.filePath(u"data"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, session.path());
    // The fixture set this variable to an empty value. It is taken out here, and dbus-run-session
    // supplies the address of the bus it starts.
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    run.setProcessEnvironment(env);
    run.start(u"dbus-run-session"_s, {u"--"_s, u"sh"_s, u"-c"_s, script});
    // Waits up to two minutes, since a bus and a keyring have to start before plemoctl runs.
    ASSERT_TRUE(run.waitForFinished(120000))
        << "dbus-run-session with gnome-keyring-daemon: " << qPrintable(run.errorString());
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    ASSERT_EQ(run.exitCode(), 0) << qPrintable(out) << run.readAllStandardError().constData();
    EXPECT_TRUE(out.contains(u"password\tkeyring\n"_s)) << qPrintable(out);
    EXPECT_TRUE(out.contains(u"subject\tCN=Test Exporter\n"_s)) << qPrintable(out);
    QFile kept(work.filePath(u"EUCustom.ini"_s));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray stored = kept.readAll();
    // The settings record only where the password is kept. A sealed copy beside it would defeat
    // the use of the keyring.
    EXPECT_TRUE(stored.contains("PasswordStore=keyring"));
    EXPECT_FALSE(stored.contains("SealedPassword"));
    EXPECT_FALSE(stored.contains("test-secret"));

    // Outside that session there is no bus to ask.
    const CtlResult check = plemoctl(home.path(), {u"signing"_s, u"check"_s});
    // The settings still point to the keyring, but this run has the fixture's empty bus address.
    // The check has to fail and name the keyring as the cause, not report a wrong password.
    EXPECT_EQ(check.status, 1);
    EXPECT_TRUE(check.err.contains(u"в'язці ключів"_s)) << qPrintable(check.err);
}
