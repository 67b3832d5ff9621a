/*
 * Converts picker records to the XML text of a result and back. A record is a list of pairs
 * searched from the start, so its fields keep the order in which they were set. Values that were
 * blank when written have no element, and after reading they come back as empty strings.
 */
#include "dirresult.h"

#include <pugixml.hpp>

#include <sstream>

using namespace Qt::Literals::StringLiterals;

void TDirResultRecord::set(const QString& name, const QString& value)
{
    for (auto& [key, text] : FValues) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            // The first spelling of the name stays: setting "code" after "CODE" replaces only the
            // text, so names differing just in case never stand side by side.
            text = value;
            return;
        }
    }
    FValues.emplace_back(name, value);
}

QString TDirResultRecord::value(QStringView name) const
{
    for (const auto& [key, text] : FValues) {
        if (QStringView(key).compare(name, Qt::CaseInsensitive) == 0)
            return text;
    }
    return {};
}

QString BuildDirResult(const std::vector<TDirResultRecord>& records)
{
    pugi::xml_document doc;
    pugi::xml_node dir = doc.append_child("dir");
    // Placed now but filled after the loop, because the number of records with a value is known
    // only then.
    pugi::xml_attribute count = dir.append_attribute("count");
    int written = 0;
    for (const TDirResultRecord& record : records) {
        pugi::xml_node node;
        for (const auto& [name, value] : record.values()) {
            if (value.trimmed().isEmpty())
                continue;
            // The element is made at the first value that is not blank, so a blank record leaves
            // no trace.
            if (!node)
                node = dir.append_child("record");
            // Trimming only decides whether a value is written; its outer blanks are kept.
            node.append_child(name.toUtf8().constData()).text().set(value.toUtf8().constData());
        }
        written += node ? 1 : 0;
    }
    count.set_value(written);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QString::fromStdString(out.str());
}

std::vector<TDirResultRecord> ReadDirResult(const QString& xml)
{
    std::vector<TDirResultRecord> records;
    const QByteArray bytes = xml.toUtf8();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default,
                         pugi::encoding_utf8))
        return records;
    for (pugi::xml_node node : doc.child("dir").children("record")) {
        TDirResultRecord record;
        for (pugi::xml_node field : node.children()) {
            if (field.type() == pugi::node_element)
                record.set(QString::fromUtf8(field.name()), QString::fromUtf8(field.text().get()));
        }
        if (!record.isEmpty())
            records.push_back(std::move(record));
    }
    return records;
}
