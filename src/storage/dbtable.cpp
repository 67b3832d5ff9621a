#include "dbtable.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

void TDbTable::setDatabase(TDbDatabase* database)
{
    close();
    FDatabase = database;
}

bool TDbTable::fail(const QString& error)
{
    FLastError = error;
    return false;
}

bool TDbTable::open(const QString& tableName, const QString& indexFieldNames, bool readOnly)
{
    close();
    if (!FDatabase)
        return fail(u"no database"_s);
    auto def = FDatabase->tableDef(tableName);
    if (!def)
        return fail(FDatabase->lastError());
    FDef = std::move(*def);
    FReadOnly = readOnly;
    FState = State::Browse;
    if (!setIndexFieldNames(indexFieldNames)) {
        const QString error = FLastError;
        close();
        return fail(error);
    }
    return true;
}

void TDbTable::close()
{
    FState = State::Inactive;
    FDef = {};
    FIndexFields.clear();
    FRanged = false;
    FRangeStart.clear();
    FRangeEnd.clear();
    FKeys.clear();
    FPositions.clear();
    FPos = -1;
    FEof = FBof = true;
    FRefNr = 0;
    FValues.clear();
    FModified.clear();
}

bool TDbTable::setIndexFieldNames(const QString& indexFieldNames)
{
    if (!isOpen())
        return fail(u"table is not open"_s);
    QStringList fields;
    for (const QString& name : indexFieldNames.split(u';', Qt::SkipEmptyParts)) {
        const int i = FDef.fieldIndex(name.trimmed());
        if (i < 0)
            return fail(u"no field %1 in %2"_s.arg(name.trimmed(), FDef.name));
        fields << FDef.fields[i].name;
    }
    FIndexFields = fields;
    FRanged = false;
    return loadKeys(FRefNr);
}

bool TDbTable::ensureIndex(const QString& indexName, const QString& indexFieldNames)
{
    if (!isOpen())
        return fail(u"table is not open"_s);
    if (FDef.indexIndex(indexName) >= 0)
        return true;
    TIndexDef index{indexName, indexFieldNames.split(u';', Qt::SkipEmptyParts),
                    TIndexDups::idAll, {}};
    TTableDef changed = FDef;
    changed.indexes.append(index);
    if (const QString problem = changed.validate(); !problem.isEmpty())
        return fail(problem);
    QStringList columns;
    for (const QString& field : index.fields)
        columns << TDbDatabase::quoted(field);
    TDbTransaction transaction(*FDatabase);
    const bool done =
        FDatabase->exec(u"CREATE INDEX %1 ON %2 (%3)"_s.arg(
            TDbDatabase::indexName(FDef, indexName),
            TDbDatabase::quoted(FDef.name), columns.join(u", "_s))) &&
        FDatabase->exec(u"UPDATE nx_dictionary SET definition = ? WHERE table_name = ?"_s,
                        {changed.toXml(), FDef.name.toLower()}) &&
        transaction.commit();
    if (!done)
        return fail(FDatabase->lastError());
    FDef = std::move(changed);
    return true;
}

QString TDbTable::fieldExpression(const QString& field) const
{
    const TFieldDef* def = FDef.field(field);
    QString expression = TDbDatabase::quoted(field);
    // Both engines order text by code point, so the order never depends on a locale.
    if (FDatabase->engine() == TEngine::PostgreSQL && def && IsStringType(def->type))
        expression += u" COLLATE \"C\""_s;
    return expression;
}

QString TDbTable::orderBy() const
{
    QStringList terms;
    const bool pg = FDatabase->engine() == TEngine::PostgreSQL;
    for (const QString& field : FIndexFields)
        terms << fieldExpression(field) + (pg ? u" NULLS FIRST"_s : QString());
    terms << u"_refnr"_s;
    return terms.join(u", "_s);
}

QString TDbTable::rangeCondition(QVariantList& values) const
{
    if (!FRanged)
        return {};
    QStringList conditions;
    const auto bound = [&](const QVariantList& key, const QString& op) {
        QStringList fields;
        QStringList marks;
        for (int i = 0; i < key.size(); ++i) {
            fields << fieldExpression(FIndexFields[i]);
            marks << u"?"_s;
            values << ToSqlValue(FDatabase->engine(), FDef.field(FIndexFields[i])->type, key[i]);
        }
        if (key.size() == 1)
            conditions << fields[0] + op + marks[0];
        else
            conditions << u"(%1)%2(%3)"_s.arg(fields.join(u", "_s), op, marks.join(u", "_s));
    };
    bound(FRangeStart, u" >= "_s);
    bound(FRangeEnd, u" <= "_s);
    return u" WHERE "_s + conditions.join(u" AND "_s);
}

bool TDbTable::loadKeys(qint64 keepRefNr)
{
    QVariantList values;
    const QString where = rangeCondition(values);
    QSqlQuery query(FDatabase->sql());
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT _refnr FROM %1%2 ORDER BY %3"_s.arg(
            TDbDatabase::quoted(FDef.name), where, orderBy())))
        return fail(query.lastError().text());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail(query.lastError().text());
    FKeys.clear();
    FPositions.clear();
    while (query.next())
        FKeys << query.value(0).toLongLong();
    int pos = keepRefNr != 0 ? FKeys.indexOf(keepRefNr) : -1;
    if (pos < 0)
        pos = FKeys.isEmpty() ? -1 : qBound(0, FPos, int(FKeys.size()) - 1);
    FPos = pos;
    FEof = FBof = FKeys.isEmpty();
    return loadRecord();
}

bool TDbTable::loadRecord()
{
    FValues.clear();
    FModified.clear();
    FRefNr = FPos >= 0 ? FKeys[FPos] : 0;
    if (FPos < 0) {
        for (int i = 0; i < FDef.fields.size(); ++i)
            FValues << QVariant();
        return true;
    }
    QStringList columns;
    for (const TFieldDef& f : FDef.fields)
        columns << TDbDatabase::quoted(f.name);
    QSqlQuery query(FDatabase->sql());
    query.setForwardOnly(true);
    query.prepare(u"SELECT %1 FROM %2 WHERE _refnr = ?"_s.arg(columns.join(u", "_s),
                                                               TDbDatabase::quoted(FDef.name)));
    query.addBindValue(FRefNr);
    if (!query.exec())
        return fail(query.lastError().text());
    const bool found = query.next();
    for (int i = 0; i < FDef.fields.size(); ++i)
        FValues << (found ? FromSqlValue(FDef.fields[i].type, query.value(i)) : QVariant());
    return found || fail(u"the record was deleted by another user"_s);
}

void TDbTable::refresh()
{
    if (FState == State::Browse)
        loadKeys(FRefNr);
}

bool TDbTable::setRange(const QVariantList& start, const QVariantList& end)
{
    if (FState != State::Browse)
        return fail(u"table is not browsing"_s);
    if (start.isEmpty() || start.size() > FIndexFields.size() || end.size() != start.size())
        return fail(u"a range needs values for the leading index fields"_s);
    FRangeStart = start;
    FRangeEnd = end;
    FRanged = true;
    FPos = 0;
    return loadKeys(0);
}

void TDbTable::cancelRange()
{
    if (!FRanged || FState != State::Browse)
        return;
    FRanged = false;
    loadKeys(FRefNr);
}

bool TDbTable::moveTo(int recNo)
{
    if (FState != State::Browse || FKeys.isEmpty())
        return false;
    FPos = qBound(0, recNo, int(FKeys.size()) - 1);
    FEof = FBof = false;
    return loadRecord();
}

void TDbTable::first()
{
    moveTo(0);
    FBof = true;
    FEof = FKeys.isEmpty();
}

void TDbTable::last()
{
    moveTo(int(FKeys.size()) - 1);
    FEof = true;
    FBof = FKeys.isEmpty();
}

void TDbTable::next()
{
    if (FState != State::Browse)
        return;
    if (FPos + 1 >= FKeys.size()) {
        FEof = true;
        return;
    }
    moveTo(FPos + 1);
}

void TDbTable::prior()
{
    if (FState != State::Browse)
        return;
    if (FPos <= 0) {
        FBof = true;
        return;
    }
    moveTo(FPos - 1);
}

bool TDbTable::locate(const QVariantList& keyValues)
{
    if (FState != State::Browse)
        return fail(u"table is not browsing"_s);
    if (keyValues.isEmpty() || keyValues.size() > FIndexFields.size())
        return fail(u"locate needs values for the leading index fields"_s);
    QVariantList values;
    QString where = rangeCondition(values);
    QStringList conditions;
    for (int i = 0; i < keyValues.size(); ++i) {
        const TFieldDef* def = FDef.field(FIndexFields[i]);
        if (keyValues[i].isNull()) {
            conditions << TDbDatabase::quoted(def->name) + u" IS NULL"_s;
            continue;
        }
        conditions << fieldExpression(def->name) + u" = ?"_s;
        values << ToSqlValue(FDatabase->engine(), def->type, keyValues[i]);
    }
    where += (where.isEmpty() ? u" WHERE "_s : u" AND "_s) + conditions.join(u" AND "_s);
    QSqlQuery query(FDatabase->sql());
    query.setForwardOnly(true);
    query.prepare(u"SELECT _refnr FROM %1%2 ORDER BY %3 LIMIT 1"_s.arg(
        TDbDatabase::quoted(FDef.name), where, orderBy()));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail(query.lastError().text());
    if (!query.next())
        return false;
    if (FPositions.isEmpty()) {
        FPositions.reserve(FKeys.size());
        for (int i = 0; i < FKeys.size(); ++i)
            FPositions.insert(FKeys[i], i);
    }
    const int pos = FPositions.value(query.value(0).toLongLong(), -1);
    return pos >= 0 && moveTo(pos);
}

QVariant TDbTable::field(QStringView name) const
{
    const int i = FDef.fieldIndex(name);
    return i >= 0 && i < FValues.size() ? FValues[i] : QVariant();
}

bool TDbTable::setField(QStringView name, const QVariant& value)
{
    if (FState != State::Edit && FState != State::Insert)
        return fail(u"table is not being edited"_s);
    const int i = FDef.fieldIndex(name);
    if (i < 0)
        return fail(u"no field %1 in %2"_s.arg(name.toString(), FDef.name));
    FValues[i] = value.isNull() ? QVariant() : FromSqlValue(FDef.fields[i].type, value);
    FModified[i] = true;
    return true;
}

bool TDbTable::edit()
{
    if (FState == State::Edit)
        return true;
    if (FState != State::Browse || FReadOnly || FPos < 0)
        return fail(FReadOnly ? u"table is read-only"_s : u"no record to edit"_s);
    if (!loadRecord())
        return false;
    FModified = QList<bool>(FDef.fields.size(), false);
    FState = State::Edit;
    return true;
}

bool TDbTable::append()
{
    if (FState != State::Browse || FReadOnly)
        return fail(FReadOnly ? u"table is read-only"_s : u"table is not browsing"_s);
    FValues.clear();
    for (const TFieldDef& f : FDef.fields)
        FValues << (f.defaultValue.isEmpty() ? QVariant() : FromSqlValue(f.type, f.defaultValue));
    FModified = QList<bool>(FDef.fields.size(), false);
    for (int i = 0; i < FDef.fields.size(); ++i)
        FModified[i] = !FValues[i].isNull();
    FState = State::Insert;
    return true;
}

void TDbTable::cancel()
{
    if (FState != State::Edit && FState != State::Insert)
        return;
    FState = State::Browse;
    loadRecord();
}

bool TDbTable::post()
{
    if (FState != State::Edit && FState != State::Insert)
        return fail(u"table is not being edited"_s);
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < FDef.fields.size(); ++i) {
        if (!FModified[i])
            continue;
        columns << TDbDatabase::quoted(FDef.fields[i].name);
        values << ToSqlValue(FDatabase->engine(), FDef.fields[i].type, FValues[i]);
    }
    const QString table = TDbDatabase::quoted(FDef.name);
    QSqlQuery query(FDatabase->sql());
    if (FState == State::Edit) {
        if (columns.isEmpty()) {
            FState = State::Browse;
            return true;
        }
        query.prepare(u"UPDATE %1 SET %2 = ? WHERE _refnr = ?"_s.arg(
            table, columns.join(u" = ?, "_s)));
        values << FRefNr;
    } else if (columns.isEmpty()) {
        query.prepare(u"INSERT INTO %1 DEFAULT VALUES RETURNING _refnr"_s.arg(table));
    } else {
        query.prepare(u"INSERT INTO %1 (%2) VALUES (%3) RETURNING _refnr"_s.arg(
            table, columns.join(u", "_s), QStringList(columns.size(), u"?"_s).join(u", "_s)));
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return fail(query.lastError().text());
    qint64 refNr = FRefNr;
    if (FState == State::Insert) {
        if (!query.next())
            return fail(u"the new record has no reference"_s);
        refNr = query.value(0).toLongLong();
    }
    query.finish();
    FState = State::Browse;
    return loadKeys(refNr);
}

bool TDbTable::remove()
{
    if (FState != State::Browse || FReadOnly || FPos < 0)
        return fail(FReadOnly ? u"table is read-only"_s : u"no record to delete"_s);
    if (!FDatabase->exec(u"DELETE FROM %1 WHERE _refnr = ?"_s.arg(TDbDatabase::quoted(FDef.name)),
                         {FRefNr}))
        return fail(FDatabase->lastError());
    return loadKeys(0);
}
