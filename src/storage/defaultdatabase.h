#pragma once

#include <QString>

class TDbDatabase;

// The embedded engine's database file in a database folder.
QString EmbeddedDatabaseFile(const QString& databaseFolder);

// Creates the tables that are missing and fills the reference tables that are empty with
// the data the program ships (countries, units of measure, customs offices, document
// codes, languages). One transaction: on failure nothing is changed.
bool FillDefaultDatabase(TDbDatabase& db, QString* error);
