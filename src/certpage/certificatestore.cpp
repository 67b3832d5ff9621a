#include "certificatestore.h"

#include "fieldrules.h"
#include "packages/imfximagedocuments.h"
#include "storage/dbtable.h"
#include "storage/identitycrc.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The code must stay first: mid(1) drops it for the consignee, whose box has no code editor.
const QStringList ClientFields = {u"cor_cli_code"_s, u"cor_cli_name"_s, u"cor_cli_adr"_s,
                                  u"cor_cli_cnt"_s, u"cor_cli_cnt_name"_s};

// Null columns are left out, so an absent key means an empty field.
void readFields(TDbTable& table, const QStringList& fields, TFieldValues& values)
{
    for (const QString& field : fields) {
        const QVariant value = table.field(field);
        if (!value.isNull())
            values.insert(field, value);
    }
}

// The order date editors are skipped because their names would yield `date` and `date_time`, while
// the value is kept in order_date.
QStringList editorFieldsOf(const QString& panel)
{
    QStringList fields;
    for (const TCertEditorDef& editor : CertEditors())
        if (editor.panel == panel && editor.group() != TCertGroup::OrderDate)
            fields << editor.field();
    return fields;
}

// Blank values clear the field of a stored record and are left out of a new one. True when
// at least one field was set.
bool storeFields(TDbTable& table, const QStringList& fields, const TFieldValues& values,
                 bool existing, QString* error)
{
    // False can mean a failure or just that no field was filled. Callers tell them apart by
    // *error, which therefore has to be empty on entry.
    bool written = false;
    for (const QString& field : fields) {
        // A column the table lacks is passed over without an error.
        if (!table.hasField(field))
            continue;
        const QVariant value = values.value(field);
        bool ok = true;
        if (IsBlankValue(value)) {
            // Clearing a field does not count as written.
            if (existing && !table.isNull(field))
                ok = table.setField(field, QVariant());
        } else {
            ok = table.setField(
                field, value.typeId() == QMetaType::QString ? QVariant(value.toString()) : value);
            written = true;
        }
        if (!ok) {
            *error = table.lastError();
            return false;
        }
    }
    return written;
}

bool isBlankClient(const TFieldValues& client)
{
    for (const QString& field : ClientFields)
        if (!IsBlankValue(client.value(field)))
            return false;
    return true;
}

// On a cursor's record or on a new row.
template <class Row>
bool writeFixedValues(Row& cert, const TCertificate& certificate, const QDateTime& now)
{
    const QDateTime orderDate = certificate.cert.value(u"order_date"_s).toDateTime();
    return cert.setField(u"uid", 1) && cert.setField(u"cor_type", 1) &&
           cert.setField(u"cor_status", u"W"_s) && cert.setField(u"cor_btw1_code", u"UA"_s) &&
           cert.setField(u"cor_btw1_name", u"UKRAINE"_s) && cert.setField(u"date_modify", now) &&
           cert.setField(u"order_date", orderDate.isValid() ? QVariant(orderDate) : QVariant());
}

template <class Row> bool writeClientKey(Row& cert, const QString& field, qint64 key, bool existing)
{
    if (!cert.hasField(field))
        return true;
    if (key > 0)
        return cert.setField(field, key);
    if (existing && !cert.isNull(field))
        return cert.setField(field, QVariant());
    return true;
}

// Returns false so a caller can report and fail in one statement; `error` may be null.
bool failWith(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// New rows of a table written by one INSERT each, without a cursor: the fields' defaults
// first, as TDbTable::append sets them, then the values given, each converted as
// TDbTable::setField and post convert it. An auto-increment field left empty is numbered by
// the engine. A statement's text depends only on which fields are written, so the
// connection keeps it prepared for the next save, and nothing is read back but the key. A
// save of a new certificate is six such rows; through a cursor each would be built, read
// back and converted again.
class TRowWriter
{
public:
    explicit TRowWriter(const TTableDef& def) : FDef(def)
    {
        for (int i = 0; i < def.fields.size(); ++i) {
            const TFieldDef& field = def.fields[i];
            FDefaults << (field.defaultValue.isEmpty()
                              ? QVariant()
                              : FromSqlValue(field.type, field.defaultValue));
            if (FKeyField < 0 && field.type == TFieldType::AutoInc)
                FKeyField = i;
        }
    }

    const TTableDef& def() const { return FDef; }
    QVariantList newRow() const { return FDefaults; }

    // The new row's auto-increment key in *key when one is asked for.
    bool insert(TDbDatabase& db, const QVariantList& row, QString* error, qint64* key = nullptr)
    {
        QByteArray written(row.size(), '0');
        QVariantList values;
        values.reserve(row.size());
        for (int i = 0; i < row.size(); ++i) {
            if (row[i].isNull())
                continue;
            written[i] = '1';
            values << ToSqlValue(db.engine(), FDef.fields[i].type, row[i]);
        }
        if (key && FKeyField < 0)
            return failWith(error, u"%1 has no auto-increment field"_s.arg(FDef.name));
        // An empty auto-increment key on the embedded engine is the record reference the row
        // gets, given in the INSERT itself (TDbDatabase::numberedInsertSql, as TDbTable::post
        // gives it), so that the row is written once, not again by the auto-increment
        // trigger's UPDATE.
        const bool numbered =
            FKeyField >= 0 && db.engine() == TEngine::SQLite && row[FKeyField].isNull();
        if (numbered)
            values << FDef.name; // its mark comes after the columns' in the text
        if (key)
            written += 'k';
        QString& sqlText = FStatements[written];
        if (sqlText.isEmpty()) {
            QStringList columns;
            for (int i = 0; i < row.size(); ++i)
                if (written[i] == '1')
                    columns << TDbDatabase::quoted(FDef.fields[i].name);
            const QString table = TDbDatabase::quoted(FDef.name);
            if (numbered)
                sqlText = TDbDatabase::numberedInsertSql(
                    table, {TDbDatabase::quoted(FDef.fields[FKeyField].name)}, columns);
            else
                sqlText = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                    table, columns.join(u", "_s),
                    QStringList(columns.size(), u"?"_s).join(u", "_s));
            if (key)
                sqlText += u" RETURNING "_s + TDbDatabase::quoted(FDef.fields[FKeyField].name);
        }
        QList<QVariantList> rows;
        if (!db.selectRows(sqlText, values, rows))
            return failWith(error, db.lastError());
        if (key) {
            if (rows.isEmpty() || rows.first().isEmpty())
                return failWith(error, u"the new record has no reference"_s);
            *key = rows.first().first().toLongLong();
        }
        return true;
    }

private:
    const TTableDef& FDef;
    QVariantList FDefaults;
    int FKeyField = -1;
    QHash<QByteArray, QString> FStatements; // by the fields written
};

// One new row's values, set by field name.
class TNewRow
{
public:
    explicit TNewRow(const TRowWriter& writer) : FDef(writer.def()), FValues(writer.newRow()) {}

    const QVariantList& values() const { return FValues; }
    bool hasField(QStringView field) const { return FDef.fieldIndex(field) >= 0; }
    bool isNull(QStringView field) const { return FValues.value(FDef.fieldIndex(field)).isNull(); }

    bool setField(QStringView field, const QVariant& value)
    {
        const int i = FDef.fieldIndex(field);
        if (i < 0)
            return false;
        FValues[i] = value.isNull() ? QVariant() : FromSqlValue(FDef.fields[i].type, value);
        return true;
    }

    // Blank values are left out, as a new record of the editor stores nothing for them.
    void setNonBlank(const QString& field, const QVariant& value)
    {
        if (!IsBlankValue(value))
            setField(field,
                     value.typeId() == QMetaType::QString ? QVariant(value.toString()) : value);
    }
    void setNonBlank(const QStringList& fields, const TFieldValues& values)
    {
        for (const QString& field : fields)
            setNonBlank(field, values.value(field));
    }

private:
    const TTableDef& FDef;
    QVariantList FValues;
};

// The stored client identical to a box's (the first by its check value), or 0.
std::optional<qint64> storedClient(TDbDatabase& db, qint32 crc, QString* error)
{
    QList<QVariantList> rows;
    if (!db.selectRows(u"SELECT cor_cli_id FROM cert_client WHERE crc = ? ORDER BY crc, _refnr "
                       "LIMIT 1"_s,
                       {crc}, rows)) {
        failWith(error, u"cert_client: "_s + db.lastError());
        return std::nullopt;
    }
    return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
}

// The key of the client of a box: a stored identical client or a new row; 0 for an empty box.
bool storeClient(TDbDatabase& db, TRowWriter& clients, const TFieldValues& client, bool exporter,
                 qint64& key, int& added, QString* error)
{
    key = 0;
    if (isBlankClient(client))
        return true;
    const qint32 crc = ClientIdentityCrc(client, exporter);
    const std::optional<qint64> stored = storedClient(db, crc, error);
    if (!stored)
        return false;
    if (*stored != 0) {
        key = *stored;
        return true;
    }
    const QStringList fields = exporter ? ClientFields : ClientFields.mid(1);
    if (std::all_of(fields.cbegin(), fields.cend(),
                    [&](const QString& field) { return IsBlankValue(client.value(field)); }))
        return true; // a consignee's box with a code alone
    TNewRow row(clients);
    row.setNonBlank(fields, client);
    bool ok = row.setField(u"crc", crc) && row.setField(u"uid", 1);
    const QString code = client.value(u"cor_cli_code"_s).toString().trimmed();
    if (ok && exporter && !code.isEmpty())
        ok = row.setField(u"cor_cli_eori",
                          EoriFromCode(client.value(u"cor_cli_cnt"_s).toString(), code));
    if (!ok)
        return failWith(error, u"cert_client: a field is missing"_s);
    if (!clients.insert(db, row.values(), error, &key)) {
        *error = u"cert_client: "_s + *error;
        return false;
    }
    ++added;
    return true;
}

} // namespace

// Stored rows are found by this value, so changing the parts or their order would make known
// clients be added again. The country name is not included: clients differing only in that share a
// row.
qint32 ClientIdentityCrc(const TFieldValues& client, bool exporter)
{
    QStringList parts;
    const QString code = client.value(u"cor_cli_code"_s).toString();
    if (exporter && !code.trimmed().isEmpty())
        parts << code;
    parts << client.value(u"cor_cli_name"_s).toString() << client.value(u"cor_cli_adr"_s).toString()
          << client.value(u"cor_cli_cnt"_s).toString();
    return IdentityCrc(parts);
}

std::optional<QList<QVariantList>> LoadGoodsLines(TDbDatabase& db, qint64 corId)
{
    TDbTable goods(&db);
    // The index starts with cor_id, which setRange limits, and goes on with cor_g_num, which gives
    // the line order.
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s, true))
        return std::nullopt;
    // A missing column fails the read, since leaving it out would shift the later values into
    // wrong grid columns.
    for (const QString& field : GoodsLineFields())
        if (!goods.hasField(field))
            return std::nullopt;
    QList<QVariantList> lines;
    goods.setRange({corId});
    for (goods.first(); !goods.eof(); goods.next()) {
        QVariantList line;
        // Nulls are kept as placeholders for the same reason.
        for (const QString& field : GoodsLineFields())
            line << goods.field(field);
        lines << line;
    }
    // A read that failed part-way is no list of lines.
    if (!goods.lastError().isEmpty())
        return std::nullopt;
    return lines;
}

std::optional<TCertificate> LoadCertificate(TDbDatabase& db, qint64 corId, QString* error)
{
    TDbTable cert(&db);
    if (!cert.open(u"cert"_s, u"cor_id"_s, true)) {
        failWith(error, cert.lastError());
        return std::nullopt;
    }
    if (!cert.locate({corId})) {
        // locate also returns false on a read error; an empty lastError tells that the row is
        // simply not there.
        failWith(error, cert.lastError().isEmpty() ? u"certificate %1 not found"_s.arg(corId)
                                                   : cert.lastError());
        return std::nullopt;
    }
    TCertificate certificate;
    certificate.corId = corId;
    for (const QString& panel : CertPanels())
        readFields(cert, editorFieldsOf(panel), certificate.cert);
    const QVariant orderDate = cert.field(u"order_date");
    if (!orderDate.isNull())
        certificate.cert.insert(u"order_date"_s, orderDate);

    // A null link converts to 0, which means the box has no client.
    const qint64 client1 = cert.field(u"cor_cli1_id").toLongLong();
    const qint64 client2 = cert.field(u"cor_cli2_id").toLongLong();
    // A part that cannot be read fails the whole load: a certificate shown without its
    // clients or goods would be saved back without them.
    TDbTable clients(&db);
    if (client1 > 0 || client2 > 0) {
        if (!clients.open(u"cert_client"_s, u"cor_cli_id"_s, true)) {
            failWith(error, clients.lastError());
            return std::nullopt;
        }
        // A linked client that is not found leaves its box empty; only a table error fails the
        // load.
        if (client1 > 0 && clients.locate({client1}))
            readFields(clients, ClientFields, certificate.exporter);
        if (client2 > 0 && clients.locate({client2}))
            readFields(clients, ClientFields.mid(1), certificate.consignee);
        if (!clients.lastError().isEmpty()) {
            failWith(error, clients.lastError());
            return std::nullopt;
        }
    }
    auto goods = LoadGoodsLines(db, corId);
    if (!goods) {
        // LoadGoodsLines gives no reason, so the message is made here.
        failWith(error, u"the goods lines of certificate %1 cannot be read"_s.arg(corId));
        return std::nullopt;
    }
    certificate.goods = *goods;
    return certificate;
}

bool StoreGoodsLines(TDbTable& goodsTable, qint64 corId, bool existed,
                     const QList<QVariantList>& lines, QString* error)
{
    const QStringList& fields = GoodsLineFields();
    // Checked before the first change, so a missing column stops the work with no row touched.
    for (const QString& field : fields)
        if (!goodsTable.hasField(field))
            return failWith(error, u"cert_goods: no field %1"_s.arg(field));
    if (existed) {
        goodsTable.setRange({corId});
        // Removes from the end of the range: with stored rows 1 to 5 and three lines, rows 5 and 4
        // go. This relies on the table being open on cor_id;cor_g_num.
        while (goodsTable.recordCount() > lines.size()) {
            goodsTable.last();
            if (!goodsTable.remove())
                return failWith(error, goodsTable.lastError());
        }
    }
    for (int r = 0; r < lines.size(); ++r) {
        // Rows are numbered from 1, lines from 0. With stored rows 1 to 3 and five lines, the
        // first three are edited and rows 4 and 5 appended.
        const bool found = existed && goodsTable.locate({corId, r + 1});
        const bool started = found ? goodsTable.edit()
                                   : goodsTable.append() && goodsTable.setField(u"cor_id", corId) &&
                                         goodsTable.setField(u"cor_g_num", r + 1);
        if (!started)
            return failWith(error, goodsTable.lastError());
        TFieldValues values;
        // value(j) yields an invalid variant past the end, so a short line counts as blank in its
        // last columns.
        for (int j = 0; j < fields.size(); ++j)
            values.insert(fields[j], lines[r].value(j));
        QString storeError;
        // The result is ignored on purpose: a line with only blank values is still posted and
        // keeps its number. `found` makes blanks clear old values in an edited row.
        storeFields(goodsTable, fields, values, found, &storeError);
        if (!storeError.isEmpty() || !goodsTable.post()) {
            goodsTable.cancel();
            return failWith(error, storeError.isEmpty() ? goodsTable.lastError() : storeError);
        }
    }
    return true;
}

namespace {

// The goods lines of a new certificate: line r is row r + 1.
bool storeNewGoodsLines(TDbDatabase& db, qint64 corId, const QList<QVariantList>& lines,
                        QString* error)
{
    const std::optional<TTableDef> def = db.tableDef(u"cert_goods"_s);
    if (!def)
        return failWith(error, db.lastError());
    const QStringList& fields = GoodsLineFields();
    for (const QString& field : fields)
        if (def->fieldIndex(field) < 0)
            return failWith(error, u"no field %1"_s.arg(field));
    TRowWriter writer(*def);
    for (int r = 0; r < lines.size(); ++r) {
        TNewRow row(writer);
        if (!row.setField(u"cor_id", corId) || !row.setField(u"cor_g_num", r + 1))
            return failWith(error, u"no field cor_id or cor_g_num"_s);
        for (int j = 0; j < fields.size(); ++j)
            row.setNonBlank(fields[j], lines[r].value(j));
        if (!writer.insert(db, row.values(), error))
            return false;
    }
    return true;
}

// A stored certificate's row edited through a cursor, its goods lines replaced in place.
bool storeExisting(TDbDatabase& db, TDbTable& cert, const TCertificate& certificate,
                   const QDateTime& now, qint64 client1, qint64 client2, QString* error)
{
    bool ok = cert.edit() && writeFixedValues(cert, certificate, now) &&
              writeClientKey(cert, u"cor_cli1_id"_s, client1, true) &&
              writeClientKey(cert, u"cor_cli2_id"_s, client2, true);
    for (const QString& panel : CertPanels()) {
        if (!ok)
            break;
        storeFields(cert, editorFieldsOf(panel), certificate.cert, true, error);
        ok = error->isEmpty();
    }
    ok = ok && cert.post();
    if (!ok) {
        if (error->isEmpty())
            *error = u"cert: "_s + cert.lastError();
        cert.cancel();
        return false;
    }
    TDbTable goods(&db);
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s))
        return failWith(error, u"cert_goods: "_s + goods.lastError());
    if (!StoreGoodsLines(goods, certificate.corId, true, certificate.goods, error)) {
        *error = u"cert_goods: "_s + *error;
        return false;
    }
    return true;
}

// A new certificate's row and goods lines; its key in *key.
bool storeNew(TDbDatabase& db, const TCertificate& certificate, const QDateTime& now,
              qint64 client1, qint64 client2, qint64* key, QString* error)
{
    const std::optional<TTableDef> def = db.tableDef(u"cert"_s);
    if (!def)
        return failWith(error, u"cert: "_s + db.lastError());
    TRowWriter writer(*def);
    TNewRow row(writer);
    if (!writeFixedValues(row, certificate, now) ||
        !writeClientKey(row, u"cor_cli1_id"_s, client1, false) ||
        !writeClientKey(row, u"cor_cli2_id"_s, client2, false))
        return failWith(error, u"cert: a fixed field is missing"_s);
    for (const QString& panel : CertPanels())
        row.setNonBlank(editorFieldsOf(panel), certificate.cert);
    if (!writer.insert(db, row.values(), error, key)) {
        *error = u"cert: "_s + *error;
        return false;
    }
    if (!storeNewGoodsLines(db, *key, certificate.goods, error)) {
        *error = u"cert_goods: "_s + *error;
        return false;
    }
    return true;
}

} // namespace

TSaveResult SaveCertificate(TDbDatabase& db, const TCertificate& certificate, const QDateTime& now,
                            TImfxImageDocuments* documents)
{
    TSaveResult result;
    // A client not stored yet is written by its definition.
    const std::optional<TTableDef> clientDef = db.tableDef(u"cert_client"_s);
    if (!clientDef) {
        result.error = u"cert_client: "_s + db.lastError();
        return result;
    }
    TRowWriter clients(*clientDef);
    TDbTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = db.lastError();
        return result;
    }
    const auto failed = [&result] {
        result.clientsAdded = 0;
        return result;
    };
    qint64 client1 = 0;
    qint64 client2 = 0;
    if (!storeClient(db, clients, certificate.exporter, true, client1, result.clientsAdded,
                     &result.error) ||
        !storeClient(db, clients, certificate.consignee, false, client2, result.clientsAdded,
                     &result.error))
        return failed();

    TDbTable cert(&db);
    bool existing = false;
    if (certificate.corId >= 1) {
        if (!cert.open(u"cert"_s, u"cor_id"_s)) {
            result.error = u"cert: "_s + cert.lastError();
            return failed();
        }
        existing = cert.locate({certificate.corId});
    }
    qint64 key = certificate.corId;
    if (existing ? !storeExisting(db, cert, certificate, now, client1, client2, &result.error)
                 : !storeNew(db, certificate, now, client1, client2, &key, &result.error))
        return failed();

    // A copy is written: a save rolled back leaves the user's list as it was.
    std::optional<TImfxImageDocuments> stored;
    if (documents) {
        stored = *documents;
        if (!stored->UpdateCorID(db, key, false, &result.error))
            return failed();
    }
    if (!transaction.commit()) {
        result.error = db.lastError();
        return failed();
    }
    if (documents) {
        *documents = std::move(*stored);
        documents->Load(db);
    }
    result.ok = true;
    result.corId = key;
    return result;
}
