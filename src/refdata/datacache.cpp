/*
 * Keeps one item per table in a vector sorted by name ignoring case, and routes each lookup to the
 * item of its table. FindKey finds or creates the item, lets it do the lookup and selects it on
 * success; GetValuesByName then reads from that selection. The shared instance lives in a function
 * static that CreateDataCache fills and FreeDataCache empties.
 */
#include "datacache.h"

#include "storage/tabledef.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

std::unique_ptr<TDataCache>& sharedCache()
{
    static std::unique_ptr<TDataCache> cache;
    return cache;
}

} // namespace

TDataCache::TDataCache(QString aliasName) : FAliasName(std::move(aliasName)) {}

TDataCache::~TDataCache() = default;

std::vector<std::unique_ptr<TCacheItem>>::const_iterator
TDataCache::lowerBound(QStringView name) const
{
    return std::lower_bound(FItems.begin(), FItems.end(), name,
                            [](const std::unique_ptr<TCacheItem>& item, QStringView n) {
                                return QStringView(item->dsName()).compare(n, Qt::CaseInsensitive) <
                                       0;
                            });
}

TCacheItem* TDataCache::item(QStringView tableName) const
{
    const auto it = lowerBound(tableName);
    if (it == FItems.end() ||
        QStringView((*it)->dsName()).compare(tableName, Qt::CaseInsensitive) != 0)
        return nullptr;
    return it->get();
}

bool TDataCache::FindKey(const QString& tableName, const QString& keyFields,
                         const QVariantList& keyValues, const QDate& date, bool keepActive)
{
    // Cleared first, so a failed lookup cannot leave the previous record readable.
    FSelectedItem = nullptr;
    // This shortcut compares the whole name exactly, letter case and alias part included; another
    // spelling just takes the longer way through findOrAddItem.
    TCacheItem* found = FLastItem && tableName == FLastTableName ? FLastItem : nullptr;
    if (!found) {
        found = findOrAddItem(tableName);
        if (!found)
            return false;
        FLastTableName = tableName;
        FLastItem = found;
    }
    found->SetKeepActive(keepActive);
    if (found->lookup(keyFields, keyValues, date))
        FSelectedItem = found;
    return FSelectedItem != nullptr;
}

// "name" or "name;alias".
TCacheItem* TDataCache::findOrAddItem(const QString& tableName)
{
    const qsizetype semicolon = tableName.indexOf(u';');
    const QStringView name =
        semicolon < 0 ? QStringView(tableName) : QStringView(tableName).left(semicolon);
    if (TCacheItem* found = item(name))
        return found;
    // The name reaches SQL: only a plain identifier makes an item.
    if (!IsSqlName(name))
        return nullptr;
    // "cert;arc" makes the item "cert" on the alias "arc".
    const QString alias = semicolon < 0 ? FAliasName : tableName.mid(semicolon + 1);
    // Inserting at the lower bound keeps the order the binary search needs. The vector moves only
    // the owning pointers, so FLastItem stays valid when it grows.
    return FItems.insert(lowerBound(name), std::make_unique<TCacheItem>(name.toString(), alias))
        ->get();
}

QVariant TDataCache::GetValuesByName(QStringView fieldName) const
{
    return FSelectedItem ? FSelectedItem->GetValuesByName(fieldName) : QVariant();
}

TDataCache* DataCache()
{
    return sharedCache().get();
}

TDataCache* CreateDataCache(const QString& aliasName)
{
    if (!sharedCache())
        sharedCache() = std::make_unique<TDataCache>(aliasName);
    return sharedCache().get();
}

void FreeDataCache()
{
    // Pointers taken from DataCache before this call must not be used after it.
    sharedCache().reset();
}
