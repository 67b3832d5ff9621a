/*
 * Declares one set of remote file calls as pure virtual functions, so a caller can use either
 * implementation alike. Open and OpenEx give out a handle for the read, write and size calls, and
 * Close takes it back; the remaining calls go by path. Results come back through parameters,
 * because the return value carries the error code.
 */
#pragma once

#include "remotefs/rfsremotedir.h"

#include <QString>

// The remote file operations, implemented by the client (sending requests) and by the server
// (doing the work). Each returns 0, RfsError::UnknownHandle or a Windows system error code.
class TpsAbstractRFSPlugin
{
public:
    // Virtual so that deleting through this base runs the implementation's own destructor.
    virtual ~TpsAbstractRFSPlugin() = default;

    virtual quint32 Open(const QString& aFileName, quint32 aMode, quint64& aHandle) = 0;
    virtual quint32 OpenEx(quint32 aSessionID, const QString& aFileName, quint32 aMode,
                           quint64& aHandle) = 0;
    virtual quint32 Close(quint64 aHandle) = 0;
    // The count read is reported apart from the error code; aBuffer needs room for aCount bytes.
    virtual quint32 read(quint64 aHandle, char* aBuffer, quint32 aOffSet, quint32 aCount,
                         quint32& aBytesRead) = 0;
    virtual quint32 write(quint64 aHandle, const char* aBuffer, quint32 aOffSet, quint32 aCount,
                          quint32& aBytesWritten) = 0;
    virtual quint32 GetSize(quint64 aHandle, qint64& aSize) = 0;
    virtual quint32 SetSize(quint64 aHandle, qint64 aSize) = 0;
    virtual quint32 FileExists(const QString& aFileName, bool& aExists) = 0;
    virtual quint32 DeleteFile(const QString& aFileName) = 0;
    virtual quint32 RenameFile(const QString& aFrom, const QString& aTo) = 0;
    virtual quint32 CopyFile(const QString& aFrom, const QString& aTo) = 0;
    virtual quint32 GetDirectory(const QString& aPath, qint32 aAttributes,
                                 TnxRFSRemoteDir& aDirList) = 0;
    virtual quint32 MakeDirectory(const QString& aPath) = 0;
    virtual quint32 SetFileAttributes(const QString& aPath, qint32 aAttributes, qint32 aTime) = 0;
    virtual quint32 GetFileAttributes(const QString& aPath, qint32& aAttributes, qint32& aTime) = 0;
    virtual quint32 RemoveDirectory(const QString& aPath) = 0;
};
