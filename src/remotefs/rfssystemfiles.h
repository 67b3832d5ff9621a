#pragma once

#include <QDateTime>
#include <QString>

// The few file system facts the server plugin needs, in the terms of the Windows side:
// system error codes, attribute bits and packed DOS date-times.
namespace RfsSys {

// The Windows error for an errno of an operation on path; a missing file whose folder is
// missing too is "path not found".
quint32 errorFromErrno(int error, const QString& path);

// Local time packed as DOS date (high word) and time (low word); times before 1980 pack as
// its first day.
qint32 packDosTime(const QDateTime& time);
// False when the packed value is no date-time.
bool unpackDosTime(qint32 packed, QDateTime& time);

// Attribute bits of a path: read-only when no one may write, directory, archive for files,
// hidden for dot names. 0 or the error.
quint32 attributes(const QString& path, qint32& attributes);
// Read-only takes away every write permission; clearing it gives the owner write permission.
quint32 setReadOnly(const QString& path, bool readOnly);
quint32 setModificationTime(const QString& path, const QDateTime& time);
quint32 modificationTime(const QString& path, qint32& packedTime);

// Creates the folder and every missing parent.
quint32 makePath(const QString& path);

} // namespace RfsSys
