#pragma once

#include <QStringList>

class QTextStream;

// plemoctl signing set --key FILE.p12 --password-file FILE [--ca FILE]...: the signing
// library checks the key with the password and keeps both and the CA files, as its settings
// window does (the password is taken in, so its file may be deleted afterwards); without
// --ca the CA files already kept stay.
// plemoctl signing check: the key's subject and validity, the library in use and the CA
// files; non-zero with the cause when the key cannot be read. 2 for wrong arguments.
int SigningCommand(const QStringList& args, QTextStream& out, QTextStream& err);
