#pragma once

#include <QList>
#include <QString>

// One element of a package entry and the database fields it stands for (separated by ";").
struct TXmlItem
{
    QString element;
    QString fields;
};

// The element lists of the certificate package: 0 certificate, 1 client, 2 goods line,
// 3 sender (the exporter); any other kind gives the sender list. Sorted by element name
// (ordinal, case-sensitive) when asked, for GetFieldName.
enum TXmlStruKind
{
    XmlCert = 0,
    XmlClient = 1,
    XmlGoods = 2,
    XmlSender = 3
};
const QList<TXmlItem>& GetXmlStru(int kind, bool sorted);

// The field names of an element in a sorted list; empty when the element is not there.
QString GetFieldName(const QList<TXmlItem>& sortedList, QStringView element);
