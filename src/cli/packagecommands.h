#pragma once

#include <QStringList>

class QTextStream;
class TDbDatabase;

// plemoctl export COR_ID [--sign] -o FILE.imfx
int ExportPackageCommand(TDbDatabase& db, const QStringList& args, QTextStream& out,
                         QTextStream& err);
// plemoctl import [--images FOLDER] FILE.imfx; prints the keys it added.
int ImportPackageCommand(TDbDatabase& db, const QStringList& args, QTextStream& out,
                         QTextStream& err);
