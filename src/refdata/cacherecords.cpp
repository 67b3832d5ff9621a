/*
 * Builds the text keys of looked-up records and stores the entries found under them. Both ways of
 * building a key, from the field names or from a ready prefix, end in appendKeyValues, so the same
 * lookup gives the same characters either way. TCacheRecords appends entries to a vector, and its
 * hash maps each key to a position there, which stays right when the vector grows and moves its
 * contents.
 */
#include "cacherecords.h"

#include "asciilower.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A null value gives empty text and so shares its key with an empty string.
QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits drop rounding noise: 0.1 + 0.2 and 0.3 both give "0.3". A whole 1.0 gives
        // "1", the same as the integer.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

void appendLower(TRecordKeyBuffer& key, QStringView text)
{
    // One character beyond ASCII sends the whole text through toLower, which knows other alphabets
    // and may change the length.
    if (!IsAscii(text)) {
        const QString lower = text.toString().toLower();
        key.append(lower.constData(), lower.size());
        return;
    }
    for (const QChar c : text)
        key.append(AsciiLower(c));
}

void appendValue(TRecordKeyBuffer& key, const QVariant& value)
{
    // Strings, the usual key, are read in place.
    if (value.typeId() == QMetaType::QString)
        appendLower(key, *static_cast<const QString*>(value.constData()));
    else
        appendLower(key, valueText(value));
}

void appendKeyValues(TRecordKeyBuffer& key, const QVariantList& keyValues, int dayNumber)
{
    for (qsizetype i = 0; i < keyValues.size(); ++i) {
        if (i > 0)
            key.append(u';');
        appendValue(key, keyValues[i]);
    }
    // The bar is written even without a day: field code with value UA gives "code|ua|" undated and
    // "code|ua|2" for day 2.
    key.append(u'|');
    if (dayNumber > 0) {
        const QString day = QString::number(dayNumber);
        key.append(day.constData(), day.size());
    }
}

} // namespace

int CacheDayNumber(const QDate& date)
{
    static const QDate zero(1899, 12, 30);
    // The base day gives 0, the same as no date, and earlier days are negative; neither is written
    // into a key.
    return date.isValid() ? int(zero.daysTo(date)) : 0;
}

void BuildRecordKey(TRecordKeyBuffer& key, const QString& keyFields, const QVariantList& keyValues,
                    int dayNumber)
{
    key.clear();
    appendLower(key, keyFields);
    key.append(u'|');
    appendKeyValues(key, keyValues, dayNumber);
}

QString RecordKeyPrefix(const QString& keyFields)
{
    TRecordKeyBuffer key;
    appendLower(key, keyFields);
    key.append(u'|');
    return QString(key.constData(), key.size());
}

void BuildRecordKey(TRecordKeyBuffer& key, QStringView prefix, const QVariantList& keyValues,
                    int dayNumber)
{
    key.clear();
    // The prefix is copied as it stands, so it must come from RecordKeyPrefix, already lower-cased
    // and ending in the bar.
    key.append(prefix.data(), prefix.size());
    appendKeyValues(key, keyValues, dayNumber);
}

QString CacheRecordKey(const QString& keyFields, const QVariantList& keyValues, int dayNumber)
{
    TRecordKeyBuffer key;
    BuildRecordKey(key, keyFields, keyValues, dayNumber);
    return QString(key.constData(), key.size());
}

QVariant TCacheRec::GetValue(int index) const
{
    if (!FRecordPtr || index < 0 || index >= FRecordPtr->size())
        return {};
    return FRecordPtr->at(index);
}

int TCacheRecords::IndexOfKey(QStringView key) const
{
    // The hash and comparison accept a view, so no QString is built for the search.
    const auto it = FIndex.find(key);
    return it == FIndex.end() ? -1 : it->second;
}

int TCacheRecords::Add(QStringView key)
{
    const int pos = int(FRecords.size());
    FRecords.emplace_back(key.toString());
    // emplace does not replace an existing key, so callers check IndexOfKey first; a second entry
    // for the same key could not be found by it.
    FIndex.emplace(FRecords.back().recordKey(), pos);
    return pos;
}
