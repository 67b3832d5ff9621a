#pragma once

#include "storage/dbdatabase.h"

#include <QDate>
#include <QList>
#include <QString>

// Finding certificates in the register by free text (number, exporter or consignee name or
// code, destination country code or name) and a fill-date range. The texts searched are kept
// in step with `cert` and `cert_client` through triggers. On the embedded engine two FTS5
// trigram tables hold them: `cert_search` a certificate's number and destination,
// `client_search` a client's code and name, whose matches are looked up in `cert` by its
// client indexes. On PostgreSQL one table `cert_search` holds all texts of a certificate, with
// pg_trgm GIN indexes. Matching is by substring, ignoring case.

struct TRegisterSearchState
{
    bool ok = false;
    QString error;
    // False when the texts are searched without an index (PostgreSQL without pg_trgm);
    // note says why.
    bool indexed = false;
    QString note;
};

// Creates the search's tables, triggers and indexes when they are missing, incomplete or of
// an older layout, and fills them from the stored rows; does nothing when all is in place.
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
