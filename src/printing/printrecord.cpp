#include "printrecord.h"

#include "fieldtext.h"
#include "pagecomposer.h"
#include "printtemplate.h"
#include "storage/dbtable.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The lower-case names of a table's fields, in their order, made once per table read.
QStringList lowerNames(const TDbTable& table)
{
    QStringList names;
    names.reserve(table.def().fields.size());
    for (const TFieldDef& field : table.def().fields)
        names << field.name.toLower();
    return names;
}

TPrintRow currentRow(TDbTable& table, const QStringList& names)
{
    TPrintRow row;
    row.fields.reserve(names.size());
    for (int i = 0; i < names.size(); ++i)
        row.fields.insert(names[i], table.fieldAt(i));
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
    return currentRow(source, lowerNames(source));
}

std::optional<QList<TPrintRow>> goodsRows(TDbDatabase& db, const QString& table,
                                          const QString& index, qint64 corId)
{
    TDbTable goods(&db);
    if (!goods.open(table, index, true) || !goods.setRange({corId}))
        return std::nullopt;
    const QStringList names = lowerNames(goods);
    QList<TPrintRow> rows;
    for (goods.first(); !goods.eof(); goods.next())
        rows << currentRow(goods, names);
    return rows;
}

} // namespace

QString TPrintRecord::relatedKey(const QString& table, const QString& keyField, qint64 key)
{
    return u"%1;%2;%3"_s.arg(table.toLower(), keyField.toLower()).arg(key);
}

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
    return currentRow(cert, lowerNames(cert));
}

std::optional<TPrintRecord> LoadPrintRecord(TDbDatabase& db, qint64 corId,
                                            const TPrintTemplate& tmpl, QString* error)
{
    auto cert = LoadCertRow(db, corId, error);
    if (!cert)
        return std::nullopt;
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
            if (mode != 0 && !ElementDrawn(elem, mode))
                continue;
            if (elem.element == 7) {
                const QString key = TPrintRecord::goodsKey(elem.goodsTable, elem.goodsIndex);
                if (!record.goods.contains(key))
                    record.goods.insert(key,
                                        goodsRows(db, elem.goodsTable, elem.goodsIndex, corId));
                continue;
            }
            const QStringList keyPair = elem.refkey.split(u';');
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
