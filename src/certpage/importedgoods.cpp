#include "importedgoods.h"

#include "base/shortdate.h"
#include "refdata/dirresult.h"

#include "certificate.h"

#include <QHash>

#include <pugixml.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// Parsed in place, so the text is not copied once more: `utf8` must outlive `xml`.
bool parse(const QString& document, QByteArray& utf8, pugi::xml_document& xml)
{
    utf8 = document.toUtf8();
    // No DTD processing: entity declarations are not expanded.
    return bool(xml.load_buffer_inplace(utf8.data(), size_t(utf8.size()),
                                        pugi::parse_default & ~pugi::parse_doctype,
                                        pugi::encoding_utf8));
}

QString textOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.text().get());
}

// The weight as a number and the invoice date as a date, as the grid holds what the user
// types; text that is neither stays text, so that the save's date check names it.
QVariant typedValue(int index, const QString& text)
{
    if (index == 1) {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        return ok ? QVariant(number) : QVariant(text);
    }
    if (index == 5) {
        const std::optional<QDate> date = ReadShortDate(text.trimmed());
        if (date && date->isValid())
            return *date;
    }
    return text;
}

} // namespace

bool AppendImportedGoods(const QString& document, QList<QVariantList>& lines)
{
    QByteArray utf8;
    pugi::xml_document xml;
    if (!parse(document, utf8, xml))
        return false;
    const pugi::xml_node root = xml.document_element();
    if (textOf(root.child("clear")).trimmed() == u"1")
        lines.clear();
    for (pugi::xml_node record = root.child("record"); record; record = record.next_sibling()) {
        pugi::xml_node column = record.child("column");
        if (!column)
            continue;
        QVariantList line(GoodsLineColumns);
        for (; column; column = column.next_sibling()) {
            bool ok = false;
            const int index = textOf(column.child("index")).trimmed().toInt(&ok);
            if (ok && index >= 0 && index < GoodsLineColumns)
                line[index] = typedValue(index, textOf(column.child("value")));
        }
        lines.append(line);
    }
    return true;
}

QHash<QString, QString> FirstPickedRecord(const QString& document)
{
    QHash<QString, QString> values;
    const std::vector<TDirResultRecord> records = ReadDirResult(document);
    if (records.empty())
        return values;
    for (const auto& [name, text] : records.front().values())
        values.insert(name.toUpper(), text);
    return values;
}
