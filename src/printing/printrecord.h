#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

class TDbDatabase;
struct TPrintTemplate;

// One row of a table as composition reads it: every field of the row by lower-case name.
// The rows of one read share their names; each holds only its values.
class TPrintRow
{
public:
    using TNames = QHash<QString, qsizetype>; // position of each value by lower-case name

    TPrintRow() = default;
    // A row from names and values given by hand (names matched ignoring case).
    TPrintRow(std::initializer_list<std::pair<QString, QVariant>> fields);
    TPrintRow(std::shared_ptr<const TNames> names, QVariantList values)
        : FNames(std::move(names)), FValues(std::move(values))
    {}

    bool has(const QString& name) const { return position(name) >= 0; }
    QVariant value(const QString& name) const
    {
        const qsizetype i = position(name);
        return i >= 0 ? FValues.value(i) : QVariant();
    }
    // Every field by lower-case name.
    QHash<QString, QVariant> toHash() const;

private:
    qsizetype position(const QString& name) const;

    std::shared_ptr<const TNames> FNames;
    QVariantList FValues;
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

// The rows of a table whose first index field (of "a;b") holds a key, in the order of the
// index, ties in the order of insertion; at most `limit` rows, all when 0. Each value as a
// TDbTable of the table gives it, read with one prepared statement. None with the reason
// when the table or a field of the index is unknown or the read fails.
std::optional<QList<TPrintRow>> ReadKeyedRows(TDbDatabase& db, const QString& table,
                                              const QString& indexFields, const QVariant& key,
                                              int limit, QString* error);

// The certificate row alone.
std::optional<TPrintRow> LoadCertRow(TDbDatabase& db, qint64 corId, QString* error);
