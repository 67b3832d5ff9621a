#pragma once

#include <QString>

class TDbDatabase;

// Deletes a certificate with its goods lines, attached documents and images, and the
// clients no other certificate uses, in one transaction. Empty when done; otherwise the
// reason (a bilingual text when another user edits the certificate) and nothing is deleted.
QString DeleteCertificate(TDbDatabase& db, qint64 corId);

// Deletes every record of a table whose first index field equals the key. A table that
// does not exist has nothing to delete.
bool DeleteByCertificate(TDbDatabase& db, const QString& table, const QString& indexFields,
                         qint64 corId, QString* error = nullptr);

// Makes sure `cert` has the index "cor_fill_date" that orders the register.
bool EnsureFillDateIndex(TDbDatabase& db, QString* error = nullptr);

inline const QString DeleteQuestion =
    QStringLiteral("Удалить выбранный сертификат ?|Вилучити обраний сертифікат ?");
