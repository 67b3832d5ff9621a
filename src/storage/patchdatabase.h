#pragma once

#include <QString>

#include <pugixml.hpp>

#include <utility>
#include <vector>

class TAliasFiles;
class TDbDatabase;

// Attributes of a structure element, sorted by name ignoring case.
using TXmlAttributes = std::vector<std::pair<QString, QString>>;

TXmlAttributes SortedAttributes(const pugi::xml_node& element);
// The value of an attribute, its name matched ignoring case; empty when absent.
QString XmlValue(const TXmlAttributes& attributes, const QString& name);

// Brings the tables of a database to the structure described by a structure file in the
// alias's folder, then deletes the file. Returns 0 when there was nothing to do or all was
// applied, 1 on failure (the reason in *error); the file stays after a failure.
int PatchDatabase(TDbDatabase& db, TAliasFiles& files, const QString& alias,
                  const QString& fileName, QString* error = nullptr);

// Applies one table element; tables the database lacks are left alone. *changes tells how
// many differences were found (none: the table was not touched).
bool PatchoneDataSet(const pugi::xml_node& table, TDbDatabase& db, QString* error,
                     int* changes = nullptr);
