#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// Takes the lines of a spreadsheet import result (directory 500): <clear>1</clear> first
// removes all lines; each <record> with <column> children adds a line whose column
// <index> takes <value>. Columns outside the goods grid are ignored. False when the text is
// not readable XML (the lines are then left as they were).
bool AppendImportedGoods(const QString& document, QList<QVariantList>& lines);
// The same from the document's UTF-8 bytes, as the import writes it; parsed in place, so a
// document moved in is not copied.
bool AppendImportedGoods(QByteArray document, QList<QVariantList>& lines);

// The first record of a picker result as element name (upper case) → text; empty when the
// text holds no record.
QHash<QString, QString> FirstPickedRecord(const QString& document);
