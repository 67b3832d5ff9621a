#pragma once

#include <QString>

// "Being edited by another user": record locks held by a database session. On PostgreSQL
// they are advisory locks of the server session, so they die with it even when a client
// crashes; the embedded engine keeps its own table of locks in the process.
namespace RecordLocks {

// Process-wide lock table of the embedded engine, keyed by database file.
bool tryLockEmbedded(const QString& database, quint64 session, const QString& table, qint64 key);
void unlockEmbedded(const QString& database, quint64 session, const QString& table, qint64 key);
bool lockedByOtherEmbedded(const QString& database, quint64 session, const QString& table,
                           qint64 key);
void releaseSession(quint64 session);

// The first advisory-lock key of a table: a stable number from its name.
qint32 tableKey(const QString& table);

} // namespace RecordLocks
