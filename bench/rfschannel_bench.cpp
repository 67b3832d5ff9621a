// A 10 MB file read through the shared server's file channel with TLS (pinned certificate),
// against the same read over the embedded server's plain loopback TCP in the same run: what
// the encryption costs.

#include "benchpair.h"
#include "remotefs/rfschannel.h"
#include "remotefs/rfsclientplugin.h"
#include "remotefs/rfsremotefilestream.h"
#include "remotefs/rfsserver.h"
#include "remotefs/rfstls.h"
#include "remotefs/rfswire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

// A multiple of four, so the 32-bit fill below covers the file exactly: 10 485 760 bytes are 2 621
// 440 numbers.
constexpr qsizetype FileSize = 10 * 1024 * 1024;
constexpr quint32 ReadShared = 64;

// Reads the whole file as the program's streams do; dies when a byte is missing.
void readAll(TpsnxRFSPlugin& plugin, const QString& name)
{
    // The stream lives for one call, so each timed run opens the file again. Only the length is
    // compared, not the bytes.
    TpsnxRemoteFileStream stream;
    if (!stream.CreateEx(&plugin, ReadShared, name))
        die(u"cannot open %1 through the channel"_s.arg(name));
    if (stream.readAll().size() != FileSize)
        die(u"short read through the channel"_s);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString folder = work.filePath(u"database"_s);
    QDir().mkpath(folder);
    QByteArray content(FileSize, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(content.data()),
                                  content.size() / qsizetype(sizeof(quint32)));
    QFile file(QDir(folder).filePath(u"big.bin"_s));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != FileSize)
        die(u"cannot write the test file"_s);
    // Closing writes out what QFile still buffers. The servers read the file through their own
    // handles and could otherwise find it short.
    file.close();

    RfsTls::Identity identity;
    QString error;
    if (!RfsTls::loadOrMakeIdentity(work.filePath(u"tls"_s), u"bench"_s, identity, error))
        die(error);
    // The same token goes to the server and to the client. Its size has to be a multiple of four
    // for the fill to reach the last byte.
    QByteArray token(RfsWire::TokenSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()),
                                          token.size() / qsizetype(sizeof(quint32)));
    TRfsServer tlsServer(folder);
    // Port 0 lets the system choose a free port, so tcpPort() has a usable value only after this
    // call has succeeded.
    if (!tlsServer.startShared(QHostAddress(QHostAddress::LocalHost), 0, token,
                               RfsTls::serverConfiguration(identity)))
        die(tlsServer.errorString());
    auto tlsChannel = ConnectRfsShared(u"127.0.0.1"_s, tlsServer.tcpPort(), token,
                                       RfsTls::fingerprint(identity.certificate), &error);
    if (!tlsChannel)
        die(error);

    // Serves the same folder as the TLS server, so both sides read the very same file.
    TRfsServer plainServer(folder);
    if (!plainServer.start(RfsTransport::Tcp))
        die(plainServer.errorString());
    auto plainChannel = ConnectRfsChannel(RfsTransport::Tcp, folder, nullptr, &error);
    if (!plainChannel)
        die(error);

    // The plugins get plain pointers and the channels stay owned here, so the channels must
    // outlive the last read.
    TpsnxRFSPlugin overTls(tlsChannel.get());
    TpsnxRFSPlugin overPlain(plainChannel.get());
    const auto [tls, plain] = medianMicros(
        15, [&] { readAll(overTls, u"big.bin"_s); }, [&] { readAll(overPlain, u"big.bin"_s); });
    report("10 MB read, TLS vs plain loopback TCP", tls, plain, 1.3);
    // The clients let go of their channels before the servers stop, and the plugins are not used
    // after this point.
    tlsChannel.reset();
    plainChannel.reset();
    tlsServer.stop();
    plainServer.stop();
    return 0;
}
