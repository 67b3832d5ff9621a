#include "imfxvalues.h"

#include "base/codepage1251.h"
#include "base/langtext.h"
#include "base/xmlbytewriter.h"

#include <zlib.h>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

QString XmlDateText(QDate date)
{
    return date.isValid() ? date.toString(u"yyyyMMdd"_s) : QString();
}

QString XmlStampText(const QDateTime& stamp)
{
    return stamp.toString(u"yyyyMMdd'T'hhmmss"_s);
}

namespace {

// ok is only ever cleared here, so one flag can gather the outcome of several calls. mid() cuts a
// range that runs past the end, which is why a short part counts as a failure.
int number(QStringView text, qsizetype from, qsizetype length, bool* ok)
{
    const QStringView part = text.mid(from, length);
    if (part.size() != length) {
        *ok = false;
        return 0;
    }
    // isDigit() also accepts the digits of other scripts, so the ASCII check is needed as well.
    for (const QChar c : part)
        if (!c.isDigit() || c.unicode() > 127)
            *ok = false;
    return part.toInt();
}

} // namespace

QDateTime ReadXmlDate(QStringView text)
{
    text = text.trimmed();
    bool ok = true;
    const int year = number(text, 0, 4, &ok);
    const int month = number(text, 4, 2, &ok);
    const int day = number(text, 6, 2, &ok);
    const QDate date(year, month, day);
    if (!ok || !date.isValid())
        return {};
    // Only a bad date spoils the result; a missing or unreadable time leaves midnight. In
    // "20240131T142501" the T is at 8, so 14, 25 and 01 are read from 9, 11 and 13.
    QTime time(0, 0);
    const qsizetype t = text.indexOf(u'T');
    if (t >= 0) {
        bool timeOk = true;
        const QTime read(number(text, t + 1, 2, &timeOk), number(text, t + 3, 2, &timeOk),
                         number(text, t + 5, 2, &timeOk));
        if (timeOk && read.isValid())
            time = read;
    }
    return QDateTime(date, time);
}

qint32 PackageCrc(QByteArrayView bytes)
{
    // zlib inverts the register before and after; starting from ~0 and inverting its result
    // gives the register started at 0 without the final inversion, at zlib's speed.
    const quint32 zlib = quint32(
        crc32_z(0xFFFFFFFFul, reinterpret_cast<const Bytef*>(bytes.data()), size_t(bytes.size())));
    return qint32(~zlib);
}

std::optional<QByteArray> DecodeBase64Strict(QByteArrayView text)
{
    const auto qtDecode = [](QByteArrayView all) -> std::optional<QByteArray> {
        auto result = QByteArray::fromBase64Encoding(all.toByteArray(),
                                                     QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return std::nullopt;
        return std::move(result.decoded);
    };
    static const auto table = [] {
        std::array<qint8, 256> t;
        t.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            t[quint8(alphabet[i])] = qint8(i);
        return t;
    }();
    // Whole groups of four before the last group: each gives three bytes and leaves no bits
    // over, so the last group (padding, a short tail) is Qt's to judge as before.
    const qsizetype groups = text.size() / 4 > 0 ? text.size() / 4 - 1 : 0;
    QByteArray out(groups * 3 + 3, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const quint8*>(text.data());
    auto* to = reinterpret_cast<quint8*>(out.data());
    for (qsizetype g = 0; g < groups; ++g, in += 4, to += 3) {
        const int a = table[in[0]], b = table[in[1]], c = table[in[2]], d = table[in[3]];
        if ((a | b | c | d) < 0)
            return qtDecode(text); // an error, or a character Qt reads its own way
        const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
        to[0] = quint8(v >> 16);
        to[1] = quint8(v >> 8);
        to[2] = quint8(v);
    }
    const auto tail = qtDecode(text.sliced(groups * 4));
    if (!tail)
        return std::nullopt;
    out.truncate(groups * 3);
    out += *tail;
    return out;
}

QString ClientUori(const QString& country, const QString& code)
{
    const QString trimmed = code.trimmed();
    if (country != u"UA"_s || trimmed.isEmpty())
        return {};
    // "12345678" is padded to "UA00012345678" and, its fourth character being "0", becomes
    // "UA10012345678"; "1234567890" becomes "UA01234567890".
    QString result = u"UA"_s + trimmed.left(11).rightJustified(11, u'0');
    result[2] = result[3] == u'0' ? u'1' : u'0';
    return result;
}

QString ElementValue(const pugi::xml_node& element)
{
    const pugi::xml_node first = element.first_child();
    // An element without children yields a null node, whose type is neither of these, so it ends
    // here too.
    if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)
        return {};
    return FromXml(first.value());
}

void AppendValue(pugi::xml_node& parent, const char* name, const QString& value)
{
    // Only the test trims: a value that is written keeps its outer spaces.
    if (value.trimmed().isEmpty())
        return;
    parent.append_child(name).text().set(value.toUtf8().constData());
}

QByteArray SaveXml(const pugi::xml_document& doc)
{
    QByteArray bytes;
    TXmlByteWriter writer(bytes);
    // The bytes are UTF-8 whatever the declaration names, so a document declared windows-1251 must
    // still pass through ToCp1251Xml to match it.
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return bytes;
}

void AddDeclaration(pugi::xml_document& doc, const char* encoding)
{
    pugi::xml_node declaration = doc.prepend_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = encoding;
}

namespace {

QByteArray textToCp1251Xml(const QString& text)
{
    if (FitsCp1251(text))
        return ToCp1251(text);
    // Characters the code page lacks go as character references, so nothing is lost.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is one character and must give one reference: U+1F600 is written with
        // the number 128512, not as two halves.
        const char32_t code = text.at(i).isHighSurrogate() && i + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                  : text.at(i).unicode();
        const qsizetype length = code > 0xFFFF ? 2 : 1;
        const QStringView one = QStringView(text).mid(i, length);
        if (FitsCp1251(one))
            bytes += ToCp1251(one);
        else
            bytes += "&#" + QByteArray::number(quint32(code)) + ';';
        i += length - 1;
    }
    return bytes;
}

} // namespace

QByteArray ToCp1251Xml(const QByteArray& utf8)
{
    // ASCII bytes are the same in both, and page images are all ASCII (base64): only the
    // runs of other bytes, which hold whole UTF-8 sequences, are converted.
    QByteArray bytes;
    bytes.reserve(utf8.size());
    const qsizetype size = utf8.size();
    qsizetype at = 0;
    // Each round copies one ASCII run, then converts one run of other bytes; either may be empty,
    // but not both, so the loop advances. For 61 D0 96 62 the 61 is copied, D0 96 becomes the
    // single byte C6, and the next round copies 62.
    while (at < size) {
        qsizetype end = at;
        while (end < size && quint8(utf8[end]) < 0x80)
            ++end;
        bytes.append(utf8.constData() + at, end - at);
        at = end;
        while (end < size && quint8(utf8[end]) >= 0x80)
            ++end;
        if (end > at)
            bytes += textToCp1251Xml(QString::fromUtf8(utf8.constData() + at, end - at));
        at = end;
    }
    return bytes;
}

namespace {

// The encoding named in the XML declaration, lower-case; empty without one.
QByteArray declaredEncoding(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(qMin<qsizetype>(200, bytes.size()));
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype end = head.indexOf("?>");
    const qsizetype at = head.indexOf("encoding");
    if (at < 0 || (end >= 0 && at > end))
        return {};
    qsizetype quote = at + 8;
    while (quote < head.size() && head[quote] != '"' && head[quote] != '\'')
        ++quote;
    if (quote >= head.size())
        return {};
    // The value must close with the same kind of quote that opened it.
    const qsizetype close = head.indexOf(head[quote], quote + 1);
    if (close < 0)
        return {};
    return head.sliced(quote + 1, close - quote - 1).toByteArray().toLower();
}

} // namespace

bool XmlWithinLimits(QByteArrayView bytes, QString* error)
{
    // Every node costs the parser some 64 bytes and every attribute 40, whatever the text:
    // "<a/>" repeated would take sixteen times its size. Counted before parsing.
    const qsizetype tags = std::count(bytes.begin(), bytes.end(), '<');
    const qsizetype attributes = std::count(bytes.begin(), bytes.end(), '=');
    if (tags <= MaxXmlTags && attributes <= MaxXmlAttributes)
        return true;
    if (error)
        *error = PickLangText(u"XML: больше %1 элементов или %2 атрибутов|XML: більше %1 "
                              u"елементів або %2 атрибутів")
                     .arg(MaxXmlTags)
                     .arg(MaxXmlAttributes);
    return false;
}

bool ParseXml(pugi::xml_document& doc, QByteArrayView bytes, QString* error)
{
    if (!XmlWithinLimits(bytes, error))
        return false;
    QByteArray converted;
    const QByteArray encoding = declaredEncoding(bytes);
    if (encoding == "windows-1251" || encoding == "cp1251") {
        converted = FromCp1251(bytes).toUtf8();
        bytes = converted;
    }
    // DOCTYPE nodes are kept so that they can be refused; pugixml never reads a DTD and
    // expands only the predefined entities and character references.
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), size_t(bytes.size()),
                        pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!result) {
        if (error)
            *error = u"XML: "_s + FromXml(result.description());
        return false;
    }
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling())
        if (node.type() == pugi::node_doctype) {
            if (error)
                *error = u"XML: a document type declaration is not accepted"_s;
            return false;
        }
    return true;
}
