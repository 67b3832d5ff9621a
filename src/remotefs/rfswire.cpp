/*
 * Cuts byte streams into length-prefixed frames, and keeps the small file that tells a client the
 * server's port and token. pack and take are the pure halves of the framing, and writeFrame and
 * readFrame run them over a blocking socket with one deadline for a whole frame. The remaining
 * functions decide whether a file, a socket peer or a token belongs to this user. Numbers go out
 * low byte first, whatever the machine's own order.
 */
#include "remotefs/rfswire.h"

#include "remotefs/rfsmessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace RfsWire {

namespace {

// Two port bytes and the 32-byte token make 34; readTokenFile refuses any other size.
constexpr qsizetype TokenFileSize = 2 + TokenSize;

// The low byte goes first: 258 becomes 02 01 00 00.
void append32(QByteArray& data, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data.append(char((value >> (8 * i)) & 0xFF));
}

// The caller must supply at least four bytes. Without the quint8 step a byte such as 0xFF could be
// sign-extended and fill the higher bytes with ones.
quint32 read32(QByteArrayView data)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value |= quint32(quint8(data[i])) << (8 * i);
    return value;
}

// Call it right after the failure, before another system call can change errno.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// One write may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated, and a result of zero counts as failure so that the loop cannot
// spin forever.
bool writeAll(int fd, QByteArrayView data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t count = ::write(fd, data.data() + done, size_t(data.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += qsizetype(count);
    }
    return true;
}

} // namespace

QByteArray pack(QByteArrayView payload)
{
    QByteArray data;
    data.reserve(payload.size() + 4);
    append32(data, quint32(payload.size()));
    data.append(payload);
    return data;
}

Take take(QByteArray& buffer, QByteArray& frame, qsizetype maxLength)
{
    if (buffer.size() < 4)
        return Take::NeedMore;
    const quint32 length = read32(buffer);
    // Compared in 64 bits so that a length up to 4,294,967,295 cannot turn negative and slip under
    // the limit.
    if (qint64(length) > qint64(maxLength))
        return Take::Broken;
    if (buffer.size() - 4 < qsizetype(length))
        return Take::NeedMore;
    // Only here does the buffer change; NeedMore and Broken leave it whole. With ten bytes and a
    // length of 3, the frame gets three bytes and the last three stay for the next call. A length
    // of 0 is a valid, empty frame.
    frame = buffer.mid(4, qsizetype(length));
    buffer.remove(0, 4 + qsizetype(length));
    return Take::Frame;
}

bool writeFrame(QIODevice& socket, QByteArrayView payload)
{
    const QByteArray data = pack(payload);
    if (socket.write(data) != data.size())
        return false;
    // One deadline covers the whole frame, so a peer that accepts a few bytes at a time cannot
    // stretch the wait.
    const QDeadlineTimer deadline(WaitMs);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

// Bytes beyond the first frame stay in buffer, so the caller must pass the same buffer again for
// the next one.
bool readFrame(QIODevice& socket, QByteArray& buffer, QByteArray& frame, qsizetype maxLength)
{
    const QDeadlineTimer deadline(WaitMs);
    for (;;) {
        // Data already received is taken before waiting, because waitForReadyRead waits for new
        // data and could time out with a whole frame at hand.
        buffer.append(socket.readAll());
        switch (take(buffer, frame, maxLength)) {
        case Take::Frame:
            return true;
        case Take::Broken:
            return false;
        case Take::NeedMore:
            break;
        }
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
}

QString socketPath(const QString& folder)
{
    return QDir(folder).filePath(u".plemo-rfs.sock"_s);
}

QString tokenPath(const QString& folder)
{
    return QDir(folder).filePath(u".plemo-rfs.token"_s);
}

QByteArray hello(quint32 sessionId)
{
    QByteArray data;
    append32(data, sessionId);
    return data;
}

// Zero is refused as a session number, so hello must not be given it.
bool readHello(QByteArrayView frame, quint32& sessionId)
{
    if (frame.size() != 4)
        return false;
    sessionId = read32(frame);
    return sessionId != 0;
}

bool ownedPrivately(const QString& path)
{
    struct stat info
    {
    };
    // lstat looks at the link itself, where stat would follow it. The mask 077 covers all group
    // and other rights: 0600 passes, while 0640 leaves 040 and fails.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return !S_ISLNK(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The kernel supplies these credentials, so the peer cannot choose what is reported.
bool peerIsSameUser(qintptr socketDescriptor)
{
    struct ucred peer
    {
    };
    socklen_t length = sizeof(peer);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    return peer.uid == ::geteuid();
}

bool sameToken(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    // A differing bit, once set, stays set, so the loop runs its full length wherever the first
    // difference lies. Only unequal sizes return early.
    quint8 difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= quint8(a[i]) ^ quint8(b[i]);
    return difference == 0;
}

bool writeTokenFile(const QString& folder, quint16 port, QByteArrayView token, QString& error)
{
    QByteArray content;
    content.append(char(port & 0xFF));
    content.append(char(port >> 8));
    content.append(token);
    // Written under a fresh name with owner-only rights from the start, then moved in place,
    // so that no reader ever sees it half written or readable by others.
    const QString path = tokenPath(folder);
    // The temporary file sits beside the final one because rename replaces a file in one step only
    // within a file system. The random suffix keeps two writers apart.
    const QString temporary =
        path + u'.' + QString::number(QRandomGenerator::system()->generate64(), 16);
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    const int fd = ::open(nativeTemporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = u"Cannot write %1: %2"_s.arg(temporary, systemError());
        return false;
    }
    // fchmod makes the mode exact whatever the umask. The result of close counts too, since some
    // file systems report a failed write only then.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, content);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed ||
        ::rename(nativeTemporary.constData(), QFile::encodeName(path).constData()) != 0) {
        // The text is built before unlink, which could change errno.
        error = u"Cannot write %1: %2"_s.arg(path, systemError());
        ::unlink(nativeTemporary.constData());
        return false;
    }
    return true;
}

bool readTokenFile(const QString& folder, quint16& port, QByteArray& token, QString& error)
{
    const QString path = tokenPath(folder);
    if (!ownedPrivately(path)) {
        error = u"%1 is missing or not private to this user"_s.arg(path);
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = u"Cannot read %1: %2"_s.arg(path, systemError());
        return false;
    }
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // One byte more than expected is asked for, so that a file that is too long shows up as 35
    // bytes instead of passing as 34.
    const QByteArray content = file.read(TokenFileSize + 1);
    if (content.size() != TokenFileSize) {
        error = u"%1 is damaged"_s.arg(path);
        return false;
    }
    // Reverses writeTokenFile: port 50000 is stored as 0x50 0xC3 and comes back as 80 + 195 * 256.
    port = quint16(quint8(content[0]) | (quint8(content[1]) << 8));
    token = content.mid(2);
    return true;
}

} // namespace RfsWire
