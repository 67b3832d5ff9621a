/*
 * Runs one SQLite or PostgreSQL connection and keeps a dictionary table in it that holds each
 * table's definition as XML. Opening sets up the connection and creates the dictionary; after
 * that, structure changes write the tables and their dictionary entries in one transaction, and
 * lookups go through the dictionary rather than the engine's catalogue. Prepared queries and
 * parsed definitions are cached per connection, so a structure change has to drop them.
 * Transactions are counted, so nested ones share a single engine transaction. Record locks are
 * kept per session, by RecordLocks for SQLite and by advisory locks for PostgreSQL.
 */
#include "dbdatabase.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "recordlocks.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Dictionary = u"nx_dictionary"_s;

// A table definition from the dictionary, refused unless every name in it is a plain SQL
// name (and the entry is filed under its own table), since these names become SQL text.
std::optional<TTableDef> dictionaryEntry(const QString& table, const QString& xml)
{
    auto def = TTableDef::fromXml(xml);
    if (!def || !def->validate().isEmpty() || def->name.compare(table, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return def;
}

// Qt keeps connections in a process-wide registry by name, and adding a name twice replaces the
// first connection, so each object needs its own. Relaxed ordering is enough because only the
// uniqueness of the number matters.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return u"plemo-db-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TDbDatabase::TDbDatabase(TEngine engine, QString connectionName)
    : FEngine(engine), FConnectionName(std::move(connectionName))
{
    static QAtomicInteger<quint64> sessions;
    // Session numbers start at 1 and are not reused while the program runs, so a lock can be told
    // apart from one held by an earlier connection.
    FSession = sessions.fetchAndAddRelaxed(1) + 1;
}

TDbDatabase::~TDbDatabase()
{
    // Embedded locks are held under the session number rather than by the database file, so
    // closing the connection would not release them.
    RecordLocks::releaseSession(FSession);
    // Statements first: the connection cannot close under them.
    FQueries.clear();
    finalizeStatements();
    {
        // The inner block ends the life of this handle before removeDatabase(), which expects no
        // QSqlDatabase copy of the connection to be in use.
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        if (db.isOpen()) {
            // One pass is enough at any depth, since rollback() sets the depth to 0.
            while (FTransactionDepth > 0)
                rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

QSqlDatabase TDbDatabase::sql() const
{
    // The false keeps the lookup from opening a closed connection as a side effect.
    return QSqlDatabase::database(FConnectionName, false);
}

std::unique_ptr<TDbDatabase> TDbDatabase::OpenSqlite(const QString& fileName, QString* error)
{
    // Created before the connection so that every failing return below also removes the connection
    // through the destructor. The local db is declared later and therefore destroyed first,
    // leaving no copy in use by then.
    std::unique_ptr<TDbDatabase> result(new TDbDatabase(TEngine::SQLite, nextConnectionName()));
    QDir().mkpath(QFileInfo(fileName).path());
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, result->FConnectionName);
    db.setDatabaseName(fileName);
    // In milliseconds: a statement that meets another connection's lock on the file waits up to 10
    // seconds before it fails.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    // The absolute path makes connections that name the same file by different relative paths
    // share one lock scope.
    result->FLockScope = QFileInfo(fileName).absoluteFilePath();
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return nullptr;
    }
    // With write-ahead logging readers and a writer do not block each other. In that mode NORMAL
    // syncs less often: a power cut may lose the latest commits but does not damage the file.
    if (!result->refuseQuotedStrings() || !result->exec(u"PRAGMA journal_mode=WAL"_s) ||
        !result->exec(u"PRAGMA synchronous=NORMAL"_s) || !result->prepareDictionary()) {
        if (error)
            *error = result->lastError();
        return nullptr;
    }
    return result;
}

std::unique_ptr<TDbDatabase> TDbDatabase::OpenPostgres(const QString& connection, QString* error,
                                                       int connectTimeout)
{
    std::unique_ptr<TDbDatabase> result(new TDbDatabase(TEngine::PostgreSQL, nextConnectionName()));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, result->FConnectionName);
    // The driver hands its options to libpq as they are; a bare word names a service.
    QString options =
        connection.contains(u'=') ? connection.trimmed() : u"service="_s + connection.trimmed();
    // Without a limit a host that takes the connection and never answers holds the caller
    // for as long as the network does.
    if (connectTimeout > 0 && !options.contains(u"connect_timeout"_s))
        options += u" connect_timeout=%1"_s.arg(connectTimeout);
    // Qt separates connection options by semicolons. With the default limit, "certs" becomes
    // "service=certs;connect_timeout=5", and "host=a dbname=b" becomes
    // "host=a;dbname=b;connect_timeout=5".
    db.setConnectOptions(options.replace(u' ', u';'));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return nullptr;
    }
    // Silences notices, such as the one the server sends whenever CREATE TABLE IF NOT EXISTS finds
    // the dictionary already there.
    if (!result->exec(u"SET client_min_messages TO warning"_s) || !result->prepareDictionary()) {
        if (error)
            *error = result->lastError();
        return nullptr;
    }
    return result;
}

// PostgreSQL matches quoted names by exact case, so all SQL has to take its table and field names
// through here: Cert and CERT both become "cert".
QString TDbDatabase::quoted(const QString& name)
{
    // A quote inside a name is doubled, so no name can end the identifier early.
    return u'"' + name.toLower().replace(u'"', u"\"\""_s) + u'"';
}

// With one numbered column id and one other column name, the statement inserts (_refnr, id, name)
// from SELECT n, n, ?. If the sequence stands at 7 and the highest stored reference is 9, n is 10;
// if the sequence is at 12 because later rows were deleted, n is 13, so a deleted row's number is
// not given out again. An empty table without a sequence entry starts at 1.
QString TDbDatabase::numberedInsertSql(const QString& table, const QStringList& numbered,
                                       const QStringList& columns)
{
    // The reference a new row gets: past both the sequence and every row still stored.
    return u"INSERT INTO %1 (%2) SELECT %3 FROM (SELECT MAX(COALESCE((SELECT seq FROM "
           "sqlite_sequence WHERE name = ? COLLATE NOCASE), 0), COALESCE((SELECT MAX(_refnr) "
           "FROM %1), 0)) + 1 AS n)"_s.arg(
               table, (QStringList{u"_refnr"_s} + numbered + columns).join(u", "_s),
               (QStringList(numbered.size() + 1, u"n"_s) + QStringList(columns.size(), u"?"_s))
                   .join(u", "_s));
}

// FLastError is written only on failure and not cleared on success, so it means something only
// right after a false result.
bool TDbDatabase::exec(const QString& sqlText, const QVariantList& values)
{
    QSqlQuery query(sql());
    // Statements without values run directly: some (SET, DDL) cannot be prepared.
    if (values.isEmpty()) {
        if (query.exec(sqlText))
            return true;
        FLastError = query.lastError().text();
        return false;
    }
    if (!query.prepare(sqlText)) {
        FLastError = query.lastError().text();
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        FLastError = query.lastError().text();
        return false;
    }
    return true;
}

bool TDbDatabase::prepareDictionary()
{
    return exec(u"CREATE TABLE IF NOT EXISTS %1 (table_name TEXT PRIMARY KEY, "
                "definition TEXT NOT NULL)"_s.arg(Dictionary));
}

// Entries that dictionaryEntry() refuses are left out without an error. An empty list can
// therefore also mean that the query failed, in which case lastError() is set.
QStringList TDbDatabase::tableNames()
{
    QStringList names;
    QSqlQuery query(sql());
    if (!query.exec(
            u"SELECT table_name, definition FROM %1 ORDER BY table_name"_s.arg(Dictionary))) {
        FLastError = query.lastError().text();
        return names;
    }
    while (query.next()) {
        if (const auto def = dictionaryEntry(query.value(0).toString(), query.value(1).toString()))
            names << def->name;
    }
    return names;
}

// The query stays owned by FQueries. The pointer is good only until the cache is emptied, which
// happens in forgetDefinitions() or when a new statement arrives while 256 are kept, so don't hold
// it across another call of this method. Statements that fail to prepare are not kept and are
// tried again next time.
QSqlQuery* TDbDatabase::cachedQuery(const QString& sqlText)
{
    if (const auto it = FQueries.constFind(sqlText); it != FQueries.cend())
        return it->get();
    if (FQueries.size() >= 256)
        FQueries.clear();
    auto query = std::make_shared<QSqlQuery>(sql());
    // Rows are read once from first to last, which spares the driver from buffering those already
    // passed.
    query->setForwardOnly(true);
    if (!query->prepare(sqlText)) {
        FLastError = query->lastError().text();
        return nullptr;
    }
    FQueries.insert(sqlText, query);
    return query.get();
}

// Kept statements were prepared against the old structure, and on SQLite one that is still being
// read can make a DROP TABLE fail as locked. For that reason they are dropped along with the
// definitions.
void TDbDatabase::forgetDefinitions()
{
    FQueries.clear();
    FDefinitions.clear();
    finalizeStatements();
}

// Answers from the cache when it can. Only good definitions are cached, so a missing or damaged
// table is looked up again on each call, and lastError() tells the two cases apart.
std::optional<TTableDef> TDbDatabase::tableDef(const QString& table)
{
    if (const auto it = FDefinitions.constFind(table.toLower()); it != FDefinitions.cend())
        return *it;
    QSqlQuery query(sql());
    query.prepare(u"SELECT definition FROM %1 WHERE table_name = ?"_s.arg(Dictionary));
    query.addBindValue(table.toLower());
    if (!query.exec()) {
        FLastError = query.lastError().text();
        return std::nullopt;
    }
    if (!query.next()) {
        FLastError = u"table %1 does not exist"_s.arg(table);
        return std::nullopt;
    }
    auto def = dictionaryEntry(table, query.value(0).toString());
    if (!def)
        FLastError = u"the dictionary entry of %1 is damaged"_s.arg(table);
    else
        FDefinitions.insert(table.toLower(), *def);
    return def;
}

// A failed query also reads as false, as does a name that is not a plain SQL name; the latter
// never reaches the database.
bool TDbDatabase::tableExists(const QString& table)
{
    if (!IsSqlName(table))
        return false;
    QSqlQuery query(sql());
    query.prepare(u"SELECT 1 FROM %1 WHERE table_name = ?"_s.arg(Dictionary));
    query.addBindValue(table.toLower());
    return query.exec() && query.next();
}

QString TDbDatabase::columnSql(const TFieldDef& field) const
{
    QString column = quoted(field.name) + u' ' + SqlColumnType(FEngine, field.type);
    // On SQLite the matching uniqueness comes from the separate index that createTableObjects()
    // makes.
    if (field.type == TFieldType::AutoInc && FEngine == TEngine::PostgreSQL)
        column += u" UNIQUE"_s;
    return column;
}

// Validation comes first because the definition's names become part of the SQL text. If a later
// step fails, the transaction object rolls back on return, so no table is left without its
// dictionary entry.
bool TDbDatabase::createTable(const TTableDef& def)
{
    if (const QString problem = def.validate(); !problem.isEmpty()) {
        FLastError = problem;
        return false;
    }
    if (tableExists(def.name)) {
        FLastError = u"table %1 already exists"_s.arg(def.name);
        return false;
    }
    TDbTransaction transaction(*this);
    return createTableObjects(def) && storeDef(def) && transaction.commit();
}

QString TDbDatabase::autoIncTrigger(const TTableDef& def, const TFieldDef& field)
{
    return quoted(u"autoinc_"_s + def.name + u'_' + field.name);
}

QString TDbDatabase::indexName(const TTableDef& def, const QString& index)
{
    return quoted(u"ix_"_s + def.name + u'_' + index);
}

bool TDbDatabase::createTableObjects(const TTableDef& def)
{
    // Every table carries a hidden record reference: the row's identity for cursors.
    QStringList columns = {FEngine == TEngine::SQLite
                               ? u"_refnr INTEGER PRIMARY KEY AUTOINCREMENT"_s
                               : u"_refnr bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"_s};
    for (const TFieldDef& field : def.fields)
        columns << columnSql(field);
    if (!exec(u"CREATE TABLE %1 (%2)"_s.arg(quoted(def.name), columns.join(u", "_s))))
        return false;
    for (const TFieldDef& field : def.fields) {
        // The embedded engine numbers auto-increment fields from the record reference.
        if (field.type != TFieldType::AutoInc || FEngine != TEngine::SQLite)
            continue;
        const QString table = quoted(def.name);
        const QString column = quoted(field.name);
        // The trigger acts only when the insert left the field null, so an explicit number is
        // kept. A row stored with _refnr 12 and no number gets 12. For a table cert with field nr
        // the objects are named autoinc_cert_nr and ix_cert_ai_nr.
        if (!exec(u"CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NULL BEGIN "
                  "UPDATE %2 SET %3 = NEW._refnr WHERE _refnr = NEW._refnr; END"_s.arg(
                      autoIncTrigger(def, field), table, column)) ||
            !exec(u"CREATE UNIQUE INDEX %1 ON %2 (%3)"_s.arg(indexName(def, u"ai_"_s + field.name),
                                                             table, column)))
            return false;
    }
    for (const TIndexDef& index : def.indexes) {
        if (!createIndex(def, index))
            return false;
    }
    return true;
}

// Leaves the table itself in place. Index and trigger names are not private to a table, so another
// table could not take these names while the objects exist. IF EXISTS lets the call succeed when
// some are already gone.
bool TDbDatabase::dropTableObjects(const TTableDef& def)
{
    for (const TFieldDef& field : def.fields) {
        if (field.type != TFieldType::AutoInc || FEngine != TEngine::SQLite)
            continue;
        if (!exec(u"DROP TRIGGER IF EXISTS %1"_s.arg(autoIncTrigger(def, field))) ||
            !exec(u"DROP INDEX IF EXISTS %1"_s.arg(indexName(def, u"ai_"_s + field.name))))
            return false;
    }
    for (const TIndexDef& index : def.indexes) {
        if (!index.isRecordReference() &&
            !exec(u"DROP INDEX IF EXISTS %1"_s.arg(indexName(def, index.name))))
            return false;
    }
    return true;
}

// Every kind of index except idAll is made unique. A filter is appended as it stands and makes the
// index partial, so it has to be a valid SQL condition, and uniqueness then holds only among the
// rows that meet it.
bool TDbDatabase::createIndex(const TTableDef& def, const TIndexDef& index)
{
    if (index.isRecordReference())
        return true; // the record reference is always there
    QStringList columns;
    for (const QString& field : index.fields)
        columns << quoted(field);
    QString sqlText = u"CREATE %1INDEX %2 ON %3 (%4)"_s.arg(
        index.dups == TIndexDups::idAll ? QString() : u"UNIQUE "_s, indexName(def, index.name),
        quoted(def.name), columns.join(u", "_s));
    if (!index.filter.isEmpty())
        sqlText += u" WHERE "_s + index.filter;
    return exec(sqlText);
}

// Replaces the entry by deleting and inserting it, which serves new and existing tables alike.
// Call it inside a transaction, or a failed insert would leave the table without an entry.
bool TDbDatabase::storeDef(const TTableDef& def)
{
    forgetDefinitions();
    if (!exec(u"DELETE FROM %1 WHERE table_name = ?"_s.arg(Dictionary), {def.name.toLower()}))
        return false;
    return exec(u"INSERT INTO %1 (table_name, definition) VALUES (?, ?)"_s.arg(Dictionary),
                {def.name.toLower(), def.toXml()});
}

bool TDbDatabase::dropTable(const QString& table)
{
    if (!tableExists(table)) {
        FLastError = u"table %1 does not exist"_s.arg(table);
        return false;
    }
    // Done before the DROP so that no kept statement is still reading the table. Its indexes and
    // triggers need no separate step, as the engine removes them with the table.
    forgetDefinitions();
    TDbTransaction transaction(*this);
    return exec(u"DROP TABLE %1"_s.arg(quoted(table))) &&
           exec(u"DELETE FROM %1 WHERE table_name = ?"_s.arg(Dictionary), {table.toLower()}) &&
           transaction.commit();
}

// Nested calls join the outer transaction, so an operation that takes a transaction can
// run inside a caller's.
bool TDbDatabase::beginTransaction()
{
    // Only the outermost call starts a transaction in the engine; inner calls just raise the
    // depth.
    if (FTransactionDepth == 0 && !sql().transaction()) {
        FLastError = sql().lastError().text();
        return false;
    }
    ++FTransactionDepth;
    return true;
}

// At depth 2 the inner commit lowers the depth to 1 and returns true with nothing made permanent
// yet; only the step to 0 commits. After an inner rollback the depth is already 0, so the outer
// commit returns false.
bool TDbDatabase::commit()
{
    if (FTransactionDepth == 0)
        return false;
    if (--FTransactionDepth > 0)
        return true;
    if (!sql().commit()) {
        FLastError = sql().lastError().text();
        // A failed commit can leave the engine's transaction open while the depth already says 0.
        // Rolling back brings the two into line, and the error text is taken first.
        sql().rollback();
        return false;
    }
    return true;
}

// Undoes the whole engine transaction whatever the depth, including the work of outer callers.
// Their own later rollback then finds depth 0 and does nothing.
bool TDbDatabase::rollback()
{
    if (FTransactionDepth == 0)
        return false;
    // Definitions read inside the transaction may be undone with it.
    FDefinitions.clear();
    FTransactionDepth = 0;
    return sql().rollback();
}

bool TDbDatabase::lockRecord(const QString& table, qint64 key)
{
    if (FEngine == TEngine::SQLite)
        return RecordLocks::tryLockEmbedded(FLockScope, FSession, table, key);
    // Advisory locks are re-entrant per session; one lock per record is enough.
    if (!isLockedByOther(table, key)) {
        // PostgreSQL counts repeated locks by one session and wants as many unlocks. Finding the
        // lock already held returns true without raising that count, so a single unlockRecord()
        // frees the record.
        QSqlQuery held(sql());
        held.prepare(u"SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = "
                     "pg_backend_pid() AND classid = ? AND objid = ? AND objsubid = 2"_s);
        // pg_locks shows both key halves as unsigned numbers, so a signed key of -1 has to be
        // looked up as 4294967295. The objsubid of 2 marks locks taken with two 32-bit keys.
        held.addBindValue(qint64(quint32(RecordLocks::tableKey(table))));
        held.addBindValue(qint64(quint32(key)));
        if (held.exec() && held.next())
            return true;
    }
    QSqlQuery query(sql());
    query.prepare(u"SELECT pg_try_advisory_lock(?, ?)"_s);
    query.addBindValue(RecordLocks::tableKey(table));
    query.addBindValue(qint32(key));
    return query.exec() && query.next() && query.value(0).toBool();
}

void TDbDatabase::unlockRecord(const QString& table, qint64 key)
{
    if (FEngine == TEngine::SQLite) {
        RecordLocks::unlockEmbedded(FLockScope, FSession, table, key);
        return;
    }
    QSqlQuery query(sql());
    // These locks belong to the session, not the transaction: a rollback does not release them,
    // but the end of the connection does.
    query.prepare(u"SELECT pg_advisory_unlock(?, ?)"_s);
    query.addBindValue(RecordLocks::tableKey(table));
    query.addBindValue(qint32(key));
    query.exec();
}

bool TDbDatabase::isLockedByOther(const QString& table, qint64 key)
{
    if (FEngine == TEngine::SQLite)
        return RecordLocks::lockedByOtherEmbedded(FLockScope, FSession, table, key);
    QSqlQuery query(sql());
    // The granted condition leaves out sessions that are only waiting, and the database condition
    // is needed because pg_locks covers every database of the server. A failed query reads as not
    // locked.
    query.prepare(u"SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
                  "pid <> pg_backend_pid() AND classid = ? AND objid = ? AND objsubid = 2 AND "
                  "database = (SELECT oid FROM pg_database WHERE datname = current_database())"_s);
    query.addBindValue(qint64(quint32(RecordLocks::tableKey(table))));
    query.addBindValue(qint64(quint32(key)));
    return query.exec() && query.next();
}
