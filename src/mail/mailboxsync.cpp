#include "mailboxsync.h"

#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Threads syncing a batch, each given at least this many files.
constexpr int SyncThreads = 4;
constexpr qsizetype SyncsPerThread = 16;

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

// Opens path (read-only is enough for syncing on Linux) and syncs it.
bool SyncPath(const QByteArray& path, bool folder)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = (folder ? ::fsync(fd) : ::fdatasync(fd)) == 0;
    ::close(fd);
    return synced;
}

QString SystemError(const QString& what, const QByteArray& path)
{
    return u"%1 %2: %3"_s.arg(what, QString::fromLocal8Bit(path),
                              QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

TAttachmentBatch::~TAttachmentBatch()
{
    for (const Pending& file : std::as_const(FPending))
        ::unlink(file.temporary.constData());
}

bool TAttachmentBatch::add(const QString& path, const QByteArray& bytes)
{
    return add(path, [&bytes](int fd) { return WriteAll(fd, bytes); });
}

bool TAttachmentBatch::add(const QString& path, const std::function<bool(int fd)>& write)
{
    static std::atomic<unsigned> counter = 0;
    const QFileInfo info(path);
    const QByteArray folder = info.absolutePath().toLocal8Bit() + '/';
    QByteArray temporary;
    int fd = -1;
    // A name no one else uses in that folder: the program's id and a counter.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + ".plemo-" + QByteArray::number(::getpid()) + '-' +
                    QByteArray::number(counter++) + ".part";
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool written = write(fd);
    // Starts the write to disk now, so that the sync at commit finds it done.
    if (written)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.constData());
        return false;
    }
    FPending.append({temporary, info.absoluteFilePath().toLocal8Bit()});
    return true;
}

bool TAttachmentBatch::commit(QString* error)
{
    int failedErrno = 0;
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Syncs on several threads at once: ext4 then gathers them into fewer journal commits.
    const qsizetype count = FPending.size();
    const int threads =
        int(qMin<qsizetype>(SyncThreads, (count + SyncsPerThread - 1) / SyncsPerThread));
    std::atomic<qsizetype> next = 0;
    std::atomic<qsizetype> failed = count;
    const auto syncSome = [&] {
        for (qsizetype i = next++; i < count; i = next++) {
            if (!SyncPath(FPending.at(i).temporary, false)) {
                const int error = errno;
                qsizetype none = count;
                if (failed.compare_exchange_strong(none, i))
                    failedErrno = error;
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(syncSome);
        syncSome();
    }
    if (failed.load() < count) {
        errno = failedErrno;
        return fail(SystemError(u"Cannot write"_s, FPending.at(failed.load()).path));
    }
    QSet<QByteArray> folders;
    while (!FPending.isEmpty()) {
        const Pending file = FPending.takeFirst();
        if (::rename(file.temporary.constData(), file.path.constData()) != 0) {
            const QString text = SystemError(u"Cannot save"_s, file.path);
            ::unlink(file.temporary.constData());
            return fail(text);
        }
        folders.insert(file.path.left(file.path.lastIndexOf('/') + 1));
    }
    // The new names themselves are durable once their folders are synced.
    for (const QByteArray& folder : std::as_const(folders))
        if (!SyncPath(folder, true))
            return fail(SystemError(u"Cannot write"_s, folder));
    return true;
}
