/*
 * Runs the built plemoctl as a child process, against a PostgreSQL test database and against a
 * workstation whose own database file is damaged, and judges it by exit status, standard output
 * and error output. Every test has its own temporary program folder, so a setting stored by one
 * run reaches the later runs in that folder and no other test. Order matters in the shared cases:
 * init-db --server has to fill the database before list can succeed over the stored ServerName.
 * The statuses checked are 0 for success, 1 for a failed command and 2 for wrong usage.
 */
#include "plemoctlrun.h"
#include "storage/defaultdatabase.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// An office's new database, made the register by hand and then used by a workstation.
TEST(PlemoctlServer, InitDbMakesTheSharedRegisterAWorkstationThenUses)
{
    TestDatabase shared(TEngine::PostgreSQL);
    ASSERT_TRUE(shared.db()) << qPrintable(shared.error());
    const QString connection = shared.connection();

    QTemporaryDir workstation;
    // Without a stored ServerName, list in a fresh folder makes and reads a local database and
    // ends with 0, so the check of the early failure below depends on this step.
    ASSERT_EQ(plemoctl(workstation.path(),
                       {u"setting"_s, u"set"_s, u"DataBaseSettings"_s, u"ServerName"_s, connection})
                  .status,
              0);
    // The shared database is reachable but has no register yet. A workstation must not make one by
    // itself; the error names the command that does.
    const CtlResult early = plemoctl(workstation.path(), {u"list"_s});
    EXPECT_EQ(early.status, 1);
    EXPECT_TRUE(early.err.contains(u"plemoctl init-db --server"_s)) << qPrintable(early.err);

    const CtlResult made = plemoctl(workstation.path(), {u"init-db"_s, u"--server"_s, connection});
    ASSERT_EQ(made.status, 0) << qPrintable(made.err);
    EXPECT_TRUE(made.out.contains(u"made the certificate register"_s)) << qPrintable(made.out);
    // Looks through the test's own connection, so the register is proved to exist apart from what
    // the command printed.
    EXPECT_TRUE(HasCertificateRegister(*shared.db()));

    // Repeating the command on a shared register is a success with another message. For a local
    // folder, init-db over a whole database ends with 1 instead.
    const CtlResult again = plemoctl(workstation.path(), {u"init-db"_s, u"--server"_s, connection});
    EXPECT_EQ(again.status, 0) << qPrintable(again.err);
    EXPECT_FALSE(again.out.contains(u"made the certificate register"_s));
    EXPECT_TRUE(again.out.contains(u"the certificate register is ready"_s));

    const CtlResult listed = plemoctl(workstation.path(), {u"list"_s});
    EXPECT_EQ(listed.status, 0) << qPrintable(listed.err);
    EXPECT_TRUE(listed.out.startsWith(u"cor_id"_s)) << qPrintable(listed.out);

    EXPECT_EQ(plemoctl(workstation.path(), {u"init-db"_s, u"--server"_s}).status, 2);
}

// A shared connection across the network without TLS is worth a line on the error output;
// the command still runs.
TEST(PlemoctlServer, WarnsAboutASharedConnectionWithoutTls)
{
    TestDatabase shared(TEngine::PostgreSQL);
    ASSERT_TRUE(shared.db()) << qPrintable(shared.error());
    QTemporaryDir workstation;
    // The register must exist first: list then ends with 0 in each case below and only the warning
    // differs.
    ASSERT_EQ(
        plemoctl(workstation.path(), {u"init-db"_s, u"--server"_s, shared.connection()}).status, 0);
    struct Case
    {
        // Appended to the test connection as it stands, so a non-empty value starts with a space
        // to stay a separate keyword.
        QString extra;
        // sslmode=prefer still warns, because libpq then goes on unencrypted when the server
        // offers no TLS. The unchanged test connection must stay silent.
        bool warns;
    };
    // libpq reaches the test server at hostaddr; host is the name the office wrote.
    const Case cases[] = {
        {u" host=plemo-office.example hostaddr=127.0.0.1"_s, true},
        {u" host=plemo-office.example hostaddr=127.0.0.1 sslmode=prefer"_s, true},
        {QString(), false},
    };
    for (const Case& c : cases) {
        const QString connection = shared.connection() + c.extra;
        ASSERT_EQ(plemoctl(workstation.path(), {u"setting"_s, u"set"_s, u"DataBaseSettings"_s,
                                                u"ServerName"_s, connection})
                      .status,
                  0);
        const CtlResult listed = plemoctl(workstation.path(), {u"list"_s});
        EXPECT_EQ(listed.status, 0) << qPrintable(listed.err);
        EXPECT_EQ(listed.err.contains(u"plemoctl: warning:"_s), c.warns)
            << qPrintable(connection) << ": " << qPrintable(listed.err);
        // The advice is printed once in a run, so a warning repeated within the same command fails
        // here.
        EXPECT_EQ(listed.err.count(u"sslmode=verify-full"_s), c.warns ? 1 : 0);
    }
}

// Without a display no one can be asked, so a server that answers on the network is never
// used: a workstation whose own database is broken stays unconnected.
TEST(PlemoctlServer, NeverUsesAServerFoundOnTheNetwork)
{
    const QString discoveryPort = qEnvironmentVariable("PLEMO_TEST_DISCOVERY_PORT");
    // A missing port fails the test instead of skipping it; otherwise the test could pass without
    // any server to be found.
    ASSERT_FALSE(discoveryPort.isEmpty())
        << "PLEMO_TEST_DISCOVERY_PORT is not set: run scripts/test";
    QTemporaryDir workstation;
    const QStringList setDiscovery[] = {
        {u"setting"_s, u"set"_s, u"DataBaseSettings"_s, u"DiscoveryAddress"_s, u"127.0.0.1"_s},
        {u"setting"_s, u"set"_s, u"DataBaseSettings"_s, u"DiscoveryPort"_s, discoveryPort},
    };
    for (const QStringList& args : setDiscovery)
        ASSERT_EQ(plemoctl(workstation.path(), args).status, 0);
    // The settings file lives in this same folder, so it may exist already; mkpath accepts that.
    QDir(workstation.path()).mkpath(u"database"_s);
    QFile broken(EmbeddedDatabaseFile(QDir(workstation.path()).filePath(u"database"_s)));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file has to be present and unreadable: 4096 bytes of x carry no SQLite header. If it
    // were missing, list would make a new database and succeed.
    broken.write(QByteArray(4096, 'x'));
    broken.close();

    const CtlResult listed = plemoctl(workstation.path(), {u"list"_s});
    EXPECT_EQ(listed.status, 1) << qPrintable(listed.out);
    EXPECT_FALSE(listed.out.startsWith(u"cor_id"_s)) << qPrintable(listed.out);
    // setting get ends with 1 for a value that is not stored, which shows that the failed list did
    // not write a server address into the settings either.
    EXPECT_EQ(plemoctl(workstation.path(),
                       {u"setting"_s, u"get"_s, u"DataBaseSettings"_s, u"ServerName"_s})
                  .status,
              1)
        << "no server was stored";
}
