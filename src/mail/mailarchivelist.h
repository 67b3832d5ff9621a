#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class TDbDatabase;

// One row of the mail archive as its list shows it (without the file's bytes).
struct TMailArchiveRow
{
    int dir = 0;
    QDateTime fileTime;
    int corId = 0;
    QString fileName;
    QString description;
    int signState = 0; // TMailFileRecord::SignState
    QString signInfo;
};

// The records of one direction in file time order; none when the table cannot be read.
std::optional<QList<TMailArchiveRow>> ListMailFiles(TDbDatabase& database, int dir);
// The bytes of the record (dir, fileTime); none when it is gone.
std::optional<QByteArray> MailFileBytes(TDbDatabase& database, int dir, const QDateTime& fileTime);
// Keeps the signature state found for a record filed without one (the table gains the
// fields when it lacks them); false when it could not be stored.
bool SetMailFileSignature(TDbDatabase& database, int dir, const QDateTime& fileTime, int state,
                          const QString& info);
// Deletes the record (dir, fileTime); false when it could not be deleted.
bool DeleteMailFile(TDbDatabase& database, int dir, const QDateTime& fileTime);
