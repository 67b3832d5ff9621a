#pragma once

#include "imfximagedoc.h"

class TDbDatabase;

// The documents attached to one certificate (rows of cert_docs) with their images (rows of
// cert_img); the image files stay where they are, only paths and sizes are stored.
class TImfxImageDocuments
{
public:
    qint64 corId() const { return FCorID; }
    // Another key loads that certificate's documents; 0 clears the list.
    void SetCorID(TDbDatabase& db, qint64 corId);
    // Sets the key, stores the list and loads it again when asked. Part of the caller's
    // transaction; false with the reason on the first row that cannot be written.
    bool UpdateCorID(TDbDatabase& db, qint64 corId, bool reload, QString* error = nullptr);

    // Prepares the list to be stored under a new certificate copied from the current one:
    // every document and image becomes new, the contents read from a package are dropped.
    void MarkAsNew();

    bool Load(TDbDatabase& db);
    bool Save(TDbDatabase& db, QString* error = nullptr);
    void clear() { FDocs.clear(); }

    QList<TImfxImageDoc>& docs() { return FDocs; }
    const QList<TImfxImageDoc>& docs() const { return FDocs; }

private:
    qint64 FCorID = 0;
    QList<TImfxImageDoc> FDocs;
};

// Creates cert_docs and cert_img when they are missing.
bool EnsureDocumentTables(TDbDatabase& db, QString* error);
