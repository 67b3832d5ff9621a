#pragma once

#include <QString>
#include <QStringList>

class TDbDatabase;

// A text of the EUR.1 certificate type (cert_types, cor_type 1) that the program ships: the
// field, the file of the program's data it comes from, and the SHA-256 digests (hex) of the
// texts earlier versions of the program wrote there.
struct TStockText
{
    QString field;
    QString file;
    QStringList earlierSha256;
};

const QList<TStockText>& StockCertTypeTexts();

// The current built-in text of a file of the program's data; empty when it is missing.
QString StockText(const QString& file);

// A stored print template or statement text that is, byte for byte, a text an earlier version
// shipped is replaced by the current built-in one; every replacement in one transaction. A text
// the user changed is never touched. Returns how many were replaced, or -1 with *error (and
// nothing changed) on failure. A database without the certificate types has nothing to do.
int UpdateStockTexts(TDbDatabase& db, QString* error = nullptr);
