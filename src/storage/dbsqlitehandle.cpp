/*
 * Runs SELECTs and other row-returning statements and hands each row to a callback as a TDbRow. On
 * SQLite readRows works on the sqlite3 handle taken out of Qt's driver and keeps prepared
 * statements in FStatements by their SQL text; on the other engine it goes through a cached
 * QSqlQuery. TDbRow hides which of the two is behind it, and its readers take a short path when
 * the stored type fits and a QVariant conversion when it does not. selectRows and selectValue are
 * built on readRows and copy the values out.
 */
#include "dbdatabase.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <limits>

// The embedded engine through its own handle: rows are read all day long, and this is the
// program's hottest path.

using namespace Qt::Literals::StringLiterals;

// SQLite reads a double-quoted name it does not know as a string: a column missing from a
// table would read back as its own name instead of failing. Turned off for this handle.
bool TDbDatabase::refuseQuotedStrings()
{
    const QVariant handle = sql().driver()->handle();
    // The driver returns its handle as a QVariant holding a sqlite3*. The type name is checked
    // first because constData is cast blindly below, and it points at the stored pointer, hence
    // the extra dereference.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !handle.isValid()) {
        FLastError = u"no handle of the embedded engine"_s;
        return false;
    }
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    // DML covers queries and data changes, DDL covers CREATE statements; the 0 switches each off.
    // The null pointer means the resulting setting is not wanted back.
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr) != SQLITE_OK ||
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr) != SQLITE_OK) {
        FLastError = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

void TDbDatabase::finalizeStatements()
{
    // SQLite will not fully close a connection that still has prepared statements, so they have to
    // be released before it goes. Pointers taken from FStatements earlier are dead after this.
    for (sqlite3_stmt* statement : std::as_const(FStatements))
        sqlite3_finalize(statement);
    FStatements.clear();
}

namespace {

int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // The index counts from 1, as SQLite numbers its parameters. An invalid variant and a null one
    // both become SQL NULL.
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
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The local array is gone
        // when this function returns, well before the statement is stepped.
        return sqlite3_bind_blob64(statement, index, bytes.constData(), quint64(bytes.size()),
                                   SQLITE_TRANSIENT);
    }
    default: {
        // Every type not listed above is bound as the UTF-8 text of its QVariant string form.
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
        // Text is returned as its UTF-8 bytes in a QByteArray, not as a QString, so decoding waits
        // until the field type is known. The pointer is fetched before the length, the order
        // SQLite advises, and the bytes are copied because the next step invalidates them.
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        return QByteArray(data, sqlite3_column_bytes(statement, column));
    }
    }
}

// A text or blob value's bytes, read in place.
QByteArrayView valueBytes(sqlite3_value* value)
{
    // The view owns nothing: it holds only until the statement steps or is reset, so callers
    // decode or copy it at once.
    const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
    return QByteArrayView(data, sqlite3_value_bytes(value));
}

// The stored date form "yyyy-MM-dd" read from the bytes, as FromSqlValue reads it; none for
// any other text, which takes the general way.
std::optional<QDate> storedDate(QByteArrayView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int parts[8];
    // Positions of the eight digits, passing over the dashes at 4 and 7. "2024-03-07" fills parts
    // with 2,0,2,4,0,3,0,7 and gives QDate(2024, 3, 7).
    const int at[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i) {
        const char c = text[at[i]];
        if (c < '0' || c > '9')
            return std::nullopt;
        parts[i] = c - '0';
    }
    const int year = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
    // Year 0000 is left to the general way. Month and day are not checked here: "2024-02-31" has
    // the right form and gives an invalid QDate, not nullopt.
    if (year <= 0)
        return std::nullopt;
    return QDate(year, parts[4] * 10 + parts[5], parts[6] * 10 + parts[7]);
}

} // namespace

// Each column is taken once as the statement's value and read from there, rather than looked
// up again by each sqlite3_column_* call. The value is the statement's own ("unprotected"):
// safe because a connection is used by one thread only (Qt's rule), and it is read before the
// statement steps on.
sqlite3_value* TDbRow::column(int column) const
{
    return sqlite3_column_value(FStatement, column);
}

int TDbRow::columnCount() const
{
    return FStatement ? sqlite3_column_count(FStatement) : FQuery->record().count();
}

bool TDbRow::isNull(int column) const
{
    return FStatement ? sqlite3_value_type(this->column(column)) == SQLITE_NULL
                      : FQuery->isNull(column);
}

qint64 TDbRow::int64(int column) const
{
    // Only a value stored as an integer is read directly. Text "42" goes through the QVariant
    // conversion and still gives 42; null or unreadable text gives 0.
    if (FStatement) {
        sqlite3_value* value = this->column(column);
        if (sqlite3_value_type(value) == SQLITE_INTEGER)
            return sqlite3_value_int64(value);
    }
    return stored(column).toLongLong();
}

double TDbRow::real(int column) const
{
    // SQLite may hold a whole number as an integer even where a fraction is expected, so 5 takes
    // the conversion below and comes back as 5.0.
    if (FStatement) {
        sqlite3_value* value = this->column(column);
        if (sqlite3_value_type(value) == SQLITE_FLOAT)
            return sqlite3_value_double(value);
    }
    return stored(column).toDouble();
}

QString TDbRow::text(int column) const
{
    if (FStatement) {
        sqlite3_value* value = this->column(column);
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB)
            return QString::fromUtf8(valueBytes(value));
    }
    return stored(column).toString();
}

bool TDbRow::textIs(int column, QStringView text) const
{
    // Compares the UTF-8 bytes with the UTF-16 text directly, so no QString is built for each row.
    // A null column falls through to text() and therefore equals an empty text.
    if (FStatement) {
        sqlite3_value* value = this->column(column);
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB)
            return QAnyStringView::equal(QUtf8StringView(valueBytes(value)), text);
    }
    return this->text(column) == text;
}

QByteArray TDbRow::bytes(int column) const
{
    if (FStatement) {
        sqlite3_value* value = this->column(column);
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB)
            return valueBytes(value).toByteArray();
    }
    return stored(column).toByteArray();
}

QVariant TDbRow::value(int column, TFieldType type) const
{
    if (!FStatement)
        return FromSqlValue(type, FQuery->value(column));
    // The common kinds straight from the statement; the rest as FromSqlValue has them.
    sqlite3_value* value = this->column(column);
    // The switch goes by what is stored, not by what the field is declared as, since SQLite lets
    // the two differ. A pair with no short path leaves the switch and is converted by
    // FromSqlValue.
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        if (IsStringType(type))
            return QString::fromUtf8(valueBytes(value));
        if (type == TFieldType::Date)
            if (const std::optional<QDate> date = storedDate(valueBytes(value)))
                return *date;
        break;
    case SQLITE_INTEGER: {
        const qint64 number = sqlite3_value_int64(value);
        if (type == TFieldType::Int64 || type == TFieldType::Word32)
            return number;
        // An integer field is returned as int only if the number fits. 3000000000 does not, and
        // goes to FromSqlValue instead of being cut off.
        if (IsIntegerType(type) && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max())
            return int(number);
        break;
    }
    default:
        break;
    }
    return FromSqlValue(type, columnValue(FStatement, column));
}

QVariant TDbRow::stored(int column) const
{
    return FStatement ? columnValue(FStatement, column) : FQuery->value(column);
}

std::optional<QVariant> TDbDatabase::selectValue(const QString& sqlText, const QVariantList& values)
{
    QList<QVariantList> rows;
    // No value means that the query failed or found no row. A row whose first column is null gives
    // a value holding a null QVariant, so callers can tell the two apart.
    if (!selectRows(sqlText, values, rows) || rows.isEmpty() || rows.first().isEmpty())
        return std::nullopt;
    return rows.first().first();
}

bool TDbDatabase::selectRows(const QString& sqlText, const QVariantList& values,
                             QList<QVariantList>& rows)
{
    rows.clear();
    int columns = -1;
    // The column count is asked for on the first row and reused. If reading breaks off with an
    // error, the rows read until then remain in the list and the result is false.
    return readRows(sqlText, values, [&rows, &columns](const TDbRow& read) {
        if (columns < 0)
            columns = read.columnCount();
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << read.stored(c);
        rows << std::move(row);
    });
}

bool TDbDatabase::readRows(const QString& sqlText, const QVariantList& values,
                           const std::function<void(const TDbRow&)>& row)
{
    // One TDbRow serves the whole loop and shows whichever row the statement stands on, so a
    // callback must copy what it wants to keep.
    TDbRow read;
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
        read.FQuery = query;
        while (query->next())
            row(read);
        // Ends the result set but keeps the query prepared for its next use from the cache.
        query->finish();
        return true;
    }
    // The handle is fetched once and kept in FHandle for later reads.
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
        // The persistent flag tells SQLite that the statement will be kept for a long time and run
        // repeatedly.
        if (sqlite3_prepare_v3(FHandle, text.constData(), int(text.size()),
                               SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            FLastError = QString::fromUtf8(sqlite3_errmsg(FHandle));
            return false;
        }
        // A full cache is emptied as a whole. This comes before the insert, so the statement just
        // prepared is not among those released.
        if (FStatements.size() >= 256)
            finalizeStatements();
        FStatements.insert(sqlText, statement);
    }
    for (int i = 0; i < values.size(); ++i)
        bindValue(statement, i + 1, values[i]);
    read.FStatement = statement;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        row(read);
    if (rc != SQLITE_DONE)
        FLastError = QString::fromUtf8(sqlite3_errmsg(FHandle));
    // The reset ends the statement's read, which would otherwise keep its lock, and readies it for
    // the next run. Clearing the bindings drops the copied values, so a later run with fewer
    // values finds null there and not leftovers. The error text was taken before both calls.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc == SQLITE_DONE;
}
