#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

// What travels on the sockets: every frame behind a 32-bit little-endian length, and the
// files in the database folder through which a client finds its server.
namespace RfsWire {

inline constexpr qsizetype TokenSize = 32;
// A blocking client gives the server this long for each step.
inline constexpr int WaitMs = 30000;

QByteArray pack(QByteArrayView payload);

enum class Take
{
    NeedMore,
    Frame,
    Broken
};
// Cuts one frame off the front of buffer; a length above maxLength is Broken at once.
Take take(QByteArray& buffer, QByteArray& frame, qsizetype maxLength);

// Blocking helpers for a client socket without an event loop.
bool writeFrame(QIODevice& socket, QByteArrayView payload);
bool readFrame(QIODevice& socket, QByteArray& buffer, QByteArray& frame, qsizetype maxLength);

QString socketPath(const QString& folder);
QString tokenPath(const QString& folder);

// The first frame of a session on a socket: the session number.
QByteArray hello(quint32 sessionId);
bool readHello(QByteArrayView frame, quint32& sessionId);

// True for a file of this user that no one else may open, and no link.
bool ownedPrivately(const QString& path);
// True when the other end of a Unix-domain socket runs as this user.
bool peerIsSameUser(qintptr socketDescriptor);
// Compares without an early way out, so that timing tells nothing about the token.
bool sameToken(QByteArrayView a, QByteArrayView b);

// The loopback port and its token, readable by this user only.
bool writeTokenFile(const QString& folder, quint16 port, QByteArrayView token, QString& error);
bool readTokenFile(const QString& folder, quint16& port, QByteArray& token, QString& error);

} // namespace RfsWire
