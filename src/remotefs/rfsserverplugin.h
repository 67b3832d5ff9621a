#pragma once

#include "remotefs/rfsabstractplugin.h"
#include "remotefs/rfsactiveitem.h"
#include "remotefs/rfspathguard.h"

#include <QByteArray>
#include <QMutex>
#include <QReadWriteLock>

#include <functional>
#include <map>
#include <memory>

struct TRfsStatistics
{
    qint64 OpenFiles = 0;
    qint64 FilesAccessed = 0;
    qint64 BytesRead = 0;
    qint64 BytesWritten = 0;
};

// The server side of the remote files: does each operation on this machine's files, all of
// them inside DefaultDirectory. Safe to call from many threads at once.
class TpsnxServerRFSPlugin : public TpsAbstractRFSPlugin
{
public:
    using LogSink = std::function<void(const QString&)>;

    // Component error for stored settings of an unknown version.
    static constexpr quint32 SettingsVersionError = 15498;

    TpsnxServerRFSPlugin();
    ~TpsnxServerRFSPlugin() override;

    TpsnxServerRFSPlugin(const TpsnxServerRFSPlugin&) = delete;
    TpsnxServerRFSPlugin& operator=(const TpsnxServerRFSPlugin&) = delete;

    QString DefaultDirectory() const;
    void setDefaultDirectory(const QString& folder);

    // Stored settings: version 1 followed by DefaultDirectory.
    QByteArray saveSettings() const;
    quint32 loadSettings(const QByteArray& data);

    void setLogSink(LogSink sink);
    void setEventLogEnabled(bool enabled);

    // Logs start-up; stopping closes every open file.
    void setActive(bool active);
    bool isActive() const;

    void removeSession(quint32 sessionId);

    TRfsStatistics statistics() const;
    void clearStatistics();

    // Open without a session belongs to session 0.
    quint32 Open(const QString& aFileName, quint32 aMode, quint64& aHandle) override;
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

    // The handle-taking operations on behalf of a session: another session's handle is
    // unknown to it.
    quint32 CloseFor(quint32 sessionId, quint64 aHandle);
    quint32 readFor(quint32 sessionId, quint64 aHandle, char* aBuffer, quint32 aOffSet,
                    quint32 aCount, quint32& aBytesRead);
    quint32 writeFor(quint32 sessionId, quint64 aHandle, const char* aBuffer, quint32 aOffSet,
                     quint32 aCount, quint32& aBytesWritten);
    quint32 GetSizeFor(quint32 sessionId, quint64 aHandle, qint64& aSize);
    quint32 SetSizeFor(quint32 sessionId, quint64 aHandle, qint64 aSize);

private:
    using ItemPtr = std::shared_ptr<TpsnxActiveRFSItem>;

    quint32 resolve(const QString& path, QString& resolved) const;
    ItemPtr find(quint32 sessionId, quint64 handle) const;
    // Reading and writing alike: the handle's access checked, the file placed at the
    // offset and the bytes moved, under the handle's lock. `fault` tells the error of a
    // failed move.
    quint32 transfer(quint32 sessionId, quint64 handle, quint32 offset, bool writing,
                     quint32& moved, const std::function<qint64(QFile&)>& move,
                     const std::function<quint32(const QFile&)>& fault);
    bool isOpen(const QString& resolved) const;
    quint32 sharingConflict(const QString& resolved, quint32 mode) const;
    void log(const QString& line) const;
    void countAccess(qint64 files, qint64 bytesRead, qint64 bytesWritten);

    mutable QMutex FConfigLock;
    TRfsPathGuard FGuard;
    LogSink FLogSink;
    bool FEventLog = false;
    bool FActive = false;

    mutable QReadWriteLock FListLock;
    std::map<quint64, ItemPtr> FItems;
    quint64 FNextHandle = 1;

    mutable QMutex FStatsLock;
    TRfsStatistics FStats;
};
