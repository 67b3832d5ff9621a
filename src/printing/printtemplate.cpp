/*
 * Turns the XML text of a print template into a TPrintTemplate, first the header numbers and then
 * the groups page1, page2 and so on up to the header's page count. Structural faults stop the
 * parse with a reason, while a missing or unreadable value inside the structure takes a default.
 * No state is kept between calls, so the result depends on the text alone.
 */
#include "printtemplate.h"

#include <pugixml.hpp>

using namespace Qt::Literals::StringLiterals;

namespace {

// A missing node reads as empty text, so callers that must tell an absent child from an empty one
// test the node first.
QString textOf(const pugi::xml_node& node)
{
    return QString::fromUtf8(node.child_value()).trimmed();
}

QString attribute(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.attribute(name).value()).trimmed();
}

// A header value: a whole decimal number, or the default.
double headerNumber(const pugi::xml_node& header, const char* name, double fallback)
{
    bool ok = false;
    // Text such as "210.5" is not a whole number and takes the fallback, as does an absent or
    // empty child.
    const int value = textOf(header.child(name)).toInt(&ok);
    return ok ? value : fallback;
}

// A font child: unchanged when absent, the fallback when not a number.
std::optional<int> fontNumber(const pugi::xml_node& element, const char* name, int fallback)
{
    const pugi::xml_node child = element.child(name);
    if (!child)
        return std::nullopt;
    bool ok = false;
    const int value = textOf(child).toInt(&ok);
    return ok ? value : fallback;
}

// A Windows colour number, 0x00BBGGRR.
QColor windowsColor(int value)
{
    // For 16711680, which is 0xFF0000, red and green are 0 and blue is 255. Bits above the lowest
    // 24 are ignored.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// pugixml matches names by exact case, so tags accepted in any case are compared by hand.
bool namedIgnoringCase(const pugi::xml_node& node, const char* name)
{
    return QString::fromUtf8(node.name()).compare(QLatin1StringView(name), Qt::CaseInsensitive) ==
           0;
}

QList<TTabCol> goodsColumns(const pugi::xml_node& element)
{
    QList<TTabCol> columns;
    for (const pugi::xml_node& node : element.children()) {
        if (!namedIgnoringCase(node, "col"))
            continue;
        TTabCol column;
        column.Left = TemplateNumber(attribute(node, "left"));
        column.Width = TemplateNumber(attribute(node, "width"));
        // When a tag is repeated the last one wins, because each match overwrites the field.
        for (const pugi::xml_node& child : node.children()) {
            if (namedIgnoringCase(child, "fname"))
                column.fontname = textOf(child);
            else if (namedIgnoringCase(child, "fsize")) {
                bool ok = false;
                const int size = textOf(child).toInt(&ok);
                column.fontsize = ok ? size : 10;
            } else if (namedIgnoringCase(child, "dbfield"))
                column.dbfield = textOf(child);
        }
        columns << column;
    }
    return columns;
}

// Builds an element from any node without failing: each value that is absent or unreadable gets
// its default, and a type that is not a number becomes 0.
TElem element(const pugi::xml_node& node)
{
    TElem elem;
    elem.element = attribute(node, "type").toInt();
    elem.Left = TemplateNumber(attribute(node, "left"));
    elem.Top = TemplateNumber(attribute(node, "top"));
    elem.Width = TemplateNumber(attribute(node, "width"));
    elem.Height = TemplateNumber(attribute(node, "height"));
    // Only the exact text "1" switches these flags on; "true" or an absent attribute leaves them
    // off.
    elem.printable = attribute(node, "prn") == u"1"_s;
    elem.isblank = attribute(node, "blank") == u"1"_s;
    if (node.child("fname"))
        elem.font.name = textOf(node.child("fname"));
    elem.font.style = fontNumber(node, "fstyle", 1);
    elem.font.size = fontNumber(node, "fsize", 10);
    // A colour that is not a number becomes 0, which is black, while an absent one leaves the
    // colour in force unchanged.
    if (const auto color = fontNumber(node, "fcolor", 0))
        elem.font.color = windowsColor(*color);
    elem.dbfield = textOf(node.child("dbfield"));
    // An absent refid means the certificate table; one that is present but empty stays empty.
    if (node.child("refid"))
        elem.refid = textOf(node.child("refid"));
    else
        elem.refid = u"CERT"_s;
    elem.refkey = textOf(node.child("refkey"));
    // The caption skips textOf and its trimming, so spaces around the text are kept.
    elem.caption = QString::fromUtf8(node.child("caption").child_value());
    bool ok = false;
    const int alignment = textOf(node.child("alignment")).toInt(&ok);
    // Values outside 1 to 3 fall back to 1, so an alignment of 4 is printed left.
    elem.alignment = ok && alignment >= 1 && alignment <= 3 ? alignment : 1;
    const int penwidth = textOf(node.child("penwidth")).toInt(&ok);
    elem.penwidth = ok ? penwidth : 1;
    elem.vertical = textOf(node.child("linedir")) == u"2"_s;
    if (elem.element == 7) {
        // This search ignores letter case, unlike the child calls above. A tag written REFID
        // therefore fills goodsTable, while refid stays "CERT".
        for (const pugi::xml_node& child : node.children()) {
            if (namedIgnoringCase(child, "refid"))
                elem.goodsTable = textOf(child);
            else if (namedIgnoringCase(child, "tabindex"))
                elem.goodsIndex = textOf(child);
        }
        elem.columns = goodsColumns(node);
    }
    return elem;
}

} // namespace

double TemplateNumber(const QString& text)
{
    QString number = text.trimmed();
    // "12,5" becomes 12.5, but "1.234,5" becomes "1.234.5", which is no number and gives 0.
    number.replace(u',', u'.');
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

std::optional<TPrintTemplate> ParsePrintTemplate(const QString& xml, QString* error)
{
    // Stores the reason only when the caller passed a place for it. The returned nullopt converts
    // to the function's result type, so each check can fail in a single return.
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (xml.trimmed().isEmpty())
        return fail(u"the print template is empty"_s);
    pugi::xml_document doc;
    const QByteArray bytes = xml.toUtf8();
    // The encoding is stated because the bytes were just made as UTF-8; an encoding named in the
    // XML declaration must not override it.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                          pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return fail(u"the print template is not well-formed XML: %1"_s.arg(
            QString::fromUtf8(parsed.description())));
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node header = root.child("header");
    if (!header)
        return fail(u"the print template has no header"_s);

    TPrintTemplate result;
    bool ok = false;
    result.orient = textOf(header.child("orient")).toInt(&ok) == 1 && ok
                        ? TPageOrientation::Landscape
                        : TPageOrientation::Portrait;
    result.width = headerNumber(header, "width", 210);
    result.height = headerNumber(header, "height", 297);
    result.loffset = headerNumber(header, "loffset", 10);
    result.toffset = headerNumber(header, "toffset", 10);
    // Without a page count one group is expected, so page1 must exist. A count of 0 or less skips
    // the loop and gives a template with no groups.
    const int pages = int(headerNumber(header, "pages", 1));
    for (int k = 1; k <= pages; ++k) {
        const QByteArray name = "page" + QByteArray::number(k);
        const pugi::xml_node group = root.child(name.constData());
        if (!group)
            return fail(
                u"the print template has no element group %1"_s.arg(QString::fromLatin1(name)));
        QList<TElem> elements;
        for (const pugi::xml_node& node : group.children())
            if (node.type() == pugi::node_element)
                elements << element(node);
        result.groups << elements;
    }
    return result;
}
