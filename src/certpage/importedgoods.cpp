#include "importedgoods.h"

#include "base/shortdate.h"
#include "refdata/dirresult.h"

#include "certificate.h"

#include <QHash>

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace {

QString textOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.text().get());
}

// A plain decimal ("-12.5", "40"), as a workbook's weight is written, read by std::from_chars,
// several times faster than Qt's reader and giving the same double; other texts give none.
std::optional<double> PlainDecimal(std::string_view text)
{
    if (text.empty() || text.size() > 32)
        return std::nullopt;
    std::size_t at = text[0] == '-' ? 1 : 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at > start;
    };
    if (!digits() || (at < text.size() && (text[at++] != '.' || !digits())) || at != text.size())
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The weight as a number and the invoice date as a date, as the grid holds what the user
// types; text that is neither stays text, so that the save's date check names it.
QVariant typedValue(int index, const char* utf8)
{
    if (index == 1) {
        // A plain decimal has nothing to trim and reads alike as UTF-8.
        if (const std::optional<double> plain = PlainDecimal(utf8))
            return *plain;
    }
    const QString text = QString::fromUtf8(utf8);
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

// A column's index: the usual single digit read directly, anything else as Qt reads it.
std::optional<int> columnIndex(const char* text)
{
    if (text[0] >= '0' && text[0] <= '9' && text[1] == 0)
        return text[0] - '0';
    bool ok = false;
    const int index = QString::fromUtf8(text).trimmed().toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

// The last value taken in each column: invoice numbers, dates and units repeat on every
// line, and one shared value is read once and held once.
class TValueCache
{
public:
    QVariant value(int index, const char* utf8)
    {
        TLast& last = FLast[std::size_t(index)];
        if (!last.text || std::strcmp(last.text, utf8) != 0) {
            last.text = utf8;
            last.value = typedValue(index, utf8);
        }
        return last.value;
    }

private:
    struct TLast
    {
        const char* text = nullptr; // in the parsed document
        QVariant value;
    };
    std::array<TLast, GoodsLineColumns> FLast;
};

} // namespace

bool AppendImportedGoods(const QString& document, QList<QVariantList>& lines)
{
    return AppendImportedGoods(document.toUtf8(), lines);
}

bool AppendImportedGoods(QByteArray document, QList<QVariantList>& lines)
{
    pugi::xml_document xml;
    // Parsed in place (a shared array is copied first); no DTD processing: entity
    // declarations are not expanded. An element's first text is kept in the element, not a
    // node of its own: a third fewer nodes, and text() reads the same.
    const unsigned options =
        (pugi::parse_default & ~pugi::parse_doctype) | pugi::parse_embed_pcdata;
    if (!xml.load_buffer_inplace(document.data(), size_t(document.size()), options,
                                 pugi::encoding_utf8))
        return false;
    const pugi::xml_node root = xml.document_element();
    if (textOf(root.child("clear")).trimmed() == u"1")
        lines.clear();
    TValueCache values;
    for (pugi::xml_node record = root.child("record"); record; record = record.next_sibling()) {
        pugi::xml_node column = record.child("column");
        if (!column)
            continue;
        QVariantList line(GoodsLineColumns);
        for (; column; column = column.next_sibling()) {
            const std::optional<int> index = columnIndex(column.child("index").text().get());
            if (index && *index >= 0 && *index < GoodsLineColumns)
                line[*index] = values.value(*index, column.child("value").text().get());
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
