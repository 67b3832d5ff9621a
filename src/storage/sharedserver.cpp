/*
 * Lets a server publish its address in a database table and lets clients find it there, and
 * defines the datagrams by which servers are discovered on the network. RegisterSharedServer
 * replaces the server's own row, and FindSharedServer returns the row started last. The token is
 * stored as hex text by the one and decoded by the other, so both must change together, as must
 * DiscoveryReply and ParseDiscoveryReply.
 */
#include "sharedserver.h"

#include "dbdatabase.h"
#include "dbquery.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QByteArray RequestMagic = "PLEMO-DISCOVER\n1";
const QByteArray ReplyMagic = "PLEMO-SERVER\n1\n";
constexpr qsizetype MaxReply = 2048;
} // namespace

bool RegisterSharedServer(TDbDatabase& db, const TSharedServerEntry& entry, QString* error)
{
    TDbTransaction transaction(db);
    // The chain stops at the first failure, before the commit. ALTER TABLE is needed because
    // CREATE TABLE IF NOT EXISTS leaves an existing table without the column. Deleting and
    // inserting, rather than updating, gives started a new time, which makes this server the
    // newest.
    const bool done =
        db.exec(u"CREATE TABLE IF NOT EXISTS nx_rfs_servers (name text PRIMARY KEY, "
                "host text NOT NULL, port integer NOT NULL, token text NOT NULL, "
                "folder text NOT NULL, started timestamp NOT NULL DEFAULT now(), "
                "fingerprint text NOT NULL DEFAULT '')"_s) &&
        db.exec(u"ALTER TABLE nx_rfs_servers ADD COLUMN IF NOT EXISTS "
                "fingerprint text NOT NULL DEFAULT ''"_s) &&
        db.exec(u"DELETE FROM nx_rfs_servers WHERE name = ?"_s, {entry.name}) &&
        db.exec(u"INSERT INTO nx_rfs_servers (name, host, port, token, folder, fingerprint) "
                "VALUES (?, ?, ?, ?, ?, ?)"_s,
                {entry.name, entry.host, int(entry.port), QString::fromLatin1(entry.token.toHex()),
                 entry.folder, entry.fingerprint}) &&
        transaction.commit();
    if (!done && error)
        *error = db.lastError();
    return done;
}

std::optional<TSharedServerEntry> FindSharedServer(TDbDatabase& db)
{
    if (db.engine() != TEngine::PostgreSQL)
        return std::nullopt;
    {
        TDbQuery exists(db);
        // to_regclass gives null for a table that does not exist, where selecting from it would be
        // an error.
        if (!exists.exec(u"SELECT to_regclass('nx_rfs_servers') IS NOT NULL AS found"_s, {}) ||
            !exists.next() || !exists.value(u"found"_s).toBool())
            return std::nullopt;
    }
    // The row as JSON: a table of an older server has no fingerprint, and its channel is
    // then refused rather than the query failing.
    TDbQuery query(db);
    if (!query.exec(u"SELECT name, host, port, token, folder, "
                    "coalesce(to_jsonb(s) ->> 'fingerprint', '') AS fingerprint "
                    "FROM nx_rfs_servers s ORDER BY started DESC LIMIT 1"_s,
                    {}) ||
        !query.next())
        return std::nullopt;
    TSharedServerEntry entry{query.value(u"name"_s).toString(),
                             query.value(u"host"_s).toString(),
                             quint16(query.value(u"port"_s).toUInt()),
                             QByteArray::fromHex(query.value(u"token"_s).toString().toLatin1()),
                             query.value(u"folder"_s).toString(),
                             query.value(u"fingerprint"_s).toString()};
    return entry;
}

QByteArray DiscoveryRequest()
{
    return RequestMagic;
}

QByteArray DiscoveryReply(const QString& name, const QString& clientConnection)
{
    // ReplyMagic ends with a line break, so the name and the connection string each take one line
    // after it.
    return ReplyMagic + name.toUtf8() + '\n' + clientConnection.toUtf8();
}

bool ParseDiscoveryReply(const QByteArray& datagram, QString& name, QString& connection)
{
    if (datagram.size() > MaxReply || !datagram.startsWith(ReplyMagic))
        return false;
    const QList<QByteArray> lines = datagram.mid(ReplyMagic.size()).split('\n');
    // Exactly two lines must remain, so a line break inside the name makes three and the reply is
    // refused. An empty name passes, an empty connection string does not; on refusal both outputs
    // keep their values.
    if (lines.size() != 2 || lines[1].trimmed().isEmpty())
        return false;
    name = QString::fromUtf8(lines[0]).trimmed();
    connection = QString::fromUtf8(lines[1]).trimmed();
    return true;
}
