#pragma once

#include <QString>

#include <functional>

class TDbDatabase;

// Makes a shared PostgreSQL database the office's register: the certificate tables, their
// dictionary and the reference data when they are missing (one transaction), the triggers
// that tell open registers of each other's saves, then the structure file `version.xml` of
// structureFolder when there is one (empty: none), then the print templates and statement
// texts an earlier version shipped become the current ones (UpdateStockTexts; a failure there
// is logged only). Two servers starting together take turns, so the tables are made once. Each
// step done is told to log; false with *error when one fails (a structure file that fails is
// kept).
bool PrepareSharedDatabase(TDbDatabase& db, const QString& structureFolder,
                           const std::function<void(const QString&)>& log, QString* error);

// A connection string as it may be shown to the user: service, database, host and port,
// never a password or other options.
QString SharedServerDisplayName(const QString& connection);
