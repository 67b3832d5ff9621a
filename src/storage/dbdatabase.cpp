#include "dbdatabase.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Dictionary = u"nx_dictionary"_s;

QString nextConnectionName()
{
    static QAtomicInt counter;
    return u"plemo-db-%1"_s.arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TDbDatabase::TDbDatabase(TEngine engine, QString connectionName)
    : FEngine(engine), FConnectionName(std::move(connectionName))
{
}

TDbDatabase::~TDbDatabase()
{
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
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return nullptr;
    }
    if (!result->exec(u"PRAGMA journal_mode=WAL"_s) || !result->exec(u"PRAGMA synchronous=NORMAL"_s) ||
        !result->prepareDictionary()) {
        if (error)
            *error = result->lastError();
        return nullptr;
    }
    return result;
}

std::unique_ptr<TDbDatabase> TDbDatabase::OpenPostgres(const QString& connection, QString* error)
{
    std::unique_ptr<TDbDatabase> result(
        new TDbDatabase(TEngine::PostgreSQL, nextConnectionName()));
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, result->FConnectionName);
    // The driver hands its options to libpq as they are; a bare word names a service.
    const QString options = connection.contains(u'=') ? connection.trimmed()
                                                      : u"service="_s + connection.trimmed();
    db.setConnectOptions(QString(options).replace(u' ', u';'));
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

QString TDbDatabase::quoted(const QString& name)
{
    return u'"' + name.toLower() + u'"';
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
    if (!query.exec(u"SELECT definition FROM %1 ORDER BY table_name"_s.arg(Dictionary))) {
        FLastError = query.lastError().text();
        return names;
    }
    while (query.next()) {
        if (const auto def = TTableDef::fromXml(query.value(0).toString()))
            names << def->name;
    }
    return names;
}

std::optional<TTableDef> TDbDatabase::tableDef(const QString& table)
{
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
    auto def = TTableDef::fromXml(query.value(0).toString());
    if (!def)
        FLastError = u"the dictionary entry of %1 is damaged"_s.arg(table);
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
    // Every table carries a hidden record reference: the row's identity for cursors.
    QStringList columns = {FEngine == TEngine::SQLite
                               ? u"_refnr INTEGER PRIMARY KEY AUTOINCREMENT"_s
                               : u"_refnr bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY"_s};
    for (const TFieldDef& field : def.fields)
        columns << columnSql(field);

    TDbTransaction transaction(*this);
    if (!exec(u"CREATE TABLE %1 (%2)"_s.arg(quoted(def.name), columns.join(u", "_s))))
        return false;
    for (const TFieldDef& field : def.fields) {
        // The embedded engine numbers auto-increment fields from the record reference.
        if (field.type != TFieldType::AutoInc || FEngine != TEngine::SQLite)
            continue;
        const QString table = quoted(def.name);
        const QString column = quoted(field.name);
        if (!exec(u"CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN NEW.%3 IS NULL BEGIN "
                  "UPDATE %2 SET %3 = NEW._refnr WHERE _refnr = NEW._refnr; END"_s
                      .arg(quoted(u"autoinc_"_s + def.name + u'_' + field.name), table, column)) ||
            !exec(u"CREATE UNIQUE INDEX %1 ON %2 (%3)"_s.arg(
                quoted(u"ai_"_s + def.name + u'_' + field.name), table, column)))
            return false;
    }
    for (const TIndexDef& index : def.indexes) {
        if (!createIndex(def, index))
            return false;
    }
    return storeDef(def) && transaction.commit();
}

bool TDbDatabase::createIndex(const TTableDef& def, const TIndexDef& index)
{
    if (index.isRecordReference())
        return true; // the record reference is always there
    QStringList columns;
    for (const QString& field : index.fields)
        columns << quoted(field);
    QString sqlText = u"CREATE %1INDEX %2 ON %3 (%4)"_s.arg(
        index.dups == TIndexDups::idAll ? QString() : u"UNIQUE "_s,
        quoted(u"ix_"_s + def.name + u'_' + index.name), quoted(def.name),
        columns.join(u", "_s));
    if (!index.filter.isEmpty())
        sqlText += u" WHERE "_s + index.filter;
    return exec(sqlText);
}

bool TDbDatabase::storeDef(const TTableDef& def)
{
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
    FTransactionDepth = 0;
    return sql().rollback();
}
