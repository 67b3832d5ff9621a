/*
 * Runs selects and returns their rows as lists of variants. With SQLite as the engine, it takes
 * the raw sqlite3 handle out of the Qt driver once, then binds, steps and resets prepared
 * statements directly; with another engine the same call goes through a cached QSqlQuery. Prepared
 * statements are kept in FStatements by their SQL text, so a repeated select skips the parsing.
 * selectValue is a thin layer over selectRows.
 */
#include "dbdatabase.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

// The embedded engine through its own handle: rows are read all day long, and this is the
// program's hottest path.

using namespace Qt::Literals::StringLiterals;

// SQLite reads a double-quoted name it does not know as a string: a column missing from a
// table would read back as its own name instead of failing. Turned off for this handle.
bool TDbDatabase::refuseQuotedStrings()
{
    const QVariant handle = sql().driver()->handle();
    // The type name has to match before the cast: the variant stores a sqlite3* by value, so
    // constData points at that pointer, and reading it is right for this type only.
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

// Has to run before the connection closes, since a live prepared statement keeps SQLite from fully
// closing the handle.
void TDbDatabase::finalizeStatements()
{
    for (sqlite3_stmt* statement : std::as_const(FStatements))
        sqlite3_finalize(statement);
    FStatements.clear();
}

namespace {

// Parameter indexes start at 1. Types without a case of their own go as text, so a QDate is bound
// as 2024-03-05. SQLITE_TRANSIENT makes SQLite copy the buffer, which here dies on return.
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
    // Text and blobs both come out as raw bytes; a caller needs the field's type to tell them
    // apart.
    default: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QByteArray(data, sqlite3_column_bytes(statement, column));
    }
    }
}

} // namespace

// Empty both when the select fails and when it finds no row; a NULL that was found gives an
// optional holding a null variant.
std::optional<QVariant> TDbDatabase::selectValue(const QString& sqlText, const QVariantList& values)
{
    QList<QVariantList> rows;
    if (!selectRows(sqlText, values, rows) || rows.isEmpty() || rows.first().isEmpty())
        return std::nullopt;
    return rows.first().first();
}

// After a failure part way, rows may hold what was read so far, so its content counts only when
// true is returned.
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
        // The new statement is not in the map yet and so survives: with 256 kept, those are all
        // dropped and the map starts again with this one.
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
    // A stepped statement has to be reset before it can be bound again. The reset alone keeps the
    // old bindings, and a later call with fewer values would reuse them.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}
