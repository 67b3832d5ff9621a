#pragma once

#include "tabledef.h"

#include <QList>

class TDbDatabase;

// The tables of the certificate database, as a new database gets them. The attached
// documents and their images are created by their own code when first needed.
QList<TTableDef> CertDataTables();

// The definition of one of those tables; none for another name.
std::optional<TTableDef> CertDataTable(const QString& name);

// Creates every table that does not exist yet; false with the database's error otherwise.
bool CreateCertDataTables(TDbDatabase& db);

// Gives an existing table of the data model the fields the model has and the table lacks
// (tables made by an earlier version); true when nothing was missing or all was added.
bool AddMissingFields(TDbDatabase& db, const QString& table);
