#pragma once

#include "fieldtype.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Duplicate modes of an index: none allowed, only for null keys, or all.
enum class TIndexDups
{
    idNone,
    idNull,
    idAll
};

std::optional<TIndexDups> IndexDupsFromName(QStringView name);
QString IndexDupsName(TIndexDups dups);

struct TFieldDef
{
    QString name;
    TFieldType type = TFieldType::WideString;
    int units = 0;
    int decimals = 0;
    QString defaultValue; // constant default for new records; empty for none

    friend bool operator==(const TFieldDef&, const TFieldDef&) = default;
};

struct TIndexDef
{
    QString name;
    QStringList fields; // empty: the record-reference index (insertion order)
    TIndexDups dups = TIndexDups::idAll;
    QString filter; // SQL condition for a partial index; empty for none

    bool isRecordReference() const { return fields.isEmpty(); }
    friend bool operator==(const TIndexDef&, const TIndexDef&) = default;
};

// A table's definition as the data dictionary keeps it: field names as spelled (matched
// ignoring case), types, sizes, and named indexes.
struct TTableDef
{
    QString name;
    QList<TFieldDef> fields;
    QList<TIndexDef> indexes;
    int defaultIndex = -1;

    int fieldIndex(QStringView fieldName) const; // ignoring case; -1 when absent
    const TFieldDef* field(QStringView fieldName) const;
    int indexIndex(QStringView indexName) const; // exact name; -1 when absent

    // The dictionary's text form: the table element of a structure file.
    QString toXml() const;
    static std::optional<TTableDef> fromXml(const QString& xml);

    // Empty when the definition can be created; otherwise what is wrong with it.
    QString validate() const;

    friend bool operator==(const TTableDef&, const TTableDef&) = default;
};

// Names that may become SQL identifiers: a letter or "_", then letters, digits or "_".
bool IsSqlName(QStringView name);

// True when a filter condition uses only field names of the table, literals, "?" marks for
// bound values, comparisons, AND / OR / NOT, IS [NOT] NULL and parentheses, so it can only
// ever filter.
bool IsSafeFilter(const QString& condition, const TTableDef& table);
