/*
 * Rebuilds a table to a new definition and carries its rows across. restructureTable first copies
 * the table to a _bkp_ table, then in one transaction renames the live table to _old_, creates the
 * new one, fills it with INSERT ... SELECT and drops the old one. convertedColumn supplies the
 * SELECT expression for each carried field, and resetSequences moves the PostgreSQL counters past
 * the copied numbers. After a failure tableOpens decides whether the backup has to take the
 * table's place.
 */
#include "dbdatabase.h"

#include "base/langtext.h"

#include <QSqlError>
#include <QSqlQuery>

// A table given a new definition: fields added or converted by name, indexes replaced, the
// old rows kept.

using namespace Qt::Literals::StringLiterals;

bool TDbDatabase::tableOpens(const QString& table)
{
    if (!tableExists(table))
        return false;
    // Counting makes the engine read the table itself, so a table that is listed but cannot be
    // read gives false too.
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
    // A SQLite column accepts values of any type, so only a numeric target needs a conversion.
    // Text '12.5' casts to 12.5, reads back the same and is kept, while '007' reads back as '7'
    // and becomes null.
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
    // Any other change of type on PostgreSQL, such as text to a date, leaves the column null in
    // every carried row.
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
    // A backup left from an earlier run would make the CREATE below fail. The copy is made before
    // the transaction starts, so a rollback does not take it away.
    exec(u"DROP TABLE IF EXISTS %1"_s.arg(backup));
    if (!exec(u"CREATE TABLE %1 AS SELECT * FROM %2"_s.arg(backup, table))) {
        FLastError = PickLangText(u"Не удалось создать резервную копию %1|Не вдалося створити "
                                  u"резервну копію %1")
                         .arg(newDef.name);
        return false;
    }

    // Both lists grow together, because the INSERT pairs them by position. The record reference is
    // copied so that rows keep their identity. A field with no old namesake is left out and gets
    // whatever the new table gives an omitted column.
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
        // The statements below may replace the error, and the caller needs the one that stopped
        // the change.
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
        // With false as its last argument setval makes the given number the next one handed out: a
        // highest value of 41 gives 42, an empty table gives 1. The function parses its table
        // argument as an identifier, hence the quoting, but takes the column name literally.
        if (!exec(u"SELECT setval(pg_get_serial_sequence(?, ?), "
                  "COALESCE((SELECT max(%1) FROM %2), 0) + 1, false)"_s.arg(quoted(column),
                                                                            quoted(def.name)),
                  {quoted(def.name), column}))
            return false;
    }
    return true;
}
