/*
 * Checks when a PostgreSQL connection string counts as crossing the network without assured
 * encryption, and how the warning for it reads. The first test clears PGHOST and PGSSLMODE so that
 * the strings alone decide; the second sets them one at a time to see them fill gaps. The last
 * looks at the warning text.
 */
#include "storage/connectionsecurity.h"
#include "support/envguard.h"

#include <QSysInfo>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ConnectionSecurity, WarnsOnlyForTheNetworkWithoutTls)
{
    // The guards are named variables so that they hold until the test ends; a host or mode from
    // the developer's environment would change the results.
    const EnvGuard noHost("PGHOST", {});
    const EnvGuard noMode("PGSSLMODE", {});
    struct Case
    {
        QString connection;
        bool warns;
    };
    // Without sslmode a remote host warns, as do disable, allow and prefer, which can all end up
    // without TLS. Loopback addresses, socket paths, a missing host and the machine's own name do
    // not. In a host list one remote entry is enough: localhost,plemo-office.local warns. A bare
    // service name does not warn.
    const Case cases[] = {
        {u"host=plemo-office.local dbname=plemo user=anna"_s, true},
        {u"host=plemo-office.local dbname=plemo sslmode=disable"_s, true},
        {u"host=plemo-office.local dbname=plemo sslmode=allow"_s, true},
        {u"host=plemo-office.local dbname=plemo sslmode=prefer"_s, true},
        {u"host=plemo-office.local dbname=plemo sslmode=require"_s, false},
        {u"host=plemo-office.local dbname=plemo sslmode=verify-ca"_s, false},
        {u"host=plemo-office.local dbname=plemo sslmode=verify-full sslrootcert=/x.crt"_s, false},
        {u"host = '192.168.1.5' sslmode = 'VERIFY-FULL'"_s, false},
        {u"hostaddr=192.168.1.5 dbname=plemo"_s, true},
        {u"host=localhost,plemo-office.local dbname=plemo"_s, true},
        {u"host=127.0.0.1 port=5432 dbname=plemo"_s, false},
        {u"host=::1 dbname=plemo"_s, false},
        {u"host=localhost dbname=plemo"_s, false},
        {u"host=/var/run/postgresql dbname=plemo"_s, false},
        {u"dbname=plemo"_s, false},
        {u"host=%1 dbname=plemo"_s.arg(QSysInfo::machineHostName()), false},
        {u"service=office"_s, false},
        {u"postgresql://anna@plemo-office.local/plemo"_s, true},
        {u"postgresql://anna@plemo-office.local:5432/plemo?sslmode=verify-full"_s, false},
        {u"postgresql://anna@localhost/plemo"_s, false},
        {u"postgresql://[::1]:5432/plemo"_s, false},
        {u"postgresql://localhost,plemo-office.local/plemo"_s, true},
        {u"postgresql:///plemo?host=%2Fvar%2Frun%2Fpostgresql"_s, false},
        {u"postgresql:///plemo?host=plemo-office.local"_s, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrossesNetworkUnencrypted(c.connection), c.warns) << qPrintable(c.connection);
}

TEST(ConnectionSecurity, EnvironmentFillsWhatTheStringLeavesOut)
{
    {
        // The variable supplies the missing host, but a host in the string wins over it.
        const EnvGuard host("PGHOST", "plemo-office.local");
        const EnvGuard mode("PGSSLMODE", {});
        EXPECT_TRUE(CrossesNetworkUnencrypted(u"dbname=plemo"_s));
        EXPECT_FALSE(CrossesNetworkUnencrypted(u"host=localhost dbname=plemo"_s));
    }
    {
        const EnvGuard host("PGHOST", {});
        // Likewise for the mode: verify-full applies until the string asks for prefer.
        const EnvGuard mode("PGSSLMODE", "verify-full");
        EXPECT_FALSE(CrossesNetworkUnencrypted(u"host=plemo-office.local dbname=plemo"_s));
        EXPECT_TRUE(CrossesNetworkUnencrypted(u"host=plemo-office.local sslmode=prefer"_s));
    }
}

TEST(ConnectionSecurity, WarningNamesTheServerNeverThePassword)
{
    // The string includes a password so that the last check can show it is left out.
    const QString text =
        UnencryptedConnectionText(u"host=plemo-office.local dbname=plemo password=secret"_s, 1058);
    EXPECT_TRUE(text.contains(u"plemo-office.local"_s)) << qPrintable(text);
    EXPECT_TRUE(text.contains(u"sslmode=verify-full"_s));
    EXPECT_TRUE(text.startsWith(u"З'єднання"_s)) << "Ukrainian for 1058";
    EXPECT_FALSE(text.contains(u"secret"_s));
}
