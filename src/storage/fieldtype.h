#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The engine's field types, named as structure files and the data dictionary spell them.
enum class TFieldType
{
    Boolean,
    Char,
    WideChar,
    Byte,
    Word16,
    Word32,
    Int8,
    Int16,
    Int32,
    Int64,
    AutoInc,
    Single,
    Double,
    Extended,
    Currency,
    Date,
    Time,
    DateTime,
    Interval,
    Blob,
    BlobMemo,
    BlobGraphic,
    ByteArray,
    ShortString,
    NullString,
    WideString,
    RecRev,
    Guid,
    BCD,
    BlobWideMemo,
    FmtBCD,
    RefNr,
};

enum class TEngine
{
    SQLite,
    PostgreSQL
};

// "nxtWideString" for TFieldType::WideString; nothing for an unknown name.
std::optional<TFieldType> FieldTypeFromName(QStringView name);
QString FieldTypeName(TFieldType type);

bool IsIntegerType(TFieldType type); // Byte to Int64 and AutoInc
bool IsFloatType(TFieldType type);   // Single, Double, Extended
bool IsStringType(TFieldType type);  // the text types
bool IsBlobType(TFieldType type);

// Column type in the engine's SQL; auto-increment columns get their own definition.
QString SqlColumnType(TEngine engine, TFieldType type);

// A value read from the engine as the program expects it for the field type.
QVariant FromSqlValue(TFieldType type, const QVariant& value);
// A value as the engine stores it for the field type.
QVariant ToSqlValue(TEngine engine, TFieldType type, const QVariant& value);
