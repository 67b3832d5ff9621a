#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include <pugixml.hpp>

// Values as package entries write and read them.

// "20240131"; empty for an invalid date.
QString XmlDateText(QDate date);
// "20240131T142501".
QString XmlStampText(const QDateTime& stamp);
// "yyyymmdd" optionally followed by "T" and "hhmmss"; an invalid date/time when unreadable.
QDateTime ReadXmlDate(QStringView text);

// The check value of an entry: the CRC-32 table of ZIP, but with the register starting at 0
// and no final inversion, as a signed number. Not the ZIP check value.
qint32 PackageCrc(QByteArrayView bytes);
// Base64 read as QByteArray::fromBase64Encoding reads it with AbortOnBase64DecodingErrors
// (same bytes, same refusals), with a fast path for the plain alphabet; none when refused.
std::optional<QByteArray> DecodeBase64Strict(QByteArrayView text);

// The exporter identification of a Ukrainian client code ("UA" + 11 digits, third character
// "1" when the fourth is "0"); empty when the country is not exactly "UA" or the code is blank.
QString ClientUori(const QString& country, const QString& code);

// The text of an element: its first child node when that is text or CDATA, else empty.
QString ElementValue(const pugi::xml_node& element);
// Appends <name>value</name> unless the value is blank.
void AppendValue(pugi::xml_node& parent, const char* name, const QString& value);
// Puts the XML declaration with the encoding first in the document.
void AddDeclaration(pugi::xml_document& doc, const char* encoding);
// The document as UTF-8 bytes (its declaration as added).
QByteArray SaveXml(const pugi::xml_document& doc);
// UTF-8 XML turned into windows-1251; characters outside the code page become references.
QByteArray ToCp1251Xml(const QByteArray& utf8);
// The markup an XML text may hold, so that parsing any entry stays within some 200 MB.
constexpr qsizetype MaxXmlTags = 1500000;
constexpr qsizetype MaxXmlAttributes = 1000000;
// False with the reason (interface language) when the text holds more markup than that.
bool XmlWithinLimits(QByteArrayView bytes, QString* error);
// Parses UTF-8 or windows-1251 (as declared) without DTD processing; a document with a
// DOCTYPE, or more markup than the limits above, is refused.
bool ParseXml(pugi::xml_document& doc, QByteArrayView bytes, QString* error);

inline QString FromXml(const char* text)
{
    return QString::fromUtf8(text);
}
