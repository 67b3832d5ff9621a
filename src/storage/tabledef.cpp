/*
 * Describes a table as a name, fields and indexes, and turns that description into XML text and
 * back. toXml and fromXml share their element and attribute names, with the duplicate-mode
 * functions translating between enum and text. fromXml only parses; whether a definition can be
 * used is decided by validate, which relies on fieldIndex for lookups, IsSqlName for names and
 * IsSafeFilter for index conditions.
 */
#include "tabledef.h"

#include <QRegularExpression>

#include <pugixml.hpp>

#include <sstream>

using namespace Qt::Literals::StringLiterals;

// The spelling must match exactly. An empty name, as from a missing attribute, means idAll, while
// an unknown one gives no value so that callers can refuse the definition.
std::optional<TIndexDups> IndexDupsFromName(QStringView name)
{
    if (name == u"idNone")
        return TIndexDups::idNone;
    if (name == u"idNull")
        return TIndexDups::idNull;
    if (name == u"idAll" || name.isEmpty())
        return TIndexDups::idAll;
    return std::nullopt;
}

QString IndexDupsName(TIndexDups dups)
{
    switch (dups) {
    case TIndexDups::idNone:
        return u"idNone"_s;
    case TIndexDups::idNull:
        return u"idNull"_s;
    case TIndexDups::idAll:
        break;
    }
    return u"idAll"_s;
}

bool IsSqlName(QStringView name)
{
    // PostgreSQL keeps at most 63 bytes of an identifier; since only ASCII passes the loop below,
    // characters and bytes are the same count here.
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        // Explicit ASCII ranges, because a Unicode letter test would let Cyrillic names through. A
        // digit is accepted after the first character: a1 passes, 1a does not.
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

int TTableDef::fieldIndex(QStringView fieldName) const
{
    // Callers nearly always give the stored spelling: that match costs a length test per
    // field, before the slower comparison that ignores case.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name == fieldName)
            return i;
    }
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The pointer leads into fields, so it holds only until that list is changed; null when there is
// no such field.
const TFieldDef* TTableDef::field(QStringView fieldName) const
{
    const int i = fieldIndex(fieldName);
    return i < 0 ? nullptr : &fields[i];
}

// Unlike field names, index names must match in case too. In a structure file, an index whose name
// differs only by case is therefore treated as a new one and the stored one is removed.
int TTableDef::indexIndex(QStringView indexName) const
{
    for (int i = 0; i < indexes.size(); ++i) {
        if (indexes[i].name == indexName)
            return i;
    }
    return -1;
}

QString TTableDef::toXml() const
{
    pugi::xml_document doc;
    pugi::xml_node table = doc.append_child(name.toStdString().c_str());
    for (const TFieldDef& f : fields) {
        pugi::xml_node node = table.append_child("fields");
        node.append_attribute("name") = f.name.toStdString().c_str();
        node.append_attribute("type") = FieldTypeName(f.type).toStdString().c_str();
        node.append_attribute("fdUnits") = f.units;
        node.append_attribute("fdDecPl") = f.decimals;
        if (!f.defaultValue.isEmpty())
            node.append_attribute("fdDefaultValue") = f.defaultValue.toStdString().c_str();
    }
    for (int i = 0; i < indexes.size(); ++i) {
        const TIndexDef& ix = indexes[i];
        pugi::xml_node node = table.append_child("index");
        node.append_attribute("indexname") = ix.name.toStdString().c_str();
        node.append_attribute("indexfieldnames") = ix.fields.join(u';').toStdString().c_str();
        node.append_attribute("iddups") = IndexDupsName(ix.dups).toStdString().c_str();
        if (!ix.filter.isEmpty())
            node.append_attribute("filter") = ix.filter.toStdString().c_str();
        // The value is the index's position, but fromXml looks only at whether the attribute is
        // present.
        if (i == defaultIndex)
            node.append_attribute("default") = i;
    }
    std::ostringstream out;
    // Raw format without a declaration gives the bare table element, with no indentation or line
    // breaks added.
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

// Gives no value for malformed XML, an unknown field type or an unknown duplicate mode. Attribute
// names must match exactly here, unlike in XmlValue, and an absent one reads as an empty string,
// so missing sizes become 0.
std::optional<TTableDef> TTableDef::fromXml(const QString& xml)
{
    pugi::xml_document doc;
    const std::string text = xml.toStdString();
    if (!doc.load_buffer(text.data(), text.size()))
        return std::nullopt;
    const pugi::xml_node table = doc.document_element();
    TTableDef def;
    def.name = QString::fromUtf8(table.name());
    for (pugi::xml_node node : table.children()) {
        const auto attr = [&node](const char* n) {
            return QString::fromUtf8(node.attribute(n).value());
        };
        if (std::string_view(node.name()) == "fields") {
            const auto type = FieldTypeFromName(attr("type"));
            if (!type)
                return std::nullopt;
            def.fields.append({attr("name"), *type, attr("fdUnits").toInt(),
                               attr("fdDecPl").toInt(), attr("fdDefaultValue")});
        } else {
            const auto dups = IndexDupsFromName(attr("iddups"));
            if (!dups)
                return std::nullopt;
            const QString fields = attr("indexfieldnames");
            // Taken before the append, when the size of the list equals the position this index is
            // about to get.
            if (!node.attribute("default").empty())
                def.defaultIndex = int(def.indexes.size());
            def.indexes.append({attr("indexname"),
                                fields.isEmpty() ? QStringList() : fields.split(u';'), *dups,
                                attr("filter")});
        }
    }
    return def;
}

// Returns the first problem found, or an empty string when there is none. The table's name and
// fields are checked before the indexes, whose field lists and filters are looked up among them.
QString TTableDef::validate() const
{
    if (!IsSqlName(name))
        return u"invalid table name \"%1\""_s.arg(name);
    if (fields.isEmpty())
        return u"table %1 has no fields"_s.arg(name);
    for (int i = 0; i < fields.size(); ++i) {
        if (!IsSqlName(fields[i].name) || fields[i].name.startsWith(u'_'))
            return u"invalid field name \"%1\" in %2"_s.arg(fields[i].name, name);
        // The lookup returns the first match, so in code, name, code the third field finds
        // position 0 instead of 2.
        if (fieldIndex(fields[i].name) != i)
            return u"field %1 appears twice in %2"_s.arg(fields[i].name, name);
    }
    for (const TIndexDef& ix : indexes) {
        if (!IsSqlName(ix.name))
            return u"invalid index name \"%1\" in %2"_s.arg(ix.name, name);
        for (const QString& f : ix.fields) {
            if (fieldIndex(f) < 0)
                return u"index %1 names unknown field %2"_s.arg(ix.name, f);
        }
        // An index without a filter skips this check, since IsSafeFilter refuses an empty
        // condition.
        if (!ix.filter.isEmpty() && !IsSafeFilter(ix.filter, *this))
            return u"index %1 has an unusable filter"_s.arg(ix.name);
    }
    return {};
}

// Accepts a condition made up only of the table's field names, the listed keywords, numbers,
// quoted strings, comparison signs, parentheses and ?. With fields code and qty, "code = 'x' and
// (qty > 0)" passes, while a semicolon or an unknown word such as a function name fails. Word
// order is not examined, only the tokens and the balance of parentheses.
bool IsSafeFilter(const QString& condition, const TTableDef& table)
{
    static const QRegularExpression token(
        u"\\s*(?:([A-Za-z_][A-Za-z0-9_]*)|(-?[0-9]+(?:\\.[0-9]+)?)|('(?:[^']|'')*')|"
        "(<>|<=|>=|=|<|>|\\(|\\)|\\?))"_s);
    static const QStringList keywords = {u"and"_s,  u"or"_s,   u"not"_s,  u"is"_s,
                                         u"null"_s, u"true"_s, u"false"_s};
    qsizetype pos = 0;
    int depth = 0;
    // The token pattern takes in leading spaces only, so trailing ones would be left over and fail
    // to match.
    const QString trimmed = condition.trimmed();
    while (pos < trimmed.size()) {
        // Anchoring at pos makes each token start where the last one ended; an unanchored search
        // would jump over a character the pattern does not know.
        const QRegularExpressionMatch m =
            token.match(trimmed, pos, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || m.capturedLength() == 0)
            return false;
        const QString word = m.captured(1);
        if (!word.isEmpty() && !keywords.contains(word.toLower()) && table.fieldIndex(word) < 0)
            return false;
        const QString op = m.captured(4);
        depth += op == u"("_s ? 1 : op == u")"_s ? -1 : 0;
        // Checked at every token, because ")(" adds up to zero yet closes before it opens.
        if (depth < 0)
            return false;
        pos = m.capturedEnd();
    }
    return depth == 0 && !trimmed.isEmpty();
}
