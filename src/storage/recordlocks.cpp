/*
 * Keeps a process-wide map from a record to the session that holds it, and computes a numeric key
 * for a table name. The map functions take the mutex for their whole body, so a test and the
 * change that follows it cannot be split by another thread. Table names are lower-cased first, so
 * Cert and cert share locks.
 */
#include "recordlocks.h"

#include <QHash>
#include <QMutex>

#include <zlib.h>

namespace {

struct LockKey
{
    QString database;
    QString table;
    qint64 key;
    friend bool operator==(const LockKey&, const LockKey&) = default;
};

size_t qHash(const LockKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.database, k.table, k.key);
}

QMutex mutex;
QHash<LockKey, quint64> owners;

} // namespace

namespace RecordLocks {

bool tryLockEmbedded(const QString& database, quint64 session, const QString& table, qint64 key)
{
    const QMutexLocker locker(&mutex);
    const LockKey k{database, table.toLower(), key};
    const auto it = owners.constFind(k);
    // The holder may lock again and gets true, but nothing is counted: a single unlock frees the
    // record.
    if (it != owners.cend())
        return it.value() == session;
    owners.insert(k, session);
    return true;
}

void unlockEmbedded(const QString& database, quint64 session, const QString& table, qint64 key)
{
    const QMutexLocker locker(&mutex);
    const LockKey k{database, table.toLower(), key};
    if (owners.value(k) == session)
        owners.remove(k);
}

bool lockedByOtherEmbedded(const QString& database, quint64 session, const QString& table,
                           qint64 key)
{
    const QMutexLocker locker(&mutex);
    const auto it = owners.constFind(LockKey{database, table.toLower(), key});
    return it != owners.cend() && it.value() != session;
}

void releaseSession(quint64 session)
{
    const QMutexLocker locker(&mutex);
    owners.removeIf([session](const auto& entry) { return entry.value() == session; });
}

qint32 tableKey(const QString& table)
{
    const QByteArray name = table.toLower().toUtf8();
    // A checksum above 2147483647 becomes negative, which a signed 32-bit key allows.
    return qint32(crc32(0, reinterpret_cast<const Bytef*>(name.constData()), uInt(name.size())));
}

} // namespace RecordLocks
