#pragma once

#include "cacheitem.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// Single-record lookups into the reference tables (countries, units of measure, customs
// offices, directory list). Each key is read from the database once per run, found or not,
// and answered from memory afterwards: validation runs on every keystroke and list redraw.
// Nothing is evicted, so an edited record is seen after a restart. GUI thread only.
class TDataCache
{
public:
    explicit TDataCache(QString aliasName);
    ~TDataCache();
    TDataCache(const TDataCache&) = delete;
    TDataCache& operator=(const TDataCache&) = delete;

    const QString& aliasName() const { return FAliasName; }

    // tableName may name an alias after ";" (the default alias otherwise); a table keeps the
    // alias of its first lookup. keyFields are the key (index) field names separated by ";",
    // keyValues one value per key field. With a valid date the record must be valid on that
    // day (date_s <= date, date_f null or >= date) when the table has both fields. keepActive
    // keeps the table open for the next lookup. True when a record was found; it is then the
    // record GetValuesByName reads until the next FindKey.
    bool FindKey(const QString& tableName, const QString& keyFields, const QVariantList& keyValues,
                 const QDate& date = {}, bool keepActive = false);
    // A field of the record of the last FindKey, any letter case. Null when that lookup
    // failed, for an unknown or blob field and for a null value.
    QVariant GetValuesByName(QStringView fieldName) const;

    // The item of a table looked up before, none otherwise.
    TCacheItem* item(QStringView tableName) const;
    TCacheItem* findOrAddItem(const QString& tableName);

private:
    std::vector<std::unique_ptr<TCacheItem>>::const_iterator lowerBound(QStringView name) const;

    QString FAliasName;
    std::vector<std::unique_ptr<TCacheItem>> FItems; // by table name ignoring case
    // Lookups come in runs on one table: its name as last asked, and its item.
    QString FLastTableName;
    TCacheItem* FLastItem = nullptr;
    TCacheItem* FSelectedItem = nullptr;
};

// The program's one cache: none until CreateDataCache. A caller that finds none treats the
// lookup as failed.
TDataCache* DataCache();
// Makes the cache unless there is one; gives the one there is.
TDataCache* CreateDataCache(const QString& aliasName);
void FreeDataCache();
