#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

#include <memory>

// A file the server holds open for one session. Its handle is its identity in the list.
struct TpsnxActiveRFSItem
{
    quint32 FSessionId = 0;
    QString FFileName; // as resolved
    quint32 FMode = 0;
    std::unique_ptr<QFile> FFileStream;
    // One operation at a time on the file position.
    QMutex FLock;
};
