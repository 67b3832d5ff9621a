// plemo-server: runs beside the office's shared PostgreSQL server. Serves the shared
// database folder through the remote-file channel to clients holding a session on the
// database, and answers clients looking for servers on the network.

#include "register/registersearch.h"
#include "remotefs/rfsserver.h"
#include "remotefs/rfstls.h"
#include "remotefs/rfswire.h"
#include "serverconfig.h"
#include "storage/dbdatabase.h"
#include "storage/shareddatabase.h"
#include "storage/sharedserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

void logLine(const QString& line)
{
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

// The options, written here only: --help prints them and the manual page is made from that.
constexpr char Usage[] =
    "usage: plemo-server [-c FILE]\n"
    "  -c FILE                        read the configuration from FILE (default\n"
    "                                 /etc/plemo/plemo-server.conf)\n"
    "  --help                         print this text\n";

QString configFile(const QStringList& args)
{
    const qsizetype at = args.indexOf(u"-c"_s);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : u"/etc/plemo/plemo-server.conf"_s;
}

// Only "-c FILE" is an option; anything else is a mistake worth stopping for.
bool argumentsKnown(const QStringList& args)
{
    return args.isEmpty() || (args.size() == 2 && args[0] == u"-c"_s);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"plemo-server"_s);
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList{u"--help"_s}) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (!argumentsKnown(args)) {
        std::fputs(Usage, stderr);
        return 2;
    }

    TServerConfig config;
    if (const QString problem = TServerConfig::read(configFile(app.arguments()), config);
        !problem.isEmpty()) {
        logLine(u"plemo-server: "_s + problem);
        return 2;
    }
    if (!QDir().mkpath(config.folder)) {
        logLine(u"plemo-server: cannot make %1"_s.arg(config.folder));
        return 1;
    }
    QString error;
    auto db = TDbDatabase::OpenPostgres(config.database, &error);
    if (!db) {
        logLine(u"plemo-server: database: "_s + error);
        return 1;
    }
    // A new office database becomes the register here; a structure file dropped into the
    // folder is applied before any client is served.
    const auto logSetup = [](const QString& line) { logLine(u"plemo-server: "_s + line); };
    if (!PrepareSharedDatabase(*db, config.folder, logSetup, &error)) {
        logLine(u"plemo-server: database: "_s + error);
        return 1;
    }
    // The register's search index is made here once, before the workstations open it.
    if (const TRegisterSearchState search = EnsureRegisterSearch(*db); !search.ok)
        logSetup(u"register search not made: "_s + search.error);
    else if (!search.note.isEmpty())
        logSetup(search.note);

    // A new token at every start: clients read it through their database session.
    QByteArray token(RfsWire::TokenSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()),
                                          token.size() / qsizetype(sizeof(quint32)));
    // The channel's identity is made at the first start and kept: clients pin it through the
    // database, so a new one is a new server to them.
    RfsTls::Identity identity;
    if (!RfsTls::loadOrMakeIdentity(config.tlsFolder, config.advertiseHost, identity, error)) {
        logLine(u"plemo-server: "_s + error);
        return 1;
    }
    TRfsServer files(config.folder);
    files.plugin().setLogSink(logLine);
    files.plugin().setEventLogEnabled(true);
    if (!files.startShared(config.listenAddress, config.port, token,
                           RfsTls::serverConfiguration(identity))) {
        logLine(u"plemo-server: "_s + files.errorString());
        return 1;
    }
    const TSharedServerEntry entry{config.name,
                                   config.advertiseHost,
                                   files.tcpPort(),
                                   token,
                                   QDir(config.folder).absolutePath(),
                                   RfsTls::fingerprint(identity.certificate)};
    if (!RegisterSharedServer(*db, entry, &error)) {
        logLine(u"plemo-server: database: "_s + error);
        return 1;
    }

    QUdpSocket discovery;
    if (!discovery.bind(QHostAddress(QHostAddress::AnyIPv4), config.discoveryPort,
                        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        logLine(u"plemo-server: discovery port %1: %2"_s.arg(config.discoveryPort)
                    .arg(discovery.errorString()));
        return 1;
    }
    const QByteArray reply = DiscoveryReply(config.name, config.clientConnection);
    QObject::connect(&discovery, &QUdpSocket::readyRead, &discovery, [&discovery, &reply] {
        while (discovery.hasPendingDatagrams()) {
            const QNetworkDatagram request = discovery.receiveDatagram(256);
            if (request.data() == DiscoveryRequest())
                discovery.writeDatagram(request.makeReply(reply));
        }
    });

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    QSocketNotifier stopper(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopper, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    logLine(u"plemo-server %1: serving %2 on %3:%4 (TLS, certificate SHA-256 %5), discovery on "
            "port %6"_s.arg(config.name, entry.folder, config.listenAddress.toString())
                .arg(entry.port)
                .arg(entry.fingerprint)
                .arg(config.discoveryPort));
    const int status = QCoreApplication::exec();
    files.stop();
    logLine(u"plemo-server %1: stopped"_s.arg(config.name));
    return status;
}
