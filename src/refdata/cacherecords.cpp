#include "cacherecords.h"

#include "asciilower.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}

void appendLower(TRecordKeyBuffer& key, QStringView text)
{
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

} // namespace

int CacheDayNumber(const QDate& date)
{
    static const QDate zero(1899, 12, 30);
    return date.isValid() ? int(zero.daysTo(date)) : 0;
}

void BuildRecordKey(TRecordKeyBuffer& key, const QString& keyFields, const QVariantList& keyValues,
                    int dayNumber)
{
    key.clear();
    appendLower(key, keyFields);
    key.append(u'|');
    for (qsizetype i = 0; i < keyValues.size(); ++i) {
        if (i > 0)
            key.append(u';');
        appendValue(key, keyValues[i]);
    }
    key.append(u'|');
    if (dayNumber > 0) {
        const QString day = QString::number(dayNumber);
        key.append(day.constData(), day.size());
    }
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

std::vector<TCacheRec>::const_iterator TCacheRecords::lowerBound(QStringView key) const
{
    return std::lower_bound(FRecords.begin(), FRecords.end(), key,
                            [](const TCacheRec& rec, QStringView k) {
                                return QStringView(rec.recordKey()).compare(k) < 0;
                            });
}

int TCacheRecords::IndexOfKey(QStringView key) const
{
    const auto it = lowerBound(key);
    if (it == FRecords.end() || it->recordKey() != key)
        return -1;
    return int(it - FRecords.begin());
}

int TCacheRecords::Add(QStringView key)
{
    const auto it = lowerBound(key);
    const auto pos = it - FRecords.begin();
    FRecords.insert(it, TCacheRec(key.toString()));
    return int(pos);
}
