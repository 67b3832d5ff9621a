/*
 * Exercises ConnectDatabase from settings to open session, on the embedded server as well as on a
 * shared PostgreSQL server. A test prepares a private home directory, optionally stores a server
 * and transport there, connects, then looks at the result code, the global dmRemote() session,
 * EmbeddedServer() and the settings as they stand afterwards. The fallbacks checked run from an
 * unreachable shared server to the embedded one, and within the embedded one from transport 0 to 1
 * to 2. Session, embedded server, server factory and message handler are global to the process, so
 * TearDown has to reset them before another connection is tried.
 */
#include "base/xmlinifile.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/dbaccess.h"
#include "storage/dbquery.h"
#include "storage/dbtable.h"
#include "storage/defaultdatabase.h"
#include "storage/dmremote.h"
#include "storage/stocktemplates.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const TAliasList CertDataAliases = {{u"CertData"_s, u"database"_s}};

// An embedded server whose transports fail on demand.
class RefusingServer : public TdmServer
{
public:
    // Static because the factory creates the server during ConnectDatabase, before a test could
    // reach the instance. It outlives a test, so TearDown clears it.
    static inline QList<int> refused;

protected:
    bool listen(int transport) override
    {
        // A refused transport returns before the base class opens anything. With refused = {0, 1},
        // only transport 2 gets as far as the real listen.
        return !refused.contains(transport) && TdmServer::listen(transport);
    }
};

QString setting(const QString& section, const QString& key)
{
    return TXmlIniFile().ReadString(section, key, u"<none>"_s);
}

} // namespace

class ConnectDatabaseTest : public ::testing::Test
{
protected:
    // Tests also call this after a manual TearDown to begin a second start. The home directory is
    // a fixture member, so what the first start left in it is still there.
    void SetUp() override
    {
        useHome(home.path());
        // No datagram leaves this machine from these tests.
        SetServerDiscovery([] { return QList<TOfferedServer>(); });
    }

    void useHome(const QString& path)
    {
        qputenv("PLEMO_HOME", QFile::encodeName(path));
        // The directory that the "database" part of CertDataAliases points to has to exist before
        // the connection.
        QDir().mkpath(path + u"/database"_s);
    }

    // The session is closed before the embedded server it may be using is freed. Some tests call
    // this themselves and the framework calls it again at the end, so the steps must bear being
    // run twice. The discovery function set by SetUp stays in place.
    void TearDown() override
    {
        dmRemote().SetActive(false);
        dmRemote().FStartImmediate = false;
        FreeEmbeddedServer();
        TdmServer::RegisterClassRef({});
        RefusingServer::refused.clear();
        SetDatabaseMessageHandler({});
        qunsetenv("PLEMO_HOME");
    }

    // The ini object goes out of scope on return, before the caller goes on to ConnectDatabase.
    void writeSettings(const QString& server, int transport)
    {
        TXmlIniFile ini;
        ini.WriteString(u"DataBaseSettings"_s, u"ServerName"_s, server);
        ini.WriteInteger(u"DataBaseSettings"_s, u"Transport"_s, transport);
        ini.WriteInteger(u"ViewSettings"_s, u"Locale"_s, 1058);
    }

    QTemporaryDir home;
};

// Nothing is stored beforehand, so ConnectDatabase has to choose by itself. It records the
// transport and locale it settled on but leaves ServerName absent.
TEST_F(ConnectDatabaseTest, FirstRunStartsTheEmbeddedServerOnTheLocalSocket)
{
    EXPECT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
    ASSERT_TRUE(EmbeddedServer() && EmbeddedServer()->GetActive());
    EXPECT_EQ(EmbeddedServer()->FSelectedTransport, 0);
    EXPECT_EQ(dmRemote().FTransportType, 0);
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"Transport"_s), u"0"_s);
    EXPECT_EQ(setting(u"ViewSettings"_s, u"Locale"_s), u"1058"_s);
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"ServerName"_s), u"<none>"_s);

    // A new embedded database holds the tables and the reference data.
    EXPECT_TRUE(IsExistsTable(u"cert"_s));
    TDbTable earth;
    // The table is opened in a2code order, and locate compares its values with the fields of that
    // order, so "UA" is looked up as an a2code.
    ASSERT_TRUE(OpenDbTable(earth, u"earth"_s, u"CertData"_s, true, u"a2code"_s));
    EXPECT_TRUE(earth.locate({u"UA"_s}));
    EXPECT_TRUE(RunSQL(u"CREATE TABLE scratch (x integer)"_s));
    EXPECT_FALSE(RunSQL(u"SELECT * FROM nowhere"_s));
    // The alias was given as "CertData" and is asked for in lower case: lookup ignores case.
    EXPECT_EQ(dmRemote().GetDatabaseAbsPath(u"certdata"_s), home.filePath(u"database"_s));
}

TEST_F(ConnectDatabaseTest, MissingAliasFailsTheTest)
{
    ASSERT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
    // An alias the session doesn't know gives 4 and also closes the session. That is why the next
    // call gives 1 although its own alias is a good one.
    EXPECT_EQ(TestAliases(dmRemote(), {{u"Other"_s, u"other"_s}}), 4);
    EXPECT_FALSE(dmRemote().GetActive());
    EXPECT_EQ(TestAliases(dmRemote(), CertDataAliases), 1) << "inactive session";

    TDbTable table;
    EXPECT_FALSE(OpenDbTable(table, u"cert"_s, u"Nowhere"_s, true, {}));
    EXPECT_EQ(dmRemote().lastError(), u"Alias : Nowhere does not exists"_s);
    EXPECT_FALSE(NewDbQuery(u"Nowhere"_s));
    // Nothing has connected explicitly since TestAliases closed the session, so opening a table
    // under a valid alias has to bring it back.
    EXPECT_TRUE(OpenDbTable(table, u"cert"_s, u"CertData"_s, true, {})) << "reconnects";
}

TEST_F(ConnectDatabaseTest, UnusableSocketFallsBackToTcpThenDirectCalls)
{
    // A socket path longer than the system allows cannot be made.
    const QString deep = home.filePath(QString(60, u'x') + u"/"_s + QString(60, u'y'));
    // The two directory names and the slash between them take 60 + 1 + 60 = 121 characters,
    // already above the 108 bytes Linux allows for a socket path. Transport 0 therefore fails for
    // real, without RefusingServer.
    ASSERT_TRUE(QDir().mkpath(deep));
    QTemporaryDir longHome(deep + u"/home"_s);
    ASSERT_TRUE(longHome.isValid());
    useHome(longHome.path());
    ASSERT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
    EXPECT_EQ(EmbeddedServer()->FSelectedTransport, 1);
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"Transport"_s), u"1"_s);
    EXPECT_TRUE(IsExistsTable(u"cert"_s));
    // Ends the first connection so that the second half starts from a home with no settings. The
    // embedded server is again the configured choice there, hence ConnectedAsConfigured even on
    // transport 2.
    TearDown();

    useHome(home.path());
    // The factory has to be registered before ConnectDatabase, which creates the server.
    TdmServer::RegisterClassRef([] { return std::make_unique<RefusingServer>(); });
    RefusingServer::refused = {0, 1};
    ASSERT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
    EXPECT_EQ(EmbeddedServer()->FSelectedTransport, 2);
    EXPECT_EQ(dmRemote().FTransportType, 2);
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"Transport"_s), u"2"_s);
}

TEST_F(ConnectDatabaseTest, RemoteServerDownFallsBackToEmbeddedAndSaysSo)
{
    // The password is part of the string so that the last check can prove it doesn't reach the
    // message.
    const QString server = u"host=127.0.0.1 port=1 user=nobody password=secret dbname=none"_s;
    writeSettings(server, 1);
    QStringList told;
    // Messages are appended, not overwritten, so the size check below proves that the user is told
    // exactly once.
    SetDatabaseMessageHandler([&](const QString&, const QString& text) { told << text; });
    EXPECT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, true), ConnectedToEmbeddedInstead);
    EXPECT_EQ(dmRemote().FServerType, 0);
    EXPECT_TRUE(IsExistsTable(u"cert"_s));
    // The next start tries the server again.
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"ServerName"_s), server);
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"Transport"_s), u"1"_s);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(u"Сервер бази даних none @ 127.0.0.1:1 недоступний"_s))
        << qPrintable(told.first());
    EXPECT_TRUE(told.first().contains(u"не видимі іншим користувачам"_s));
    EXPECT_FALSE(told.first().contains(u"secret"_s));
}

TEST_F(ConnectDatabaseTest, SharedServerWithAndWithoutTheCertificateDatabase)
{
    TestDatabase shared(TEngine::PostgreSQL);
    ASSERT_TRUE(shared.db()) << qPrintable(shared.error());
    const QString connection = shared.connection();

    // A server without the certificate tables is not set up: said, and no private database
    // takes its place.
    writeSettings(connection, 2);
    QString told;
    SetDatabaseMessageHandler([&](const QString&, const QString& text) { told = text; });
    EXPECT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, true), ConnectServerNotSetUp);
    // Unlike a server that is down, one that answers but lacks the tables must not lead to the
    // embedded server, and the stored server name is kept.
    EXPECT_FALSE(EmbeddedServer());
    EXPECT_FALSE(dmRemote().GetActive());
    EXPECT_TRUE(told.contains(u"не містить реєстру сертифікатів: запустіть plemo-server або "
                              u"виконайте plemoctl init-db --server"_s))
        << qPrintable(told);
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"ServerName"_s), connection);
    TearDown();
    SetUp();

    QString error;
    // Gives the shared database the tables whose absence made the first attempt fail.
    ASSERT_TRUE(FillDefaultDatabase(*shared.db(), &error)) << qPrintable(error);
    // Transport 2 is stored on purpose: a successful connection to a shared server has to rewrite
    // it to 1.
    writeSettings(connection, 2);
    EXPECT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
    EXPECT_EQ(dmRemote().FServerType, 1);
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"Transport"_s), u"1"_s) << "TCP/IP, corrected";
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"ServerName"_s), connection);
    EXPECT_FALSE(EmbeddedServer());
    TDbTable earth;
    ASSERT_TRUE(OpenDbTable(earth, u"earth"_s, u"CertData"_s, true, u"a2code"_s));
    EXPECT_TRUE(earth.locate({u"UA"_s}));
}

TEST_F(ConnectDatabaseTest, NoDatabaseAnywhereIsReported)
{
    writeSettings(u"host=127.0.0.1 port=1 user=nobody dbname=none connect_timeout=5"_s, 1);
    TdmServer::RegisterClassRef([] { return std::make_unique<RefusingServer>(); });
    // With all three transports refused and the shared server unreachable, no fallback is left.
    RefusingServer::refused = {0, 1, 2};
    QString caption;
    QString text;
    SetDatabaseMessageHandler([&](const QString& c, const QString& t) {
        caption = c;
        text = t;
    });
    EXPECT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, true), ConnectFailed);
    EXPECT_EQ(caption, u"plemo"_s);
    EXPECT_EQ(text, u"Відсутнє з'єднання з базою даних"_s);
    EXPECT_FALSE(EmbeddedServer());
    EXPECT_EQ(setting(u"DataBaseSettings"_s, u"Transport"_s), u"1"_s) << "settings untouched";
}

TEST_F(ConnectDatabaseTest, StructureFileReadAndRemovedThroughTheChannel)
{
    ASSERT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedAsConfigured);
    // A missing structure file counts as nothing to do, not as an error.
    EXPECT_EQ(PatchDatabase(u"CertData"_s, u"version.xml"_s), 0) << "no file";
    QFile file(home.filePath(u"database/version.xml"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Adds one field, cor_extra, to the cert table; its presence in the table definition at the
    // end shows that the file was applied.
    file.write("<CertData><cert><fields name='cor_extra' type='nxtInt32'/>"
               "<i indexname='cor_id' indexfieldnames='cor_id' iddups='idNone'/>"
               "<i indexname='cor_fill_date' indexfieldnames='cor_fill_date' iddups='idAll'/>"
               "</cert></CertData>");
    file.close();
    auto stream = OpenDbFileRead(u"CertData"_s, u"version.xml"_s);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->size(), file.size());
    // The stream is released before PatchDatabase, which has to remove the file behind it.
    stream.reset();
    EXPECT_FALSE(OpenDbFileRead(u"CertData"_s, u"missing.xml"_s));

    QString error;
    ASSERT_EQ(PatchDatabase(u"CertData"_s, u"version.xml"_s, &error), 0) << qPrintable(error);
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(dmRemote().GetDatabase(u"CertData"_s)->tableDef(u"cert"_s)->field(u"cor_extra"));
}

// The start's structure patching also brings a print template an earlier version shipped to
// the current one, on either engine, and a second start finds nothing to do.
TEST_F(ConnectDatabaseTest, EarlierStockPrintTemplateFollowsAtTheStart)
{
    QFile earlier(u":/earlier/print_mask_eur1.2.xml"_s);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QString old = QString::fromUtf8(earlier.readAll());
    const QString current = StockText(u"print_mask_eur1.xml"_s);
    // Reads one row as a sample, although the update below changes all of them. A failed query or
    // a missing row yields an empty string.
    const auto mask = [] {
        TDbQuery query(*dmRemote().GetDatabase(u"CertData"_s));
        return query.exec(u"SELECT print_mask FROM cert_types WHERE cor_type = 1"_s, {}) &&
                       query.next()
                   ? query.value(u"print_mask"_s).toString()
                   : QString();
    };
    TestDatabase shared(TEngine::PostgreSQL);
    ASSERT_TRUE(shared.db()) << qPrintable(shared.error());
    QString error;
    // Filled before the loop, since a shared server without the tables would end in
    // ConnectServerNotSetUp.
    ASSERT_TRUE(FillDefaultDatabase(*shared.db(), &error)) << qPrintable(error);
    for (const QString& server : {QString(), shared.connection()}) {
        SCOPED_TRACE(server.isEmpty() ? "embedded" : "shared");
        // Both passes share one home, so the previous session and server are dropped and the
        // settings rewritten for the next engine.
        TearDown();
        SetUp();
        writeSettings(server, server.isEmpty() ? 0 : 2);
        ASSERT_NE(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectFailed);
        ASSERT_TRUE(dmRemote().GetDatabase(u"CertData"_s));
        ASSERT_TRUE(dmRemote()
                        .GetDatabase(u"CertData"_s)
                        ->exec(u"UPDATE cert_types SET print_mask = ?"_s, {old}));
        // The first round replaces the old text, the second has to leave the new one alone. No
        // version.xml is written in this test, so the template update doesn't depend on that file.
        for (int start = 1; start <= 2; ++start) {
            EXPECT_EQ(PatchDatabase(u"CertData"_s, u"version.xml"_s, &error), 0)
                << qPrintable(error);
            EXPECT_EQ(mask(), current);
        }
    }
}

// A host that takes the connection and never answers (a listening socket nobody serves)
// holds the start only for the connect time-out, then the embedded server takes over.
TEST_F(ConnectDatabaseTest, SilentSharedServerTimesOutAndFallsBackToEmbedded)
{
    // The system completes TCP connections for a listening socket even if the program never
    // accepts them, so the client connects and then waits for a reply that doesn't come.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    writeSettings(u"host=127.0.0.1 port=%1 user=nobody dbname=none"_s.arg(silent.serverPort()), 1);
    {
        TXmlIniFile ini;
        ini.WriteInteger(u"DataBaseSettings"_s, u"ConnectTimeout"_s, 2);
    }
    EXPECT_EQ(ConnectDatabase(CertDataAliases, u"database"_s, false), ConnectedToEmbeddedInstead);
    EXPECT_EQ(dmRemote().FServerType, 0);
    EXPECT_TRUE(IsExistsTable(u"cert"_s));

    QString error;
    // The same wait without ConnectDatabase around it, to see that the error really is a time-out
    // and not a refusal.
    EXPECT_FALSE(TDbDatabase::OpenPostgres(
        u"host=127.0.0.1 port=%1 user=nobody dbname=none"_s.arg(silent.serverPort()), &error, 2));
    EXPECT_TRUE(error.contains(u"timeout"_s, Qt::CaseInsensitive)) << qPrintable(error);
}

// Only a positive number is taken from the settings: "9" gives 9, while an absent key, "0", "-3"
// and "abc" all give the default of 5 seconds.
TEST_F(ConnectDatabaseTest, ConnectTimeoutSetting)
{
    const struct
    {
        const char* stored; // nullptr: no key
        int seconds;
    } cases[] = {{nullptr, 5}, {"9", 9}, {"0", 5}, {"-3", 5}, {"abc", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        TXmlIniFile ini;
        ini.WriteString(u"DataBaseSettings"_s, u"ConnectTimeout"_s,
                        c.stored ? QString::fromLatin1(c.stored) : QString());
        EXPECT_EQ(SharedServerConnectTimeout(ini), c.seconds);
    }
}
