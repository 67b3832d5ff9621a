/*
 * Runs one prepared, forward-only query on the connection of a TDbDatabase: prepare, bind in the
 * order of the question marks, exec, then next and value. A failed exec also leaves its text in
 * the database object.
 */
#include "dbquery.h"

#include <QSqlError>
#include <QSqlRecord>

TDbQuery::TDbQuery(TDbDatabase& database) : FDatabase(database), FQuery(database.sql())
{
    FQuery.setForwardOnly(true);
}

bool TDbQuery::prepare(const QString& sql)
{
    if (FQuery.prepare(sql))
        return true;
    FLastError = FQuery.lastError().text();
    return false;
}

void TDbQuery::bind(const QVariant& value)
{
    FQuery.addBindValue(value);
}

bool TDbQuery::exec()
{
    if (FQuery.exec())
        return true;
    FLastError = FQuery.lastError().text();
    FDatabase.setError(FLastError);
    return false;
}

bool TDbQuery::exec(const QString& sql, const QVariantList& values)
{
    if (!prepare(sql))
        return false;
    for (const QVariant& value : values)
        bind(value);
    return exec();
}

// An unknown column gives an invalid QVariant, which isNull() reports just like a stored null.
QVariant TDbQuery::value(const QString& column) const
{
    const int i = FQuery.record().indexOf(column);
    return i < 0 ? QVariant() : FQuery.value(i);
}
