#pragma once

#include <QStringList>

class QTextStream;
class TDbDatabase;

// plemoctl send COR_ID [--web]: signs the certificate's package and delivers it to customs
// with the stored mail settings; prints the result. 0 only when delivered.
int SendCommand(TDbDatabase& db, const QStringList& args, QTextStream& out, QTextStream& err);
