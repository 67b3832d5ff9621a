// How the embedded server picks its transport and whom it lets in.

#include "remotefs/rfschannel.h"
#include "remotefs/rfsclientplugin.h"
#include "remotefs/rfserrors.h"
#include "remotefs/rfsmessage.h"
#include "remotefs/rfsserver.h"
#include "remotefs/rfswire.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Permission bits of the path itself: lstat does not follow a symbolic link, and the mask drops
// the file type. A missing file gives mode_t(-1), which equals none of the modes expected here.
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 0777;
}

// A client over whatever ConnectRfsChannel finds answers a real request.
void expectWorkingChannel(TRfsServer& server, int expectedTransport)
{
    QString error;
    // The server is handed over as well as its folder, so that the direct transport can be found
    // when there is no socket or token file. A failed ASSERT leaves this helper but not the test
    // that called it.
    auto channel = ConnectRfsChannel(RfsTransport::Any, server.folder(), &server, &error);
    ASSERT_TRUE(channel) << error.toStdString();
    EXPECT_EQ(channel->transport(), expectedTransport);
    // The client uses the channel through a plain pointer. It is declared after the channel and so
    // is destroyed before it.
    TpsnxRFSPlugin client(channel.get());
    // Starts as true so that the check below proves the answer was written: the file is not there
    // and the call must set false.
    bool exists = true;
    EXPECT_EQ(client.FileExists(u"version.xml"_s, exists), RfsError::Ok);
    EXPECT_FALSE(exists);
}

} // namespace

TEST(RfsServer, PrefersAPrivateLocalSocket)
{
    QTemporaryDir dir;
    TRfsServer server(dir.path());
    ASSERT_TRUE(server.start(RfsTransport::Any));
    EXPECT_EQ(server.selectedTransport(), RfsTransport::LocalSocket);
    EXPECT_EQ(modeOf(RfsWire::socketPath(dir.path())), mode_t(0600));
    expectWorkingChannel(server, RfsTransport::LocalSocket);

    // Stopping must also take away the socket file, or a later client would find a path with no
    // server behind it.
    server.stop();
    EXPECT_EQ(server.selectedTransport(), -1);
    EXPECT_FALSE(QFile::exists(RfsWire::socketPath(dir.path())));
}

TEST(RfsServer, FallsBackToTcpWhenTheSocketPathIsTooLong)
{
    QTemporaryDir dir;
    // A Unix-domain socket path holds at most 107 bytes.
    const QString folder = dir.filePath(QString(120, u'd'));
    // The folder has to exist, otherwise the token file could not be written and the TCP fallback
    // would fail too. A name of 120 characters is still within the usual limit of 255 bytes for
    // one name.
    ASSERT_TRUE(QDir().mkpath(folder));
    TRfsServer server(folder);
    ASSERT_TRUE(server.start(RfsTransport::Any));
    EXPECT_EQ(server.selectedTransport(), RfsTransport::Tcp);
    EXPECT_EQ(modeOf(RfsWire::tokenPath(folder)), mode_t(0600));
    expectWorkingChannel(server, RfsTransport::Tcp);

    server.stop();
    EXPECT_FALSE(QFile::exists(RfsWire::tokenPath(folder)));
}

// The folder is never created, so there is no place for a socket or a token file. With Any the
// start still succeeds, and the client reaches the server by direct calls.
TEST(RfsServer, FallsBackToDirectCallsWhenNothingCanListen)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"not-there"_s);
    TRfsServer server(folder);
    ASSERT_TRUE(server.start(RfsTransport::Any));
    EXPECT_EQ(server.selectedTransport(), RfsTransport::Direct);
    expectWorkingChannel(server, RfsTransport::Direct);
}

// The same missing folder as in the fallback test, but with one transport named. The start must
// fail with an error text and choose nothing, and a client asking for direct calls is then refused
// as well.
TEST(RfsServer, ASingleTransportIsNotReplaced)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"not-there"_s);
    TRfsServer server(folder);
    EXPECT_FALSE(server.start(RfsTransport::LocalSocket));
    EXPECT_EQ(server.selectedTransport(), -1);
    EXPECT_FALSE(server.errorString().isEmpty());
    QString error;
    EXPECT_FALSE(ConnectRfsChannel(RfsTransport::Direct, folder, &server, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(RfsServer, TcpClientWithoutTheTokenIsDropped)
{
    QTemporaryDir dir;
    TRfsServer server(dir.path());
    ASSERT_TRUE(server.start(RfsTransport::Tcp));
    quint16 port = 0;
    QByteArray token;
    QString error;
    ASSERT_TRUE(RfsWire::readTokenFile(dir.path(), port, token, error)) << error.toStdString();

    QByteArray wrong = token;
    // Flips the lowest bit of the byte at index 31, so the token keeps its length and differs in a
    // single bit. A comparison that stopped early would let it in.
    wrong[31] = char(wrong[31] ^ 1);
    const QByteArray request = TRfsWriter::request(RfsMsg::FileExists).string(u"x"_s).frame();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // Each case is sent as the first bytes of a new connection. The last one is a bare length,
    // 0x7FFFFFFF when read little-endian, with no data after it; the server must drop the client
    // without waiting for so much.
    const Case cases[] = {
        {"wrong token", RfsWire::pack(wrong)},
        {"short token", RfsWire::pack(token.first(31))},
        {"request instead of token", RfsWire::pack(request)},
        {"huge length", QByteArray("\xFF\xFF\xFF\x7F", 4)},
    };
    for (const Case& c : cases) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        ASSERT_TRUE(socket.waitForConnected(30000)) << c.name;
        socket.write(c.bytes);
        ASSERT_TRUE(socket.waitForBytesWritten(30000)) << c.name;
        // The wait also returns when the server closes the connection; the state then changes and
        // the loop ends. What was read must be empty, so a refused client is told nothing.
        while (socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForReadyRead(30000);
        EXPECT_EQ(socket.readAll(), QByteArray()) << c.name;
    }
    EXPECT_EQ(server.sessionCount(), 0);

    // The right token opens a session.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    ASSERT_TRUE(socket.waitForConnected(30000));
    // After the right token the server answers with a hello frame that carries the session number.
    // The count is checked while this socket is still open.
    ASSERT_TRUE(RfsWire::writeFrame(socket, token));
    QByteArray buffer, frame;
    quint32 session = 0;
    ASSERT_TRUE(RfsWire::readFrame(socket, buffer, frame, 4));
    EXPECT_TRUE(RfsWire::readHello(frame, session));
    EXPECT_EQ(server.sessionCount(), 1);
}

TEST(RfsServer, ClientRefusesATokenFileOthersCanRead)
{
    QTemporaryDir dir;
    TRfsServer server(dir.path());
    ASSERT_TRUE(server.start(RfsTransport::Tcp));
    // The server is already running and its token is right, so the refusal can come only from the
    // client's look at the file mode.
    ASSERT_EQ(::chmod(QFile::encodeName(RfsWire::tokenPath(dir.path())).constData(), 0644), 0);
    QString error;
    EXPECT_FALSE(ConnectRfsChannel(RfsTransport::Tcp, dir.path(), &server, &error));
    EXPECT_FALSE(error.isEmpty());
}
