#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

struct TPrintRecord;
class TPrintRow;

// The word "[from]" stands for in a certificate's language (" від " for "UK"); empty for a
// language without one.
QString FromWord(const QString& certLanguage);

// A field's text as printed: dates dd.MM.yyyy, numbers without trailing zeros.
QString FieldDisplayText(const QVariant& value);

// The text of a field list ("cor_md_num;[from];cor_md_date") over one row, built from right
// to left so that a separator only stands before something that is not blank. None (with
// the reason) when an item names no field of the row: the template is wrong.
std::optional<QString> BuildFieldText(const QString& fieldList, const TPrintRow& row,
                                      const QString& certLanguage, QString* error);

// The same with the list already split at ";" and the word "[from]" stands for: for a list
// printed over many rows.
std::optional<QString> BuildFieldText(const QStringList& items, const TPrintRow& row,
                                      const QString& fromWord, QString* error);

// The text of a field list over its source: the certificate, or the row of another table
// found by the key pair ("cor_cli1_id;cor_cli_id"). A table or row that cannot be found
// gives an empty text.
std::optional<QString> FieldText(const TPrintRecord& record, const QString& sourceTable,
                                 const QString& fieldList, const QString& keyPair, QString* error);
