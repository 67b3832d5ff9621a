#include "certificatestore.h"

#include "fieldrules.h"
#include "packages/imfximagedocuments.h"
#include "storage/dbtable.h"
#include "storage/identitycrc.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList ClientFields = {u"cor_cli_code"_s, u"cor_cli_name"_s, u"cor_cli_adr"_s,
                                  u"cor_cli_cnt"_s, u"cor_cli_cnt_name"_s};

void readFields(TDbTable& table, const QStringList& fields, TFieldValues& values)
{
    for (const QString& field : fields) {
        const QVariant value = table.field(field);
        if (!value.isNull())
            values.insert(field, value);
    }
}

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
    bool written = false;
    for (const QString& field : fields) {
        if (!table.hasField(field))
            continue;
        const QVariant value = values.value(field);
        bool ok = true;
        if (IsBlankValue(value)) {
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

// The key of the client of a box: a stored identical client or a new row; 0 for an empty box.
bool storeClient(TDbTable& clients, const TFieldValues& client, bool exporter, qint64& key,
                 int& added, QString* error)
{
    key = 0;
    if (isBlankClient(client))
        return true;
    const qint32 crc = ClientIdentityCrc(client, exporter);
    if (clients.locate({crc})) {
        key = clients.field(u"cor_cli_id").toLongLong();
        return true;
    }
    if (!clients.append()) {
        *error = clients.lastError();
        return false;
    }
    const QStringList fields = exporter ? ClientFields : ClientFields.mid(1);
    bool written = storeFields(clients, fields, client, false, error);
    if (!error->isEmpty())
        return false;
    if (!written) {
        clients.cancel();
        return true;
    }
    bool ok = clients.setField(u"crc", crc) && clients.setField(u"uid", 1);
    const QString code = client.value(u"cor_cli_code"_s).toString().trimmed();
    if (ok && exporter && !code.isEmpty())
        ok = clients.setField(u"cor_cli_eori",
                              EoriFromCode(client.value(u"cor_cli_cnt"_s).toString(), code));
    if (!ok || !clients.post()) {
        *error = clients.lastError();
        return false;
    }
    key = clients.field(u"cor_cli_id").toLongLong();
    ++added;
    return true;
}

bool writeFixedValues(TDbTable& cert, const TCertificate& certificate, const QDateTime& now)
{
    const QDateTime orderDate = certificate.cert.value(u"order_date"_s).toDateTime();
    return cert.setField(u"uid", 1) && cert.setField(u"cor_type", 1) &&
           cert.setField(u"cor_status", u"W"_s) && cert.setField(u"cor_btw1_code", u"UA"_s) &&
           cert.setField(u"cor_btw1_name", u"UKRAINE"_s) && cert.setField(u"date_modify", now) &&
           cert.setField(u"order_date", orderDate.isValid() ? QVariant(orderDate) : QVariant());
}

bool writeClientKey(TDbTable& cert, const QString& field, qint64 key, bool existing)
{
    if (!cert.hasField(field))
        return true;
    if (key > 0)
        return cert.setField(field, key);
    if (existing && !cert.isNull(field))
        return cert.setField(field, QVariant());
    return true;
}

bool failWith(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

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
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s, true))
        return std::nullopt;
    for (const QString& field : GoodsLineFields())
        if (!goods.hasField(field))
            return std::nullopt;
    QList<QVariantList> lines;
    goods.setRange({corId});
    for (goods.first(); !goods.eof(); goods.next()) {
        QVariantList line;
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
    for (const QString& field : fields)
        if (!goodsTable.hasField(field))
            return failWith(error, u"cert_goods: no field %1"_s.arg(field));
    if (existed) {
        goodsTable.setRange({corId});
        while (goodsTable.recordCount() > lines.size()) {
            goodsTable.last();
            if (!goodsTable.remove())
                return failWith(error, goodsTable.lastError());
        }
    }
    for (int r = 0; r < lines.size(); ++r) {
        const bool found = existed && goodsTable.locate({corId, r + 1});
        const bool started = found ? goodsTable.edit()
                                   : goodsTable.append() && goodsTable.setField(u"cor_id", corId) &&
                                         goodsTable.setField(u"cor_g_num", r + 1);
        if (!started)
            return failWith(error, goodsTable.lastError());
        TFieldValues values;
        for (int j = 0; j < fields.size(); ++j)
            values.insert(fields[j], lines[r].value(j));
        QString storeError;
        storeFields(goodsTable, fields, values, found, &storeError);
        if (!storeError.isEmpty() || !goodsTable.post()) {
            goodsTable.cancel();
            return failWith(error, storeError.isEmpty() ? goodsTable.lastError() : storeError);
        }
    }
    return true;
}

TSaveResult SaveCertificate(TDbDatabase& db, const TCertificate& certificate, const QDateTime& now,
                            TImfxImageDocuments* documents)
{
    TSaveResult result;
    TDbTable clients(&db);
    if (!clients.open(u"cert_client"_s, u"crc"_s)) {
        result.error = u"cert_client: "_s + clients.lastError();
        return result;
    }
    TDbTransaction transaction(db);
    if (!transaction.isActive()) {
        result.error = db.lastError();
        return result;
    }
    qint64 client1 = 0;
    qint64 client2 = 0;
    if (!storeClient(clients, certificate.exporter, true, client1, result.clientsAdded,
                     &result.error) ||
        !storeClient(clients, certificate.consignee, false, client2, result.clientsAdded,
                     &result.error)) {
        result.clientsAdded = 0;
        return result;
    }

    TDbTable cert(&db);
    if (!cert.open(u"cert"_s, u"cor_id"_s)) {
        result.error = u"cert: "_s + cert.lastError();
        result.clientsAdded = 0;
        return result;
    }
    const bool existing = certificate.corId >= 1 && cert.locate({certificate.corId});
    bool ok = existing ? cert.edit() : cert.append();
    ok = ok && writeFixedValues(cert, certificate, now) &&
         writeClientKey(cert, u"cor_cli1_id"_s, client1, existing) &&
         writeClientKey(cert, u"cor_cli2_id"_s, client2, existing);
    for (const QString& panel : CertPanels()) {
        if (!ok)
            break;
        storeFields(cert, editorFieldsOf(panel), certificate.cert, existing, &result.error);
        ok = result.error.isEmpty();
    }
    ok = ok && cert.post();
    if (!ok) {
        if (result.error.isEmpty())
            result.error = u"cert: "_s + cert.lastError();
        cert.cancel();
        result.clientsAdded = 0;
        return result;
    }
    const qint64 key = cert.field(u"cor_id").toLongLong();

    TDbTable goods(&db);
    if (!goods.open(u"cert_goods"_s, u"cor_id;cor_g_num"_s)) {
        result.error = u"cert_goods: "_s + goods.lastError();
        result.clientsAdded = 0;
        return result;
    }
    if (!StoreGoodsLines(goods, key, existing, certificate.goods, &result.error)) {
        result.error = u"cert_goods: "_s + result.error;
        result.clientsAdded = 0;
        return result;
    }
    // A copy is written: a save rolled back leaves the user's list as it was.
    std::optional<TImfxImageDocuments> stored;
    if (documents) {
        stored = *documents;
        if (!stored->UpdateCorID(db, key, false, &result.error)) {
            result.clientsAdded = 0;
            return result;
        }
    }
    if (!transaction.commit()) {
        result.error = db.lastError();
        result.clientsAdded = 0;
        return result;
    }
    if (documents) {
        *documents = std::move(*stored);
        documents->Load(db);
    }
    result.ok = true;
    result.corId = key;
    return result;
}
