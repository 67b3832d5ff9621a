#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class TDbDatabase;
struct TPrintTemplate;

// One row of a table as composition reads it: every field of the row by lower-case name.
struct TPrintRow
{
    QHash<QString, QVariant> fields;

    bool has(const QString& name) const { return fields.contains(name.toLower()); }
    QVariant value(const QString& name) const { return fields.value(name.toLower()); }
};

// Everything a template prints for one certificate, read before composing so that drawing
// never touches the database: the certificate row, the rows of other tables its elements
// name by key, and the goods rows of its goods tables. A none marks a table that could not
// be read or a key that found no row: such an element prints empty.
struct TPrintRecord
{
    qint64 corId = 0;
    TPrintRow cert;
    QHash<QString, std::optional<TPrintRow>> related;
    QHash<QString, std::optional<QList<TPrintRow>>> goods;

    static QString relatedKey(const QString& table, const QString& keyField, qint64 key);
    static QString goodsKey(const QString& table, const QString& index);
};

// Reads the certificate and what the template's elements name; none (with the reason) when
// the certificate cannot be read.
std::optional<TPrintRecord> LoadPrintRecord(TDbDatabase& db, qint64 corId,
                                            const TPrintTemplate& tmpl, QString* error);

// The same, from the certificate row already read, with only what the elements drawn in a
// print mode name (every element's when the mode is 0).
TPrintRecord LoadPrintRecord(TDbDatabase& db, qint64 corId, TPrintRow cert,
                             const TPrintTemplate& tmpl, int mode = 0);

// The certificate row alone.
std::optional<TPrintRow> LoadCertRow(TDbDatabase& db, qint64 corId, QString* error);
