/*
 * Reads the database rows that a printed page needs and gathers them in one record, so that
 * composing can work without the database. The reads go through ReadKeyedRows(), which finds the
 * table's definition, gets a SELECT kept per thread for that table, index and limit, and converts
 * each column to its field's type. LoadPrintRecord() starts from the certificate row, since its
 * values are the keys of the related rows, then walks the template's elements and reads each named
 * row or goods list once.
 */
#include "printrecord.h"

#include "fieldtext.h"
#include "pagecomposer.h"
#include "printtemplate.h"
#include "storage/dbdatabase.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// An element with no table named refers to the certificate itself, whose row is already in the
// record and needs no further read.
bool isCertTable(const QString& table)
{
    return table.isEmpty() || table.compare(u"cert"_s, Qt::CaseInsensitive) == 0;
}

// A failed read and a key without a row both give none, and the reason is dropped, because the
// element is simply printed empty.
std::optional<TPrintRow> relatedRow(TDbDatabase& db, const QString& table, const QString& keyField,
                                    qint64 key)
{
    auto rows = ReadKeyedRows(db, table, keyField, key, 1, nullptr);
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return std::move(rows->first());
}

// Here a table without matching rows gives an empty list, while none means that the read itself
// failed.
std::optional<QList<TPrintRow>> goodsRows(TDbDatabase& db, const QString& table,
                                          const QString& index, qint64 corId)
{
    return ReadKeyedRows(db, table, index, corId, 0, nullptr);
}

// A field in an ORDER BY as TDbTable writes it: text by code point on both engines, nulls
// first, ties in insertion order.
QString orderTerm(TEngine engine, const TFieldDef& field)
{
    QString term = TDbDatabase::quoted(field.name);
    // The "C" collation orders by code point, so "Z" comes before "a". PostgreSQL accepts COLLATE
    // on text only, hence the type check.
    if (engine == TEngine::PostgreSQL && IsStringType(field.type))
        term += u" COLLATE \"C\""_s;
    return term + (engine == TEngine::PostgreSQL ? u" ASC NULLS FIRST"_s : u" ASC"_s);
}

} // namespace

// When two names differ only in case, the later one wins: {"A", 1}, {"a", 2} keeps both values,
// but the name "a" points at position 1, the value 2.
TPrintRow::TPrintRow(std::initializer_list<std::pair<QString, QVariant>> fields)
{
    auto names = std::make_shared<TNames>();
    for (const auto& [name, value] : fields) {
        // The size before the value is added is that value's position, so the name must go in
        // first.
        names->insert(name.toLower(), FValues.size());
        FValues << value;
    }
    FNames = std::move(names);
}

// Gives -1 for an unknown name and for a default-made row, which has no names at all. "COR_ID"
// misses the exact lookup and is then found as "cor_id".
qsizetype TPrintRow::position(const QString& name) const
{
    if (!FNames)
        return -1;
    // Templates name fields in lower case: the common case needs no lowered copy.
    if (const auto found = FNames->constFind(name); found != FNames->cend())
        return *found;
    const auto found = FNames->constFind(name.toLower());
    return found != FNames->cend() ? *found : -1;
}

QHash<QString, QVariant> TPrintRow::toHash() const
{
    QHash<QString, QVariant> fields;
    if (!FNames)
        return fields;
    fields.reserve(FNames->size());
    for (auto it = FNames->cbegin(); it != FNames->cend(); ++it)
        fields.insert(it.key(), FValues.value(it.value()));
    return fields;
}

namespace {

// One kind of keyed read: its statement and the names of its columns, made for a table's
// definition as it was then.
struct TKeyedSelect
{
    QList<TFieldDef> fields;
    QString sql;
    TFieldType keyType = TFieldType::Int32;
    std::shared_ptr<const TPrintRow::TNames> names;
};

// Builds the statement from an index list such as "a;b": the first field is the one compared with
// the key, and every listed field takes part in the order. With limit 1 the result, names left
// unquoted, ends in WHERE a = ? ORDER BY a ASC, b ASC, _refnr ASC LIMIT 1 on an engine other than
// PostgreSQL.
std::optional<TKeyedSelect> makeKeyedSelect(TEngine engine, const TTableDef& def,
                                            const QString& indexFields, int limit, QString* error)
{
    const auto fail = [&](const QString& reason) -> std::optional<TKeyedSelect> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QStringList order;
    const TFieldDef* first = nullptr;
    for (const QString& name : indexFields.split(u';', Qt::SkipEmptyParts)) {
        const TFieldDef* field = def.field(name.trimmed());
        if (!field)
            return fail(u"no field %1 in %2"_s.arg(name.trimmed(), def.name));
        first = first ? first : field;
        order << orderTerm(engine, *field);
    }
    if (!first)
        return fail(u"a range needs values for the leading index fields"_s);
    order << u"_refnr ASC"_s;
    QStringList columns;
    auto names = std::make_shared<TPrintRow::TNames>();
    columns.reserve(def.fields.size());
    names->reserve(def.fields.size());
    for (const TFieldDef& field : def.fields) {
        columns << TDbDatabase::quoted(field.name);
        // Positions must match the column order of the SELECT, as values are later read by number.
        // This relies on field names that differ by more than case.
        names->insert(field.name.toLower(), names->size());
    }
    QString sqlText = u"SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4"_s.arg(
        columns.join(u", "_s), TDbDatabase::quoted(def.name), TDbDatabase::quoted(first->name),
        order.join(u", "_s));
    if (limit > 0)
        sqlText += u" LIMIT %1"_s.arg(limit);
    return TKeyedSelect{def.fields, std::move(sqlText), first->type, std::move(names)};
}

// The read's statement, made once per table, index and limit and made again when the
// table's definition changed. Kept per thread, as each thread reads its own connection.
std::optional<TKeyedSelect> keyedSelect(TEngine engine, const TTableDef& def,
                                        const QString& indexFields, int limit, QString* error)
{
    thread_local QHash<QString, TKeyedSelect> made;
    const QString key = u"%1;%2;%3;%4"_s.arg(int(engine))
                            .arg(def.name.toLower(), indexFields, QString::number(limit));
    // The stored fields are compared with the current definition, so a changed table gets a new
    // statement, which replaces the old one under the same key. Failed attempts are not kept and
    // are tried again on the next call.
    if (const auto found = made.constFind(key); found != made.cend() && found->fields == def.fields)
        return *found;
    // The result is returned as a copy, so emptying the store later cannot pull it from under a
    // caller; the copied shared pointer still keeps one set of names for all rows.
    auto select = makeKeyedSelect(engine, def, indexFields, limit, error);
    if (!select)
        return std::nullopt;
    // Tables and templates are few; the bound only keeps many databases from growing it.
    if (made.size() >= 64)
        made.clear();
    made.insert(key, *select);
    return select;
}

} // namespace

// An empty list means that nothing matched, while none means failure. If reading breaks off
// midway, the rows taken so far are discarded.
std::optional<QList<TPrintRow>> ReadKeyedRows(TDbDatabase& db, const QString& table,
                                              const QString& indexFields, const QVariant& key,
                                              int limit, QString* error)
{
    const auto def = db.tableDef(table);
    if (!def) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    const auto select = keyedSelect(db.engine(), *def, indexFields, limit, error);
    if (!select)
        return std::nullopt;
    // Each value is converted once, from the engine's statement, to its field's type: the
    // value a TDbTable field gives (TDbRow::value is FromSqlValue's conversion).
    const QList<TFieldDef>& fields = select->fields;
    const int count = int(fields.size());
    QList<TPrintRow> rows;
    const auto take = [&rows, &fields, &select, count](const TDbRow& row) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.emplace_back(row.value(i, fields[i].type));
        // Rows share ownership of the names, so they stay usable after this call and after the
        // stored statement is dropped.
        rows.emplace_back(select->names, std::move(values));
    };
    // The key is bound as a parameter in the type of the first index field, not written into the
    // text, which lets one stored statement serve every key.
    if (!db.readRows(select->sql, {ToSqlValue(db.engine(), select->keyType, key)}, take)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return rows;
}

// Table and field are lowered so that different spellings in a template meet in one entry:
// "Firms", "ID" and 5 give "firms;id;5".
QString TPrintRecord::relatedKey(const QString& table, const QString& keyField, qint64 key)
{
    return u"%1;%2;%3"_s.arg(table.toLower(), keyField.toLower()).arg(key);
}

// No certificate number is needed in the key, since a record holds the goods of one certificate.
QString TPrintRecord::goodsKey(const QString& table, const QString& index)
{
    return u"%1;%2"_s.arg(table.toLower(), index.toLower());
}

std::optional<TPrintRow> LoadCertRow(TDbDatabase& db, qint64 corId, QString* error)
{
    auto rows = ReadKeyedRows(db, u"cert"_s, u"cor_id"_s, corId, 1, error);
    if (!rows)
        return std::nullopt;
    if (rows->isEmpty()) {
        if (error)
            *error = u"certificate %1 not found"_s.arg(corId);
        return std::nullopt;
    }
    return std::move(rows->first());
}

std::optional<TPrintRecord> LoadPrintRecord(TDbDatabase& db, qint64 corId,
                                            const TPrintTemplate& tmpl, QString* error)
{
    auto cert = LoadCertRow(db, corId, error);
    if (!cert)
        return std::nullopt;
    // Leaving out the mode means 0, so the rows of every element are read, drawn or not.
    return LoadPrintRecord(db, corId, std::move(*cert), tmpl);
}

TPrintRecord LoadPrintRecord(TDbDatabase& db, qint64 corId, TPrintRow cert,
                             const TPrintTemplate& tmpl, int mode)
{
    TPrintRecord record;
    record.corId = corId;
    record.cert = std::move(cert);
    for (const QList<TElem>& group : tmpl.groups) {
        for (const TElem& elem : group) {
            // Rows that only undrawn elements name are not read at all.
            if (mode != 0 && !ElementDrawn(elem, mode))
                continue;
            if (elem.element == 7) {
                const QString key = TPrintRecord::goodsKey(elem.goodsTable, elem.goodsIndex);
                // A failed read is stored too, as none, so other elements naming the same goods do
                // not repeat it.
                if (!record.goods.contains(key))
                    record.goods.insert(key,
                                        goodsRows(db, elem.goodsTable, elem.goodsIndex, corId));
                continue;
            }
            const QStringList keyPair = elem.refkey.split(u';');
            // The key pair is "certificate field;field of the other table". With fewer than two
            // parts there is nothing to look up, and the record gets no entry.
            if (isCertTable(elem.refid) || keyPair.size() < 2)
                continue;
            // A null or missing certificate value becomes 0 and is looked up like any other key.
            const qint64 key = record.cert.value(keyPair[0]).toLongLong();
            const QString name = TPrintRecord::relatedKey(elem.refid, keyPair[1], key);
            if (!record.related.contains(name))
                record.related.insert(name, relatedRow(db, elem.refid, keyPair[1], key));
        }
    }
    return record;
}
