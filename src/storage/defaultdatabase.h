#pragma once

#include <QString>

#include <memory>

class TDbDatabase;

// The embedded engine's database file in a database folder.
QString EmbeddedDatabaseFile(const QString& databaseFolder);

// Opens the embedded database of a folder; a new one starts with its tables and reference
// data. A new file appears only complete; one left incomplete by an earlier version is
// completed.
std::unique_ptr<TDbDatabase> OpenEmbeddedDatabase(const QString& databaseFolder, QString* error);

// True when the database holds the certificate tables (either engine).
bool HasCertificateRegister(TDbDatabase& db);

// Creates the tables that are missing and fills the reference tables that are empty with
// the data the program ships (countries, units of measure, customs offices, document
// codes, languages) and the EUR.1 certificate type with its print templates and statement
// texts. One transaction: on failure nothing is changed.
bool FillDefaultDatabase(TDbDatabase& db, QString* error);
