#pragma once

#include <QString>

class TDbDatabase;
class QTextStream;

// Prints one stored certificate with its exporter, consignee and goods lines as
// "field: value" lines; false when it cannot be read (the reason goes to `err`).
bool PrintCertificate(TDbDatabase& db, qint64 corId, QTextStream& out, QTextStream& err);
