/*
 * Moves data between table rows and XML elements, using the field map that GetXmlStru gives for a
 * record kind. Writing walks the map and adds the row's values to a parent element; reading walks
 * the child elements and sets the matching fields. Reading neither starts nor posts a row: the
 * caller appends before and posts after. A checksum over a client's mapped texts lets the import
 * recognise a client it has already stored.
 */
#include "imfxrecord.h"

#include "imfxfieldmap.h"
#include "imfxvalues.h"
#include "storage/dbtable.h"
#include "storage/identitycrc.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool isDateType(TFieldType type)
{
    return type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime;
}

// Types read as floating point. A type in neither this list nor the integer list, and not a date,
// is handled as trimmed text.
bool isNumberType(TFieldType type)
{
    switch (type) {
    case TFieldType::Single:
    case TFieldType::Double:
    case TFieldType::Extended:
    case TFieldType::Currency:
    case TFieldType::BCD:
    case TFieldType::FmtBCD:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(TFieldType type)
{
    switch (type) {
    case TFieldType::Byte:
    case TFieldType::Word16:
    case TFieldType::Word32:
    case TFieldType::Int8:
    case TFieldType::Int16:
    case TFieldType::Int32:
    case TFieldType::Int64:
        return true;
    default:
        return false;
    }
}

QString valueText(const QVariant& value, TFieldType type)
{
    if (isDateType(type)) {
        // A date with time is reduced to its date; the time of day is not written.
        const QDate date =
            value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return XmlDateText(date);
    }
    return value.toString().trimmed();
}

// The value a field takes from element text; an invalid variant when it is no value.
QVariant fieldValue(const QString& text, TFieldType type)
{
    if (isDateType(type)) {
        const QDateTime stamp = ReadXmlDate(text);
        if (!stamp.isValid())
            return {};
        return type == TFieldType::Date ? QVariant(stamp.date()) : QVariant(stamp);
    }
    const QString trimmed = text.trimmed();
    if (isNumberType(type)) {
        bool ok = false;
        // Accepts a decimal comma: "12,5" is read as 12.5. Text with both signs, such as
        // "1,234.5", turns into "1.234.5" and is no value.
        const double number = QString(trimmed).replace(u',', u'.').toDouble(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    if (isIntegerType(type)) {
        bool ok = false;
        // Whole numbers only: "12" is taken, "12.0" is no value.
        const qlonglong number = trimmed.toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    return trimmed;
}

} // namespace

void WriteXmlRecord(pugi::xml_node& parent, TDbTable& table, int kind)
{
    for (const TXmlItem& item : GetXmlStru(kind, false)) {
        const QStringList fields = item.fields.split(u';');
        QString joined;
        for (const QString& name : fields) {
            // A map entry may name a field this table does not have; it is left out, as a null
            // value is.
            const TFieldDef* field = table.def().field(name);
            if (!field)
                continue;
            const QVariant value = table.field(name);
            if (value.isNull())
                continue;
            joined += valueText(value, field->type);
            if (fields.size() > 1)
                joined += u"\r\n"_s;
        }
        // Removes the line break after the last part. With two fields holding "Kyiv" and null, the
        // text "Kyiv\r\n" becomes "Kyiv".
        while (!joined.isEmpty() && joined.back().isSpace())
            joined.chop(1);
        AppendValue(parent, item.element.toUtf8().constData(), joined);
    }
}

// Unknown elements, empty texts and texts that do not convert are skipped and leave the field as
// it was. False comes only from a value the table refuses.
bool ReadXmlRecord(const pugi::xml_node& element, TDbTable& table, int kind, QString* error)
{
    const QList<TXmlItem>& map = GetXmlStru(kind, true);
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString value = ElementValue(child);
        if (value.isEmpty())
            continue;
        const QString fields = GetFieldName(map, FromXml(child.name()));
        if (fields.isEmpty())
            continue;
        // Where the map joins several fields, the whole text goes into the first one; it is not
        // split again.
        const QString name = fields.section(u';', 0, 0);
        const TFieldDef* field = table.def().field(name);
        // A key brought by the package must not replace the one the table assigns.
        if (!field || field->type == TFieldType::AutoInc)
            continue;
        const QVariant converted = fieldValue(value, field->type);
        if (!converted.isValid())
            continue;
        if (!table.setField(name, converted)) {
            if (error)
                *error = u"%1: %2"_s.arg(name, table.lastError());
            return false;
        }
    }
    return true;
}

// Takes the non-empty texts of mapped elements in document order, so unmapped elements do not
// affect the result. Changing the client map or this selection changes the checksums, and clients
// stored before may no longer be matched.
qint32 ClientElementCrc(const pugi::xml_node& element)
{
    const QList<TXmlItem>& map = GetXmlStru(XmlClient, true);
    QStringList parts;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString value = ElementValue(child);
        if (!value.isEmpty() && !GetFieldName(map, FromXml(child.name())).isEmpty())
            parts << value;
    }
    return IdentityCrc(parts);
}
