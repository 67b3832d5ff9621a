#pragma once

#include "certificate.h"

#include <optional>

class TDbDatabase;
class TDbTable;
class TImfxImageDocuments;

// The certificate with its clients and goods lines; none (with the reason) when the
// certificate is not found or `cert` cannot be read. Clients that cannot be read stay empty.
std::optional<TCertificate> LoadCertificate(TDbDatabase& db, qint64 corId,
                                            QString* error = nullptr);

// Goods lines of a certificate in line-number order; none when `cert_goods` cannot be read.
std::optional<QList<QVariantList>> LoadGoodsLines(TDbDatabase& db, qint64 corId);

struct TSaveResult
{
    bool ok = false;
    qint64 corId = 0;
    int clientsAdded = 0;
    QString error;
};

// Stores the certificate, its clients (an identical stored client is reused), its goods
// lines and, when given, its attached documents and scans in one transaction; on failure
// nothing is changed, in the database or in the document list. A certificate whose key is
// not found is stored as a new one. After a save the document list holds what was stored.
TSaveResult SaveCertificate(TDbDatabase& db, const TCertificate& certificate,
                            const QDateTime& now = QDateTime::currentDateTime(),
                            TImfxImageDocuments* documents = nullptr);

// Writes the goods lines of a certificate: line r is row r + 1; rows beyond the lines are
// deleted when the certificate existed. Part of the caller's transaction.
bool StoreGoodsLines(TDbTable& goodsTable, qint64 corId, bool existed,
                     const QList<QVariantList>& lines, QString* error);

// The identity check value of a client box: exporter (code when not blank, name, address,
// country code) or consignee (name, address, country code).
qint32 ClientIdentityCrc(const TFieldValues& client, bool exporter);
