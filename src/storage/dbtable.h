#pragma once

#include "dbdatabase.h"
#include "tabledef.h"

#include <QHash>
#include <QList>
#include <QVariant>

// A table opened in the order of an index's fields: a cursor with ranges on the leading
// index fields, locate, and edit / append / post / cancel / delete of the current record.
// Fields are reached by name ignoring case. Failures give false and a text in lastError().
class TDbTable
{
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit TDbTable(TDbDatabase* database = nullptr) : FDatabase(database) {}

    void setDatabase(TDbDatabase* database);
    TDbDatabase* database() const { return FDatabase; }

    // Index field names are separated by ";"; empty means insertion order.
    bool open(const QString& tableName, const QString& indexFieldNames = {},
              bool readOnly = false);
    void close();
    bool isOpen() const { return FState != State::Inactive; }
    bool isReadOnly() const { return FReadOnly; }
    State state() const { return FState; }
    const TTableDef& def() const { return FDef; }
    QString tableName() const { return FDef.name; }
    QString lastError() const { return FLastError; }

    QStringList indexFields() const { return FIndexFields; }
    bool setIndexFieldNames(const QString& indexFieldNames);
    // Makes sure a named index on these fields exists (duplicates allowed).
    bool ensureIndex(const QString& indexName, const QString& indexFieldNames);

    // Limits the records to those whose leading index fields lie between the two key
    // prefixes, both included.
    bool setRange(const QVariantList& start, const QVariantList& end);
    bool setRange(const QVariantList& key) { return setRange(key, key); }
    void cancelRange();

    int recordCount() const { return int(FKeys.size()); }
    bool isEmpty() const { return FKeys.isEmpty(); }
    int recNo() const { return FPos; } // zero-based; -1 when empty
    bool eof() const { return FEof; }
    bool bof() const { return FBof; }
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int recNo);
    // Moves to the first record whose leading index fields equal the values.
    bool locate(const QVariantList& keyValues);
    void refresh();

    bool hasField(QStringView name) const { return FDef.fieldIndex(name) >= 0; }
    QVariant field(QStringView name) const;
    bool isNull(QStringView name) const { return field(name).isNull(); }
    bool setField(QStringView name, const QVariant& value);

    bool edit();
    bool append();
    bool post();
    void cancel();
    bool remove();

private:
    bool loadKeys(qint64 keepRefNr);
    bool loadRecord();
    bool fail(const QString& error);
    QString orderBy() const;
    QString rangeCondition(QVariantList& values) const;
    QString fieldExpression(const QString& field) const;

    TDbDatabase* FDatabase;
    TTableDef FDef;
    QStringList FIndexFields;
    bool FReadOnly = false;
    State FState = State::Inactive;
    QString FLastError;

    QVariantList FRangeStart;
    QVariantList FRangeEnd;
    bool FRanged = false;

    QList<qint64> FKeys; // record references in index order
    mutable QHash<qint64, int> FPositions;
    int FPos = -1;
    bool FEof = true;
    bool FBof = true;
    qint64 FRefNr = 0;
    QVariantList FValues;  // current record, by field position
    QList<bool> FModified; // by field position, while editing
};
