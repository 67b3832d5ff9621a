#include "dbdatabase.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "recordlocks.h"

#include <QSqlDriver>

#include <sqlite3.h>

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
    FSession = sessions.fetchAndAddRelaxed(1) + 1;
}

TDbDatabase::~TDbDatabase()
{
    RecordLocks::releaseSession(FSession);
    // Statements first: the connection cannot close under them.
    FQueries.clear();
    finalizeStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
        if (db.isOpen()) {
            while (FTransactionDepth > 0)
                rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(FConnectionName);
}

QSqlDatabase TDbDatabase::sql() const
{
    return QSqlDatabase::database(FConnectionName, false);
}

std::unique_ptr<TDbDatabase> TDbDatabase::OpenSqlite(const QString& fileName, QString* error)
{
    std::unique_ptr<TDbDatabase> result(new TDbDatabase(TEngine::SQLite, nextConnectionName()));
    QDir().mkpath(QFileInfo(fileName).path());
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, result->FConnectionName);
    db.setDatabaseName(fileName);
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    result->FLockScope = QFileInfo(fileName).absoluteFilePath();
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return nullptr;
    }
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
    db.setConnectOptions(options.replace(u' ', u';'));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return nullptr;
    }
    if (!result->exec(u"SET client_min_messages TO warning"_s) || !result->prepareDictionary()) {
        if (error)
            *error = result->lastError();
        return nullptr;
    }
    return result;
}

// SQLite reads a double-quoted name it does not know as a string: a column missing from a
// table would read back as its own name instead of failing. Turned off for this handle.
bool TDbDatabase::refuseQuotedStrings()
{
    const QVariant handle = sql().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !handle.isValid()) {
        FLastError = u"no handle of the embedded engine"_s;
        return false;
    }
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) != SQLITE_OK ||
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) != SQLITE_OK) {
        FLastError = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

QString TDbDatabase::quoted(const QString& name)
{
    // A quote inside a name is doubled, so no name can end the identifier early.
    return u'"' + name.toLower().replace(u'"', u"\"\""_s) + u'"';
}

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

QSqlQuery* TDbDatabase::cachedQuery(const QString& sqlText)
{
    if (const auto it = FQueries.constFind(sqlText); it != FQueries.cend())
        return it->get();
    if (FQueries.size() >= 256)
        FQueries.clear();
    auto query = std::make_shared<QSqlQuery>(sql());
    query->setForwardOnly(true);
    if (!query->prepare(sqlText)) {
        FLastError = query->lastError().text();
        return nullptr;
    }
    FQueries.insert(sqlText, query);
    return query.get();
}

void TDbDatabase::forgetDefinitions()
{
    FQueries.clear();
    FDefinitions.clear();
    finalizeStatements();
}

void TDbDatabase::finalizeStatements()
{
    for (sqlite3_stmt* statement : std::as_const(FStatements))
        sqlite3_finalize(statement);
    FStatements.clear();
}

namespace {

int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), quint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text64(statement, index, text.constData(), quint64(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

QVariant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return {};
    default: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QByteArray(data, sqlite3_column_bytes(statement, column));
    }
    }
}

} // namespace

std::optional<QVariant> TDbDatabase::selectValue(const QString& sqlText, const QVariantList& values)
{
    QList<QVariantList> rows;
    if (!selectRows(sqlText, values, rows) || rows.isEmpty() || rows.first().isEmpty())
        return std::nullopt;
    return rows.first().first();
}

bool TDbDatabase::selectRows(const QString& sqlText, const QVariantList& values,
                             QList<QVariantList>& rows)
{
    rows.clear();
    if (FEngine != TEngine::SQLite) {
        QSqlQuery* query = cachedQuery(sqlText);
        if (!query)
            return false;
        for (const QVariant& value : values)
            query->addBindValue(value);
        if (!query->exec()) {
            FLastError = query->lastError().text();
            query->finish();
            return false;
        }
        const int columns = query->record().count();
        while (query->next()) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << query->value(c);
            rows << std::move(row);
        }
        query->finish();
        return true;
    }
    if (!FHandle) {
        const QVariant handle = sql().driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !handle.isValid()) {
            FLastError = u"no handle of the embedded engine"_s;
            return false;
        }
        FHandle = *static_cast<sqlite3* const*>(handle.constData());
    }
    sqlite3_stmt* statement = FStatements.value(sqlText);
    if (!statement) {
        const QByteArray text = sqlText.toUtf8();
        if (sqlite3_prepare_v3(FHandle, text.constData(), int(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            FLastError = QString::fromUtf8(sqlite3_errmsg(FHandle));
            return false;
        }
        if (FStatements.size() >= 256)
            finalizeStatements();
        FStatements.insert(sqlText, statement);
    }
    for (int i = 0; i < values.size(); ++i)
        bindValue(statement, i + 1, values[i]);
    const int columns = sqlite3_column_count(statement);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << columnValue(statement, c);
        rows << std::move(row);
    }
    if (rc != SQLITE_DONE)
        FLastError = QString::fromUtf8(sqlite3_errmsg(FHandle));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}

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
    if (field.type == TFieldType::AutoInc && FEngine == TEngine::PostgreSQL)
        column += u" UNIQUE"_s;
    return column;
}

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
    if (FTransactionDepth == 0 && !sql().transaction()) {
        FLastError = sql().lastError().text();
        return false;
    }
    ++FTransactionDepth;
    return true;
}

bool TDbDatabase::commit()
{
    if (FTransactionDepth == 0)
        return false;
    if (--FTransactionDepth > 0)
        return true;
    if (!sql().commit()) {
        FLastError = sql().lastError().text();
        sql().rollback();
        return false;
    }
    return true;
}

bool TDbDatabase::rollback()
{
    if (FTransactionDepth == 0)
        return false;
    // Definitions read inside the transaction may be undone with it.
    FDefinitions.clear();
    FTransactionDepth = 0;
    return sql().rollback();
}

bool TDbDatabase::tableOpens(const QString& table)
{
    if (!tableExists(table))
        return false;
    QSqlQuery query(sql());
    return query.exec(u"SELECT count(*) FROM %1"_s.arg(quoted(table))) && query.next();
}

QString TDbDatabase::convertedColumn(const TFieldDef& from, const TFieldDef& to) const
{
    const QString column = quoted(from.name);
    if (from.type == to.type)
        return column;
    const bool numeric =
        IsIntegerType(to.type) || IsFloatType(to.type) || to.type == TFieldType::Currency;
    if (FEngine == TEngine::SQLite) {
        if (!numeric)
            return column;
        // Only text that reads back as the same number is kept.
        return u"CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 "
               "WHEN CAST(trim(%1) AS NUMERIC) || '' = trim(%1) THEN CAST(trim(%1) AS NUMERIC) "
               "END"_s.arg(column);
    }
    // Best fit: a value that does not convert becomes null instead of failing the change.
    const QString target = SqlColumnType(FEngine, to.type).section(u' ', 0, 0);
    if (IsStringType(to.type))
        return u"CAST(%1 AS text)"_s.arg(column);
    if (numeric) {
        return u"CASE WHEN CAST(%1 AS text) ~ '^\\s*-?[0-9]+([.][0-9]+)?\\s*$' "
               "THEN CAST(CAST(%1 AS text) AS numeric)::%2 END"_s.arg(column, target);
    }
    return u"NULL::%1"_s.arg(target);
}

bool TDbDatabase::restructureTable(const TTableDef& newDef)
{
    const auto oldDef = tableDef(newDef.name);
    if (!oldDef)
        return false;
    if (const QString problem = newDef.validate(); !problem.isEmpty()) {
        FLastError = problem;
        return false;
    }
    forgetDefinitions();
    const QString table = quoted(newDef.name);
    const QString backup = quoted(u"_bkp_"_s + newDef.name);
    const QString old = quoted(u"_old_"_s + newDef.name);
    exec(u"DROP TABLE IF EXISTS %1"_s.arg(backup));
    if (!exec(u"CREATE TABLE %1 AS SELECT * FROM %2"_s.arg(backup, table))) {
        FLastError = u"Не удалось создать резервную копию %1"_s.arg(newDef.name);
        return false;
    }

    QStringList targetColumns = {u"_refnr"_s};
    QStringList sourceColumns = {u"_refnr"_s};
    for (const TFieldDef& field : newDef.fields) {
        if (const TFieldDef* from = oldDef->field(field.name)) {
            targetColumns << quoted(field.name);
            sourceColumns << convertedColumn(*from, field);
        }
    }
    bool done = false;
    {
        TDbTransaction transaction(*this);
        done = dropTableObjects(*oldDef) &&
               exec(u"ALTER TABLE %1 RENAME TO %2"_s.arg(table, old)) &&
               createTableObjects(newDef) &&
               exec(u"INSERT INTO %1 (%2) %3 SELECT %4 FROM %5"_s.arg(
                   table, targetColumns.join(u", "_s),
                   FEngine == TEngine::PostgreSQL ? u"OVERRIDING SYSTEM VALUE"_s : QString(),
                   sourceColumns.join(u", "_s), old)) &&
               exec(u"DROP TABLE %1"_s.arg(old)) && resetSequences(newDef) && storeDef(newDef) &&
               transaction.commit();
    }
    // The transaction put everything back when it failed; the backup is only needed when
    // the table no longer opens.
    if (!done && !tableOpens(newDef.name)) {
        const QString error = FLastError;
        exec(u"DROP TABLE IF EXISTS %1"_s.arg(table));
        exec(u"ALTER TABLE %1 RENAME TO %2"_s.arg(backup, table));
        FLastError = error;
        return false;
    }
    exec(u"DROP TABLE IF EXISTS %1"_s.arg(backup));
    return done;
}

bool TDbDatabase::resetSequences(const TTableDef& def)
{
    if (FEngine != TEngine::PostgreSQL)
        return true;
    QStringList columns = {u"_refnr"_s};
    for (const TFieldDef& field : def.fields) {
        if (field.type == TFieldType::AutoInc)
            columns << field.name.toLower();
    }
    for (const QString& column : columns) {
        if (!exec(u"SELECT setval(pg_get_serial_sequence(?, ?), "
                  "COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)"_s.arg(quoted(column),
                                                                            quoted(def.name)),
                  {quoted(def.name), column}))
            return false;
    }
    return true;
}

bool TDbDatabase::lockRecord(const QString& table, qint64 key)
{
    if (FEngine == TEngine::SQLite)
        return RecordLocks::tryLockEmbedded(FLockScope, FSession, table, key);
    // Advisory locks are re-entrant per session; one lock per record is enough.
    if (!isLockedByOther(table, key)) {
        QSqlQuery held(sql());
        held.prepare(u"SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND pid = "
                     "pg_backend_pid() AND classid = ? AND objid = ? AND objsubid = 2"_s);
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
    query.prepare(u"SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND granted AND "
                  "pid <> pg_backend_pid() AND classid = ? AND objid = ? AND objsubid = 2 AND "
                  "database = (SELECT oid FROM pg_database WHERE datname = current_database())"_s);
    query.addBindValue(qint64(quint32(RecordLocks::tableKey(table))));
    query.addBindValue(qint64(quint32(key)));
    return query.exec() && query.next();
}
