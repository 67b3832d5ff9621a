// The shared file channel on the wire: TLS with the certificate the database registered, a
// second office server with its own key, and the structure file carried through TLS.

#include "base/xmlinifile.h"
#include "remotefs/rfschannel.h"
#include "remotefs/rfsclientplugin.h"
#include "remotefs/rfserrors.h"
#include "remotefs/rfsmessage.h"
#include "remotefs/rfstls.h"
#include "remotefs/rfswire.h"
#include "storage/certdata.h"
#include "storage/connectdatabase.h"
#include "storage/connectionsecurity.h"
#include "storage/dbaccess.h"
#include "storage/dbquery.h"
#include "storage/dmremote.h"
#include "storage/sharedserver.h"
#include "storage/tabledef.h"
#include "support/buildpaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// ConnectDatabase gets this pair in connectTo, and the tests afterwards open files and tables
// under the name CertData.
const TAliasList CertDataAliases = {{u"CertData"_s, u"database"_s}};
const QString SecondDatabase = u"plemo_wire_second"_s;

QString testPg()
{
    return qEnvironmentVariable("PLEMO_TEST_PG");
}

QString shared()
{
    return qEnvironmentVariable("PLEMO_TEST_SHARED");
}

// Failures here are non-fatal: the caller carries on with an empty entry and the test is already
// marked as failed. The row is read afresh on each call, which matters after a restart, because
// the second server is configured with port=0 and may register another port.
TSharedServerEntry registeredIn(const QString& connection)
{
    QString error;
    auto db = TDbDatabase::OpenPostgres(connection, &error);
    EXPECT_TRUE(db) << qPrintable(error);
    const auto entry = db ? FindSharedServer(*db) : std::nullopt;
    EXPECT_TRUE(entry) << "no server registered in " << qPrintable(connection);
    return entry.value_or(TSharedServerEntry{});
}

// Returns false both when the connection cannot be opened and when the statement fails; the error
// text is dropped, so callers add their own message. Values fill the ? placeholders in order.
bool execIn(const QString& connection, const QString& sql, const QVariantList& values = {})
{
    QString error;
    auto db = TDbDatabase::OpenPostgres(connection, &error);
    return db && db->exec(sql, values);
}

// Binding to port 0 lets the system pick a free port. The probe closes on return, so the number is
// free at that moment but not reserved.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// A second office: its own database and its own plemo-server, with a key of its own.
class SecondOffice
{
public:
    // Returns true once the server has printed "serving". The configuration is written on the
    // first call and reused by later ones, so a restart keeps the same folder, database and
    // discovery port.
    bool start(QString& problem)
    {
        const QString conf = dir.filePath(u"plemo-server.conf"_s);
        QFile file(conf);
        if (!file.exists()) {
            if (!file.open(QIODevice::WriteOnly)) {
                problem = u"cannot write "_s + conf;
                return false;
            }
            // The two-argument arg() fills %1 and both %2 markers in one pass and leaves %3 for
            // the port number. With port=0 the server picks its own TCP port, so tests must take
            // it from the registered entry.
            file.write(u"[server]\nname=plemo-second\nfolder=%1\ndatabase=%2\n"
                       "client_connection=%2\nlisten_address=127.0.0.1\nadvertise_host=127.0.0.1\n"
                       "port=0\ndiscovery_port=%3\n"_s.arg(folder(), connection())
                           .arg(freeUdpPort())
                           .toUtf8());
            file.close();
        }
        // With both streams merged, the word is found whether the server writes it to standard
        // output or to standard error.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromUtf8(BuildPaths::plemoServer), {u"-c"_s, conf});
        const QDeadlineTimer deadline(120000);
        // The wait ends on the word, after 120 seconds, or when the process has exited. Output is
        // accumulated in log, so a word split between two reads is still recognised, and a failed
        // start can report all that was printed.
        while (!log.contains("serving") && !deadline.hasExpired() &&
               process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(int(deadline.remainingTime()));
            log += process.readAll();
        }
        if (!log.contains("serving")) {
            problem = u"the second plemo-server did not start: "_s + QString::fromUtf8(log);
            return false;
        }
        return true;
    }

    // The log has to be cleared: a leftover "serving" would make the next start() return true
    // before the new process is ready.
    void stop()
    {
        process.terminate();
        process.waitForFinished(30000);
        log.clear();
    }

    // The dbname keyword is appended, so PLEMO_TEST_PG has to be in keyword=value form.
    QString connection() const { return testPg() + u" dbname="_s + SecondDatabase; }
    QString folder() const { return dir.filePath(u"database"_s); }
    QString tlsFolder() const { return dir.filePath(u"tls"_s); }

    // Declared before process, so it is destroyed after it: the folder is removed once QProcess
    // has ended the server.
    QTemporaryDir dir;
    QProcess process;
    QByteArray log;
};

} // namespace

class SharedWireTest : public ::testing::Test
{
protected:
    // One second office serves the whole suite. The DROP clears what an interrupted run left
    // behind. DROP and CREATE are separate calls because PostgreSQL does not run either inside a
    // transaction block.
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(shared().isEmpty()) << "PLEMO_TEST_SHARED is not set: run scripts/test";
        ASSERT_TRUE(execIn(testPg(), u"DROP DATABASE IF EXISTS "_s + SecondDatabase) &&
                    execIn(testPg(), u"CREATE DATABASE "_s + SecondDatabase))
            << "cannot make the second office's database on PLEMO_TEST_PG";
        // Assigned before start(), so TearDownTestSuite can stop and delete it even when the start
        // fails.
        second = new SecondOffice;
        QString problem;
        ASSERT_TRUE(second->start(problem)) << qPrintable(problem);
    }

    static void TearDownTestSuite()
    {
        // The server is stopped before the DROP, since PostgreSQL refuses to drop a database that
        // still has connections.
        if (second)
            second->stop();
        delete second;
        second = nullptr;
        execIn(testPg(), u"DROP DATABASE IF EXISTS "_s + SecondDatabase);
    }

    // Gives the test its own program home and a discovery that finds nothing, so servers on the
    // local network cannot influence the result.
    void SetUp() override
    {
        ASSERT_TRUE(second) << "the second office did not start";
        qputenv("PLEMO_HOME", QFile::encodeName(home.path()));
        QDir().mkpath(home.filePath(u"database"_s));
        SetServerDiscovery([] { return QList<TOfferedServer>(); });
    }

    // Puts process-wide state back for the next test. The message handler has to go too, because
    // it refers to a list that was local to the test body.
    void TearDown() override
    {
        dmRemote().SetActive(false);
        dmRemote().FStartImmediate = false;
        FreeEmbeddedServer();
        SetServerDiscovery({});
        SetDatabaseMessageHandler({});
        qunsetenv("PLEMO_HOME");
    }

    // Connects the program as configured with ServerName; what it told the user in told.
    int connectTo(const QString& connection, QStringList& told)
    {
        {
            // The inner block destroys the ini object before ConnectDatabase runs. Locale 1058 is
            // also the language in which the last test builds its expected message.
            TXmlIniFile ini;
            ini.WriteString(u"DataBaseSettings"_s, u"ServerName"_s, connection);
            ini.WriteInteger(u"DataBaseSettings"_s, u"Transport"_s, 1);
            ini.WriteInteger(u"ViewSettings"_s, u"Locale"_s, 1058);
        }
        // The list is captured by reference and appended to, so it must outlive the connection,
        // and a second call with the same list adds to the earlier messages.
        SetDatabaseMessageHandler([&told](const QString&, const QString& text) { told << text; });
        return ConnectDatabase(CertDataAliases, u"database"_s, true);
    }

    // Shared by all tests of the suite, so a change to its registered row is seen by the tests
    // that follow.
    static SecondOffice* second;
    QTemporaryDir home;
};

SecondOffice* SharedWireTest::second = nullptr;

// The token is the right one, so a refusal here can come only from the missing TLS and not from a
// wrong secret.
TEST_F(SharedWireTest, PlainTcpWithTheRightTokenGetsNothing)
{
    const TSharedServerEntry server = registeredIn(shared());
    QTcpSocket socket;
    socket.connectToHost(server.host, server.port);
    ASSERT_TRUE(socket.waitForConnected(30000)) << qPrintable(socket.errorString());
    socket.write(RfsWire::pack(server.token));
    socket.write(RfsWire::pack(TRfsWriter::request(RfsMsg::FileExists).string(u"x"_s).frame()));
    QByteArray received;
    const QDeadlineTimer deadline(30000);
    // Reads until the server hangs up or 30 seconds pass; the read after the loop collects bytes
    // that arrived together with the disconnect.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(int(deadline.remainingTime()));
        received += socket.readAll();
    }
    received += socket.readAll();
    EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState) << "the server hangs up";
    QByteArray frame;
    quint32 session = 0;
    // Some bytes may come back before the hang-up. The test fails only if they form a complete
    // frame that readHello accepts as a session.
    const bool hello = RfsWire::take(received, frame, 64) == RfsWire::Take::Frame &&
                       RfsWire::readHello(frame, session);
    EXPECT_FALSE(hello) << "no session for a client that skips TLS";
}

// A refused channel does not fail the database connection: ConnectDatabase gives the same result
// in all four cases, and the difference shows in rfsPlugin() and in what the user is told.
TEST_F(SharedWireTest, ServerRegisteredUnderAStaleFingerprintIsRefused)
{
    const TSharedServerEntry office = registeredIn(shared());
    const TSharedServerEntry other = registeredIn(second->connection());
    ASSERT_EQ(other.fingerprint.size(), 64);
    ASSERT_NE(other.fingerprint, office.fingerprint) << "each server makes its own key";
    // Listening and closing again yields a port number on which nobody answers, for the "server
    // down" row.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case
    {
        // An empty told means that no message is expected, as for a server that is merely down.
        const char* what;
        QString fingerprint;
        quint16 port;
        bool channel;
        QString told;
    };
    // The first row names the first server's certificate for the second server: as if an
    // impostor had taken its address, or its key had been replaced behind the database.
    const Case cases[] = {
        {"stale fingerprint", office.fingerprint, other.port, false,
         RfsTls::pinMismatchText(other.host, other.port)},
        {"no fingerprint", QString(), other.port, false,
         RfsTls::noFingerprintText(other.host, other.port)},
        {"server down", other.fingerprint, closedPort, false, QString()},
        {"registered certificate", other.fingerprint, other.port, true, QString()},
    };
    // The row order matters: the last case writes the second server's real fingerprint and port
    // back, and later tests connect through that same row.
    for (const Case& c : cases) {
        // There is no WHERE, so the whole table is updated. The coalesce stores '' if the null
        // QString of the second case arrives as NULL.
        ASSERT_TRUE(execIn(second->connection(),
                           u"UPDATE nx_rfs_servers SET fingerprint = coalesce(?, ''), port = ?"_s,
                           {c.fingerprint, int(c.port)}));
        QStringList told;
        ASSERT_EQ(connectTo(second->connection(), told), ConnectedAsConfigured) << c.what;
        EXPECT_EQ(bool(dmRemote().rfsPlugin()), c.channel) << c.what;
        // Opening a missing file gives nothing with or without a channel. It is tried before told
        // is compared, so a message repeated by this access would fail the case.
        EXPECT_EQ(bool(OpenDbFileRead(u"CertData"_s, u"no-such-file"_s)), false) << c.what;
        EXPECT_EQ(told, c.told.isEmpty() ? QStringList() : QStringList{c.told})
            << c.what << ": " << qPrintable(told.join(u'\n'));
        // Disconnects so that the next case connects anew and looks at the changed row.
        dmRemote().SetActive(false);
    }
}

TEST_F(SharedWireTest, StructureFileTravelsThroughTls)
{
    QStringList told;
    ASSERT_EQ(connectTo(second->connection(), told), ConnectedAsConfigured);
    ASSERT_TRUE(dmRemote().rfsPlugin()) << qPrintable(told.join(u'\n'));
    // Describes one additional field, wire_note, for the table cert_client; the test later looks
    // for it in the database.
    const QByteArray structure = "<?xml version='1.0' encoding='UTF-8'?><CertData><cert_client>"
                                 "<fields name='wire_note' type='nxtWideString' fdUnits='20'/>"
                                 "</cert_client></CertData>";
    {
        // The block closes the remote file before the server's copy is read from disk.
        auto out = OpenDbFile(u"CertData"_s, u"version.xml"_s, fmCreate);
        ASSERT_TRUE(out) << qPrintable(dmRemote().lastError());
        ASSERT_EQ(out->write(structure), structure.size());
    }
    QFile onServer(QDir(second->folder()).filePath(u"version.xml"_s));
    ASSERT_TRUE(onServer.open(QIODevice::ReadOnly)) << "written into the server's folder";
    EXPECT_EQ(onServer.readAll(), structure);
    onServer.close();

    QString error;
    // A result of 0 means the patch was applied. The file is consumed by it, which is why it must
    // be gone from the server's folder afterwards.
    ASSERT_EQ(PatchDatabase(u"CertData"_s, u"version.xml"_s, &error), 0) << qPrintable(error);
    EXPECT_FALSE(onServer.exists()) << "read and removed through the channel";
    TDbDatabase* db = dmRemote().GetDatabase(u"CertData"_s);
    ASSERT_TRUE(db);
    const auto def = db->tableDef(u"cert_client"_s);
    ASSERT_TRUE(def);
    EXPECT_GE(def->fieldIndex(u"wire_note"), 0);
}

TEST_F(SharedWireTest, KeyIsPrivateAndKeptAcrossRestarts)
{
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(RfsTls::keyPath(second->tlsFolder())).constData(), &info),
              0);
    // The mask keeps the nine permission bits: 0600 is read and write for the owner and nothing
    // for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFile::exists(QDir(second->folder()).filePath(u"plemo-server.key"_s)))
        << "never in the served folder";
    const QString before = registeredIn(second->connection()).fingerprint;
    second->stop();
    QString problem;
    ASSERT_TRUE(second->start(problem)) << qPrintable(problem);
    // Read again after the restart because the port may have changed, while the fingerprint must
    // not.
    const TSharedServerEntry after = registeredIn(second->connection());
    EXPECT_EQ(after.fingerprint, before);
    // Comparing rows would pass even if the server kept an old fingerprint but used a new key;
    // connecting with the earlier fingerprint shows that the key itself was kept.
    EXPECT_TRUE(ConnectRfsShared(after.host, after.port, after.token, before));
}

// A connection that names the office's server by a network name and does not insist on TLS
// is told once per run, not at every reconnection.
TEST_F(SharedWireTest, ConnectionWithoutTlsAcrossTheNetworkIsToldOnce)
{
    // libpq reaches the server at hostaddr; the name is what the user wrote.
    const QString connection = shared() + u" host=plemo-office.example hostaddr=127.0.0.1"_s;
    // Both connections report into this one list, so its size counts the messages of the two
    // together.
    QStringList told;
    ASSERT_EQ(connectTo(connection, told), ConnectedAsConfigured) << qPrintable(told.join(u'\n'));
    dmRemote().SetActive(false);
    ASSERT_EQ(connectTo(connection, told), ConnectedAsConfigured);
    ASSERT_EQ(told.size(), 1) << qPrintable(told.join(u'\n'));
    EXPECT_EQ(told[0], UnencryptedConnectionText(connection, 1058));
}
