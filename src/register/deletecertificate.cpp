/*
 * Deletes a certificate together with its goods, documents, images and the clients no other
 * certificate uses. DeleteCertificate() first asks for the lock state, then works inside one
 * transaction that is committed only after the last removal, so each failure returns its text
 * before the commit. The helpers report failure by returning false and filling the caller's error
 * string.
 */
#include "deletecertificate.h"

#include "certificatelock.h"

#include "storage/dbquery.h"
#include "storage/dbtable.h"

#include <QList>

using namespace Qt::Literals::StringLiterals;

namespace {

// Always returns false, so callers can report and leave in one statement; a null error pointer is
// accepted.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// True when no certificate but the one being deleted refers to the client.
bool clientUnused(TDbDatabase& db, qint64 client, qint64 corId, QString* error)
{
    TDbQuery query(db);
    if (!query.exec(u"SELECT cor_id FROM cert WHERE (cor_cli1_id = ? OR cor_cli2_id = ?) "
                    u"AND (cor_id <> ?)"_s,
                    {client, client, corId}))
        return fail(error, query.lastError());
    // The caller tells "still used" from "query failed" by the error text, so it must be empty
    // when the query succeeded.
    if (error)
        error->clear();
    return !query.next();
}

bool deleteClients(TDbDatabase& db, const QList<qint64>& keys, QString* error)
{
    if (keys.isEmpty())
        return true;
    TDbTable clients(&db);
    if (!clients.open(u"cert_client"_s, u"cor_cli_id"_s))
        return fail(error, clients.lastError());
    for (qint64 key : keys)
        if (clients.locate({key}) && !clients.remove())
            return fail(error, clients.lastError());
    return true;
}

} // namespace

bool DeleteByCertificate(TDbDatabase& db, const QString& table, const QString& indexFields,
                         qint64 corId, QString* error)
{
    // A table this database does not have holds nothing to delete, so that is success.
    if (!db.tableExists(table))
        return true;
    TDbTable records(&db);
    if (!records.open(table, indexFields))
        return fail(error, records.lastError());
    // The range applies to the leading index field, so indexFields must begin with the certificate
    // number.
    records.setRange({corId});
    while (!records.isEmpty()) {
        // Each removal shrinks the range, so the loop takes the first record again until none is
        // left.
        records.first();
        if (!records.remove())
            return fail(error, records.lastError());
    }
    return true;
}

QString DeleteCertificate(TDbDatabase& db, qint64 corId)
{
    if (const QString locked = CheckDeleteCertificate(db, corId); !locked.isEmpty())
        return locked;
    TDbTable cert(&db);
    if (!cert.open(u"cert"_s, u"cor_id"_s))
        return cert.lastError();
    TDbTransaction transaction(db);
    if (!transaction.isActive())
        return db.lastError();
    if (!cert.locate({corId}))
        return u"certificate %1 not found"_s.arg(corId);
    QList<qint64> unusedClients;
    QString error;
    for (const QStringView field : {u"cor_cli1_id", u"cor_cli2_id"}) {
        const qint64 client = cert.field(field).toLongLong();
        // Numbers of zero or below are not looked up, and a client named in both fields is listed
        // once.
        if (client <= 0 || unusedClients.contains(client))
            continue;
        if (clientUnused(db, client, corId, &error))
            unusedClients << client;
        else if (!error.isEmpty())
            return error;
    }
    // The chain stops at the first failure, and the certificate itself goes last, after its
    // dependent records.
    if (!deleteClients(db, unusedClients, &error) ||
        !DeleteByCertificate(db, u"cert_goods"_s, u"cor_id;cor_g_num"_s, corId, &error) ||
        !DeleteByCertificate(db, u"cert_docs"_s, u"cor_id;doc_id"_s, corId, &error) ||
        !DeleteByCertificate(db, u"cert_img"_s, u"cor_id;doc_id;img_id"_s, corId, &error))
        return error;
    if (!cert.remove())
        return cert.lastError();
    if (!transaction.commit())
        return db.lastError();
    return {};
}

bool EnsureFillDateIndex(TDbDatabase& db, QString* error)
{
    TDbTable cert(&db);
    if (!cert.open(u"cert"_s, u"cor_id"_s) ||
        !cert.ensureIndex(u"cor_fill_date"_s, u"cor_fill_date"_s))
        return fail(error, cert.lastError());
    return true;
}
