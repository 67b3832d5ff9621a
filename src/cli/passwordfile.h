#pragma once

#include <QString>

#include <optional>

class QTextStream;

// The first line of a password file, without its line break; none, said on err, when the
// file cannot be read. Passwords come from files so they stay out of the shell's history
// and the process list.
std::optional<QString> ReadPasswordFile(const QString& file, QTextStream& err);
