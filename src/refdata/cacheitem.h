#pragma once

#include "cacherecords.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TDbTable;

// The cache of one reference table: every key looked up in it with the values of its
// record, or remembered as missing. A key is read from the database once per run.
class TCacheItem
{
public:
    TCacheItem(QString dsName, QString alias);
    ~TCacheItem();
    TCacheItem(const TCacheItem&) = delete;
    TCacheItem& operator=(const TCacheItem&) = delete;

    const QString& dsName() const { return FdsName; }
    const QString& alias() const { return FAlias; }

    bool KeepActive() const { return FKeepActive; }
    // Switching it off closes an open table at once.
    void SetKeepActive(bool keepActive);
    bool isTableOpen() const { return FnxTable != nullptr; }

    // Finds the record whose index fields (keyFields, separated by ";") hold keyValues;
    // with a valid date, the record must also be valid on that day when the table has a
    // validity period. The result becomes the record of GetValuesByName.
    bool lookup(const QString& keyFields, const QVariantList& keyValues, const QDate& date);
    int lastRecordIndex() const { return FLastRecordIndex; }
    // The field of the last lookup's record, any letter case; Null after a miss, for an
    // unknown or blob field and for a null value.
    QVariant GetValuesByName(QStringView fieldName) const;

private:
    std::optional<QVariantList> readRecord(const QString& keyFields, const QVariantList& keyValues,
                                           const QDate& date);
    bool openTable(const QString& keyFields);
    bool hasValidityPeriod();
    bool locateValid(const QVariantList& keyValues, const QDate& date);
    void buildFieldNames();
    QVariantList currentValues();

    QString FdsName;
    QString FAlias;
    // (lower-case field name, field position or -1 for fields not kept), sorted by name.
    std::vector<std::pair<QString, int>> FFieldNames;
    int FDateSupport = 0; // 0 not known yet, 1 no validity period, 2 date_s and date_f
    std::unique_ptr<TCacheRecords> FCacheRecords;
    int FLastRecordIndex = -1;
    QString FKeyFieldsAsked; // the key fields of the last lookup, and their key prefix
    QString FKeyPrefix;
    mutable QString FLastFieldName; // as asked, letter case and all
    mutable int FLastFieldIndex = -1;
    bool FKeepActive = false;
    std::unique_ptr<TDbTable> FnxTable;
};
