#pragma once

#include "storage/dbdatabase.h"

#include <QDate>
#include <QList>
#include <QString>

// Finding certificates in the register by free text (number, exporter or consignee name or
// code, destination country code or name) and a fill-date range. The texts searched are kept
// in the table `cert_search`, one row a certificate, in step with `cert` and `cert_client`
// through triggers: an FTS5 trigram table on the embedded engine, a table with pg_trgm GIN
// indexes on PostgreSQL. Matching is by substring, ignoring case.

struct TRegisterSearchState
{
    bool ok = false;
    QString error;
    // False when the texts are searched without an index (PostgreSQL without pg_trgm);
    // note says why.
    bool indexed = false;
    QString note;
};

// Creates `cert_search`, its triggers and indexes when they are missing or incomplete and
// fills it from the stored certificates; does nothing when all is in place.
TRegisterSearchState EnsureRegisterSearch(TDbDatabase& db);

struct TRegisterSearch
{
    QString text; // empty: any certificate of the range
    QDate from;   // null: no lower bound
    QDate to;     // null: no upper bound
};

struct TRegisterSearchResult
{
    bool ok = false;
    QString error;
    QList<qint64> corIds; // newest fill date first
};

// The certificates matching a search; EnsureRegisterSearch must have run on the database.
TRegisterSearchResult SearchRegister(TDbDatabase& db, const TRegisterSearch& search);
