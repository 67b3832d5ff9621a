#pragma once

#include <QList>
#include <QString>

// One entry of a remote directory listing.
struct TnxRFSRemoteDirEntry
{
    qint32 Time = 0; // packed DOS date-time
    qint64 Size = 0;
    qint32 Attr = 0;
    QString FileName;

    bool operator==(const TnxRFSRemoteDirEntry&) const = default;
};

using TnxRFSRemoteDir = QList<TnxRFSRemoteDirEntry>;
