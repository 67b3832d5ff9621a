#pragma once

#include "remotefs/rfsabstractplugin.h"

#include <QByteArray>

#include <functional>

class TRfsChannel;

// The client side of the remote files: each operation is one request over the channel. A
// channel that fails answers RfsError::UnexpectedNetError, a reply that makes no sense
// RfsError::InvalidData.
class TpsnxRFSPlugin : public TpsAbstractRFSPlugin
{
public:
    using LogSink = std::function<void(const QString&)>;

    explicit TpsnxRFSPlugin(TRfsChannel* channel = nullptr) : FChannel(channel) {}

    void setChannel(TRfsChannel* channel) { FChannel = channel; }
    TRfsChannel* channel() const { return FChannel; }
    void setLogSink(LogSink sink) { FLogSink = std::move(sink); }

    // Opens in the channel's session.
    quint32 Open(const QString& aFileName, quint32 aMode, quint64& aHandle) override;
    // The server knows the session from the channel; aSessionID is not sent.
    quint32 OpenEx(quint32 aSessionID, const QString& aFileName, quint32 aMode,
                   quint64& aHandle) override;
    quint32 Close(quint64 aHandle) override;
    quint32 read(quint64 aHandle, char* aBuffer, quint32 aOffSet, quint32 aCount,
                 quint32& aBytesRead) override;
    quint32 write(quint64 aHandle, const char* aBuffer, quint32 aOffSet, quint32 aCount,
                  quint32& aBytesWritten) override;
    quint32 GetSize(quint64 aHandle, qint64& aSize) override;
    quint32 SetSize(quint64 aHandle, qint64 aSize) override;
    quint32 FileExists(const QString& aFileName, bool& aExists) override;
    quint32 DeleteFile(const QString& aFileName) override;
    quint32 RenameFile(const QString& aFrom, const QString& aTo) override;
    quint32 CopyFile(const QString& aFrom, const QString& aTo) override;
    quint32 GetDirectory(const QString& aPath, qint32 aAttributes,
                         TnxRFSRemoteDir& aDirList) override;
    quint32 MakeDirectory(const QString& aPath) override;
    quint32 SetFileAttributes(const QString& aPath, qint32 aAttributes, qint32 aTime) override;
    quint32 GetFileAttributes(const QString& aPath, qint32& aAttributes, qint32& aTime) override;
    quint32 RemoveDirectory(const QString& aPath) override;

private:
    // Sends the request; 0 with reply positioned after the header, or the failure.
    quint32 call(const QByteArray& request, QByteArray& reply);
    void log(const QString& line) const;

    TRfsChannel* FChannel = nullptr;
    LogSink FLogSink;
};
