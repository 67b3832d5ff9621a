#pragma once

#include "dirfilter.h"

#include <QString>
#include <QStringList>

#include <optional>

class TDbDatabase;
class TDbTable;

// The group key of a customs office from its code: "UA125000" belongs to group 125. None
// unless the code starts with "UA" followed by three digits that make a positive number.
std::optional<int> RootKeyFromCode(const QString& code);

// Fills the values some directories derive before a record is stored (identity check values
// of clients and goods, the group of a customs office and its start date, the group of a
// subdivision opened for one office). The table is editing or inserting.
void ApplyDirBeforePost(int dirId, TDbTable& table, const TDirFilter& filter);

// How many certificates name one of these clients (by client key) as exporter or consignee;
// none when the count cannot be made.
std::optional<qint64> CountCertificatesUsingClients(TDbDatabase& db, const QStringList& clientKeys);
