#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Attachments of fetched messages made durable together: each file is written under a
// temporary name (its write-back started at once), and commit() syncs them all (on a few
// threads at once), renames each to its own name and syncs their folders. One batch of syncs
// instead of one per file, and still every file is on disk before commit() returns, so before
// its message leaves the server.
class TAttachmentBatch
{
public:
    TAttachmentBatch() = default;
    TAttachmentBatch(const TAttachmentBatch&) = delete;
    TAttachmentBatch& operator=(const TAttachmentBatch&) = delete;
    // Files added and not committed are removed.
    ~TAttachmentBatch();

    // Writes bytes for path (a file of that name is replaced at commit); false when the
    // temporary file cannot be written.
    bool add(const QString& path, const QByteArray& bytes);
    // The same with the bytes written by write into the open temporary file descriptor, so
    // that a large attachment is never held in memory.
    bool add(const QString& path, const std::function<bool(int fd)>& write);
    // False with error when a file could not be synced or renamed; the files of the batch
    // that were renamed before stay.
    bool commit(QString* error);

private:
    struct Pending
    {
        QByteArray temporary;
        QByteArray path;
    };
    QList<Pending> FPending;
};
