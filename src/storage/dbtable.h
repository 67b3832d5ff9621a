#pragma once

#include "dbdatabase.h"
#include "tabledef.h"

#include <QList>
#include <QVariant>

#include <optional>

// A table opened in the order of an index's fields: a cursor with ranges on the leading
// index fields, locate, and edit / append / post / cancel / delete of the current record.
// Fields are reached by name ignoring case. Rows are read a window at a time and on demand,
// so opening a large table costs no more than the rows looked at. Failures give false and a
// text in lastError().
class TDbTable
{
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    explicit TDbTable(TDbDatabase* database = nullptr) : FDatabase(database) {}

    void setDatabase(TDbDatabase* database);
    TDbDatabase* database() const { return FDatabase; }

    // Index field names are separated by ";"; empty means insertion order.
    bool open(const QString& tableName, const QString& indexFieldNames = {}, bool readOnly = false);
    void close();
    bool isOpen() const { return FState != State::Inactive; }
    bool isReadOnly() const { return FReadOnly; }
    State state() const { return FState; }
    const TTableDef& def() const { return FDef; }
    QString tableName() const { return FDef.name; }
    QString lastError() const { return FLastError; }

    QStringList indexFields() const { return FIndexFields; }
    // Switches the order; the current record stays current.
    bool setIndexFieldNames(const QString& indexFieldNames);
    // Makes sure a named index on these fields exists (duplicates allowed).
    bool ensureIndex(const QString& indexName, const QString& indexFieldNames);

    // Limits the records to those whose leading index fields lie between the two key
    // prefixes, both included, and moves to the first of them.
    bool setRange(const QVariantList& start, const QVariantList& end);
    bool setRange(const QVariantList& key) { return setRange(key, key); }
    void cancelRange();

    // Shows only the records that meet a condition of the program's own (field names,
    // comparisons, "?" marks for the bound values); never text a user typed.
    bool setFilter(const QString& condition, const QVariantList& values);
    void clearFilter();

    int recordCount();
    bool isEmpty();
    int recNo(); // zero-based position of the current record; -1 when there is none
    bool eof();
    bool bof();
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int recNo);
    // Moves to the first record whose leading index fields equal the values.
    bool locate(const QVariantList& keyValues);
    // Reads the current record and its neighbours again.
    void refresh();

    bool hasField(QStringView name) const { return FDef.fieldIndex(name) >= 0; }
    QVariant field(QStringView name);
    // The field at a position of def().fields: no lookup by name, for readers of every field.
    QVariant fieldAt(int index);
    bool isNull(QStringView name) { return field(name).isNull(); }
    bool setField(QStringView name, const QVariant& value);

    bool edit();
    bool append();
    bool post();
    void cancel();
    bool remove();

private:
    struct Row
    {
        qint64 refNr = 0;
        QVariantList values;
    };
    enum class Direction
    {
        Forward,
        Backward
    };

    bool fail(const QString& error);
    void ensurePositioned();
    void resetWindow();
    // Rows of the range in order (or reverse order), after (or from) a row when given.
    QList<Row> fetch(Direction direction, const Row* from, bool inclusive, int limit,
                     int offset = 0);
    std::optional<Row> fetchRow(qint64 refNr);
    // Whether an insert or update returns the row as stored (no trigger changes it after).
    bool returnsFinalRow() const;
    // Moves the window to the record `distance` places from `from`; false when none is there.
    bool stepFrom(const Row& from, int distance);
    void setWindow(QList<Row> rows, int pos);
    const Row* current() const;
    QString selectList() const;
    const QStringList& quotedNames() const;
    QString orderBy(Direction direction) const;
    QString rangeCondition(QVariantList& values) const;
    QString keysetCondition(const Row& row, Direction direction, bool inclusive,
                            QVariantList& values) const;
    QString fieldExpression(const QString& field) const;
    QVariant keyValue(const Row& row, int indexField) const;
    void invalidateCounts();

    TDbDatabase* FDatabase;
    TTableDef FDef;
    mutable QString FSelectList;
    mutable QStringList FQuotedNames; // the fields' names as SQL writes them, in order
    QStringList FIndexFields;
    QList<int> FIndexColumns; // field positions of the index fields
    bool FReadOnly = false;
    State FState = State::Inactive;
    QString FLastError;

    QString FFilter;
    QVariantList FFilterValues;
    QVariantList FRangeStart;
    QVariantList FRangeEnd;
    bool FRanged = false;

    bool FPositioned = false; // false until the first access after open or a range
    QList<Row> FWindow;       // consecutive rows in index order around the current one
    int FPos = -1;            // current row in the window
    bool FEof = true;
    bool FBof = true;
    std::optional<int> FRecNo;
    std::optional<int> FCount;
    Row FEditRow;          // the record being edited or inserted
    QList<bool> FModified; // by field position, while editing
};
