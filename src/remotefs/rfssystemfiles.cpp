/*
 * Carries out file operations through POSIX calls and translates their results into RfsError
 * codes, RfsAttr bits and packed DOS times. The functions share no state: each failing call's
 * errno goes straight to errorFromErrno. Paths are followed through symbolic links, so a link's
 * target is what gets examined or changed.
 */
#include "remotefs/rfssystemfiles.h"

#include "remotefs/rfserrors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RfsSys {

namespace {

constexpr mode_t AnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool statPath(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

quint32 errorFromErrno(int error, const QString& path)
{
    switch (error) {
    case 0:
        return RfsError::Ok;
    case ENOENT:
        // ENOENT does not say which part is missing, so the parent is checked: for /a/b/c.txt the
        // result is FileNotFound if /a/b is a directory, otherwise PathNotFound.
        return QFileInfo(QFileInfo(path).path()).isDir() ? RfsError::FileNotFound
                                                         : RfsError::PathNotFound;
    case ENOTDIR:
        return RfsError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return RfsError::AccessDenied;
    case EEXIST:
        return RfsError::FileExists;
    case ENOTEMPTY:
        return RfsError::DirNotEmpty;
    case ENOSPC:
    case EDQUOT:
        return RfsError::DiskFull;
    case EBUSY:
    case ETXTBSY:
        return RfsError::SharingViolation;
    case ENAMETOOLONG:
        return RfsError::FilenameTooLong;
    case EINVAL:
    case EFBIG:
        return RfsError::InvalidParameter;
    default:
        return RfsError::GenFailure;
    }
}

qint32 packDosTime(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    QDate date = local.date();
    QTime clock = local.time();
    // The year field has seven bits, 1980 to 2107; an earlier year would wrap in the unsigned
    // subtraction below. An invalid time has year 0 and so becomes 1 January 1980.
    if (date.year() < 1980) {
        date = QDate(1980, 1, 1);
        clock = QTime(0, 0);
    } else if (date.year() > 1980 + 127) {
        date = QDate(1980 + 127, 12, 31);
        clock = QTime(23, 59, 58);
    }
    const quint32 dosDate =
        quint32(date.day()) | (quint32(date.month()) << 5) | (quint32(date.year() - 1980) << 9);
    const quint32 dosTime = quint32(clock.second() / 2) | (quint32(clock.minute()) << 5) |
                            (quint32(clock.hour()) << 11);
    // 2024-03-05 10:20:31 gives date 0x5865 and time 0x528F, so 0x5865528F; seconds are halved, so
    // 31 reads back as 30. From 2044 on the result is negative.
    return qint32((dosDate << 16) | dosTime);
}

bool unpackDosTime(qint32 packed, QDateTime& time)
{
    // Unsigned, so that shifting a negative value brings in zeros.
    const quint32 value = quint32(packed);
    const quint32 dosDate = value >> 16;
    const quint32 dosTime = value & 0xFFFF;
    const QDate date(int(dosDate >> 9) + 1980, int((dosDate >> 5) & 0x0F), int(dosDate & 0x1F));
    const QTime clock(int(dosTime >> 11), int((dosTime >> 5) & 0x3F), int(dosTime & 0x1F) * 2);
    // Packed 0 has month 0 and day 0 and is rejected here, leaving `time` unchanged.
    if (!date.isValid() || !clock.isValid())
        return false;
    time = QDateTime(date, clock, Qt::LocalTime);
    return time.isValid();
}

quint32 attributes(const QString& path, qint32& attributes)
{
    struct stat info
    {
    };
    if (!statPath(path, info))
        return errorFromErrno(errno, path);
    qint32 result = S_ISDIR(info.st_mode) ? RfsAttr::Directory : RfsAttr::Archive;
    // Read-only means nobody has a write bit, not that this process lacks permission.
    if ((info.st_mode & AnyWrite) == 0)
        result |= RfsAttr::ReadOnly;
    if (QFileInfo(path).fileName().startsWith(u'.'))
        result |= RfsAttr::Hidden;
    attributes = result;
    return RfsError::Ok;
}

quint32 setReadOnly(const QString& path, bool readOnly)
{
    struct stat info
    {
    };
    if (!statPath(path, info))
        return errorFromErrno(errno, path);
    // Clearing read-only restores just the owner's bit: 0664 becomes 0444, then 0644.
    const mode_t mode = readOnly ? (info.st_mode & ~AnyWrite) : (info.st_mode | S_IWUSR);
    // The mask strips the file type bits that st_mode also holds.
    if (::chmod(QFile::encodeName(path).constData(), mode & 07777) != 0)
        return errorFromErrno(errno, path);
    return RfsError::Ok;
}

quint32 setModificationTime(const QString& path, const QDateTime& time)
{
    struct timespec times[2]{};
    // Leaves the access time as it is.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(time.toSecsSinceEpoch());
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        return errorFromErrno(errno, path);
    return RfsError::Ok;
}

quint32 modificationTime(const QString& path, qint32& packedTime)
{
    struct stat info
    {
    };
    if (!statPath(path, info))
        return errorFromErrno(errno, path);
    packedTime = packDosTime(QDateTime::fromSecsSinceEpoch(qint64(info.st_mtim.tv_sec)));
    return RfsError::Ok;
}

quint32 makePath(const QString& path)
{
    if (QFileInfo(path).isDir())
        return RfsError::Ok;
    const QString parent = QFileInfo(path).path();
    // A root or "." is its own parent, which ends the recursion. Parents made before a failure
    // remain.
    if (parent != path) {
        const quint32 result = makePath(parent);
        if (result != RfsError::Ok)
            return result;
    }
    // EEXIST is tolerated because another thread may have just made the directory; the check below
    // turns an existing plain file into PathNotFound.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
        return errorFromErrno(errno, path);
    return QFileInfo(path).isDir() ? RfsError::Ok : RfsError::PathNotFound;
}

} // namespace RfsSys
