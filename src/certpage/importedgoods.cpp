#include "importedgoods.h"

#include "base/shortdate.h"
#include "refdata/dirresult.h"

#include "certificate.h"

#include <QHash>

#include <pugixml.hpp>

#include <charconv>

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

// A plain decimal ("-12.5", "40"), as a workbook's weight is written, read by std::from_chars,
// several times faster than Qt's reader and giving the same double; other texts give none.
std::optional<double> PlainDecimal(QStringView text)
{
    char ascii[32];
    if (text.isEmpty() || text.size() > qsizetype(sizeof ascii))
        return std::nullopt;
    qsizetype at = text[0] == u'-' ? 1 : 0;
    const auto digits = [&] {
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9')
            ++at;
        return at > start;
    };
    if (!digits() || (at < text.size() && (text[at++] != u'.' || !digits())) || at != text.size())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i)
        ascii[i] = char(text[i].unicode());
    double value = 0;
    const auto [end, error] = std::from_chars(ascii, ascii + text.size(), value);
    if (error != std::errc() || end != ascii + text.size())
        return std::nullopt;
    return value;
}

// The weight as a number and the invoice date as a date, as the grid holds what the user
// types; text that is neither stays text, so that the save's date check names it.
QVariant typedValue(int index, const QString& text)
{
    if (index == 1) {
        const QString trimmed = text.trimmed();
        if (const std::optional<double> plain = PlainDecimal(trimmed))
            return *plain;
        bool ok = false;
        const double number = trimmed.toDouble(&ok);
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
