/*
 * Presents a file opened through a plugin as a Qt device. CreateEx() obtains the handle, after
 * which reads and writes go to the plugin with that handle and FPosition, and close() gives the
 * handle back. Plugin results pass through succeeded(), which records them and sets the error
 * text; close() only records its own. Handle 0 means that nothing is open.
 */
#include "remotefs/rfsremotefilestream.h"

#include "remotefs/rfsabstractplugin.h"
#include "remotefs/rfserrors.h"
#include "remotefs/rfsmessage.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The create test comes first, as a create mode is not to be read through its low two bits; a
// created file is open both ways.
QIODevice::OpenMode deviceMode(quint32 mode)
{
    if (RfsMode::isCreate(mode))
        return QIODevice::ReadWrite;
    switch (mode & 0x03) {
    case RfsMode::OpenRead:
        return QIODevice::ReadOnly;
    case RfsMode::OpenWrite:
        return QIODevice::WriteOnly;
    default:
        return QIODevice::ReadWrite;
    }
}

} // namespace

TpsnxRemoteFileStream::TpsnxRemoteFileStream(QObject* parent) : QIODevice(parent) {}

TpsnxRemoteFileStream::~TpsnxRemoteFileStream()
{
    close();
}

QString TpsnxRemoteFileStream::invalidHandleText()
{
    return u"Invalid Remote File Stream Handle"_s;
}

bool TpsnxRemoteFileStream::succeeded(quint32 result)
{
    FLastResult = result;
    if (result == RfsError::Ok)
        return true;
    setErrorString(result == RfsError::UnknownHandle
                       ? invalidHandleText()
                       : u"Remote file operation failed with code %1"_s.arg(result));
    return false;
}

bool TpsnxRemoteFileStream::CreateEx(TpsAbstractRFSPlugin* aPlugIn, quint32 aMode,
                                     const QString& aFileName)
{
    // Must run before FPlugin changes, since the old handle belongs to the old plugin.
    close();
    FPlugin = aPlugIn;
    FFileName = aFileName;
    FMode = aMode;
    FPosition = 0;
    if (!FPlugin)
        return succeeded(RfsError::InvalidParameter);
    quint64 handle = 0;
    if (!succeeded(FPlugin->Open(aFileName, aMode, handle)))
        return false;
    FHandle = handle;
    // Unbuffered stops QIODevice from reading ahead, which would move FPosition past what the
    // caller has consumed.
    return QIODevice::open(deviceMode(aMode) | QIODevice::Unbuffered);
}

void TpsnxRemoteFileStream::close()
{
    if (FHandle != 0 && FPlugin)
        FLastResult = FPlugin->Close(FHandle);
    // With the handle cleared, a second close(), such as the destructor's, sends nothing.
    FHandle = 0;
    FPosition = 0;
    if (isOpen())
        QIODevice::close();
}

qint64 TpsnxRemoteFileStream::GetSize()
{
    if (!FPlugin)
        return -1;
    qint64 size = 0;
    return succeeded(FPlugin->GetSize(FHandle, size)) ? size : -1;
}

qint64 TpsnxRemoteFileStream::size() const
{
    if (FHandle == 0)
        return 0;
    // QIODevice asks this of a const device; the answer still comes from the server.
    return const_cast<TpsnxRemoteFileStream*>(this)->GetSize();
}

bool TpsnxRemoteFileStream::SetSize(qint64 size)
{
    if (!FPlugin || !succeeded(FPlugin->SetSize(FHandle, size)))
        return false;
    // Fails on a device that is not open, even though the size has been set by then.
    return seek(0);
}

bool TpsnxRemoteFileStream::seek(qint64 pos)
{
    // Nothing is sent: the new position only shows in the offset of the next read or write.
    if (pos < 0 || !QIODevice::seek(pos))
        return false;
    FPosition = pos;
    return true;
}

qint64 TpsnxRemoteFileStream::Seek(qint64 offset, SeekOrigin origin)
{
    qint64 base = 0;
    if (origin == FromCurrent) {
        base = FPosition;
    } else if (origin == FromEnd) {
        base = GetSize();
        if (base < 0)
            return -1;
    }
    // From the end of a 100-byte file, offset -10 gives 90; offset -101 gives -1 and leaves the
    // position alone.
    return seek(base + offset) ? FPosition : -1;
}

qint64 TpsnxRemoteFileStream::readData(char* data, qint64 maxSize)
{
    if (!FPlugin)
        return -1;
    // Offsets travel as 32 bits.
    if (FPosition > qint64(std::numeric_limits<quint32>::max())) {
        succeeded(RfsError::InvalidParameter);
        return -1;
    }
    // A longer request is cut to one block of 64 MiB, so callers must expect fewer bytes than they
    // asked for.
    const quint32 count = quint32(qMin(maxSize, qint64(RfsLimits::MaxBlock)));
    quint32 done = 0;
    if (!succeeded(FPlugin->read(FHandle, data, quint32(FPosition), count, done)))
        return -1;
    FPosition += done;
    return qint64(done);
}

qint64 TpsnxRemoteFileStream::writeData(const char* data, qint64 maxSize)
{
    if (!FPlugin)
        return -1;
    if (FPosition > qint64(std::numeric_limits<quint32>::max())) {
        succeeded(RfsError::InvalidParameter);
        return -1;
    }
    const quint32 count = quint32(qMin(maxSize, qint64(RfsLimits::MaxBlock)));
    quint32 done = 0;
    if (!succeeded(FPlugin->write(FHandle, data, quint32(FPosition), count, done)))
        return -1;
    // Advances by what was really written, which may be less than count.
    FPosition += done;
    return qint64(done);
}
