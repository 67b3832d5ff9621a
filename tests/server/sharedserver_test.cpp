/*
 * Runs the database client against a live PostgreSQL server named by PLEMO_TEST_SHARED:
 * connecting, reaching the shared folder, opening the file channel, finding servers, locking
 * records and saving from many sessions at once. The fixture gives each test its own PLEMO_HOME
 * and afterwards puts back the process-wide state, such as dmRemote, the embedded server,
 * discovery and the chooser. Tests write the client's settings before ConnectDatabase or
 * EnumServers reads them. The database itself outlives a test, so the mass save first deletes what
 * an earlier run left there.
 */
#include "base/xmlinifile.h"
#include "remotefs/rfschannel.h"
#include "remotefs/rfsclientplugin.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/dbaccess.h"
#include "storage/dbquery.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "storage/dmremote.h"
#include "storage/sharedserver.h"
#include "support/buildpaths.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const TAliasList CertDataAliases = {{u"CertData"_s, u"database"_s}};

QString shared()
{
    return qEnvironmentVariable("PLEMO_TEST_SHARED");
}

// Its listen fails whatever it is given, so the embedded server cannot start and ConnectDatabase
// has to turn to the servers found by discovery.
class RefusingServer : public TdmServer
{
protected:
    bool listen(int) override { return false; }
};

} // namespace

class SharedServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown.
        ASSERT_FALSE(shared().isEmpty()) << "PLEMO_TEST_SHARED is not set: run scripts/test";
        qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
        QDir().mkpath(home.filePath(u"database"_s));
        // By default a test finds no servers at all, so only those that call useLoopbackDiscovery
        // send a real search.
        SetServerDiscovery([] { return QList<TOfferedServer>(); });
        QString error;
        auto db = TDbDatabase::OpenPostgres(shared(), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        // Made by plemo-server at its start on the new database.
        ASSERT_TRUE(HasCertificateRegister(*db));
    }

    void TearDown() override
    {
        // The client is shut down before the embedded server it may be connected to is freed.
        dmRemote().SetActive(false);
        dmRemote().FStartImmediate = false;
        FreeEmbeddedServer();
        // Takes back the class registered by a test, so RefusingServer is not used by the tests
        // that follow.
        TdmServer::RegisterClassRef({});
        SetServerDiscovery({});
        SetServerChooser({});
        qunsetenv("PLEMO_HOME");
    }

    static void useLoopbackDiscovery()
    {
        // Narrows the search to the loopback address and the test server's port, then replaces the
        // empty list from SetUp with the built-in search. PLEMO_HOME has to be set by then, since
        // the settings go to the current home.
        TXmlIniFile ini;
        ini.WriteString(u"DataBaseSettings"_s, u"DiscoveryAddress"_s, u"127.0.0.1"_s);
        ini.WriteString(u"DataBaseSettings"_s, u"DiscoveryPort"_s,
                        qEnvironmentVariable("PLEMO_TEST_DISCOVERY_PORT"));
        SetServerDiscovery({});
    }

    QTemporaryDir home;
};

TEST_F(SharedServerTest, ConnectsByNameAndReachesTheSharedFolder)
{
    {
        // The block ends the life of the ini object before ConnectDatabase reads the settings.
        TXmlIniFile ini;
        ini.WriteString(u"DataBaseSettings"_s, u"ServerName"_s, shared());
        ini.WriteInteger(u"DataBaseSettings"_s, u"Transport"_s, 1);
        ini.WriteInteger(u"ViewSettings"_s, u"Locale"_s, 1058);
    }
    ASSERT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
    EXPECT_EQ(dmRemote().FServerType, 1);
    EXPECT_FALSE(EmbeddedServer());
    const QString folder = qEnvironmentVariable("PLEMO_TEST_SHARED_FOLDER");
    EXPECT_EQ(dmRemote().GetDatabaseAbsPath(u"CertData"_s), QDir(folder).absolutePath());

    // The file is written straight to the folder on this machine and read back through the server,
    // which proves that both mean the same folder.
    QFile file(folder + u"/note.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("shared");
    file.close();
    auto stream = OpenDbFileRead(u"CertData"_s, u"note.txt"_s);
    ASSERT_TRUE(stream) << qPrintable(dmRemote().lastError());
    EXPECT_EQ(stream->readAll(), QByteArray("shared"));
    // The remote file is let go here, before the same name is deleted below.
    stream.reset();

    // Nothing outside the shared folder is served.
    EXPECT_FALSE(OpenDbFileRead(u"CertData"_s, u"../plemo-server.conf"_s));
    ASSERT_TRUE(dmRemote().rfsPlugin());
    // DeleteFile returns 0 when the file is deleted and 5 for both paths outside the folder, one
    // climbing up and one absolute.
    EXPECT_EQ(dmRemote().rfsPlugin()->DeleteFile(u"../plemo-server.conf"_s), 5u);
    EXPECT_EQ(dmRemote().rfsPlugin()->DeleteFile(u"/etc/hostname"_s), 5u);
    // The return code alone would not prove that the file was left alone.
    EXPECT_TRUE(QFile::exists(folder + u"/../plemo-server.conf"_s));
    EXPECT_EQ(dmRemote().rfsPlugin()->DeleteFile(u"note.txt"_s), 0u);
}

TEST_F(SharedServerTest, OnlyTheRightTokenToThePinnedCertificateOpensTheChannel)
{
    QString error;
    auto db = TDbDatabase::OpenPostgres(shared(), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    const auto server = FindSharedServer(*db);
    ASSERT_TRUE(server);
    ASSERT_EQ(server->fingerprint.size(), 64) << "the server registers its certificate";
    QByteArray wrongToken = server->token;
    // Flips the lowest bit of the first byte: the token keeps its length and is certain to differ.
    wrongToken[0] = char(wrongToken[0] ^ 1);
    QString wrongPin = server->fingerprint;
    // Changes the last of the 64 characters: a 0 becomes 1 and anything else becomes 0, so the pin
    // always differs and is still a valid digit string.
    wrongPin[63] = wrongPin[63] == u'0' ? u'1' : u'0';
    struct Case
    {
        const char* what;
        QByteArray token;
        QString fingerprint;
        bool opens;
    };
    // The last two rows have to open. They show that the server can be reached, so the refusals
    // above them come from the token or the pin.
    const Case cases[] = {
        {"wrong token", wrongToken, server->fingerprint, false},
        {"short token", QByteArray(8, 'x'), server->fingerprint, false},
        {"no token", {}, server->fingerprint, false},
        {"another certificate pinned", server->token, wrongPin, false},
        {"no certificate registered", server->token, {}, false},
        {"right token, pinned certificate", server->token, server->fingerprint, true},
        {"pin written in capitals", server->token, server->fingerprint.toUpper(), true},
    };
    for (const Case& c : cases) {
        QString reason;
        const auto channel =
            ConnectRfsShared(server->host, server->port, c.token, c.fingerprint, &reason);
        EXPECT_EQ(bool(channel), c.opens) << c.what << ": " << qPrintable(reason);
    }
}

TEST_F(SharedServerTest, DiscoveryFindsTheServer)
{
    useLoopbackDiscovery();
    const QList<TServerEntry> found = EnumServers(false);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], TServerEntry(shared(), 2));
    // The client's own entry comes first and moves the server found to second place.
    const QList<TServerEntry> withOwn = EnumServers(true);
    ASSERT_EQ(withOwn.size(), 2);
    EXPECT_EQ(withOwn[0], TServerEntry(AppServerName, SupportedTransports() + 8));
}

// Any machine can answer a broadcast: when the embedded server cannot start, the servers
// found are offered, and one is used only when the user picks it.
TEST_F(SharedServerTest, DiscoveredServersAreOfferedAndUsedOnlyWhenPicked)
{
    // pick is the index returned by the chooser, and -1 declines. It has no effect in the case
    // without a chooser.
    struct Case
    {
        const char* what;
        bool chooser; // none: no display, as plemoctl
        int pick;
        int result;
    };
    const Case cases[] = {
        {"no one to ask", false, 0, ConnectFailed},
        {"the user declines", true, -1, ConnectFailed},
        {"the user picks the server", true, 0, ConnectedAsConfigured},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has a home of its own, so settings written by one case cannot decide the next.
        QTemporaryDir caseHome;
        qputenv("PLEMO_HOME", QFile::encodeName(caseHome.path()));
        QDir().mkpath(caseHome.filePath(u"database"_s));
        useLoopbackDiscovery();
        TdmServer::RegisterClassRef([] { return std::make_unique<RefusingServer>(); });
        QList<TOfferedServer> offered;
        if (c.chooser) {
            // The lambda refers to variables of this turn of the loop. The next turn installs its
            // own chooser or none, and TearDown drops the last one.
            SetServerChooser([&](const QList<TOfferedServer>& servers) {
                offered = servers;
                return c.pick;
            });
        } else {
            SetServerChooser({});
        }
        EXPECT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), c.result);
        if (c.chooser) {
            ASSERT_EQ(offered.size(), 1);
            EXPECT_EQ(offered[0].name, u"plemo-test"_s);
            EXPECT_EQ(offered[0].address, u"127.0.0.1"_s);
            EXPECT_EQ(offered[0].connection, shared());
        }
        // Opened after connecting, so it reads what ConnectDatabase has stored.
        const TXmlIniFile ini;
        if (c.result == ConnectedAsConfigured) {
            EXPECT_EQ(dmRemote().FServerType, 1);
            EXPECT_EQ(ini.ReadString(u"DataBaseSettings"_s, u"ServerName"_s), shared());
            EXPECT_EQ(ini.ReadString(u"DataBaseSettings"_s, u"Transport"_s), u"1"_s);
            EXPECT_TRUE(IsExistsTable(u"cert"_s));
        } else {
            EXPECT_FALSE(dmRemote().GetActive());
            // A server that was not picked must leave no name behind, or a later start would
            // connect to it without asking.
            EXPECT_FALSE(ini.KeyExists(u"DataBaseSettings"_s, u"ServerName"_s));
        }
        // TearDown runs once, after all cases, so each case has to disconnect for itself.
        dmRemote().SetActive(false);
        FreeEmbeddedServer();
    }
    // The last case's folder is gone by now, so the variable goes back to the fixture's own
    // folder.
    qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
}

TEST_F(SharedServerTest, LockOfAKilledClientIsReleased)
{
    // The lock is held by a separate process, because only a process can be killed without a
    // chance to release it.
    QProcess holder;
    holder.start(QString::fromUtf8(BuildPaths::lockholder), {shared(), u"cert"_s, u"4242"_s});
    // The helper prints its line only once it holds the lock, so the checks below cannot run too
    // early.
    ASSERT_TRUE(holder.waitForReadyRead(30000)) << holder.readAllStandardError().constData();
    ASSERT_EQ(holder.readAllStandardOutput(), QByteArray("locked\n"));

    QString error;
    auto db = TDbDatabase::OpenPostgres(shared(), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    EXPECT_TRUE(db->isLockedByOther(u"cert"_s, 4242));
    EXPECT_FALSE(db->lockRecord(u"cert"_s, 4242));

    holder.kill();
    holder.waitForFinished();
    // The server may need a while to notice that the session is gone, so the lock is polled every
    // 20 ms for up to 20 seconds.
    QDeadlineTimer deadline(20000);
    while (db->isLockedByOther(u"cert"_s, 4242) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(db->isLockedByOther(u"cert"_s, 4242));
    EXPECT_TRUE(db->lockRecord(u"cert"_s, 4242));
}

// Ten users save a thousand certificates each at the same time.
TEST_F(SharedServerTest, TenSessionsSavingAtOnceLoseNothing)
{
    constexpr int Sessions = 10;
    constexpr int PerSession = 1000;
    // The query that counts bad certificates spells this 5 out, so the two have to change
    // together.
    constexpr int Goods = 5;
    {
        QString error;
        auto db = TDbDatabase::OpenPostgres(shared(), &error);
        ASSERT_TRUE(db) << qPrintable(error);
        // The lines go first: they are found through their certificates, and once those are
        // deleted nothing would lead to them.
        ASSERT_TRUE(db->exec(u"DELETE FROM cert_goods WHERE cor_id IN "
                             "(SELECT cor_id FROM cert WHERE cor_number LIKE 'SOAK-%')"_s) &&
                    db->exec(u"DELETE FROM cert WHERE cor_number LIKE 'SOAK-%'"_s))
            << qPrintable(db->lastError());
    }
    std::vector<std::thread> users;
    // Each thread writes only its own element and the vector never grows, so no lock is needed.
    // The texts are checked after the join because an ASSERT inside a thread would leave only that
    // thread's function.
    std::vector<QString> failures(Sessions);
    for (int s = 0; s < Sessions; ++s) {
        users.emplace_back([s, &failures] {
            QString error;
            // Each thread opens a connection of its own, so the sessions really compete on the
            // server.
            auto db = TDbDatabase::OpenPostgres(shared(), &error);
            if (!db) {
                failures[s] = error;
                return;
            }
            const QDate start(2026, 1, 1);
            for (int i = 0; i < PerSession && failures[s].isEmpty(); ++i) {
                // The certificate and its lines share one transaction, so other sessions see them
                // together or not at all.
                TDbTransaction transaction(*db);
                TDbTable cert(db.get());
                cert.open(u"cert"_s, u"cor_id"_s);
                cert.setRange({-1});
                cert.append();
                cert.setField(u"cor_number", u"SOAK-%1-%2"_s.arg(s).arg(i));
                // Spreads the dates over 300 days. For session 3 and i = 50 that is 353 % 300 = 53
                // days after 1 January, 23 February. Each session meets a date three or four
                // times, so the order check below finds many equal dates to settle by key.
                cert.setField(u"cor_fill_date", start.addDays((i * 7 + s) % 300));
                if (!cert.post()) {
                    failures[s] = cert.lastError();
                    break;
                }
                // The key is not set here; it is read back after the post, and the lines need it.
                const QVariant id = cert.field(u"cor_id");
                TDbTable goods(db.get());
                goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s);
                goods.setRange({id});
                for (int g = 1; g <= Goods; ++g) {
                    goods.append();
                    goods.setField(u"cor_id", id);
                    goods.setField(u"cor_g_num", g);
                    goods.setField(u"cor_g_name", u"Соняшникова олія, партія %1"_s.arg(g));
                    // This break leaves only the loop over the lines. The filled failure text then
                    // skips the commit and ends the outer loop.
                    if (!goods.post()) {
                        failures[s] = goods.lastError();
                        break;
                    }
                }
                if (failures[s].isEmpty() && !transaction.commit())
                    failures[s] = db->lastError();
            }
        });
    }
    // All threads have to end before failures is read, and a joinable thread must not be
    // destroyed.
    for (std::thread& user : users)
        user.join();
    for (int s = 0; s < Sessions; ++s)
        ASSERT_TRUE(failures[s].isEmpty()) << "session " << s << ": " << qPrintable(failures[s]);

    QString error;
    auto db = TDbDatabase::OpenPostgres(shared(), &error);
    ASSERT_TRUE(db) << qPrintable(error);
    TDbQuery totals(*db);
    // Two certificates sharing a key would make the distinct count smaller than the full count.
    ASSERT_TRUE(totals.exec(u"SELECT count(*) AS n, count(DISTINCT cor_id) AS ids FROM cert "
                            "WHERE cor_number LIKE 'SOAK-%'"_s,
                            {}));
    ASSERT_TRUE(totals.next());
    EXPECT_EQ(totals.value(u"n"_s).toInt(), Sessions * PerSession);
    EXPECT_EQ(totals.value(u"ids"_s).toInt(), Sessions * PerSession) << "no duplicate keys";
    TDbQuery lines(*db);
    // Counts the certificates whose lines are not five in number, or whose line numbers do not
    // start at 1 and end at 5.
    ASSERT_TRUE(lines.exec(u"SELECT count(*) AS bad FROM (SELECT g.cor_id FROM cert_goods g "
                           "JOIN cert c ON c.cor_id = g.cor_id WHERE c.cor_number LIKE 'SOAK-%' "
                           "GROUP BY g.cor_id HAVING count(*) <> 5 OR min(cor_g_num) <> 1 "
                           "OR max(cor_g_num) <> 5) x"_s,
                           {}));
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.value(u"bad"_s).toInt(), 0) << "every certificate has its five lines";

    // The register's order: by date, then by key, newest last.
    TDbTable list(db.get());
    ASSERT_TRUE(list.open(u"cert"_s, u"cor_fill_date;cor_id"_s, true));
    int seen = 0;
    QDate lastDate;
    int lastId = 0;
    for (list.first(); !list.eof(); list.next()) {
        const QDate date = list.field(u"cor_fill_date").toDate();
        const int id = list.field(u"cor_id").toInt();
        // The register may also hold records without a date; a pair is compared only when both
        // dates are valid.
        if (seen > 0 && lastDate.isValid() && date.isValid()) {
            ASSERT_TRUE(date > lastDate || (date == lastDate && id > lastId))
                << "order broken at record " << seen;
        }
        lastDate = date;
        lastId = id;
        ++seen;
    }
    EXPECT_EQ(seen, list.recordCount());
    // At least, not exactly: the register may hold certificates other than those saved here.
    EXPECT_GE(seen, Sessions * PerSession);
}
