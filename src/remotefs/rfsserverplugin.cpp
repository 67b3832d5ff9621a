/*
 * Carries out the remote file operations on real files below one folder. A name passes resolve()
 * before it touches the disk; an open adds an item to FItems under a new handle, and later calls
 * find it by handle and session together. The methods without a session run as session 0.
 * FConfigLock guards the folder, the log settings and the active flag, FListLock the items,
 * FStatsLock the counters, and each item's FLock its stream. No method takes a second of these
 * locks while holding one, and log() needs FConfigLock, so it must not be called under it.
 */
#include "remotefs/rfsserverplugin.h"

#include "remotefs/rfserrors.h"
#include "remotefs/rfsmessage.h"
#include "remotefs/rfssystemfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QReadLocker>
#include <QWriteLocker>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used in two senses: what a mode does itself, and what it lets others do at the same time.
struct Access
{
    bool read = false;
    bool write = false;
};

Access accessOf(quint32 mode)
{
    if (RfsMode::isCreate(mode))
        return {true, true};
    switch (mode & 0x03) {
    case RfsMode::OpenRead:
        return {true, false};
    case RfsMode::OpenWrite:
        return {false, true};
    default:
        return {true, true};
    }
}

// What others may do while a file is open with this mode; a create is exclusive.
Access sharingOf(quint32 mode)
{
    if (RfsMode::isCreate(mode))
        return {};
    // Share bits not listed here let others do nothing.
    switch (mode & 0xF0) {
    case RfsMode::ShareDenyNone:
        return {true, true};
    case RfsMode::ShareDenyRead:
        return {false, true};
    case RfsMode::ShareDenyWrite:
        return {true, false};
    default:
        return {};
    }
}

// Tested in both directions, as the newcomer must also tolerate what the holder does. Held for
// reading with ShareDenyWrite, a second reader with the same mode fits: each reads and each allows
// reading. A newcomer who wants to write fails on heldShare.write.
bool compatible(quint32 held, quint32 wanted)
{
    const Access heldAccess = accessOf(held), heldShare = sharingOf(held);
    const Access wantedAccess = accessOf(wanted), wantedShare = sharingOf(wanted);
    return (!wantedAccess.read || heldShare.read) && (!wantedAccess.write || heldShare.write) &&
           (!heldAccess.read || wantedShare.read) && (!heldAccess.write || wantedShare.write);
}

QString hex(quint64 value)
{
    return QString::number(value, 16);
}

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

bool readOnlyFile(const QString& path)
{
    // A file whose attributes cannot be had counts as writable, so that a create of a missing file
    // is not refused here.
    qint32 attributes = 0;
    return RfsSys::attributes(path, attributes) == RfsError::Ok &&
           (attributes & RfsAttr::Directory) == 0 && (attributes & RfsAttr::ReadOnly) != 0;
}

// Opens without waiting (a pipe would block the server for good) and only regular files.
quint32 openRegular(const QString& path, int flags, mode_t mode, int& fd)
{
    fd = ::open(nativePath(path).constData(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return RfsSys::errorFromErrno(errno, path);
    struct stat info
    {
    };
    // Asks about the descriptor, not the path, so the file checked is the one that was opened.
    // O_NONBLOCK was needed for the open alone and is taken off again for normal reads and writes.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        fd = -1;
        return RfsError::AccessDenied;
    }
    return RfsError::Ok;
}

// Both ends open as plain descriptors so that errno gives the exact reason.
quint32 copyContents(const QString& from, const QString& to)
{
    struct stat info
    {
    };
    if (::stat(nativePath(from).constData(), &info) != 0)
        return RfsSys::errorFromErrno(errno, from);
    if (S_ISDIR(info.st_mode))
        return RfsError::AccessDenied;
    int source = -1;
    if (const quint32 result = openRegular(from, O_RDONLY, 0, source); result != RfsError::Ok)
        return result;
    QFile in;
    // From here the QFile owns the descriptor and closes it on each return below.
    in.open(source, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    int target = -1;
    // A new target gets the source's permission bits less the umask; an existing one keeps its own
    // and is emptied.
    if (const quint32 result =
            openRegular(to, O_WRONLY | O_CREAT | O_TRUNC, info.st_mode & 0777, target);
        result != RfsError::Ok)
        return result;
    QFile out;
    // Unbuffered, so that a full disk shows in the write() below and not unseen when the file
    // closes.
    out.open(target, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 count = in.read(buffer.data(), buffer.size());
        if (count < 0)
            return RfsError::ReadFault;
        if (count == 0)
            return RfsError::Ok;
        if (out.write(buffer.constData(), count) != count)
            return RfsError::WriteFault;
    }
}

} // namespace

TpsnxServerRFSPlugin::TpsnxServerRFSPlugin() = default;

TpsnxServerRFSPlugin::~TpsnxServerRFSPlugin()
{
    // Closes files still open; without effect if the plugin is already inactive.
    setActive(false);
}

QString TpsnxServerRFSPlugin::DefaultDirectory() const
{
    QMutexLocker locker(&FConfigLock);
    return FGuard.root();
}

void TpsnxServerRFSPlugin::setDefaultDirectory(const QString& folder)
{
    QMutexLocker locker(&FConfigLock);
    // Holds for names resolved from now on; files already open stay open under their old paths.
    FGuard = TRfsPathGuard(folder);
}

QByteArray TpsnxServerRFSPlugin::saveSettings() const
{
    // The leading 1 is the layout version that loadSettings() insists on; raise both together if
    // the fields change.
    return TRfsWriter().int32(1).string(DefaultDirectory()).frame();
}

quint32 TpsnxServerRFSPlugin::loadSettings(const QByteArray& data)
{
    TRfsReader reader(data);
    qint32 version = 0;
    QString folder;
    reader.int32(version);
    // Checked before the folder is read, since another version may be laid out differently.
    if (!reader.ok() || version != 1)
        return SettingsVersionError;
    // complete() also refuses bytes after the folder. The current folder is untouched on any
    // failure.
    if (!reader.string(folder).complete())
        return SettingsVersionError;
    setDefaultDirectory(folder);
    return RfsError::Ok;
}

void TpsnxServerRFSPlugin::setLogSink(LogSink sink)
{
    QMutexLocker locker(&FConfigLock);
    FLogSink = std::move(sink);
}

void TpsnxServerRFSPlugin::setEventLogEnabled(bool enabled)
{
    QMutexLocker locker(&FConfigLock);
    FEventLog = enabled;
}

void TpsnxServerRFSPlugin::log(const QString& line) const
{
    LogSink sink;
    {
        QMutexLocker locker(&FConfigLock);
        if (!FEventLog || !FLogSink)
            return;
        // Copied so that the sink runs without the lock: it may be slow, or call back into the
        // plugin's settings.
        sink = FLogSink;
    }
    sink(line);
}

void TpsnxServerRFSPlugin::setActive(bool active)
{
    {
        QMutexLocker locker(&FConfigLock);
        // A repeated call neither logs again nor touches the files.
        if (FActive == active)
            return;
        FActive = active;
    }
    if (active) {
        log(u"Remote File Stream Plugin started."_s);
        return;
    }
    std::map<quint64, ItemPtr> closing;
    {
        QWriteLocker locker(&FListLock);
        // Only the swap needs the lock. The files close when closing goes out of scope, or later
        // if another thread is still in the middle of a transfer on one of them.
        closing.swap(FItems);
    }
    log(u"Remote File Stream Plugin shutting down.  Active Stream Count: %1"_s.arg(closing.size()));
    countAccess(qint64(closing.size()), 0, 0);
}

bool TpsnxServerRFSPlugin::isActive() const
{
    QMutexLocker locker(&FConfigLock);
    return FActive;
}

void TpsnxServerRFSPlugin::removeSession(quint32 sessionId)
{
    std::vector<ItemPtr> closing;
    {
        QWriteLocker locker(&FListLock);
        for (auto it = FItems.begin(); it != FItems.end();) {
            if (it->second->FSessionId == sessionId) {
                // Holding the pointer past erase() moves the closing of the file out of the list
                // lock.
                closing.push_back(it->second);
                it = FItems.erase(it);
            } else {
                ++it;
            }
        }
    }
    countAccess(qint64(closing.size()), 0, 0);
    closing.clear();
    // Logged once the files are closed, so that a reader of the log finds them closed.
    log(u"Removing Session: %1"_s.arg(sessionId));
}

TRfsStatistics TpsnxServerRFSPlugin::statistics() const
{
    TRfsStatistics result;
    {
        QMutexLocker locker(&FStatsLock);
        result = FStats;
    }
    QReadLocker locker(&FListLock);
    // OpenFiles is taken from the list, not counted along. The locks are taken one after the
    // other, so it may be slightly newer than the counters.
    result.OpenFiles = qint64(FItems.size());
    return result;
}

void TpsnxServerRFSPlugin::clearStatistics()
{
    QMutexLocker locker(&FStatsLock);
    FStats = {};
}

void TpsnxServerRFSPlugin::countAccess(qint64 files, qint64 bytesRead, qint64 bytesWritten)
{
    QMutexLocker locker(&FStatsLock);
    // Files are added when they close, not when they open; one that is open now shows in OpenFiles
    // instead.
    FStats.FilesAccessed += files;
    FStats.BytesRead += bytesRead;
    FStats.BytesWritten += bytesWritten;
}

quint32 TpsnxServerRFSPlugin::resolve(const QString& path, QString& resolved) const
{
    QMutexLocker locker(&FConfigLock);
    // The guard looks at the disk under this lock, so setDefaultDirectory() cannot replace it
    // halfway through.
    return FGuard.resolve(path, resolved);
}

TpsnxServerRFSPlugin::ItemPtr TpsnxServerRFSPlugin::find(quint32 sessionId, quint64 handle) const
{
    QReadLocker locker(&FListLock);
    const auto it = FItems.find(handle);
    // Another session's handle looks exactly like one that does not exist.
    if (it == FItems.end() || it->second->FSessionId != sessionId)
        return {};
    // The shared pointer keeps the item and its stream alive even if the handle is closed while
    // the caller works.
    return it->second;
}

bool TpsnxServerRFSPlugin::isOpen(const QString& resolved) const
{
    QReadLocker locker(&FListLock);
    for (const auto& [handle, item] : FItems) {
        // Both sides are resolved paths, so "a/../b.dat" and "b.dat" are found to be the same
        // file.
        if (item->FFileName == resolved)
            return true;
    }
    return false;
}

// Caller holds the list lock.
quint32 TpsnxServerRFSPlugin::sharingConflict(const QString& resolved, quint32 mode) const
{
    for (const auto& [handle, item] : FItems) {
        // The session plays no part: a second open by the same one must fit the first as well.
        if (item->FFileName == resolved && !compatible(item->FMode, mode))
            return RfsError::SharingViolation;
    }
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::Open(const QString& aFileName, quint32 aMode, quint64& aHandle)
{
    return OpenEx(0, aFileName, aMode, aHandle);
}

quint32 TpsnxServerRFSPlugin::OpenEx(quint32 aSessionID, const QString& aFileName, quint32 aMode,
                                     quint64& aHandle)
{
    // The handle stays 0 on each failure below.
    aHandle = 0;
    QString path;
    if (const quint32 result = resolve(aFileName, path); result != RfsError::Ok)
        return result;
    const bool create = RfsMode::isCreate(aMode);
    // Both low bits set is no access mode, and accessOf() would otherwise treat it as read and
    // write.
    if (!create && (aMode & 0x03) == 0x03)
        return RfsError::InvalidParameter;
    if (create) {
        // O_CREAT makes the file but not its folder, so the folder has to be there first.
        if (const quint32 result = RfsSys::makePath(QFileInfo(path).path()); result != RfsError::Ok)
            return result;
    }
    const Access access = accessOf(aMode);
    if (QFileInfo(path).isDir())
        return RfsError::AccessDenied;
    // Windows refuses to write a read-only file whoever asks, root included.
    if (access.write && readOnlyFile(path))
        return RfsError::AccessDenied;

    int flags = 0;
    QIODevice::OpenMode qtMode = QIODevice::Unbuffered;
    if (create) {
        // An existing file is emptied by the open itself.
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        qtMode |= QIODevice::ReadWrite;
    } else if (access.read && access.write) {
        flags |= O_RDWR;
        qtMode |= QIODevice::ReadWrite;
    } else if (access.write) {
        flags |= O_WRONLY;
        qtMode |= QIODevice::WriteOnly;
    } else {
        flags |= O_RDONLY;
        qtMode |= QIODevice::ReadOnly;
    }

    // Held from the sharing test until the item is listed: otherwise two opens could both pass the
    // test. The test must also precede openRegular(), which for a create would already empty a
    // file that someone else has open.
    QWriteLocker locker(&FListLock);
    if (const quint32 result = sharingConflict(path, aMode); result != RfsError::Ok)
        return result;
    int fd = -1;
    if (const quint32 result = openRegular(path, flags, 0666, fd); result != RfsError::Ok)
        return result;
    auto item = std::make_shared<TpsnxActiveRFSItem>();
    item->FSessionId = aSessionID;
    item->FFileName = path;
    item->FMode = aMode;
    item->FFileStream = std::make_unique<QFile>();
    // The QFile owns the descriptor only if this succeeds; if not, it has to be closed by hand.
    if (!item->FFileStream->open(fd, qtMode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RfsError::GenFailure;
    }
    // Numbers go up and are not given back, so an old handle does not turn into a later file.
    aHandle = FNextHandle++;
    FItems.emplace(aHandle, std::move(item));
    // Released before logging, so that the sink does not run under the list lock.
    locker.unlock();
    log(u"Session: %1  Opening File: %2  Handle: %3"_s.arg(hex(aSessionID), path, hex(aHandle)));
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::Close(quint64 aHandle)
{
    return CloseFor(0, aHandle);
}

quint32 TpsnxServerRFSPlugin::CloseFor(quint32 sessionId, quint64 aHandle)
{
    // Logged before the lookup, so unknown handles appear in the log too.
    log(u"Closing Handle: %1"_s.arg(hex(aHandle)));
    ItemPtr item;
    {
        QWriteLocker locker(&FListLock);
        const auto it = FItems.find(aHandle);
        // Another session's handle is unknown here, and closing an unknown handle succeeds.
        if (it == FItems.end() || it->second->FSessionId != sessionId)
            return RfsError::Ok;
        // Taken out of the list so that the file closes on return, after the lock is gone. A
        // transfer under way holds its own pointer and finishes first.
        item = std::move(it->second);
        FItems.erase(it);
    }
    countAccess(1, 0, 0);
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::read(quint64 aHandle, char* aBuffer, quint32 aOffSet, quint32 aCount,
                                   quint32& aBytesRead)
{
    return readFor(0, aHandle, aBuffer, aOffSet, aCount, aBytesRead);
}

// The common path of readFor() and writeFor(): finds the item, checks that its mode allows the
// direction, positions the stream and calls move for the bytes. If move returns a negative count,
// fault chooses the result code; moved is then 0.
quint32 TpsnxServerRFSPlugin::transfer(quint32 sessionId, quint64 aHandle, quint32 aOffSet,
                                       bool writing, quint32& moved,
                                       const std::function<qint64(QFile&)>& move,
                                       const std::function<quint32(const QFile&)>& fault)
{
    moved = 0;
    const ItemPtr item = find(sessionId, aHandle);
    if (!item)
        return RfsError::UnknownHandle;
    // Covers seek and transfer together, since the stream has one position that a second request
    // on the same handle would shift.
    QMutexLocker locker(&item->FLock);
    QFile& file = *item->FFileStream;
    const Access access = accessOf(item->FMode);
    if (!(writing ? access.write : access.read))
        return RfsError::AccessDenied;
    // Requests that follow on from each other find the position right and need no seek.
    if (file.pos() != qint64(aOffSet) && !file.seek(qint64(aOffSet)))
        return writing ? RfsError::WriteFault : RfsError::ReadFault;
    const qint64 count = move(file);
    if (count < 0)
        return fault(file);
    // Fits, because move is asked for no more than a 32-bit count.
    moved = quint32(count);
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::readFor(quint32 sessionId, quint64 aHandle, char* aBuffer,
                                      quint32 aOffSet, quint32 aCount, quint32& aBytesRead)
{
    const quint32 result = transfer(
        sessionId, aHandle, aOffSet, false, aBytesRead,
        [&](QFile& file) { return file.read(aBuffer, qint64(aCount)); },
        [](const QFile&) { return quint32(RfsError::ReadFault); });
    // An unknown handle is neither counted nor logged; other failures are logged with 0 bytes.
    if (result == RfsError::UnknownHandle)
        return result;
    countAccess(0, aBytesRead, 0);
    log(u"Reading from Handle: %1  BytesRead: %2"_s.arg(hex(aHandle)).arg(aBytesRead));
    return result;
}

quint32 TpsnxServerRFSPlugin::write(quint64 aHandle, const char* aBuffer, quint32 aOffSet,
                                    quint32 aCount, quint32& aBytesWritten)
{
    return writeFor(0, aHandle, aBuffer, aOffSet, aCount, aBytesWritten);
}

quint32 TpsnxServerRFSPlugin::writeFor(quint32 sessionId, quint64 aHandle, const char* aBuffer,
                                       quint32 aOffSet, quint32 aCount, quint32& aBytesWritten)
{
    const quint32 result = transfer(
        sessionId, aHandle, aOffSet, true, aBytesWritten,
        [&](QFile& file) { return file.write(aBuffer, qint64(aCount)); },
        [](const QFile& file) {
            // QFile reports ResourceError when the device has no space left.
            return quint32(file.error() == QFileDevice::ResourceError ? RfsError::DiskFull
                                                                      : RfsError::WriteFault);
        });
    if (result == RfsError::UnknownHandle)
        return result;
    countAccess(0, 0, aBytesWritten);
    log(u"Writing to Handle: %1  BytesWritten: %2"_s.arg(hex(aHandle)).arg(aBytesWritten));
    return result;
}

quint32 TpsnxServerRFSPlugin::GetSize(quint64 aHandle, qint64& aSize)
{
    return GetSizeFor(0, aHandle, aSize);
}

quint32 TpsnxServerRFSPlugin::GetSizeFor(quint32 sessionId, quint64 aHandle, qint64& aSize)
{
    aSize = 0;
    const ItemPtr item = find(sessionId, aHandle);
    if (!item)
        return RfsError::UnknownHandle;
    {
        QMutexLocker locker(&item->FLock);
        struct stat info
        {
        };
        // Asks the open descriptor, so the answer holds whatever has become of the path; with an
        // unbuffered stream it includes the writes done so far.
        if (::fstat(item->FFileStream->handle(), &info) != 0)
            return RfsSys::errorFromErrno(errno, item->FFileName);
        aSize = qint64(info.st_size);
    }
    log(u"Getting Size for Handle: %1  Size: %2"_s.arg(hex(aHandle)).arg(aSize));
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::SetSize(quint64 aHandle, qint64 aSize)
{
    return SetSizeFor(0, aHandle, aSize);
}

quint32 TpsnxServerRFSPlugin::SetSizeFor(quint32 sessionId, quint64 aHandle, qint64 aSize)
{
    const ItemPtr item = find(sessionId, aHandle);
    if (!item)
        return RfsError::UnknownHandle;
    log(u"Setting Size for Handle: %1  Size: %2"_s.arg(hex(aHandle)).arg(aSize));
    if (aSize < 0)
        return RfsError::InvalidParameter;
    QMutexLocker locker(&item->FLock);
    if (!accessOf(item->FMode).write)
        return RfsError::AccessDenied;
    // Cuts the file or extends it with zeros. The stream's position does not move, which does no
    // harm because transfer() compares it with the offset each time.
    if (::ftruncate(item->FFileStream->handle(), off_t(aSize)) != 0)
        return RfsSys::errorFromErrno(errno, item->FFileName);
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::FileExists(const QString& aFileName, bool& aExists)
{
    aExists = false;
    log(u"Checking FileExists: %1"_s.arg(aFileName));
    QString path;
    if (const quint32 result = resolve(aFileName, path); result != RfsError::Ok)
        return result;
    // False for a folder. A refused name returns an error instead of a plain "no".
    aExists = QFileInfo(path).isFile();
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::DeleteFile(const QString& aFileName)
{
    log(u"Deleting File: %1"_s.arg(aFileName));
    QString path;
    if (const quint32 result = resolve(aFileName, path); result != RfsError::Ok)
        return result;
    struct stat info
    {
    };
    // lstat() looks at a link itself and not at its target, matching unlink(), which removes the
    // link.
    if (::lstat(nativePath(path).constData(), &info) != 0)
        return RfsSys::errorFromErrno(errno, path);
    if (S_ISDIR(info.st_mode) || readOnlyFile(path))
        return RfsError::AccessDenied;
    // Any open counts, whatever sharing its mode allows.
    if (isOpen(path))
        return RfsError::SharingViolation;
    if (::unlink(nativePath(path).constData()) != 0)
        return RfsSys::errorFromErrno(errno, path);
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::RenameFile(const QString& aFrom, const QString& aTo)
{
    log(u"Renaming File: %1 to %2"_s.arg(aFrom, aTo));
    QString from, to;
    if (const quint32 result = resolve(aFrom, from); result != RfsError::Ok)
        return result;
    if (const quint32 result = resolve(aTo, to); result != RfsError::Ok)
        return result;
    struct stat info
    {
    };
    if (::lstat(nativePath(from).constData(), &info) != 0)
        return RfsSys::errorFromErrno(errno, from);
    // rename() would silently replace an existing target, so a target of any kind, a link
    // included, is refused first.
    if (::lstat(nativePath(to).constData(), &info) == 0)
        return RfsError::AlreadyExists;
    // Open items remember their path; after a rename the sharing tests would look for them under
    // the wrong name.
    if (isOpen(from))
        return RfsError::SharingViolation;
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        return RfsSys::errorFromErrno(errno, to);
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::CopyFile(const QString& aFrom, const QString& aTo)
{
    log(u"Copying File: %1 to %2"_s.arg(aFrom, aTo));
    QString from, to;
    if (const quint32 result = resolve(aFrom, from); result != RfsError::Ok)
        return result;
    if (const quint32 result = resolve(aTo, to); result != RfsError::Ok)
        return result;
    // Opening the target empties it, so copying a file onto itself would destroy the contents
    // before they were read.
    if (from == to || isOpen(to))
        return RfsError::SharingViolation;
    if (readOnlyFile(to))
        return RfsError::AccessDenied;
    return copyContents(from, to);
}

quint32 TpsnxServerRFSPlugin::GetDirectory(const QString& aPath, qint32 aAttributes,
                                           TnxRFSRemoteDir& aDirList)
{
    aDirList.clear();
    QString mask;
    // The wildcard is resolved as if it were a file name: "sub\*.dat" gives the folder sub below
    // the root and the pattern *.dat.
    quint32 result = resolve(aPath, mask);
    if (result == RfsError::Ok) {
        const QFileInfo maskInfo(mask);
        QString pattern = maskInfo.fileName();
        // By DOS custom this means all files, but Qt's wildcard would demand a dot and miss a name
        // such as README.
        if (pattern == u"*.*"_s)
            pattern = u"*"_s;
        const QDir folder(maskInfo.path());
        if (!folder.exists()) {
            result = RfsError::PathNotFound;
        } else {
            const QFileInfoList entries = folder.entryInfoList(
                {pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                QDir::Name);
            // Plain files always match; hidden, system and folders only when asked for.
            const qint32 special = RfsAttr::Hidden | RfsAttr::System | RfsAttr::Directory;
            // resolve() refuses absolute names, so the path of a link must first be made relative
            // to the root.
            const QDir root(DefaultDirectory());
            for (const QFileInfo& entry : entries) {
                // A link that leads out of the folder is not shown.
                QString target;
                if (entry.isSymLink() &&
                    resolve(root.relativeFilePath(entry.filePath()), target) != RfsError::Ok)
                    continue;
                qint32 attr = 0;
                if (RfsSys::attributes(entry.filePath(), attr) != RfsError::Ok)
                    continue;
                // Leaves the special bits the entry has and the caller did not ask for. A hidden
                // folder asked for with Directory alone leaves Hidden and is skipped; with both
                // bits nothing is left and it is listed. A read-only bit does not matter here.
                if ((attr & special & ~aAttributes) != 0)
                    continue;
                TnxRFSRemoteDirEntry item;
                item.Time = RfsSys::packDosTime(entry.lastModified());
                item.Size = entry.isDir() ? 0 : entry.size();
                item.Attr = attr;
                item.FileName = entry.fileName();
                aDirList.append(std::move(item));
            }
            // An existing folder without a match is an error too, distinct from PathNotFound for a
            // missing folder.
            if (aDirList.isEmpty())
                result = RfsError::FileNotFound;
        }
    }
    // Reached on failure as well, then with 0 files found.
    log(u"Get Directory for Path: %1  Attributes: %2  Files Found: %3"_s.arg(aPath)
            .arg(aAttributes)
            .arg(aDirList.size()));
    return result;
}

quint32 TpsnxServerRFSPlugin::MakeDirectory(const QString& aPath)
{
    log(u"Make Directory: %1"_s.arg(aPath));
    QString path;
    if (const quint32 result = resolve(aPath, path); result != RfsError::Ok)
        return result;
    return RfsSys::makePath(path);
}

quint32 TpsnxServerRFSPlugin::RemoveDirectory(const QString& aPath)
{
    log(u"Remove Directory: %1"_s.arg(aPath));
    QString path;
    if (const quint32 result = resolve(aPath, path); result != RfsError::Ok)
        return result;
    // ENOTDIR, a name that is not a folder, has a result of its own. rmdir() removes only empty
    // folders, so contents are never deleted along with one.
    if (::rmdir(nativePath(path).constData()) != 0)
        return errno == ENOTDIR ? RfsError::Directory : RfsSys::errorFromErrno(errno, path);
    return RfsError::Ok;
}

quint32 TpsnxServerRFSPlugin::GetFileAttributes(const QString& aPath, qint32& aAttributes,
                                                qint32& aTime)
{
    log(u"Get File Attributes Path: %1"_s.arg(aPath));
    QString path;
    if (const quint32 result = resolve(aPath, path); result != RfsError::Ok)
        return result;
    if (const quint32 result = RfsSys::attributes(path, aAttributes); result != RfsError::Ok)
        return result;
    // If this fails, aAttributes has already been filled in; callers must go by the result.
    return RfsSys::modificationTime(path, aTime);
}

quint32 TpsnxServerRFSPlugin::SetFileAttributes(const QString& aPath, qint32 aAttributes,
                                                qint32 aTime)
{
    log(u"Set File Attributes: %1"_s.arg(aPath));
    QString path;
    if (const quint32 result = resolve(aPath, path); result != RfsError::Ok)
        return result;
    qint32 current = 0;
    if (const quint32 result = RfsSys::attributes(path, current); result != RfsError::Ok)
        return result;
    const bool wasReadOnly = (current & RfsAttr::ReadOnly) != 0;
    // The attribute comes off before the time is changed and, where wanted, goes back on below;
    // that is why the steps after this do not return early.
    if (wasReadOnly) {
        if (const quint32 result = RfsSys::setReadOnly(path, false); result != RfsError::Ok)
            return result;
    }
    quint32 result = RfsError::Ok;
    // -1 leaves the time as it is.
    if (aTime != -1) {
        QDateTime time;
        result = RfsSys::unpackDosTime(aTime, time) ? RfsSys::setModificationTime(path, time)
                                                    : RfsError::InvalidParameter;
    }
    // -1 or a failure keeps the read-only attribute as it was.
    const bool readOnly = (aAttributes == -1 || result != RfsError::Ok)
                              ? wasReadOnly
                              : (aAttributes & RfsAttr::ReadOnly) != 0;
    // Nothing to do when false, as the attribute is already off by now. For a read-only file with
    // an invalid time, result is InvalidParameter and wasReadOnly puts the attribute back.
    if (readOnly) {
        const quint32 restored = RfsSys::setReadOnly(path, true);
        // The first error is the one reported; a failed restore shows only if all went well
        // before.
        if (result == RfsError::Ok)
            result = restored;
    }
    return result;
}
