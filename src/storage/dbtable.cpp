/*
 * A cursor over one table that holds a window of up to 50 rows and fetches further rows by key, in
 * the order of the chosen index fields with _refnr as the tie-breaker. Opening, ranging and
 * filtering run no row query: they drop the window, and the first read positions the cursor
 * through ensurePositioned. rangeCondition, keysetCondition and orderBy build the SQL that fetch,
 * the counts and locate share, so they must agree on the order. Edits gather in FEditRow until
 * post writes them. The row count and record number are cached and reset when they may have
 * changed.
 */
#include "dbtable.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {
// Rows read at a time around the current one: a screenful of the register and some.
constexpr int WindowRows = 50;
} // namespace

void TDbTable::setDatabase(TDbDatabase* database)
{
    close();
    FDatabase = database;
}

bool TDbTable::fail(const QString& error)
{
    // Returns false so that callers can record the error and leave in one statement.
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
    // The state has to be Browse before the index is set, because setIndexFieldNames refuses a
    // table that is not open. If the index is refused, the table is closed again and the error set
    // afresh.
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
    FSelectList.clear();
    FQuotedNames.clear();
    FIndexFields.clear();
    FIndexColumns.clear();
    FRanged = false;
    FRangeStart.clear();
    FRangeEnd.clear();
    FFilter.clear();
    FFilterValues.clear();
    resetWindow();
    FEditRow = {};
    FModified.clear();
}

void TDbTable::resetWindow()
{
    // Clearing FPositioned is what makes the next read call first(). Until then both end flags
    // stand at true, and eof() and bof() position the cursor before they answer.
    FPositioned = false;
    FWindow.clear();
    FPos = -1;
    FEof = FBof = true;
    FRecNo.reset();
    FCount.reset();
}

void TDbTable::invalidateCounts()
{
    FCount.reset();
    FRecNo.reset();
}

bool TDbTable::setIndexFieldNames(const QString& indexFieldNames)
{
    if (!isOpen())
        return fail(u"table is not open"_s);
    // All names are resolved before anything changes, so an unknown field leaves the present
    // order, range and window as they were.
    QStringList fields;
    QList<int> columns;
    for (const QString& name : indexFieldNames.split(u';', Qt::SkipEmptyParts)) {
        const int i = FDef.fieldIndex(name.trimmed());
        if (i < 0)
            return fail(u"no field %1 in %2"_s.arg(name.trimmed(), FDef.name));
        fields << FDef.fields[i].name;
        columns << i;
    }
    const Row* row = FPositioned ? current() : nullptr;
    // Copied because resetWindow empties the list that the pointer leads into.
    const std::optional<Row> keep = row ? std::optional<Row>(*row) : std::nullopt;
    FIndexFields = fields;
    FIndexColumns = columns;
    // The range values belonged to the old index fields. The filter does not depend on the order
    // and stays.
    FRanged = false;
    resetWindow();
    if (keep) {
        // Only the current row is kept, since its neighbours in the window follow the old order.
        // Stepping either way from a one-row window fetches by key in the new order.
        setWindow({*keep}, 0);
        FPositioned = true;
        FEof = FBof = false;
    }
    return true;
}

bool TDbTable::ensureIndex(const QString& indexName, const QString& indexFieldNames)
{
    if (!isOpen())
        return fail(u"table is not open"_s);
    // The name alone decides: an index of that name counts as present whatever fields it covers.
    if (FDef.indexIndex(indexName) >= 0)
        return true;
    TIndexDef index{
        indexName, indexFieldNames.split(u';', Qt::SkipEmptyParts), TIndexDups::idAll, {}};
    // The change is made on a copy, so FDef still matches the database if the validation or a
    // statement fails.
    TTableDef changed = FDef;
    changed.indexes.append(index);
    if (const QString problem = changed.validate(); !problem.isEmpty())
        return fail(problem);
    QStringList columns;
    for (const QString& field : index.fields)
        columns << TDbDatabase::quoted(field);
    // The index and its entry in the dictionary are committed together, so neither can exist
    // without the other.
    TDbTransaction transaction(*FDatabase);
    const bool done =
        FDatabase->exec(u"CREATE INDEX %1 ON %2 (%3)"_s.arg(TDbDatabase::indexName(FDef, indexName),
                                                            TDbDatabase::quoted(FDef.name),
                                                            columns.join(u", "_s))) &&
        FDatabase->exec(u"UPDATE nx_dictionary SET definition = ? WHERE table_name = ?"_s,
                        {changed.toXml(), FDef.name.toLower()}) &&
        transaction.commit();
    FDatabase->forgetDefinitions();
    if (!done)
        return fail(FDatabase->lastError());
    FDef = std::move(changed);
    FSelectList.clear();
    FQuotedNames.clear();
    return true;
}

QString TDbTable::fieldExpression(const QString& field) const
{
    // Ordering, range and keyset conditions all take their field from here. If one of them used
    // another collation, paging by key would skip or repeat rows.
    const TFieldDef* def = FDef.field(field);
    QString expression = TDbDatabase::quoted(field);
    // Both engines order text by code point, so the order never depends on a locale.
    if (FDatabase->engine() == TEngine::PostgreSQL && def && IsStringType(def->type))
        expression += u" COLLATE \"C\""_s;
    return expression;
}

QString TDbTable::selectList() const
{
    // The reference comes first, followed by the fields in definition order. Code that reads these
    // rows takes the first value off and then addresses the rest by field index.
    if (FSelectList.isEmpty())
        FSelectList = (QStringList{u"_refnr"_s} + quotedNames()).join(u", "_s);
    return FSelectList;
}

const QStringList& TDbTable::quotedNames() const
{
    // The list is rebuilt when its length differs from the field count. A definition change that
    // keeps the count would go unnoticed, so whoever replaces FDef must clear the list.
    if (FQuotedNames.size() != FDef.fields.size()) {
        FQuotedNames.clear();
        for (const TFieldDef& f : FDef.fields)
            FQuotedNames << TDbDatabase::quoted(f.name);
    }
    return FQuotedNames;
}

QString TDbTable::orderBy(Direction direction) const
{
    // Nulls come first in index order on both engines.
    const bool pg = FDatabase->engine() == TEngine::PostgreSQL;
    // SQLite already puts nulls first ascending and last descending. PostgreSQL does the opposite
    // by default and has to be told.
    const QString suffix = direction == Direction::Forward
                               ? (pg ? u" ASC NULLS FIRST"_s : u" ASC"_s)
                               : (pg ? u" DESC NULLS LAST"_s : u" DESC"_s);
    QStringList terms;
    for (const QString& field : FIndexFields)
        terms << fieldExpression(field) + suffix;
    // The reference makes the order total. Without it rows with equal index values could change
    // places between two fetches, and a keyset step could miss one.
    terms << (direction == Direction::Forward ? u"_refnr ASC"_s : u"_refnr DESC"_s);
    return terms.join(u", "_s);
}

QString TDbTable::rangeCondition(QVariantList& values) const
{
    QStringList conditions;
    // Values are appended in the order of their marks, so a caller must add its own conditions and
    // values after these. The parentheses keep an OR inside the filter from reaching past the AND.
    if (!FFilter.isEmpty()) {
        conditions << u"("_s + FFilter + u")"_s;
        values << FFilterValues;
    }
    if (!FRanged)
        return conditions.join(u" AND "_s);
    const auto bound = [&](const QVariantList& key, const QString& op) {
        QStringList fields;
        QStringList marks;
        for (int i = 0; i < key.size(); ++i) {
            fields << fieldExpression(FIndexFields[i]);
            marks << u"?"_s;
            values << ToSqlValue(FDatabase->engine(), FDef.fields[FIndexColumns[i]].type, key[i]);
        }
        // Several fields are compared as one row value, field by field from the left. A start of
        // (5, 'B') admits (5, 'C') and (6, 'A') but not (5, 'A'). Both ends belong to the range.
        if (key.size() == 1)
            conditions << fields[0] + op + marks[0];
        else
            conditions << u"(%1)%2(%3)"_s.arg(fields.join(u", "_s), op, marks.join(u", "_s));
    };
    bound(FRangeStart, u" >= "_s);
    bound(FRangeEnd, u" <= "_s);
    return conditions.join(u" AND "_s);
}

QVariant TDbTable::keyValue(const Row& row, int indexField) const
{
    const int column = FIndexColumns[indexField];
    const TFieldType type = FDef.fields[column].type;
    // The stored value is converted to the field's type and back, so that it is bound in the same
    // form as a value supplied by a caller.
    return ToSqlValue(FDatabase->engine(), type, FromSqlValue(type, row.values.value(column)));
}

// Rows after (or before) a row in index order: a lexicographic comparison over the index
// fields and the record reference, with nulls ordered first.
QString TDbTable::keysetCondition(const Row& row, Direction direction, bool inclusive,
                                  QVariantList& boundValues) const
{
    QVariantList values;
    const bool forward = direction == Direction::Forward;
    const int n = int(FIndexFields.size());
    QStringList alternatives;
    QStringList equalSoFar;
    QVariantList equalValues;
    // Alternative i says: equal in the fields before i, beyond the row in field i. For fields A, B
    // and a row (5, null) with reference 9, forward gives A > 5, or A = 5 and B not null, or A = 5
    // and B null and _refnr > 9. The last pass is the reference.
    for (int i = 0; i <= n; ++i) {
        const bool isRef = i == n;
        const QString f = isRef ? u"_refnr"_s : fieldExpression(FIndexFields[i]);
        const QVariant v = isRef ? QVariant(row.refNr) : keyValue(row, i);
        const bool null = v.isNull();
        QString step;
        // With nulls first, everything that is not null lies after a null and nothing lies before
        // one, hence 1 = 0. Going backward from a value, the nulls must be named, because a
        // comparison with null is never true.
        if (forward)
            step = null ? f + u" IS NOT NULL"_s : f + u" > ?"_s;
        else
            step = null ? u"1 = 0"_s : u"(%1 IS NULL OR %1 < ?)"_s.arg(f);
        QStringList terms = equalSoFar;
        terms << step;
        alternatives << u"("_s + terms.join(u" AND "_s) + u")"_s;
        values << equalValues;
        if (!null)
            values << v;
        equalSoFar << (null ? f + u" IS NULL"_s : f + u" = ?"_s);
        if (!null)
            equalValues << v;
    }
    // Adds the row itself: equal in every index field and in the reference.
    if (inclusive) {
        alternatives << u"("_s + equalSoFar.join(u" AND "_s) + u")"_s;
        values << equalValues;
    }
    QString condition = u"("_s + alternatives.join(u" OR "_s) + u")"_s;
    // A plain bound on the first field lets the engine start in the index.
    if (n > 0) {
        // The bound repeats what the alternatives already imply, so it changes no result. Its
        // value goes to the front because its mark now comes first; in the example the bound
        // values are 5, 5, 5, 5, 9.
        const QVariant first = keyValue(row, 0);
        if (!first.isNull()) {
            const QString f = fieldExpression(FIndexFields[0]);
            condition.prepend(forward ? f + u" >= ? AND "_s
                                      : u"(%1 <= ? OR %1 IS NULL) AND "_s.arg(f));
            values.prepend(first);
        }
    }
    boundValues << values;
    return condition;
}

QList<TDbTable::Row> TDbTable::fetch(Direction direction, const Row* from, bool inclusive,
                                     int limit, int offset)
{
    // The range is added before the keyset condition so that the values keep the order of the
    // marks. Rows come back nearest first in the direction asked, so callers going backward
    // reverse them. A failed query also gives an empty list, with the reason in FLastError.
    QVariantList values;
    QStringList conditions;
    if (const QString range = rangeCondition(values); !range.isEmpty())
        conditions << range;
    if (from)
        conditions << keysetCondition(*from, direction, inclusive, values);
    QString sqlText = u"SELECT %1 FROM %2"_s.arg(selectList(), TDbDatabase::quoted(FDef.name));
    if (!conditions.isEmpty())
        sqlText += u" WHERE "_s + conditions.join(u" AND "_s);
    sqlText += u" ORDER BY %1 LIMIT %2"_s.arg(orderBy(direction)).arg(limit);
    if (offset > 0)
        sqlText += u" OFFSET %1"_s.arg(offset);
    QList<Row> rows;
    QList<QVariantList> read;
    if (!FDatabase->selectRows(sqlText, values, read)) {
        fail(FDatabase->lastError());
        return rows;
    }
    // Values are kept as the engine gives them and converted when a field is read.
    rows.reserve(read.size());
    for (QVariantList& values : read) {
        const qint64 refNr = values.takeFirst().toLongLong();
        rows << Row{refNr, std::move(values)};
    }
    return rows;
}

std::optional<TDbTable::Row> TDbTable::fetchRow(qint64 refNr)
{
    // Looks the row up by reference alone, so it is found even outside the range or filter. Both a
    // failed query and a missing row give no value.
    QList<QVariantList> read;
    if (!FDatabase->selectRows(u"SELECT %1 FROM %2 WHERE _refnr = ?"_s.arg(
                                   selectList(), TDbDatabase::quoted(FDef.name)),
                               {refNr}, read)) {
        fail(FDatabase->lastError());
        return std::nullopt;
    }
    if (read.isEmpty())
        return std::nullopt;
    QVariantList values = read.takeFirst();
    values.removeFirst();
    return Row{refNr, std::move(values)};
}

void TDbTable::setWindow(QList<Row> rows, int pos)
{
    FWindow = std::move(rows);
    // An empty window has position -1. FPositioned is set even then, otherwise each read of an
    // empty table would query it again.
    FPos = FWindow.isEmpty() ? -1 : qBound(0, pos, int(FWindow.size()) - 1);
    FPositioned = true;
}

const TDbTable::Row* TDbTable::current() const
{
    // The pointer leads into FWindow and dies when the window is replaced, so code that still
    // needs the row afterwards copies it first.
    return FPos >= 0 && FPos < FWindow.size() ? &FWindow[FPos] : nullptr;
}

void TDbTable::ensurePositioned()
{
    if (FState != State::Inactive && !FPositioned)
        first();
}

void TDbTable::first()
{
    if (FState != State::Browse)
        return;
    setWindow(fetch(Direction::Forward, nullptr, false, WindowRows), 0);
    // The number of the first record is known without counting. FBof is true here at once, not
    // only after a step back has failed.
    FRecNo = FWindow.isEmpty() ? std::nullopt : std::optional<int>(0);
    FBof = true;
    FEof = FWindow.isEmpty();
}

void TDbTable::last()
{
    if (FState != State::Browse)
        return;
    QList<Row> rows = fetch(Direction::Backward, nullptr, false, WindowRows);
    std::reverse(rows.begin(), rows.end());
    setWindow(rows, int(rows.size()) - 1);
    // The last record's number is known only if the count is already cached. Otherwise it stays
    // open, and recNo() counts when asked.
    FRecNo = FCount && *FCount > 0 ? std::optional<int>(*FCount - 1) : std::nullopt;
    FEof = true;
    FBof = FWindow.isEmpty();
}

void TDbTable::next()
{
    if (FState != State::Browse)
        return;
    ensurePositioned();
    const Row* row = current();
    if (!row) {
        FEof = true;
        return;
    }
    if (FPos + 1 < FWindow.size()) {
        ++FPos;
    } else {
        // The current row is the key for the next batch, and it is read before setWindow replaces
        // it. When nothing follows, the cursor stays on the last row and only FEof is set.
        QList<Row> rows = fetch(Direction::Forward, row, false, WindowRows);
        if (rows.isEmpty()) {
            FEof = true;
            return;
        }
        setWindow(rows, 0);
    }
    // A known number moves along with the step and saves a count query; an unknown one stays
    // unknown.
    if (FRecNo)
        ++*FRecNo;
    FEof = FBof = false;
}

void TDbTable::prior()
{
    if (FState != State::Browse)
        return;
    ensurePositioned();
    const Row* row = current();
    if (!row) {
        FBof = true;
        return;
    }
    if (FPos > 0) {
        --FPos;
    } else {
        // The batch arrives nearest row first. Reversed, it stands in index order with the nearest
        // row at the end, where the cursor is placed.
        QList<Row> rows = fetch(Direction::Backward, row, false, WindowRows);
        if (rows.isEmpty()) {
            FBof = true;
            return;
        }
        std::reverse(rows.begin(), rows.end());
        setWindow(rows, int(rows.size()) - 1);
    }
    if (FRecNo)
        --*FRecNo;
    FEof = FBof = false;
}

bool TDbTable::eof()
{
    ensurePositioned();
    return FEof;
}

bool TDbTable::bof()
{
    ensurePositioned();
    return FBof;
}

bool TDbTable::isEmpty()
{
    ensurePositioned();
    return FWindow.isEmpty();
}

int TDbTable::recordCount()
{
    if (FState == State::Inactive)
        return 0;
    if (FCount)
        return *FCount;
    QVariantList values;
    QString sqlText = u"SELECT count(*) FROM %1"_s.arg(TDbDatabase::quoted(FDef.name));
    if (const QString range = rangeCondition(values); !range.isEmpty())
        sqlText += u" WHERE "_s + range;
    const std::optional<QVariant> count = FDatabase->selectValue(sqlText, values);
    // A failed count gives 0 but is not cached, so the next call asks again.
    if (!count)
        return 0;
    FCount = count->toInt();
    return *FCount;
}

int TDbTable::recNo()
{
    ensurePositioned();
    const Row* row = current();
    if (!row)
        return -1;
    if (FRecNo)
        return *FRecNo;
    QVariantList values;
    QStringList conditions;
    if (const QString range = rangeCondition(values); !range.isEmpty())
        conditions << range;
    // The record number is the count of rows before this one under the same range and filter, so
    // it starts at 0. The result is kept until something invalidates it.
    conditions << keysetCondition(*row, Direction::Backward, false, values);
    const std::optional<QVariant> before =
        FDatabase->selectValue(u"SELECT count(*) FROM %1 WHERE %2"_s.arg(
                                   TDbDatabase::quoted(FDef.name), conditions.join(u" AND "_s)),
                               values);
    if (before)
        FRecNo = before->toInt();
    return FRecNo.value_or(-1);
}

bool TDbTable::moveTo(int target)
{
    if (FState != State::Browse)
        return false;
    ensurePositioned();
    const int count = recordCount();
    if (count == 0)
        return false;
    target = qBound(0, target, count - 1);
    const int here = FRecNo.value_or(-1);
    const Row* row = current();
    // The target may lie in the window already: from number 100 at position 10, target 120 is
    // position 30. This also takes the case of no movement, so stepFrom is never given a distance
    // of 0.
    if (here >= 0 && target - here + FPos >= 0 && target - here + FPos < FWindow.size()) {
        FPos += target - here;
    } else if (row && here >= 0 && std::abs(target - here) < std::min(target, count - 1 - target) &&
               stepFrom(*row, target - here)) {
        // Nearer the current record than either end: walked from it by key, so reading on
        // through a long list costs the same at its end as at its start.
    } else if (target <= count / 2) {
        setWindow(fetch(Direction::Forward, nullptr, false, WindowRows, target), 0);
    } else {
        // Counted from the end so that the engine skips fewer rows: with 1000 records and target
        // 990 the offset is 9. The target comes first in this backward batch and so last after the
        // reversal.
        QList<Row> rows =
            fetch(Direction::Backward, nullptr, false, WindowRows, count - 1 - target);
        std::reverse(rows.begin(), rows.end());
        setWindow(rows, int(rows.size()) - 1);
    }
    FRecNo = target;
    FEof = FBof = false;
    return current() != nullptr;
}

bool TDbTable::stepFrom(const Row& from, int distance)
{
    const Row anchor = from; // the window is replaced below
    const Direction direction = distance > 0 ? Direction::Forward : Direction::Backward;
    // The anchor is not part of the result, so a distance of 3 skips 2 rows.
    QList<Row> rows = fetch(direction, &anchor, false, WindowRows, std::abs(distance) - 1);
    if (rows.isEmpty())
        return false;
    if (direction == Direction::Forward) {
        setWindow(rows, 0);
    } else {
        std::reverse(rows.begin(), rows.end());
        setWindow(rows, int(rows.size()) - 1);
    }
    return true;
}

bool TDbTable::setRange(const QVariantList& start, const QVariantList& end)
{
    if (FState != State::Browse)
        return fail(u"table is not browsing"_s);
    if (start.isEmpty() || start.size() > FIndexFields.size() || end.size() != start.size())
        return fail(u"a range needs values for the leading index fields"_s);
    // Nothing is checked against the table here; the next read fetches the first row of the range.
    // The index must be chosen beforehand, because setIndexFieldNames drops the range.
    FRangeStart = start;
    FRangeEnd = end;
    FRanged = true;
    resetWindow();
    return true;
}

void TDbTable::cancelRange()
{
    if (!FRanged || FState != State::Browse)
        return;
    // The window is kept and so is the current record: rows of a range stand next to each other in
    // the full order as well. Only the count and the record number change.
    FRanged = false;
    invalidateCounts();
}

bool TDbTable::setFilter(const QString& condition, const QVariantList& values)
{
    if (FState != State::Browse)
        return fail(u"table is not browsing"_s);
    // The number of question marks must equal the number of values, since they are bound by
    // position.
    if (!IsSafeFilter(condition, FDef) || condition.count(u'?') != values.size())
        return fail(u"unusable filter for %1"_s.arg(FDef.name));
    FFilter = condition;
    FFilterValues.clear();
    // Dates are turned into ISO text here because filter values are bound as they stand, without
    // the ToSqlValue step that index keys get.
    for (const QVariant& value : values)
        FFilterValues << (value.typeId() == QMetaType::QDate
                              ? QVariant(value.toDate().toString(Qt::ISODate))
                              : value);
    resetWindow();
    return true;
}

void TDbTable::clearFilter()
{
    if (FFilter.isEmpty())
        return;
    FFilter.clear();
    FFilterValues.clear();
    // Rows left by a filter need not be neighbours in the full order, so the window cannot be kept
    // as it is after a range.
    resetWindow();
}

bool TDbTable::locate(const QVariantList& keyValues)
{
    if (FState != State::Browse)
        return fail(u"table is not browsing"_s);
    if (keyValues.isEmpty() || keyValues.size() > FIndexFields.size())
        return fail(u"locate needs values for the leading index fields"_s);
    QVariantList values;
    QStringList conditions;
    if (const QString range = rangeCondition(values); !range.isEmpty())
        conditions << range;
    for (int i = 0; i < keyValues.size(); ++i) {
        // A comparison with = is never true for null, so a null key needs its own test and binds
        // no value.
        if (keyValues[i].isNull()) {
            conditions << TDbDatabase::quoted(FIndexFields[i]) + u" IS NULL"_s;
            continue;
        }
        conditions << fieldExpression(FIndexFields[i]) + u" = ?"_s;
        values << ToSqlValue(FDatabase->engine(), FDef.fields[FIndexColumns[i]].type, keyValues[i]);
    }
    // The whole row in the one query that finds it.
    QList<QVariantList> found;
    if (!FDatabase->selectRows(u"SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1"_s.arg(
                                   selectList(), TDbDatabase::quoted(FDef.name),
                                   conditions.join(u" AND "_s), orderBy(Direction::Forward)),
                               values, found))
        return fail(FDatabase->lastError());
    // Nothing found is not an error: the cursor stays where it was and FLastError is not set.
    if (found.isEmpty())
        return false;
    QVariantList rowValues = std::move(found.first());
    const qint64 refNr = rowValues.takeFirst().toLongLong();
    // The window holds just the found row; its neighbours are fetched when the cursor moves. Its
    // number is unknown until recNo() counts it.
    setWindow({Row{refNr, std::move(rowValues)}}, 0);
    FRecNo.reset();
    FEof = FBof = false;
    return true;
}

void TDbTable::refresh()
{
    if (FState != State::Browse)
        return;
    invalidateCounts();
    const Row* row = FPositioned ? current() : nullptr;
    if (!row) {
        first();
        return;
    }
    const Row keep = *row;
    // Reads again from the current key, that key included. If the record has been deleted, the one
    // after it becomes current, and if none follows, the last one does. Earlier rows are dropped
    // and fetched again by prior().
    QList<Row> rows = fetch(Direction::Forward, &keep, true, WindowRows);
    if (rows.isEmpty()) {
        last();
        return;
    }
    setWindow(rows, 0);
    FEof = FBof = false;
}

QVariant TDbTable::field(QStringView name)
{
    // An unknown name becomes a negative index, for which fieldAt returns an invalid QVariant.
    return fieldAt(FDef.fieldIndex(name));
}

QVariant TDbTable::fieldAt(int i)
{
    if (i < 0 || i >= FDef.fields.size())
        return {};
    // The edit row already holds converted values, while the window keeps them as the engine gave
    // them, so only the path below converts.
    if (FState == State::Edit || FState == State::Insert)
        return FEditRow.values.value(i);
    ensurePositioned();
    const Row* row = current();
    return row ? FromSqlValue(FDef.fields[i].type, row->values.value(i)) : QVariant();
}

bool TDbTable::setField(QStringView name, const QVariant& value)
{
    if (FState != State::Edit && FState != State::Insert)
        return fail(u"table is not being edited"_s);
    const int i = FDef.fieldIndex(name);
    if (i < 0)
        return fail(u"no field %1 in %2"_s.arg(name.toString(), FDef.name));
    // The value is brought to the field's type at once, so reading the field back gives what a
    // stored one would. The mark is set even if the value is the same as before.
    FEditRow.values[i] = value.isNull() ? QVariant() : FromSqlValue(FDef.fields[i].type, value);
    FModified[i] = true;
    return true;
}

bool TDbTable::edit()
{
    // A second call keeps the changes made so far.
    if (FState == State::Edit)
        return true;
    if (FState != State::Browse || FReadOnly)
        return fail(FReadOnly ? u"table is read-only"_s : u"table is not browsing"_s);
    ensurePositioned();
    const Row* row = current();
    if (!row)
        return fail(u"no record to edit"_s);
    // Edit what is stored now, not what was read a while ago.
    const std::optional<Row> fresh = fetchRow(row->refNr);
    if (!fresh)
        return fail(u"the record was deleted by another user"_s);
    // The fresh row also replaces the one in the window, so after cancel() the cursor shows what
    // is stored now.
    FWindow[FPos] = *fresh;
    FEditRow = *fresh;
    for (int i = 0; i < FDef.fields.size(); ++i)
        FEditRow.values[i] = FromSqlValue(FDef.fields[i].type, FEditRow.values[i]);
    // post writes only the marked fields, so what another user changes meanwhile in the other
    // fields is not overwritten.
    FModified = QList<bool>(FDef.fields.size(), false);
    FState = State::Edit;
    return true;
}

bool TDbTable::append()
{
    if (FState != State::Browse || FReadOnly)
        return fail(FReadOnly ? u"table is read-only"_s : u"table is not browsing"_s);
    FEditRow = {};
    for (const TFieldDef& f : FDef.fields)
        FEditRow.values << (f.defaultValue.isEmpty() ? QVariant()
                                                     : FromSqlValue(f.type, f.defaultValue));
    FModified = QList<bool>(FDef.fields.size(), false);
    // Defaults are marked as modified, otherwise post would leave them out of the INSERT.
    for (int i = 0; i < FDef.fields.size(); ++i)
        FModified[i] = !FEditRow.values[i].isNull();
    FState = State::Insert;
    return true;
}

void TDbTable::cancel()
{
    // The window was not touched by the editing, so the old record is current again. The next
    // edit() or append() overwrites the edit row.
    if (FState == State::Edit || FState == State::Insert)
        FState = State::Browse;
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
        columns << quotedNames()[i];
        values << ToSqlValue(FDatabase->engine(), FDef.fields[i].type, FEditRow.values[i]);
    }
    const QString table = TDbDatabase::quoted(FDef.name);
    // A new row on the embedded engine: its auto-increment fields left empty take the record
    // reference the row gets, as the AFTER trigger would set them, but in the INSERT itself,
    // so that the row is written once and comes back with the statement.
    QStringList numbered;
    if (FState == State::Insert && FDatabase->engine() == TEngine::SQLite) {
        for (int i = 0; i < FDef.fields.size(); ++i)
            if (FDef.fields[i].type == TFieldType::AutoInc && FEditRow.values[i].isNull()) {
                const QString& column = quotedNames()[i];
                // A field set to null by hand is marked and already stands in the list. It is
                // taken out with its value, or the INSERT would name the column twice.
                if (const qsizetype at = columns.indexOf(column); at >= 0) {
                    columns.removeAt(at);
                    values.removeAt(at);
                }
                numbered << column;
            }
    }
    // The stored row comes back with the statement, unless an AFTER trigger still changes it
    // (the embedded engine's auto-increment fields): then it is read again.
    const bool rowReturned = returnsFinalRow() || !numbered.isEmpty();
    const QString returning = u" RETURNING "_s + (rowReturned ? selectList() : u"_refnr"_s);
    QString sqlText;
    if (FState == State::Edit) {
        // An edit that set no field ends here without reaching the database.
        if (columns.isEmpty()) {
            FState = State::Browse;
            return true;
        }
        // The join puts the mark between the names and the text supplies the last one: A and B
        // become "A = ?, B = ?". The reference belongs to the WHERE mark and is therefore bound
        // last.
        sqlText = u"UPDATE %1 SET %2 = ? WHERE _refnr = ?"_s.arg(table, columns.join(u" = ?, "_s)) +
                  returning;
        values << FEditRow.refNr;
    } else if (!numbered.isEmpty()) {
        // The reference AUTOINCREMENT would give: past the highest ever handed out.
        sqlText = TDbDatabase::numberedInsertSql(table, numbered, columns) + returning;
        values << FDef.name; // its mark comes after the columns' in the text
    } else if (columns.isEmpty()) {
        sqlText = u"INSERT INTO %1 DEFAULT VALUES"_s.arg(table) + returning;
    } else {
        sqlText =
            u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                table, columns.join(u", "_s), QStringList(columns.size(), u"?"_s).join(u", "_s)) +
            returning;
    }
    QList<QVariantList> written;
    // On failure the state is still Edit or Insert and the edit row is untouched, so the caller
    // can correct a field and post again, or cancel.
    if (!FDatabase->selectRows(sqlText, values, written))
        return fail(FDatabase->lastError());
    // The statement ran but returned no row. For an UPDATE this means that no row has this
    // reference any more.
    if (written.isEmpty())
        return fail(FState == State::Edit ? u"the record was deleted by another user"_s
                                          : u"the new record has no reference"_s);
    FState = State::Browse;
    invalidateCounts();
    // The posted record becomes current, even outside the range (its new key can be read
    // back) until the cursor moves.
    QVariantList rowValues = std::move(written.first());
    const qint64 refNr = rowValues.takeFirst().toLongLong();
    std::optional<Row> row;
    if (rowReturned)
        row = Row{refNr, std::move(rowValues)};
    else
        row = fetchRow(refNr);
    // The row was written but could not be read back, so the cursor goes to the first record and
    // the post still counts as done.
    if (!row) {
        first();
        return true;
    }
    setWindow({*row}, 0);
    FEof = FBof = false;
    return true;
}

bool TDbTable::returnsFinalRow() const
{
    if (FDatabase->engine() != TEngine::SQLite)
        return true;
    // RETURNING on SQLite gives the row as it was before AFTER triggers ran, so the numbers they
    // fill in would be missing from it.
    return std::none_of(FDef.fields.cbegin(), FDef.fields.cend(),
                        [](const TFieldDef& f) { return f.type == TFieldType::AutoInc; });
}

bool TDbTable::remove()
{
    if (FState != State::Browse || FReadOnly)
        return fail(FReadOnly ? u"table is read-only"_s : u"table is not browsing"_s);
    ensurePositioned();
    const Row* row = current();
    if (!row)
        return fail(u"no record to delete"_s);
    // Copied because its key is still needed to find the neighbours after the row and the window
    // are gone.
    const Row gone = *row;
    if (!FDatabase->exec(u"DELETE FROM %1 WHERE _refnr = ?"_s.arg(TDbDatabase::quoted(FDef.name)),
                         {gone.refNr}))
        return fail(FDatabase->lastError());
    const std::optional<int> recNo = FRecNo;
    FCount.reset();
    // The next record takes the deleted one's place; at the end, the one before it.
    QList<Row> rows = fetch(Direction::Forward, &gone, false, WindowRows);
    if (!rows.isEmpty()) {
        setWindow(rows, 0);
        // The following record moves up into the deleted one's number, so a known number stays
        // right.
        FRecNo = recNo;
        FEof = FBof = false;
        return true;
    }
    rows = fetch(Direction::Backward, &gone, false, WindowRows);
    std::reverse(rows.begin(), rows.end());
    setWindow(rows, int(rows.size()) - 1);
    // With the last of five records deleted, number 4 becomes 3. Deleting the only record leaves
    // no number, and both end flags become true.
    FRecNo = recNo && *recNo > 0 ? std::optional<int>(*recNo - 1) : std::nullopt;
    FEof = rows.isEmpty();
    FBof = rows.isEmpty();
    return true;
}
