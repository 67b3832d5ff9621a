#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

class TDbQuery;
class TDbTable;

// The operations through which the program reaches the certificate database. Each works on
// the one client session and gives false or none when something is missing.
bool OpenDbTable(TDbTable& table, const QString& tableName, const QString& alias, bool readOnly,
                 const QString& indexFieldNames);
std::unique_ptr<TDbTable> NewDbTable(const QString& tableName, const QString& alias,
                                     const QString& indexFieldNames, bool readOnly);
std::unique_ptr<TDbQuery> NewDbQuery(const QString& alias);
bool DbTableExists(const QString& tableName, const QString& alias);
std::unique_ptr<QIODevice> OpenDbFile(const QString& alias, const QString& fileName, quint32 mode);
std::unique_ptr<QIODevice> OpenDbFileRead(const QString& alias, const QString& fileName);
// On the alias CertData.
bool RunSQL(const QString& sql);
bool IsExistsTable(const QString& tableName);

// Applies and removes a structure file in the alias's folder, then brings the print templates
// and statement texts an earlier version shipped to the current ones (UpdateStockTexts): 0 done
// or nothing to do, 1 failed (the reason in *error, the file kept).
int PatchDatabase(const QString& alias, const QString& fileName, QString* error = nullptr);
