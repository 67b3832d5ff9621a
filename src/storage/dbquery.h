#pragma once

#include "dbdatabase.h"

#include <QSqlQuery>
#include <QVariant>

// A query on the certificate database with values bound by position ("?"), never built
// from user text. Columns are reached by name ignoring case.
class TDbQuery
{
public:
    explicit TDbQuery(TDbDatabase& database);

    bool prepare(const QString& sql);
    void bind(const QVariant& value);
    bool exec();
    bool exec(const QString& sql, const QVariantList& values);
    bool next() { return FQuery.next(); }

    QVariant value(const QString& column) const;
    bool isNull(const QString& column) const { return value(column).isNull(); }
    int rowsAffected() const { return FQuery.numRowsAffected(); }
    QString lastError() const { return FLastError; }

private:
    TDbDatabase& FDatabase;
    QSqlQuery FQuery;
    QString FLastError;
};
