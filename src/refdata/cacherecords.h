#pragma once

#include <QDate>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <optional>
#include <unordered_map>
#include <vector>

// Whole days since 1899-12-30, the day numbers the lookup keys have always used; 0 for no
// date.
int CacheDayNumber(const QDate& date);

// The lookup key of a record: "fields|values|day". Field names and values are lower-cased,
// so "UA" and "ua" share one entry; the day is left out for an undated lookup.
QString CacheRecordKey(const QString& keyFields, const QVariantList& keyValues, int dayNumber);

// The same key built on the stack: a repeated lookup allocates nothing.
using TRecordKeyBuffer = QVarLengthArray<QChar, 128>;
void BuildRecordKey(TRecordKeyBuffer& key, const QString& keyFields, const QVariantList& keyValues,
                    int dayNumber);
// The same with the "fields|" part made once by RecordKeyPrefix.
QString RecordKeyPrefix(const QString& keyFields);
void BuildRecordKey(TRecordKeyBuffer& key, QStringView prefix, const QVariantList& keyValues,
                    int dayNumber);

// One looked-up key: the values of the record found, in the order of its table's field-name
// list, or none for a key that was not found (a remembered miss).
class TCacheRec
{
public:
    explicit TCacheRec(QString recordKey) : FRecordKey(std::move(recordKey)) {}

    const QString& recordKey() const { return FRecordKey; }
    bool hasValues() const { return FRecordPtr.has_value(); }
    void setValues(QVariantList values) { FRecordPtr = std::move(values); }
    // Null when out of range or for a remembered miss.
    QVariant GetValue(int index) const;

private:
    QString FRecordKey;
    std::optional<QVariantList> FRecordPtr;
};

// The entries of one table in the order they were looked up, found by key through a hash:
// a hit is one hash of the key and one comparison. Positions never change.
class TCacheRecords
{
public:
    int IndexOfKey(QStringView key) const; // -1 when absent
    // Adds an entry with no values; gives its position.
    int Add(QStringView key);
    TCacheRec& Get(int index) { return FRecords[size_t(index)]; }
    const TCacheRec& Get(int index) const { return FRecords[size_t(index)]; }
    int count() const { return int(FRecords.size()); }

private:
    struct KeyHash
    {
        using is_transparent = void;
        // FNV-1a: the keys are short, and Qt's seeded string hash costs more than the lookup.
        size_t operator()(QStringView key) const noexcept
        {
            quint64 hash = 14695981039346656037ULL;
            for (const QChar c : key) {
                hash ^= c.unicode();
                hash *= 1099511628211ULL;
            }
            return size_t(hash);
        }
    };
    struct KeyEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };

    std::vector<TCacheRec> FRecords;
    std::unordered_map<QString, int, KeyHash, KeyEqual> FIndex;
};
