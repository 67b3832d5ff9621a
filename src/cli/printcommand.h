#pragma once

#include <QStringList>

#include <functional>
#include <memory>

class QTextStream;
class TDbDatabase;

using TOpenDatabase = std::function<std::unique_ptr<TDbDatabase>()>;

// "print COR_ID [--mode 1|2|3] -o FILE.pdf" and "statement COR_ID [--kind 0..3] -o FILE.pdf":
// the certificate or the exporter's application as an A4 PDF at its true size. Returns the
// exit status (2 for bad arguments, after the usage text).
int PrintCommand(const QString& command, const QStringList& args, const TOpenDatabase& open,
                 QTextStream& out, QTextStream& err);

// True for the commands above; they need a GUI application object for fonts.
bool IsPrintCommand(const QString& command);
