#pragma once

#include <pugixml.hpp>

#include <QString>

class TDbTable;

// Appends the current record's values as value elements through the field map of a kind.
void WriteXmlRecord(pugi::xml_node& parent, TDbTable& table, int kind);

// Sets the fields of a record being inserted or edited from the value elements of an
// element, through the field map of a kind. False with the reason when a field refuses its
// value.
bool ReadXmlRecord(const pugi::xml_node& element, TDbTable& table, int kind,
                   QString* error = nullptr);

// The identity check value of a client element: its values of the client map in document
// order, each followed by "|", as the client identity of the database.
qint32 ClientElementCrc(const pugi::xml_node& element);
