/*
 * Walks the elements of a parsed template and collects the rows they refer to in one TPrintRecord,
 * reading each distinct table and key once. The certificate row comes first because its fields
 * supply the key values for the other tables; goods rows are selected by the certificate id
 * itself. A certificate that cannot be read ends the load, while a failed related or goods read is
 * stored as none and the load goes on.
 */
#include "printrecord.h"

#include "fieldtext.h"
#include "printtemplate.h"
#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Names are lowered here because TPrintRow lowers the name it is asked for; a field stored in its
// original case would never be found.
TPrintRow currentRow(TDbTable& table)
{
    TPrintRow row;
    for (const TFieldDef& field : table.def().fields)
        row.fields.insert(field.name.toLower(), table.field(field.name));
    return row;
}

bool isCertTable(const QString& table)
{
    return table.isEmpty() || table.compare(u"cert"_s, Qt::CaseInsensitive) == 0;
}

std::optional<TPrintRow> relatedRow(TDbDatabase& db, const QString& table, const QString& keyField,
                                    qint64 key)
{
    TDbTable source(&db);
    if (!source.open(table, keyField, true) || !source.locate({key}))
        return std::nullopt;
    return currentRow(source);
}

// A table that opens but has no rows for the certificate gives an empty list, which is distinct
// from none.
std::optional<QList<TPrintRow>> goodsRows(TDbDatabase& db, const QString& table,
                                          const QString& index, qint64 corId)
{
    TDbTable goods(&db);
    if (!goods.open(table, index, true) || !goods.setRange({corId}))
        return std::nullopt;
    QList<TPrintRow> rows;
    for (goods.first(); !goods.eof(); goods.next())
        rows << currentRow(goods);
    return rows;
}

} // namespace

QString TPrintRecord::relatedKey(const QString& table, const QString& keyField, qint64 key)
{
    return u"%1;%2;%3"_s.arg(table.toLower(), keyField.toLower()).arg(key);
}

// The certificate id is not part of the key, since one record holds the goods of one certificate.
QString TPrintRecord::goodsKey(const QString& table, const QString& index)
{
    return u"%1;%2"_s.arg(table.toLower(), index.toLower());
}

std::optional<TPrintRow> LoadCertRow(TDbDatabase& db, qint64 corId, QString* error)
{
    TDbTable cert(&db);
    if (!cert.open(u"cert"_s, u"cor_id"_s, true)) {
        if (error)
            *error = cert.lastError();
        return std::nullopt;
    }
    if (!cert.locate({corId})) {
        if (error)
            *error = u"certificate %1 not found"_s.arg(corId);
        return std::nullopt;
    }
    return currentRow(cert);
}

std::optional<TPrintRecord> LoadPrintRecord(TDbDatabase& db, qint64 corId,
                                            const TPrintTemplate& tmpl, QString* error)
{
    auto cert = LoadCertRow(db, corId, error);
    if (!cert)
        return std::nullopt;
    TPrintRecord record;
    record.corId = corId;
    record.cert = *cert;
    for (const QList<TElem>& group : tmpl.groups) {
        for (const TElem& elem : group) {
            if (elem.element == 7) {
                const QString key = TPrintRecord::goodsKey(elem.goodsTable, elem.goodsIndex);
                // Elements sharing a table and index share one read. A failed read is stored too,
                // so it is not repeated.
                if (!record.goods.contains(key))
                    record.goods.insert(key,
                                        goodsRows(db, elem.goodsTable, elem.goodsIndex, corId));
                continue;
            }
            const QStringList keyPair = elem.refkey.split(u';');
            // A refkey of "client_id;id" takes client_id from the certificate and searches the
            // other table's id for it. Without both parts there is nothing to search by.
            if (isCertTable(elem.refid) || keyPair.size() < 2)
                continue;
            const qint64 key = record.cert.value(keyPair[0]).toLongLong();
            const QString name = TPrintRecord::relatedKey(elem.refid, keyPair[1], key);
            if (!record.related.contains(name))
                record.related.insert(name, relatedRow(db, elem.refid, keyPair[1], key));
        }
    }
    return record;
}
