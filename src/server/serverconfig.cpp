/*
 * Turns an INI file into a filled configuration record, or into a message saying why it cannot be
 * used. Values come from the "server" group as trimmed text, defaults fill the gaps, and the
 * checks follow; the first one that fails ends the read. The text fields are written before the
 * checks and the address and ports after them, so the record is complete only when the returned
 * message is empty.
 */
#include "serverconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>

using namespace Qt::Literals::StringLiterals;

QString TServerConfig::read(const QString& fileName, TServerConfig& config)
{
    // Tested first because QSettings would otherwise just hand back the fallbacks.
    if (!QFileInfo(fileName).isReadable())
        return u"cannot read %1"_s.arg(fileName);
    const QSettings file(fileName, QSettings::IniFormat);
    const auto text = [&file](const char* key, const QString& fallback = {}) {
        return file.value(u"server/"_s + QLatin1StringView(key), fallback).toString().trimmed();
    };
    config.name = text("name", QSysInfo::machineHostName());
    config.folder = text("folder");
    config.database = text("database");
    // Beside the served folder by default, where no client can read it through the channel.
    config.tlsFolder = text("tls_folder");
    // For folder "/srv/data" the parent is "/srv", so the default becomes "/srv/tls".
    if (config.tlsFolder.isEmpty() && !config.folder.isEmpty())
        config.tlsFolder =
            QFileInfo(QDir::cleanPath(QDir(config.folder).absolutePath())).dir().filePath(u"tls"_s);
    config.clientConnection = text("client_connection");
    config.advertiseHost = text("advertise_host", config.name);
    const QHostAddress address(text("listen_address", u"0.0.0.0"_s));
    bool portOk = false;
    bool discoveryOk = false;
    const uint port = text("port", u"7451"_s).toUInt(&portOk);
    const uint discovery = text("discovery_port", u"7452"_s).toUInt(&discoveryOk);
    if (config.folder.isEmpty() || config.database.isEmpty() || config.clientConnection.isEmpty())
        return u"%1 must name server/folder, server/database and server/client_connection"_s.arg(
            fileName);
    // The closing slash on both paths makes whole folder names compare: "/srv/data-tls/" passes
    // beside "/srv/data/", while "/srv/data/tls/" and the folder itself are refused.
    const QString served = QDir::cleanPath(QDir(config.folder).absolutePath()) + u'/';
    if ((QDir::cleanPath(QDir(config.tlsFolder).absolutePath()) + u'/').startsWith(served))
        return u"server/tls_folder must not be inside server/folder: clients could read the key"_s;
    if (address.isNull())
        return u"server/listen_address is not an address"_s;
    // Port 0 is accepted but discovery port 0 is not. The range must be checked before the casts
    // to quint16 below, where 65536 would wrap to 0.
    if (!portOk || port > 65535 || !discoveryOk || discovery == 0 || discovery > 65535)
        return u"server/port and server/discovery_port must be port numbers"_s;
    config.listenAddress = address;
    config.port = quint16(port);
    config.discoveryPort = quint16(discovery);
    return {};
}
