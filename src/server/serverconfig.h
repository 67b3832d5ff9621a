#pragma once

#include <QHostAddress>
#include <QString>

// The settings of plemo-server, read from its configuration file (INI).
struct TServerConfig
{
    QString name;             // announced to clients looking for servers
    QString folder;           // the database folder served to clients
    QString tlsFolder;        // the channel's key and certificate, never inside folder
    QString database;         // the server's own PostgreSQL session
    QString clientConnection; // the connection string clients use
    QHostAddress listenAddress{QHostAddress::AnyIPv4};
    quint16 port = 7451;   // remote-file channel; 0 picks a free one
    QString advertiseHost; // where clients reach the channel
    quint16 discoveryPort = 7452;

    // Empty when the file is usable; otherwise what is wrong with it.
    static QString read(const QString& fileName, TServerConfig& config);
};
