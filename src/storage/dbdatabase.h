#pragma once

#include "fieldtype.h"
#include "tabledef.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

// One row of a query as it is read, its columns taken straight from the engine (the
// embedded engine's statement, or the server's query); valid only inside the call it is
// handed to. Each value reads as the QVariant the engine holds would convert.
class TDbRow
{
public:
    int columnCount() const;
    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // Whether the column's text is `text`, compared in place.
    bool textIs(int column, QStringView text) const;
    QByteArray bytes(int column) const;
    // As FromSqlValue(type, …) makes the engine's value.
    QVariant value(int column, TFieldType type) const;
    // The engine's value as it holds it (text of the embedded engine as UTF-8 bytes).
    QVariant stored(int column) const;

private:
    friend class TDbDatabase;
    struct sqlite3_value* column(int column) const;
    struct sqlite3_stmt* FStatement = nullptr;
    QSqlQuery* FQuery = nullptr;
};

// One connection to the certificate database: the embedded SQLite file or a shared
// PostgreSQL server. Keeps the data dictionary (table definitions with engine type names
// and named indexes) beside the tables. Failures are results with a text in lastError().
class TDbDatabase
{
public:
    ~TDbDatabase();
    TDbDatabase(const TDbDatabase&) = delete;
    TDbDatabase& operator=(const TDbDatabase&) = delete;

    // The embedded engine: one database file, created when missing.
    static std::unique_ptr<TDbDatabase> OpenSqlite(const QString& fileName, QString* error);
    // A PostgreSQL server named by a libpq connection string ("host=… dbname=…") or a
    // service name; credentials come from libpq's own files. A server that does not answer
    // within connectTimeout seconds fails the open (unless the connection names its own
    // limit; 0 waits as long as libpq does).
    static std::unique_ptr<TDbDatabase> OpenPostgres(const QString& connection, QString* error,
                                                     int connectTimeout = DefaultConnectTimeout);
    static constexpr int DefaultConnectTimeout = 5;

    TEngine engine() const { return FEngine; }
    QSqlDatabase sql() const;
    QString lastError() const { return FLastError; }

    QStringList tableNames();
    bool tableExists(const QString& table);
    std::optional<TTableDef> tableDef(const QString& table);
    bool createTable(const TTableDef& def);
    bool dropTable(const QString& table);

    // A statement prepared once for this connection and kept; the caller binds, runs and
    // finishes it. None when it does not prepare (lastError() tells why).
    QSqlQuery* cachedQuery(const QString& sql);
    // Runs a query and collects its rows, each value as the engine holds it (text of the
    // embedded engine as UTF-8 bytes). The embedded engine is read through its own handle:
    // rows are read all day long and this is the program's hottest path.
    bool selectRows(const QString& sql, const QVariantList& values, QList<QVariantList>& rows);
    // Runs a query and hands each row to `row` as it is read, without copying its values
    // first. `row` must not run the same statement again. False (with lastError()) when the
    // query fails; rows handed over before a failure stay handed over.
    bool readRows(const QString& sql, const QVariantList& values,
                  const std::function<void(const TDbRow&)>& row);
    // The first value of the first row; none when the query fails or finds nothing.
    std::optional<QVariant> selectValue(const QString& sql, const QVariantList& values);
    // Forgets kept statements and table definitions after the structure changed.
    void forgetDefinitions();

    // Runs one statement with bound values; false with lastError() on failure.
    bool exec(const QString& sql, const QVariantList& values = {});

    // Record locks of this session: a record being edited here is reported locked to every
    // other session until unlocked or until this session ends.
    bool lockRecord(const QString& table, qint64 key);
    void unlockRecord(const QString& table, qint64 key);
    bool isLockedByOther(const QString& table, qint64 key);

    bool beginTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const { return FTransactionDepth > 0; }

    // A name quoted for SQL; names are stored lower-case so they match ignoring case.
    static QString quoted(const QString& name);
    // An INSERT on the embedded engine that gives the new row's record reference to the
    // `numbered` columns in the statement itself, as the auto-increment trigger would, so the
    // row is written once. Binds: the other columns' values in order, then the table's name.
    // All names come quoted.
    static QString numberedInsertSql(const QString& table, const QStringList& numbered,
                                     const QStringList& columns);
    // The SQL name of a table's named index.
    static QString indexName(const TTableDef& def, const QString& index);

    // Gives a table a new definition: fields added or converted by name (never dropped),
    // indexes replaced. A backup of the table is kept until the new table stands; the old
    // table stays as it was when anything fails.
    bool restructureTable(const TTableDef& newDef);
    // True when the table's rows can be read.
    bool tableOpens(const QString& table);

    void setError(const QString& error) { FLastError = error; }

private:
    TDbDatabase(TEngine engine, QString connectionName);
    bool prepareDictionary();
    bool refuseQuotedStrings();
    bool createTableObjects(const TTableDef& def);
    bool dropTableObjects(const TTableDef& def);
    bool createIndex(const TTableDef& def, const TIndexDef& index);
    static QString autoIncTrigger(const TTableDef& def, const TFieldDef& field);
    bool storeDef(const TTableDef& def);
    bool resetSequences(const TTableDef& def);
    QString convertedColumn(const TFieldDef& from, const TFieldDef& to) const;
    QString columnSql(const TFieldDef& field) const;

    TEngine FEngine;
    QString FConnectionName;
    QString FLastError;
    int FTransactionDepth = 0;
    quint64 FSession;
    QHash<QString, std::shared_ptr<QSqlQuery>> FQueries;
    QHash<QString, TTableDef> FDefinitions; // by lower-case table name
    QHash<QString, struct sqlite3_stmt*> FStatements;
    struct sqlite3* FHandle = nullptr;
    void finalizeStatements();
    QString FLockScope; // the embedded database file
};

// Rolls back unless committed.
class TDbTransaction
{
public:
    explicit TDbTransaction(TDbDatabase& db) : FDb(db), FActive(db.beginTransaction()) {}
    ~TDbTransaction()
    {
        if (FActive)
            FDb.rollback();
    }
    TDbTransaction(const TDbTransaction&) = delete;
    TDbTransaction& operator=(const TDbTransaction&) = delete;

    bool isActive() const { return FActive; }
    bool commit()
    {
        if (!FActive)
            return false;
        FActive = false;
        return FDb.commit();
    }

private:
    TDbDatabase& FDb;
    bool FActive;
};
