/*
 * Answers key lookups in one reference table from memory and turns to the database only for a key
 * not asked before. On such a key, lookup has readRecord open the table, find the row and copy its
 * values; FLastRecordIndex then selects the entry that GetValuesByName reads. Values are stored in
 * the order of FFieldNames, which is built at the first record found and must not change
 * afterwards, since all stored entries rely on its positions.
 */
#include "cacheitem.h"

#include "asciilower.h"
#include "storage/dbaccess.h"
#include "storage/dbtable.h"
#include "storage/dmremote.h"
#include "storage/tabledef.h"

#include <QStringTokenizer>
#include <QVarLengthArray>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Large values are read where they are used, never kept in memory.
bool isKeptType(TFieldType type)
{
    switch (type) {
    case TFieldType::Blob:
    case TFieldType::BlobMemo:
    case TFieldType::BlobGraphic:
    case TFieldType::BlobWideMemo:
        return false;
    default:
        return true;
    }
}

// The order of fields counts, letter case and surrounding spaces do not. An index on code and lang
// matches "Code; LANG", but neither "lang;code" nor "code" alone, where i ends at 1 of 2.
bool sameFields(const QStringList& indexFields, const QString& keyFields)
{
    qsizetype i = 0;
    for (const QStringView field : qTokenize(keyFields, u';', Qt::SkipEmptyParts)) {
        if (i >= indexFields.size() ||
            field.trimmed().compare(indexFields[i], Qt::CaseInsensitive) != 0)
            return false;
        ++i;
    }
    return i == indexFields.size();
}

// Names reach SQL, so only plain identifiers pass; the values must match the fields.
bool isValidKey(const QString& keyFields, const QVariantList& keyValues)
{
    qsizetype count = 0;
    for (const QStringView field : qTokenize(keyFields, u';', Qt::SkipEmptyParts)) {
        if (!IsSqlName(field.trimmed()))
            return false;
        ++count;
    }
    // An empty field list fails even when there are no values, so no search runs without a
    // condition.
    return count > 0 && count == keyValues.size();
}

} // namespace

TCacheItem::TCacheItem(QString dsName, QString alias)
    : FdsName(std::move(dsName)), FAlias(std::move(alias))
{}

// Defined here because the header only declares TDbTable, and unique_ptr needs the complete type
// to delete it.
TCacheItem::~TCacheItem() = default;

void TCacheItem::SetKeepActive(bool keepActive)
{
    FKeepActive = keepActive;
    // Switching it on opens nothing; the table opens at the next lookup that misses the cache and
    // then stays open.
    if (!keepActive)
        FnxTable.reset();
}

bool TCacheItem::lookup(const QString& keyFields, const QVariantList& keyValues, const QDate& date)
{
    const int dayNumber = CacheDayNumber(date);
    // The comparison is exact, so a change of letter case costs only a rebuild: the prefix is
    // lower-cased and comes out the same.
    if (keyFields != FKeyFieldsAsked) {
        FKeyFieldsAsked = keyFields;
        FKeyPrefix = RecordKeyPrefix(keyFields);
    }
    TRecordKeyBuffer buffer;
    BuildRecordKey(buffer, FKeyPrefix, keyValues, dayNumber);
    const QStringView key(buffer.constData(), buffer.size());
    if (!FCacheRecords)
        FCacheRecords = std::make_unique<TCacheRecords>();
    int index = FCacheRecords->IndexOfKey(key);
    if (index < 0) {
        // The entry is added before the read. If the read gives nothing, the entry stays without
        // values and later lookups of the key end here without touching the database.
        index = FCacheRecords->Add(key);
        std::optional<QVariantList> values =
            readRecord(keyFields, keyValues, dayNumber > 0 ? date : QDate());
        if (values)
            FCacheRecords->Get(index).setValues(std::move(*values));
    }
    // A remembered miss has an index too, so only the presence of values tells a hit.
    FLastRecordIndex = FCacheRecords->Get(index).hasValues() ? index : -1;
    return FLastRecordIndex >= 0;
}

std::optional<QVariantList> TCacheItem::readRecord(const QString& keyFields,
                                                   const QVariantList& keyValues, const QDate& date)
{
    if (!isValidKey(keyFields, keyValues) || !openTable(keyFields))
        return std::nullopt;
    // The table must be open by now, as both branches use it. An undated lookup, or a table
    // without a validity period, takes the first match of the key alone.
    const bool found = date.isValid() && hasValidityPeriod() ? locateValid(keyValues, date)
                                                             : FnxTable->locate(keyValues);
    std::optional<QVariantList> values;
    if (found) {
        // This must precede currentValues, which follows the list; with an empty list it would
        // return no values.
        if (FFieldNames.empty())
            buildFieldNames();
        values = currentValues();
    }
    // The values are already copied, so the table can be closed. One that stays open drops the
    // range locateValid may have set, so that it does not carry over to the next lookup.
    if (FKeepActive)
        FnxTable->cancelRange();
    else
        FnxTable.reset();
    return values;
}

bool TCacheItem::openTable(const QString& keyFields)
{
    // A table kept open must not outlive the connection it reads through.
    if (FnxTable && dmRemote().GetDatabase(FAlias) != FnxTable->database())
        FnxTable.reset();
    // An open table is switched to the wanted index where possible; if that fails it is dropped
    // and opened afresh below.
    if (FnxTable && !sameFields(FnxTable->indexFields(), keyFields) &&
        !FnxTable->setIndexFieldNames(keyFields))
        FnxTable.reset();
    if (!FnxTable)
        FnxTable = NewDbTable(FdsName, FAlias, keyFields, true);
    return FnxTable != nullptr;
}

bool TCacheItem::hasValidityPeriod()
{
    // The fields are checked once and the answer kept for later reads. Both must exist: a table
    // with only date_s counts as having no period.
    if (FDateSupport == 0)
        FDateSupport = FnxTable->hasField(u"date_s") && FnxTable->hasField(u"date_f") ? 2 : 1;
    return FDateSupport == 2;
}

// The first record of the key that started on or before the day and had not ended before
// it; the table stays on it.
bool TCacheItem::locateValid(const QVariantList& keyValues, const QDate& date)
{
    if (!FnxTable->setRange(keyValues))
        return false;
    for (FnxTable->first(); !FnxTable->eof(); FnxTable->next()) {
        const QDate start = FnxTable->field(u"date_s").toDate();
        const QVariant finish = FnxTable->field(u"date_f");
        // Both ends count: for day 10, a record running from 1 to 10 matches and one starting on
        // 11 does not. A null end means still valid, and a record without a start is passed over.
        if (start.isValid() && start <= date && (finish.isNull() || finish.toDate() >= date))
            return true;
    }
    return false;
}

void TCacheItem::buildFieldNames()
{
    const QList<TFieldDef>& fields = FnxTable->def().fields;
    FFieldNames.reserve(size_t(fields.size()));
    // Fields that are not kept stay in the list with -1, so that list and stored values have the
    // same length.
    for (int i = 0; i < fields.size(); ++i)
        FFieldNames.emplace_back(fields[i].name.toLower(), isKeptType(fields[i].type) ? i : -1);
    // GetValuesByName finds names by binary search, which needs this order.
    std::stable_sort(FFieldNames.begin(), FFieldNames.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

QVariantList TCacheItem::currentValues()
{
    const QList<TFieldDef>& fields = FnxTable->def().fields;
    QVariantList values;
    values.reserve(qsizetype(FFieldNames.size()));
    // Fields name and code are stored as code, name, following the sorted list. The upper bound
    // covers a table reopened with fewer fields than when the list was built; the lost ones become
    // null.
    for (const auto& [name, position] : FFieldNames)
        values << (position < 0 || position >= fields.size()
                       ? QVariant()
                       : FnxTable->field(fields[position].name));
    return values;
}

QVariant TCacheItem::GetValuesByName(QStringView fieldName) const
{
    if (FLastRecordIndex < 0 || !FCacheRecords)
        return {};
    // A screen reads the same few fields of many records: the last name asked is kept.
    if (!FLastFieldName.isEmpty() && QStringView(FLastFieldName) == fieldName)
        return FCacheRecords->Get(FLastRecordIndex).GetValue(FLastFieldIndex);
    // Field names are plain identifiers: lower-cased on the stack, read on every redraw.
    QVarLengthArray<QChar, 64> buffer;
    // Declared outside the branch because name views its characters until the search is done.
    QString other;
    QStringView name;
    if (IsAscii(fieldName)) {
        for (const QChar c : fieldName)
            buffer.append(AsciiLower(c));
        name = QStringView(buffer.constData(), buffer.size());
    } else {
        other = fieldName.toString().toLower();
        name = other;
    }
    const auto it = std::lower_bound(FFieldNames.begin(), FFieldNames.end(), name,
                                     [](const std::pair<QString, int>& entry, QStringView n) {
                                         return QStringView(entry.first).compare(n) < 0;
                                     });
    // lower_bound gives the first name not less than the one asked: "cod" may land on "code",
    // hence the check for equality.
    if (it == FFieldNames.end() || it->first != name || it->second < 0)
        return {};
    FLastFieldName = fieldName.toString();
    // This is the place in the sorted list, where the value is stored, not it->second, which is
    // the field's position in the table.
    FLastFieldIndex = int(it - FFieldNames.begin());
    return FCacheRecords->Get(FLastRecordIndex).GetValue(FLastFieldIndex);
}
