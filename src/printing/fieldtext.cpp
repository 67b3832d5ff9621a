/*
 * Turns the field lists of a print template into printed text. FieldText() picks the row, one
 * BuildFieldText() splits the list and looks up the linking word, and the other walks the items.
 * Two outcomes must be kept apart: an empty text is an ordinary result, while none, with the
 * reason in error, means that the row lacks a named field.
 */
#include "fieldtext.h"

#include "base/shortdate.h"
#include "printrecord.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

} // namespace

QString FromWord(const QString& certLanguage)
{
    static const QHash<QString, QString> words = {{u"EN"_s, u" from "_s}, {u"RU"_s, u" от "_s},
                                                  {u"UK"_s, u" від "_s},  {u"FR"_s, u" "_s},
                                                  {u"IT"_s, u" da "_s},   {u"DE"_s, u" vom "_s}};
    // A language not in the table gives an empty string, so "[from]" then adds nothing.
    return words.value(certLanguage.trimmed().toUpper());
}

QString FieldDisplayText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return ShortDateText(value.toDate());
    case QMetaType::QDateTime:
        // A printed date is a day: the time a record was stamped with is not the form's.
        return ShortDateText(value.toDateTime().date());
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3, and 12.50 as
        // 12.5.
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

std::optional<QString> BuildFieldText(const QString& fieldList, const TPrintRow& row,
                                      const QString& certLanguage, QString* error)
{
    // Splitting an empty string gives one empty item, which would be looked up as a field name and
    // fail.
    if (fieldList.isEmpty())
        return QString();
    return BuildFieldText(fieldList.split(u';'), row, FromWord(certLanguage), error);
}

std::optional<QString> BuildFieldText(const QStringList& items, const TPrintRow& row,
                                      const QString& fromWord, QString* error)
{
    QString text;
    // With "15" in the first field of "cor_md_num;[from];cor_md_date" and a null date, the text is
    // still empty when "[from]" is reached, so the word is dropped and "15" remains. A separator
    // at the start of the list stays if anything not blank follows it.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QString& item = items[i];
        QString separator;
        if (item == u"[crlf]"_s)
            separator = u"\n"_s;
        else if (item == u"[comma]"_s)
            separator = u", "_s;
        else if (item == u"[sp]"_s)
            separator = u" "_s;
        else if (item == u"[from]"_s)
            separator = fromWord;
        else {
            if (!row.has(item)) {
                if (error)
                    *error = u"the print template names a field %1 that is missing"_s.arg(item);
                return std::nullopt;
            }
            text.prepend(FieldDisplayText(row.value(item)));
            continue;
        }
        text = isBlank(text) ? QString() : separator + text;
    }
    return text;
}

std::optional<QString> FieldText(const TPrintRecord& record, const QString& sourceTable,
                                 const QString& fieldList, const QString& keyPair, QString* error)
{
    const QString language = record.cert.value(u"cor_lang"_s).toString();
    if (sourceTable.isEmpty() || sourceTable.compare(u"cert"_s, Qt::CaseInsensitive) == 0)
        return BuildFieldText(fieldList, record.cert, language, error);
    if (fieldList.isEmpty())
        return QString();
    const QStringList keys = keyPair.split(u';');
    if (keys.size() < 2)
        return QString();
    // The first name of the pair is read from the certificate, the second goes into the lookup key
    // with the table's name. A null or non-numeric value becomes key 0.
    const qint64 key = record.cert.value(keys[0]).toLongLong();
    const auto row = record.related.value(TPrintRecord::relatedKey(sourceTable, keys[1], key));
    if (!row)
        return QString();
    return BuildFieldText(fieldList, *row, language, error);
}
