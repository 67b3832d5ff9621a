/*
 * Connects the client session and keeps the embedded server. ConnectDatabase reads the settings,
 * points the client at the shared or the embedded server, lets TestAliases judge the result, and
 * after a failure tries one other way before it reports or saves the outcome. The embedded server,
 * the discovery function, the chooser and the message handler live in function-local statics,
 * reached by reference so that they can be replaced. Install the chooser and the handler before
 * ConnectDatabase runs: without them no found server is offered and messages go to the error
 * output.
 */
#include "connectdatabase.h"

#include "base/langtext.h"
#include "base/programfolder.h"
#include "base/xmlinifile.h"
#include "connectionsecurity.h"
#include "dmremote.h"
#include "serverdiscovery.h"
#include "shareddatabase.h"
#include "sharedserver.h"

#include <QFileInfo>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString DataBaseSettings = u"DataBaseSettings"_s;
const QString ViewSettings = u"ViewSettings"_s;

// The one owner of the embedded server. Pointers handed out by GetServer and EmbeddedServer dangle
// once FreeEmbeddedServer has reset it.
std::unique_ptr<TdmServer>& embedded()
{
    static std::unique_ptr<TdmServer> server;
    return server;
}

// Shared servers answer a broadcast; the address and port are settings so an office can
// aim at one subnet (and tests at loopback).
QList<TOfferedServer> discoverOnNetwork()
{
    const TXmlIniFile ini;
    const QHostAddress target(
        ini.ReadString(DataBaseSettings, u"DiscoveryAddress"_s, u"255.255.255.255"_s));
    const int port = ini.ReadInteger(DataBaseSettings, u"DiscoveryPort"_s, DefaultDiscoveryPort);
    // The port is checked before the cast to quint16, which would turn 65537 into 1.
    if (target.isNull() || port <= 0 || port > 65535)
        return {};
    return DiscoverServers(target, quint16(port), 2000);
}

std::function<QList<TOfferedServer>()>& discovery()
{
    static std::function<QList<TOfferedServer>()> discover = discoverOnNetwork;
    return discover;
}

TServerChooser& chooser()
{
    static TServerChooser choose;
    return choose;
}

// The servers of the network but this machine's own embedded one.
QList<TOfferedServer> offeredServers()
{
    QList<TOfferedServer> servers;
    if (discovery()) {
        for (const TOfferedServer& found : discovery()()) {
            // The embedded server is recognised by its name inside the connection text, so a match
            // anywhere in that text drops the entry.
            if (!found.connection.contains(AppServerName))
                servers.append(found);
        }
    }
    return servers;
}

std::function<void(const QString&, const QString&)>& messageHandler()
{
    static std::function<void(const QString&, const QString&)> handler;
    return handler;
}

void showMessage(const QString& caption, const QString& text)
{
    if (messageHandler())
        messageHandler()(caption, text);
    else
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
}

// Once per process: a shared connection without TLS across the network, and a file channel
// that was refused.
void tellAboutTheWire(const TdmRemote& client, const QString& connection, quint16 language)
{
    const QString caption = QFileInfo(ProgramFilePath()).completeBaseName();
    static bool warnedUnencrypted = false;
    if (!warnedUnencrypted && CrossesNetworkUnencrypted(connection)) {
        warnedUnencrypted = true;
        showMessage(caption, UnencryptedConnectionText(connection, language));
    }
    if (!client.FChannelRefused.isEmpty())
        showMessage(caption, client.FChannelRefused);
}

} // namespace

int SharedServerConnectTimeout(const TXmlIniFile& ini)
{
    const int seconds =
        ini.ReadInteger(DataBaseSettings, u"ConnectTimeout"_s, TDbDatabase::DefaultConnectTimeout);
    return seconds > 0 ? seconds : TDbDatabase::DefaultConnectTimeout;
}

TdmServer* EmbeddedServer()
{
    return embedded().get();
}

void FreeEmbeddedServer()
{
    embedded().reset();
}

// Arguments count only on the call that makes the server: while one exists it is returned as it
// is, and a different alias list or transport is ignored until FreeEmbeddedServer has run. The
// server is stored only after it is set up.
TdmServer* GetServer(const TAliasList& aliases, int transport)
{
    if (embedded())
        return embedded().get();
    std::unique_ptr<TdmServer> server = TdmServer::Make();
    if (!aliases.isEmpty())
        server->SetAliasAndPath(aliases);
    if (transport != -2)
        server->SetTransportMode(transport);
    embedded() = std::move(server);
    return embedded().get();
}

int SupportedTransports()
{
    return 1 | 2 | 4;
}

void SetServerDiscovery(std::function<QList<TOfferedServer>()> discover)
{
    // An empty function brings back the network broadcast instead of switching discovery off.
    discovery() = discover ? std::move(discover) : discoverOnNetwork;
}

void SetServerChooser(TServerChooser choose)
{
    chooser() = std::move(choose);
}

QList<TServerEntry> EnumServers(bool includeOwn)
{
    QList<TServerEntry> servers;
    if (includeOwn && SupportedTransports() != 0)
        servers.append({AppServerName, SupportedTransports() + 8});
    for (const TOfferedServer& found : offeredServers())
        servers.append({found.connection, 2});
    return servers;
}

void SetDatabaseMessageHandler(std::function<void(const QString&, const QString&)> handler)
{
    messageHandler() = std::move(handler);
}

// Compares names without regard to case and counts the wanted aliases that the session offers.
// With two wanted and one offered, found is 1, so the session is closed and 4 is returned. Codes 4
// and 2 leave the session inactive, while code 1 leaves it as it was. Success also makes the first
// alias the default one.
int TestAliases(TdmRemote& remote, const TAliasList& aliases)
{
    if (!remote.GetActive() || aliases.isEmpty())
        return 1;
    int found = 0;
    for (const QStringList& pair : aliases) {
        const QString alias = pair.value(0);
        if (std::any_of(
                remote.FAliasNames.begin(), remote.FAliasNames.end(),
                [&](const QString& n) { return n.compare(alias, Qt::CaseInsensitive) == 0; }))
            ++found;
    }
    if (found != aliases.size()) {
        remote.SetActive(false);
        return 4;
    }
    const QString first = aliases.first().value(0);
    if (!remote.GetDatabase(first)) {
        remote.SetActive(false);
        return 2;
    }
    remote.FDefaultAliasName = first;
    return 0;
}

QString SharedServerDownText(const QString& connection, quint16 language)
{
    return PickLangText(u"Сервер базы данных %1 недоступен. Работа продолжается с базой данных "
                        u"этого компьютера: сертификаты, сохранённые сейчас, остаются на нём и "
                        u"не видны другим пользователям.|Сервер бази даних %1 недоступний. "
                        u"Робота триває з базою даних цього комп'ютера: сертифікати, збережені "
                        u"зараз, залишаються на ньому й не видимі іншим користувачам."_s,
                        language)
        .arg(SharedServerDisplayName(connection));
}

QString SharedServerNotSetUpText(const QString& connection, quint16 language)
{
    return PickLangText(u"Сервер базы данных %1 не содержит реестра сертификатов: запустите "
                        u"plemo-server или выполните plemoctl init-db --server.|Сервер бази "
                        u"даних %1 не містить реєстру сертифікатів: запустіть plemo-server або "
                        u"виконайте plemoctl init-db --server."_s,
                        language)
        .arg(SharedServerDisplayName(connection));
}

// Returns one of the Connect... codes from the header. Settings are written only at the very end,
// so each early return leaves them as they were.
int ConnectDatabase(const TAliasList& aliases, const QString& /*path*/, bool showMessageOn)
{
    TXmlIniFile ini;
    QString serverName = ini.ReadString(DataBaseSettings, u"ServerName"_s);
    int transport = ini.ReadInteger(DataBaseSettings, u"Transport"_s, -1);
    int locale = ini.ReadInteger(ViewSettings, u"Locale"_s, 0);
    bool mark = false;
    // If either value is missing, both are reset: a stored transport of 1 without a locale becomes
    // 0, with Ukrainian as the language. The mark flag asks for the settings to be saved later.
    if (transport == -1 || locale == 0) {
        transport = 0;
        locale = LangUkrainian;
        mark = true;
    }
    bool remote = !serverName.isEmpty();
    // Direct or local choices do not carry over to a named server: 2 is replaced by 1 here and the
    // change is saved.
    if (remote && transport == 2) {
        transport = 1;
        mark = true;
    }
    TdmRemote& client = dmRemote();
    client.FConnectTimeout = SharedServerConnectTimeout(ini);
    // Captures by reference, so it uses the transport value current at the time of the call. The
    // client is given the transport the server selected, which can differ from the one asked for.
    // The result tells whether the embedded server is running.
    const auto connectLocal = [&] {
        TdmServer* server = GetServer(aliases, transport);
        if (!server->GetActive()) {
            server->SetTransportMode(-1);
            mark = true;
        }
        client.SetConnectionParams(0, server->FSelectedTransport, AppServerName);
        return server->GetActive();
    };

    int result = ConnectedAsConfigured;
    client.FStartImmediate = true;
    if (remote)
        client.SetConnectionParams(1, transport, serverName);
    else
        connectLocal();

    // Every non-zero code is handled alike; the cases below are told apart by remote and by the
    // client's FServerWithoutRegister.
    if (TestAliases(client, aliases) != 0) {
        mark = true;
        // Must come before the fallback: this server is up but not set up, and going on with the
        // embedded database would hide that.
        if (remote && client.FServerWithoutRegister) {
            if (showMessageOn)
                showMessage(QFileInfo(ProgramFilePath()).completeBaseName(),
                            SharedServerNotSetUpText(serverName, quint16(locale)));
            return ConnectServerNotSetUp;
        }
        if (remote) {
            // Read by connectLocal through its reference. An embedded server that already exists
            // keeps its own mode, as GetServer then ignores the argument.
            transport = -1;
            if (connectLocal() && TestAliases(client, aliases) == 0) {
                // Cleared so that the warning about an unencrypted connection is not shown for a
                // session that is now local. The serverName value stays, because the message about
                // the server being down needs it.
                remote = false;
                result = ConnectedToEmbeddedInstead;
            }
        } else {
            // Any machine may answer the broadcast: a found server is only offered, and used
            // once the user picks it.
            FreeEmbeddedServer();
            remote = true;
            // Without a chooser the network is not searched at all, which also saves the wait for
            // answers.
            const QList<TOfferedServer> offered =
                chooser() ? offeredServers() : QList<TOfferedServer>();
            const int picked = offered.isEmpty() ? -1 : chooser()(offered);
            // Guards the index the chooser returns: with three servers offered, -1 or 3 picks none
            // and the session is left unconnected.
            if (picked >= 0 && picked < offered.size()) {
                client.SetConnectionParams(1, 1, offered[picked].connection);
                // The name is taken over only after the aliases were found, so a picked server
                // that fails the test is not saved.
                if (TestAliases(client, aliases) == 0)
                    serverName = offered[picked].connection;
            }
        }
    }

    if (!client.GetActive()) {
        FreeEmbeddedServer();
        if (showMessageOn) {
            showMessage(QFileInfo(ProgramFilePath()).completeBaseName(),
                        locale == LangUkrainian ? u"Відсутнє з'єднання з базою даних"_s
                                                : u"Не установлена связь с базой данных"_s);
        }
        return ConnectFailed;
    }
    if (remote && showMessageOn)
        tellAboutTheWire(client, serverName, quint16(locale));
    // The failed first test has set mark and remote is now false, so going on to the block below
    // would delete ServerName. Returning here is what keeps it.
    if (result == ConnectedToEmbeddedInstead) {
        // The server stays named: it is tried again at the next start.
        if (showMessageOn)
            showMessage(QFileInfo(ProgramFilePath()).completeBaseName(),
                        SharedServerDownText(serverName, quint16(locale)));
        return result;
    }
    // Reached with mark set when defaults were filled in, the transport was changed or a picked
    // server was accepted. A session on the embedded server removes ServerName, so the next start
    // goes straight to it. The transport saved is the one the client holds, not the one first
    // read.
    if (mark) {
        if (remote && serverName != AppServerName)
            ini.WriteString(DataBaseSettings, u"ServerName"_s, serverName);
        else
            ini.DeleteKey(DataBaseSettings, u"ServerName"_s);
        ini.WriteInteger(DataBaseSettings, u"Transport"_s, client.FTransportType);
        ini.WriteInteger(ViewSettings, u"Locale"_s, locale);
    }
    return result;
}
